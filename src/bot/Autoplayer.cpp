#include "bot/Autoplayer.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "buildout/BookReturnDisplay.hpp"
#include "buildout/BookShelfDisplay.hpp"
#include "buildout/PurchasableItem.hpp"
#include "buildout/RoomDisplay.hpp"
#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "data/SicknessObject.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"
#include "therapists/PlayerDisplay.hpp"
#include "tutorial/TutorialDisplay.hpp"

namespace cs {

namespace {

// Where the finger lands for a walk (the screen's middle on the reference phone) and how far it
// drags: the walk only needs the drag's direction.
constexpr float kDrag = 120.0f;
constexpr float kArrived = 0.35f;     // metres: close enough to a target to lift the finger
constexpr float kCorner = 0.3f;       // metres: a path corner counts as passed
constexpr double kRepath = 1.0;       // game seconds between path refreshes
constexpr double kMarkerDwell = 1.0;  // a look round at each tutorial marker, as a player does
constexpr double kSample = 1.0;       // game seconds between timeline samples

float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

/// The amount a label shows ("125$"), or nothing when it shows none ("Max").
std::optional<int> Amount(const std::string& text) {
    long long value = 0;
    bool any = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            value = std::min<long long>(value * 10 + (c - '0'), std::numeric_limits<int>::max());
            any = true;
        } else if (any) {
            break;
        }
    }
    if (!any) return std::nullopt;
    return static_cast<int>(value);
}

bool Live(const GameObject* o) {
    return o && !o->IsTemplate() && !o->IsDestroyed() && o->ActiveInHierarchy();
}

/// What a buy zone sells, as its pad would tell a player.
std::string ZoneName(const PurchasableItem& zone) {
    const std::string& id = zone.Object().Name();
    if (zone.RoomDisplay) return "room " + id;
    if (zone.UpgradePointDisplay) return "station";
    if (zone.bookShelfDisplay) {
        const SicknessObject* s = zone.bookShelfDisplay->sickType;
        return "shelf " + (s ? s->sicknessName : id);
    }
    if (zone.CouchDisplay) return "couch " + zone.CouchDisplay->Object().Name();
    if (zone.shopDisplay) return "desk";
    return id;
}

/// Where a person stands to take books: in front of the case, well inside the shelf's reach
/// and away from its neighbours, so that walking up does not brush another shelf's reach.
std::optional<glm::vec3> ShelfFront(const ScreenReader& screen, const GameObject& shelf,
                                    float kFront = 0.8f) {
    const std::optional<glm::vec3> at = screen.Known(shelf);
    if (!at) return std::nullopt;
    for (const GameObject* child : shelf.Children()) {
        const Collider* solid = child->Get<Collider>();
        const std::optional<glm::vec3> body =
            solid && !solid->isTrigger ? screen.Known(*child) : std::nullopt;
        if (!body) continue;
        glm::vec3 out = *at - *body;
        out.y = 0.0f;
        if (glm::length(out) > 1e-3f) return *at + glm::normalize(out) * kFront;
    }
    return at;
}

/// The point of segment a–b nearest to p, on the ground.
glm::vec3 NearestOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
    const float len = glm::dot(ab, ab);
    const float t = len > 1e-6f ? std::clamp(glm::dot(ap, ab) / len, 0.0f, 1.0f) : 0.0f;
    return {a.x + t * ab.x, p.y, a.z + t * ab.y};
}

/// A shelf or the returns cart: lingering there adds books to the stack or takes them off.
bool ChangesStack(const GameObject& o) {
    return o.Get<BookShelfDisplay>() || o.Get<BookReturnDisplay>();
}

/// A walk that keeps out of the reach of shelves and the cart it is not going to: a shelf
/// hands out books to whoever lingers there, the cart takes them back.
std::vector<glm::vec3> AroundShelves(World& world, const ScreenReader& screen, const NavSystem& nav,
                                     glm::vec3 from, glm::vec3 to, std::vector<glm::vec3> path) {
    constexpr float kReach = 1.3f;
    for (GameObject* o : world.AllObjects()) {
        if (!Live(o) || !ChangesStack(*o)) continue;
        const std::optional<glm::vec3> known = screen.Known(*o);
        if (!known) continue;  // never seen: nothing to keep away from
        const glm::vec3 shelf = *known;
        if (Flat(shelf, to) < kReach || Flat(shelf, from) < kReach) continue;
        glm::vec3 previous = from;
        std::optional<glm::vec3> passes;
        for (const glm::vec3& corner : path) {
            const glm::vec3 near = NearestOnSegment(shelf, previous, corner);
            if (!passes && Flat(near, shelf) < kReach) passes = near;
            previous = corner;
        }
        if (!passes) continue;
        // Round it on the side the walk passes, or in front of it when the walk runs through.
        glm::vec3 side = *passes - shelf;
        side.y = 0.0f;
        const glm::vec3 detour = glm::length(side) > 0.05f
                                     ? shelf + glm::normalize(side) * (kReach + 0.5f)
                                     : ShelfFront(screen, *o, kReach + 0.5f).value_or(shelf);
        std::vector<glm::vec3> first = nav.FindPath(from, detour);
        const std::vector<glm::vec3> second = nav.FindPath(detour, to);
        if (first.empty() || second.empty()) continue;
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
    return path;
}

/// The price a button's first child shows.
std::optional<int> ButtonPrice(const Button& button) {
    const GameObject* label = button.Object().Child(0);
    const TextLabel* text = label ? label->Get<TextLabel>() : nullptr;
    return text ? Amount(text->text) : std::nullopt;
}

/// A pad the player can see, with the price still owed on it.
std::optional<int> OpenZonePrice(const PurchasableItem& zone) {
    if (zone.isPurchased || !zone.purchaseObject || !Live(zone.purchaseObject)) return std::nullopt;
    if (!Live(&zone.Object())) return std::nullopt;
    if (zone.RemainingPriceText) return Amount(zone.RemainingPriceText->text);
    return zone.price;
}

}  // namespace

Autoplayer::Autoplayer(std::FILE* log, double logEvery) : log_(log), logEvery_(logEvery) {}

int Autoplayer::Wallet() const {
    return money_;
}

void Autoplayer::Record(double now, std::string kind, std::string name, int price) {
    events_.push_back({now, std::move(kind), std::move(name), price, money_});
    const Event& e = events_.back();
    if (!log_ || e.kind == "healed") return;
    if (e.price > 0)
        std::fprintf(log_, "[%7.1f s] %-8s %s for %d$ (wallet %d$)\n", e.time, e.kind.c_str(),
                     e.name.c_str(), e.price, e.money);
    else
        std::fprintf(log_, "[%7.1f s] %-8s %s (wallet %d$)\n", e.time, e.kind.c_str(),
                     e.name.c_str(), e.money);
}

void Autoplayer::PrintSummary(double time) const {
    if (!log_) return;
    int purchases = 0;
    for (const Event& e : events_) purchases += e.price > 0 ? 1 : 0;
    std::fprintf(log_, "[%7.1f s] wallet %d$, %d purchases, %d patients healed%s\n", time, money_,
                 purchases, healed_, tutorialDone_ ? "" : ", tutorial under way");
}

// What changed on screen since the last frame: zones bought, patients healed, the tutorial.
void Autoplayer::Observe(World& world, double now) {
    const LevelManager* lm = LevelManager::instance;
    if (lm && lm->moneyText) {
        money_ = Amount(lm->moneyText->text).value_or(0);
    } else if (lm) {
        money_ = lm->money;
    }
    if (checkTap_) {
        checkTap_ = false;
        if (money_ < tapMoney_)
            Record(now, tapName_.rfind("hire", 0) == 0 ? "hire" : "upgrade", tapName_,
                   tapMoney_ - money_);
    }

    auto watch = [](std::vector<Watch>& list, ObjectId id) -> Watch& {
        for (Watch& w : list)
            if (w.id == id) return w;
        list.push_back({id, false, 0});
        return list.back();
    };
    for (GameObject* o : world.AllObjects()) {
        if (o->IsTemplate() || o->IsDestroyed()) continue;
        if (const PurchasableItem* zone = o->Get<PurchasableItem>()) {
            Watch& w = watch(zones_, o->Id());
            // Only a pad seen open and then bought is a purchase of this run; its price is what
            // it asked when first seen.
            if (const std::optional<int> owed = OpenZonePrice(*zone); owed && w.price == 0)
                w.price = *owed;
            if (zone->isPurchased && !w.flag && w.price > 0)
                Record(now, "purchase", ZoneName(*zone), w.price);
            w.flag = zone->isPurchased;
        }
        if (const PatientDisplay* p = o->Get<PatientDisplay>()) {
            Watch& w = watch(patients_, o->Id());
            if (p->isHealed && !w.flag) {
                ++healed_;
                Record(now, "healed", o->Name(), 0);
            }
            w.flag = p->isHealed;
        }
    }
    // A patient that left is destroyed: its watch goes too, so the list stays as short as the
    // clinic's patients.
    std::erase_if(patients_, [&](const Watch& w) { return world.Get(w.id) == nullptr; });

    int step = -1;
    for (GameObject* o : world.AllObjects()) {
        const TutorialDisplay* t = Live(o) ? o->Get<TutorialDisplay>() : nullptr;
        if (t) step = t->indexOfNext;
    }
    if (step != lastTutorialIndex_) {
        if (step >= 0) {
            Record(now, "tutorial", "step " + std::to_string(step), 0);
        } else if (lastTutorialIndex_ >= 0) {
            tutorialDone_ = true;
            Record(now, "tutorial", "done", 0);
        }
        lastTutorialIndex_ = step;
    }
    if (step < 0 && lastTutorialIndex_ < 0 && now > 0.0) tutorialDone_ = true;

    if (now + 1e-9 >= nextSample_) {
        samples_.push_back({now, money_, healed_, step});
        nextSample_ += kSample;
    }
    if (log_ && now + 1e-9 >= nextLog_) {
        PrintSummary(now);
        nextLog_ += logEvery_;
    }
}

void Autoplayer::Pump(Input& input, World& world) {
    const double now = world.GetTime().time;
    Observe(world, now);
    screen_.Look(world, input.ScreenSize());
    screenSize_ = input.ScreenSize();
    LevelManager* lm = LevelManager::instance;
    if (lm)
        for (GameObject* couch : lm->CouchesList)
            if (couch && screen_.Known(*couch) && screen_.Seen(*couch))
                lastSeen_[couch->Id().index] = now;
    if (!lm || !lm->player) return;
    PlayerDisplay& player = *lm->player;

    if (tapping_) {  // the second half of a tap: lift on the button
        input.FeedPointerUp();
        tapping_ = false;
        checkTap_ = true;
        return;
    }

    // The station's panel, when it is up: buy what the wallet covers, then close it.
    for (GameObject* o : world.AllObjects()) {
        UpgradePointDisplay* station = o->IsTemplate() ? nullptr : o->Get<UpgradePointDisplay>();
        if (!station || !station->ui || !Live(station->ui)) continue;
        if (held_) {
            Lift(input);
            return;
        }
        stationVisited_ = true;
        panelWasOpen_ = true;
        if (Button* choice = PanelChoice(world, *station)) {
            tapMoney_ = money_;
            Tap(input, world, *choice);
            return;
        }
        for (GameObject* c : world.AllObjects()) {
            Button* close = Live(c) ? c->Get<Button>() : nullptr;
            if (close && close->onClick == "ClosePanel" && close->IsClickable()) {
                tapName_.clear();
                tapMoney_ = std::numeric_limits<int>::min();
                Tap(input, world, *close);
                return;
            }
        }
        return;
    }

    // The therapist as the screen shows it; while the camera flies elsewhere, where it was.
    const glm::vec3 at = screen_.Known(player.Object()).value_or(player.Object().Position());
    const std::optional<glm::vec3> target = Target(world, player, at, now);
    // Sitting for a treatment, or there: lift the finger, and press afresh after.
    if (!target || Flat(*target, at) < kArrived || player.isStopping) {
        Lift(input);
        return;
    }
    Steer(input, world, at, *target);
}

void Autoplayer::Lift(Input& input) {
    if (held_) input.FeedPointerUp();
    held_ = false;
}

void Autoplayer::Tap(Input& input, World& world, const Button& button) {
    const std::vector<UiRect> rects = UiLayout::Compute(world, input.ScreenSize());
    const UiRect* rect = UiLayout::Find(rects, button.Object());
    if (!rect) return;
    if (tapName_.empty() && tapMoney_ != std::numeric_limits<int>::min()) tapName_ = "button";
    input.FeedPointerDown(rect->Center());
    tapping_ = true;
}

Button* Autoplayer::PanelChoice(World& world, UpgradePointDisplay& station) {
    (void)world;
    struct Offer {
        Button* button;
        std::string name;
    };
    std::vector<Offer> offers;
    if (station.cashierButton) offers.push_back({station.cashierButton, "hire cashier"});
    for (std::size_t i = 0; i < station.buttons.size(); ++i)
        offers.push_back({station.buttons[i], "hire assistant " + std::to_string(i + 1)});
    offers.push_back({station.UpgradeAssistanSpeedButton, "walking speed"});
    offers.push_back({station.UpgradePickupCountButton, "book capacity"});
    offers.push_back({station.UpgradeAiStackButton, "assistant capacity"});
    Button* best = nullptr;
    int bestPrice = std::numeric_limits<int>::max();
    int cheapest = 0;
    for (const Offer& offer : offers) {
        if (!offer.button || !offer.button->IsClickable() || !Live(&offer.button->Object()))
            continue;
        const std::optional<int> price = ButtonPrice(*offer.button);
        if (!price || *price <= 0) continue;
        if (cheapest == 0 || *price < cheapest) cheapest = *price;
        if (*price <= money_ && *price < bestPrice) {
            best = offer.button;
            bestPrice = *price;
            tapName_ = offer.name;
        }
    }
    // Nothing left to buy: remember that as a price no wallet reaches.
    stationCheapest_ = cheapest == 0 ? std::numeric_limits<int>::max() : cheapest;
    return best;
}

std::optional<glm::vec3> Autoplayer::Target(World& world, PlayerDisplay& player, glm::vec3 at,
                                            double now) {
    if (!tutorialDone_)
        if (const std::optional<glm::vec3> marker = TutorialTarget(world, now)) return marker;

    // Coins on the screen first: they lie close to where the work is.
    std::optional<glm::vec3> coin;
    for (GameObject* o : world.AllObjects()) {
        if (!Live(o) || o->Tag() != "Money") continue;
        const std::optional<glm::vec3> seen = screen_.Seen(*o);
        if (seen && (!coin || Flat(*seen, at) < Flat(*coin, at))) coin = seen;
    }
    if (coin) return coin;

    LevelManager& lm = *LevelManager::instance;
    // Money to spend, first, since the clinic grows from it: the station when its panel shows
    // something the wallet covers, else the cheapest zone it covers.
    if (const std::optional<glm::vec3> station = StationTarget(world)) {
        // Standing on the pad already (just bought it, say): the panel opens on stepping onto
        // it, so step off towards the desk and come back.
        if (Flat(*station, at) < kArrived * 2.0f && now >= stepOffUntil_ + 1.0) {
            stepOffUntil_ = now + 1.2;
            const glm::vec3 desk = lm.shop
                                       ? screen_.Known(lm.shop->Object()).value_or(glm::vec3(0.0f))
                                       : glm::vec3(0.0f);
            glm::vec3 away = desk - *station;
            away.y = 0.0f;
            if (glm::length(away) < 1e-3f) away = glm::vec3(1.0f, 0.0f, 0.0f);
            stepOffTo_ = *station + glm::normalize(away) * 2.5f;
        }
        if (now < stepOffUntil_) return stepOffTo_;
        return station;
    }
    if (const std::optional<glm::vec3> zone = ZoneTarget(world)) return zone;

    const std::optional<glm::vec3> desk = lm.shop ? screen_.Known(lm.shop->Object()) : std::nullopt;
    // Someone waiting to pay while nobody stands at the desk: the money comes next.
    if (desk && !lm.shop->isHaveCashier && !lm.shop->WaitingPatientsList.empty()) return desk;

    // A stack full of books no lying patient needs while one waits for another: put books
    // back at the cart until there is room.
    if (const std::optional<glm::vec3> cart = CartTarget(world, player)) return cart;

    // A patient lying with no book yet: bring the book, fetching it first.
    for (GameObject* couchObject : lm.CouchesList) {
        const CouchDisplay* couch = couchObject ? couchObject->Get<CouchDisplay>() : nullptr;
        const PatientDisplay* patient = couch ? couch->LyingPatient() : nullptr;
        if (!patient || !couch->waitingBook || couch->isHaveTherapsyt) continue;
        // The balloon over a patient on the screen says what it needs.
        if (!screen_.Seen(patient->Object())) continue;
        const std::optional<glm::vec3> couchAt = screen_.Known(*couchObject);
        if (!couchAt) continue;
        if (player.Stack().Carries(patient->SicknessObject)) return couchAt;
        for (GameObject* o : world.AllObjects()) {
            const BookShelfDisplay* shelf = Live(o) ? o->Get<BookShelfDisplay>() : nullptr;
            if (!shelf || shelf->sickType != patient->SicknessObject) continue;
            if (const std::optional<glm::vec3> front = ShelfFront(screen_, *o)) return front;
        }
    }

    // Nothing in sight to do: a look along the couches not seen for a while, as a player
    // glances round the clinic for someone waiting.
    if (const std::optional<glm::vec3> look = LookAround(world, at, now)) return look;

    // Patients paying need someone at the desk until a cashier is hired.
    if (desk && (!lm.shop->isHaveCashier || lm.shop->WaitingPatientsList.empty())) return desk;
    // Not even the desk seen yet (a game started again somewhere else): walk towards the
    // screen's edges in turn until it shows.
    if (!desk) return Explore(world, at, now);
    return std::nullopt;
}

std::optional<glm::vec3> Autoplayer::Explore(World& world, glm::vec3 at, double now) {
    constexpr double kLeg = 6.0;  // game seconds towards one edge before the next
    const NavSystem* nav = world.TryService<NavSystem>();
    if (exploreTo_ && now < exploreUntil_ && Flat(*exploreTo_, at) > kArrived * 2.0f)
        return exploreTo_;
    // East, west, far and near edges of the screen, as fractions of its width and height.
    static constexpr glm::vec2 kEdges[] = {
        {0.95f, 0.5f}, {0.05f, 0.5f}, {0.5f, 0.85f}, {0.5f, 0.2f}};
    const glm::vec2 screen = screenSize_;
    for (int tries = 0; tries < 4; ++tries) {
        const glm::vec2 edge = kEdges[exploreLeg_++ % 4];
        std::optional<glm::vec3> spot = screen_.Floor(edge * screen);
        if (spot && nav) spot = nav->NearestPoint(*spot, 2.0f);
        if (!spot || Flat(*spot, at) < 1.0f) continue;
        exploreTo_ = spot;
        exploreUntil_ = now + kLeg;
        return spot;
    }
    return std::nullopt;
}

std::optional<glm::vec3> Autoplayer::LookAround(World& world, glm::vec3 at, double now) {
    constexpr double kStale = 8.0;  // game seconds since a couch was last on the screen
    constexpr float kBack = 4.5f;   // metres south of a couch: it shows well up the screen
    const NavSystem* nav = world.TryService<NavSystem>();
    std::optional<glm::vec3> best;
    double oldest = now - kStale;
    for (GameObject* couchObject : LevelManager::instance->CouchesList) {
        if (!couchObject) continue;
        const std::optional<glm::vec3> couch = screen_.Known(*couchObject);
        if (!couch) continue;  // never seen: the player does not know it is there
        double& seen = lastSeen_[couchObject->Id().index];
        if (seen > oldest) continue;
        glm::vec3 spot = *couch - glm::vec3(0.0f, 0.0f, kBack);
        if (nav)
            if (const std::optional<glm::vec3> floor = nav->NearestPoint(spot, 2.0f)) spot = *floor;
        // Standing there and still not in sight (the camera is away): count it as looked at.
        if (Flat(spot, at) < kArrived * 2.0f) {
            seen = now;
            continue;
        }
        oldest = seen;
        best = spot;
    }
    if (best) return best;
    // A room opened since: its floor came into view where the wall stood; walk in now and then
    // to see who waits there.
    constexpr double kRoomStale = 20.0;
    for (GameObject* o : world.AllObjects()) {
        const RoomDisplay* room = Live(o) ? o->Get<RoomDisplay>() : nullptr;
        if (!room || !room->ground || !Live(room->ground)) continue;
        double& seen = lastSeen_[room->ground->Id().index];
        if (screen_.Seen(*room->ground)) seen = now;
        if (seen > now - kRoomStale) continue;
        glm::vec3 spot = room->ground->Position();
        spot.y = 0.0f;
        if (nav)
            if (const std::optional<glm::vec3> floor = nav->NearestPoint(spot, 3.0f)) spot = *floor;
        if (Flat(spot, at) < kArrived * 2.0f) {
            seen = now;
            continue;
        }
        return spot;
    }
    return std::nullopt;
}

std::optional<glm::vec3> Autoplayer::TutorialTarget(World& world, double now) {
    const TutorialDisplay* tutorial = nullptr;
    for (GameObject* o : world.AllObjects())
        if (Live(o))
            if (const TutorialDisplay* t = o->Get<TutorialDisplay>()) tutorial = t;
    if (!tutorial) return std::nullopt;
    // The bobbing marker shows where to go; its ground point is the volume's place.
    const GameObject* marker = tutorial->ColliderObject ? &tutorial->ColliderObject->Object()
                                                        : tutorial->arrowOnGround.Get();
    if (!marker) return std::nullopt;
    // Where the marker shows on the screen; off it, the way the arrow at the therapist points.
    const std::optional<glm::vec3> seen = screen_.Seen(*marker);
    if (!seen) return FollowArrow(*tutorial);
    const glm::vec3 p = *seen;
    if (Flat(p, marker_) > 0.2f) {
        // The marker moved on: look where it went for a moment before walking.
        marker_ = p;
        markerReached_ = now;
    }
    if (now - markerReached_ < kMarkerDwell) return std::nullopt;
    return p;
}

std::optional<glm::vec3> Autoplayer::FollowArrow(const TutorialDisplay& tutorial) const {
    const GameObject* arrow = tutorial.playerArrow;
    if (!arrow || !Live(arrow)) return std::nullopt;
    // The arrow as drawn: its foot and a point a metre along it, read back off the screen.
    const std::optional<glm::vec2> foot = screen_.Pixel(arrow->Position());
    const std::optional<glm::vec2> tip =
        screen_.Pixel(arrow->Position() + arrow->Rotation() * glm::vec3(0.0f, 0.0f, 1.0f));
    const std::optional<glm::vec3> from = foot ? screen_.Floor(*foot) : std::nullopt;
    const std::optional<glm::vec3> to = tip ? screen_.Floor(*tip) : std::nullopt;
    if (!from || !to || Flat(*from, *to) < 1e-3f) return std::nullopt;
    glm::vec3 way = *to - *from;
    way.y = 0.0f;
    return *from + glm::normalize(way) * 3.0f;
}

std::optional<glm::vec3> Autoplayer::CartTarget(World& world, PlayerDisplay& player) const {
    const std::size_t books = player.pickedUpBooks.size();
    const bool full = books > static_cast<std::size_t>(std::max(player.pickupLimit, 0)) ||
                      books >= player.bookPositions.size();
    if (!full) return std::nullopt;
    bool waiting = false;
    for (GameObject* couchObject : LevelManager::instance->CouchesList) {
        const CouchDisplay* couch = couchObject ? couchObject->Get<CouchDisplay>() : nullptr;
        const PatientDisplay* patient = couch ? couch->LyingPatient() : nullptr;
        if (!patient || !couch->waitingBook || couch->isHaveTherapsyt) continue;
        if (player.Stack().Carries(patient->SicknessObject)) return std::nullopt;
        waiting = true;
    }
    if (!waiting) return std::nullopt;
    for (GameObject* o : world.AllObjects())
        if (Live(o) && o->Get<BookReturnDisplay>()) return screen_.Known(*o);
    return std::nullopt;
}

std::optional<glm::vec3> Autoplayer::ZoneTarget(World& world) const {
    std::optional<glm::vec3> best;
    int bestPrice = std::numeric_limits<int>::max();
    for (GameObject* o : world.AllObjects()) {
        const PurchasableItem* zone = o->IsTemplate() ? nullptr : o->Get<PurchasableItem>();
        if (!zone) continue;
        const std::optional<int> owed = OpenZonePrice(*zone);
        if (!owed || *owed > money_ || *owed >= bestPrice) continue;
        const std::optional<glm::vec3> pad = screen_.Known(*zone->purchaseObject);
        if (!pad) continue;  // never on the screen yet
        // Only pads the walk can reach.
        const NavSystem* nav = world.TryService<NavSystem>();
        if (nav && !nav->NearestPoint(*pad, 1.0f)) continue;
        best = pad;
        bestPrice = *owed;
    }
    return best;
}

std::optional<glm::vec3> Autoplayer::StationTarget(World& world) const {
    for (GameObject* o : world.AllObjects()) {
        const UpgradePointDisplay* station =
            o->IsTemplate() ? nullptr : o->Get<UpgradePointDisplay>();
        const PurchasableItem* zone = station ? o->Get<PurchasableItem>() : nullptr;
        if (!zone || !zone->isPurchased || !Live(o)) continue;
        // Never looked at its panel, or the wallet covers the cheapest thing it showed.
        if (stationCheapest_ == 0 || stationCheapest_ <= money_) {
            const GameObject* pad = zone->purchaseObject ? zone->purchaseObject.Get() : o;
            return screen_.Known(*pad);
        }
    }
    return std::nullopt;
}

void Autoplayer::Steer(Input& input, World& world, glm::vec3 at, glm::vec3 target) {
    const double now = world.GetTime().time;
    // Just closed the panel while standing on the station: step off before it opens again.
    if (panelWasOpen_) {
        panelWasOpen_ = false;
        path_.clear();
    }
    const NavSystem* nav = world.TryService<NavSystem>();
    if (Flat(target, pathTo_) > 0.3f || now - pathAt_ > kRepath || path_.empty()) {
        path_ = nav ? AroundShelves(world, screen_, *nav, at, target, nav->FindPath(at, target))
                    : std::vector<glm::vec3>{};
        pathTo_ = target;
        pathAt_ = now;
    }
    while (!path_.empty() && Flat(path_.front(), at) < kCorner) path_.erase(path_.begin());
    // Off the mesh's reach (or no mesh): straight at it.
    const glm::vec3 next = path_.empty() ? target : path_.front();
    glm::vec3 d = next - at;
    d.y = 0.0f;
    if (glm::length(d) < 1e-3f) return;
    d = glm::normalize(d);
    // Held up (by a patient in the way, a corner of furniture): a step to the side, as a
    // person would, then on again.
    const float distance = Flat(target, at);
    if (Flat(target, progressTo_) > 0.3f || distance < bestDistance_ - 0.1f) {
        progressTo_ = target;
        bestDistance_ = distance;
        progressAt_ = now;
    }
    if (now - progressAt_ > 1.5) {
        d = glm::vec3(-d.z, 0.0f, d.x) * (sidesteps_ % 2 == 0 ? 1.0f : -1.0f);
        if (now - progressAt_ > 2.3) {
            progressAt_ = now;
            bestDistance_ = 1e9f;
            ++sidesteps_;
            path_.clear();
        }
    }
    // The walk turns the screen's drag by the camera's heading; undo that.
    const float yaw = screen_.Heading();
    const glm::vec2 screen{d.x * std::cos(yaw) - d.z * std::sin(yaw),
                           d.x * std::sin(yaw) + d.z * std::cos(yaw)};
    const glm::vec2 home = input.ScreenSize() * 0.5f;
    // The finger lands in one frame and drags from the next: the walk follows the drag from
    // the press point.
    if (!held_) {
        input.FeedPointerDown(home);
        held_ = true;
        return;
    }
    input.FeedPointerMove(home + kDrag * screen);
}

}  // namespace cs
