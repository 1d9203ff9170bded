#!/usr/bin/env python3
"""Writes the input scripts the app tests replay: a one-finger route through the clinic.

The therapist walks at a constant speed, so a straight drag of known length takes a known time.
Each leg presses (once), points the finger from the press point in the leg's direction (the
camera's heading is 0: screen right is +x, screen up is +z) and holds it for the leg's length.
Run it again after changing the clinic's layout or a buy zone's price (read from the scene):
  python3 make_scripts.py
"""
import json
import math
import os

PRESS = (270, 480)
SCENE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../content/clinic/clinic.scene.json")


def zone_prices():
    """Each buy zone's authored price by its object's name: the stands are timed by them."""
    prices = {}

    def walk(o):
        if isinstance(o, dict):
            for c in o.get("components") or []:
                if c.get("type") == "PurchasableItem":
                    prices[o["name"]] = c["price"]
            for v in o.values():
                walk(v)
        elif isinstance(o, list):
            for v in o:
                walk(v)

    with open(SCENE) as f:
        walk(json.load(f))
    return prices


PRICE = zone_prices()


def stand(price):
    """Seconds on a pad of `price`: one unit per 0.1 s, and a little more."""
    return price * 0.1 + 0.6


class Route:
    def __init__(self, start, speed):
        self.t, self.pos, self.speed, self.down, self.events = 0.5, start, speed, False, []

    def walk_to(self, target):
        dx, dz = target[0] - self.pos[0], target[1] - self.pos[1]
        d = math.hypot(dx, dz)
        if not self.down:
            self.events.append({"t": round(self.t, 3), "pointer": "down", "x": PRESS[0], "y": PRESS[1]})
            self.down = True
        self.events.append({"t": round(self.t + 0.02, 3), "pointer": "move",
                            "x": round(PRESS[0] + 100 * dx / d, 2), "y": round(PRESS[1] + 100 * dz / d, 2)})
        self.t += 0.02 + d / self.speed
        self.pos = target

    def release(self):
        self.events.append({"t": round(self.t, 3), "pointer": "up"})
        self.down = False
        self.t += 0.1

    def tap(self, x, y):
        """A press and release on a UI button at screen pixels (x, y), then a short pause."""
        self.events.append({"t": round(self.t, 3), "pointer": "down", "x": x, "y": y})
        self.events.append({"t": round(self.t + 0.1, 3), "pointer": "up"})
        self.t += 0.4

    def until(self, t):
        self.t = max(self.t, t)

    def write(self, name):
        with open(name, "w") as f:
            json.dump({"screen": [540, 960], "events": self.events}, f, indent=1)


SPEED = 4.0  # the walking-speed track's first entry

# A returning player treats the patient on the middle couch: books from the one shelf standing
# from the start (so its sickness is every patient's), the couch once its patient lies there,
# the desk while the patient pays, then the pickups.
r = Route((0.0, -5.0), SPEED)
r.walk_to((-5.3, -1.0)); r.walk_to((-5.3, 2.2))            # up the west side, clear of the pads
r.walk_to((-5.8, 2.2)); r.release(); r.until(10.0)         # Anxiety books until the stack is full
r.walk_to((0.0, 5.0)); r.release()                         # into the middle couch: the treatment
r.until(17.0)
r.pos = (0.0, 5.3)                                         # the treatment ends on the couch's entry
r.walk_to((5.0, -1.8)); r.release()                        # at the desk while the patient pays
r.until(27.5)
r.walk_to((3.55, -1.8)); r.walk_to((3.55, -2.55)); r.walk_to((2.2, -2.55)); r.release()
r.write("clinic_loop.json")

# A new player picks up the starting money, then stands at the Anxiety shelf.
r = Route((0.0, -5.0), SPEED)
r.walk_to((0.0, -1.3))                                    # along the trail of bills
r.walk_to((-5.8, 2.2)); r.release(); r.until(r.t + 3.0)  # books until the stack refuses more
r.write("first_books.json")

# A player with money to spend builds the clinic out: the couch, shelf and couch zones that open
# the station's pad, the station, then on its panel an assistant and the cashier, then the room.
# Each stand lasts the zone's price at ten units a second, and a little more.
BOX_TOP, BOX_RIGHT = 790, 510            # the station panel's box on a 540 x 960 screen
HIRE0 = (125, 524)                       # the first assistant's hire button
CASHIER = (BOX_RIGHT - 20 - 80, 652)     # the cashier row's buy button
CLOSE = (BOX_RIGHT - 36, BOX_TOP - 36)
r = Route((0.0, -5.0), SPEED)
r.walk_to((-4.0, 4.2)); r.release(); r.until(r.t + stand(PRICE["CouchAZone"]))
r.walk_to((-4.6, -0.2)); r.release(); r.until(r.t + stand(PRICE["Shelf2Zone"]))  # Insomnia
r.walk_to((4.0, 4.2)); r.release(); r.until(r.t + stand(PRICE["CouchCZone"]))
r.walk_to((-6.0, -6.5)); r.release(); r.until(r.t + stand(PRICE["UpgradeStation"]))
r.walk_to((-3.6, -6.5)); r.walk_to((-6.0, -6.5)); r.release()  # off and on: the panel opens
r.until(r.t + 0.5)
r.tap(*HIRE0)
r.tap(*CASHIER)
r.tap(*CLOSE)
r.walk_to((6.6, 3.0)); r.release(); r.until(r.t + stand(PRICE["Room2"]) + 0.4)  # the room
r.write("build_out.json")

# A new player who walks where the arrow points: along the bills to the first marker, onto each
# of the three pads until it is bought, to the Anxiety shelf for a book, into the middle couch
# where the first patient lies and, once the treatment is over, to the desk.
LOOK = 0.8  # the pause at each marker before following the arrow's new heading
r = Route((0.0, -5.0), SPEED)
r.walk_to((0.0, -1.3)); r.release(); r.until(r.t + LOOK)
for x, z, zone in ((-4.0, 4.2, "CouchAZone"), (-4.6, -0.2, "Shelf2Zone"), (4.0, 4.2, "CouchCZone")):
    price = PRICE[zone]
    r.walk_to((x, z)); r.release(); r.until(r.t + price * 0.1 + 0.2 + LOOK)  # 1$ per 0.1 s
r.walk_to((-5.8, 2.2)); r.release(); r.until(r.t + LOOK)        # a book takes 0.6 s
r.walk_to((0.0, 5.0)); r.release(); r.until(r.t + 4.5 + LOOK)   # the treatment's lines
r.walk_to((5.0, -1.8)); r.release()
r.write("tutorial.json")

# A new player drags the finger south for three seconds from the start: at the walking speed
# that would carry the therapist 12 m, through the entrance gap and past the floor's edge.
r = Route((0.0, -5.0), SPEED)
r.walk_to((0.0, -17.0)); r.release()
r.write("south_drag.json")

# A new player walks up the trail of starting money, over every bill, and stops before the
# tutorial's first marker (reaching it would hide the bills for a reason of its own).
r = Route((0.0, -5.0), SPEED)
r.walk_to((0.0, -2.5)); r.release()
r.write("starting_money.json")
