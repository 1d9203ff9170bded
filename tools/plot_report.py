#!/usr/bin/env python3
"""Draws the autoplayer's timeline (couchside --bot --report run.csv) for tuning by eye:

  money over game time, each purchase marked and named, the tutorial's steps shaded;
  patients healed per game minute; the gap before each purchase against the 60 s and 90 s lines.

  python3 tools/plot_report.py run.csv run.png     (or run.svg; needs python3-matplotlib)
  python3 tools/plot_report.py run.csv --table     (the purchases as a Markdown table, no picture)

Both forms print the balance figures: first money, tutorial done, the second room, the gaps
between purchases in the first 15 minutes and the last purchase.
"""
import csv
import statistics
import sys

EARLY = 15 * 60  # the stretch in which purchases must keep coming


def read(path):
    samples, events = [], []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            row["time"] = float(row["time"])
            for key in ("price", "money", "healed", "step"):
                row[key] = int(row[key])
            (samples if row["kind"] == "sample" else events).append(row)
    return samples, events


def purchases_of(events):
    return [e for e in events if e["price"] > 0]


def gaps_of(purchases):
    out, last = [], 0.0
    for p in purchases:
        out.append(p["time"] - last)
        last = p["time"]
    return out


def figures(samples, events):
    purchases = purchases_of(events)
    gaps = gaps_of(purchases)
    early = [g for p, g in zip(purchases, gaps) if p["time"] <= EARLY]
    first_money = next((s["time"] for s in samples if s["money"] > 0), None)
    done = next((e["time"] for e in events if e["kind"] == "tutorial" and e["name"] == "done"), None)
    room = next((p["time"] for p in purchases if p["name"].startswith("room")), None)
    lines = [
        f"first money:     {first_money} s",
        f"tutorial done:   {done} s",
        f"second room:     {room if room is None else round(room / 60, 2)} min",
        f"purchases:       {len(purchases)}, {len(early)} in the first 15 min",
    ]
    if early:
        lines.append(f"gaps (<= 15 min): max {max(early):.1f} s, median {statistics.median(early):.1f} s")
    if purchases:
        lines.append(f"last purchase:   {purchases[-1]['name']} at {purchases[-1]['time'] / 60:.2f} min")
    end = samples[-1] if samples else None
    if end:
        lines.append(f"at the end:      {end['money']}$ in the wallet, {end['healed']} healed, {end['time'] / 60:.1f} min")
    return "\n".join(lines)


def table(events):
    rows = ["| t (min:s) | gap (s) | purchase | price | wallet after |", "|---|---|---|---|---|"]
    purchases = purchases_of(events)
    for p, g in zip(purchases, gaps_of(purchases)):
        t = p["time"]
        rows.append(f"| {int(t // 60)}:{t % 60:04.1f} | {g:.1f} | {p['name']} | {p['price']}$ | {p['money']}$ |")
    return "\n".join(rows)


def draw(samples, events, out):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    purchases = purchases_of(events)
    end = max([s["time"] for s in samples] + [e["time"] for e in events] + [60.0]) / 60
    fig, (money, healed, gap) = plt.subplots(
        3, 1, figsize=(16, 13), gridspec_kw={"height_ratios": [3, 1, 1.2]}, constrained_layout=True)

    # Money, with the tutorial's steps as bands and each purchase marked and named.
    steps = [e for e in events if e["kind"] == "tutorial"]
    for i, (a, b) in enumerate(zip(steps, steps[1:] + [None])):
        if a["name"] == "done":
            money.axvline(a["time"] / 60, color="#2e8b57", ls="--", lw=1)
            money.text(a["time"] / 60, 0.99, f" tutorial done {a['time']:.0f} s", color="#2e8b57",
                       transform=money.get_xaxis_transform(), va="top", fontsize=9)
        elif b:
            money.axvspan(a["time"] / 60, b["time"] / 60, color="#d8eee0" if i % 2 else "#bfe3cc", lw=0)
    money.plot([s["time"] / 60 for s in samples], [s["money"] for s in samples], color="#1f5fa8", lw=1.3)
    colours = {"purchase": "#c0392b", "hire": "#8e44ad", "upgrade": "#d68910"}
    top = max([s["money"] for s in samples] + [10])
    for i, p in enumerate(purchases):
        x, colour = p["time"] / 60, colours.get(p["kind"], "#333")
        money.plot([x], [p["money"]], "o", color=colour, ms=5)
        money.axvline(x, color=colour, lw=0.4, alpha=0.5)
        money.annotate(f"{p['name']} {p['price']}$", (x, top * (1.05 + 0.07 * (i % 6))), rotation=0,
                       fontsize=7.5, color=colour, ha="left", va="bottom",
                       annotation_clip=False)
    money.set_ylim(0, top * 1.5)
    money.set_xlim(0, end)
    money.set_ylabel("wallet ($)")
    money.set_title("Money over game time; purchases (red zones, purple hires, orange upgrades)")
    money.grid(alpha=0.3)

    # Patients healed per game minute.
    minutes = int(end) + 1
    per = [0] * minutes
    for e in events:
        if e["kind"] == "healed":
            per[min(int(e["time"] // 60), minutes - 1)] += 1
    healed.bar([m + 0.5 for m in range(minutes)], per, width=0.85, color="#48a868")
    healed.set_xlim(0, end)
    healed.set_ylabel("healed")
    healed.set_title("Patients healed per game minute")
    healed.grid(alpha=0.3, axis="y")

    # The gap before each purchase.
    gaps = gaps_of(purchases)
    gap.bar([p["time"] / 60 for p in purchases], gaps, width=end / 250, color="#555")
    for limit in (60, 90):
        gap.axhline(limit, color="#c0392b", ls="--", lw=1)
    gap.axvline(EARLY / 60, color="#888", ls=":", lw=1)
    gap.set_xlim(0, end)
    gap.set_xlabel("game minutes")
    gap.set_ylabel("gap (s)")
    gap.set_title("Gap before each purchase (dashed: 60 s and 90 s; dotted: 15 min)")
    gap.grid(alpha=0.3, axis="y")
    fig.savefig(out, dpi=90)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_report.py RUN.csv OUT.png|OUT.svg|--table")
    samples, events = read(sys.argv[1])
    if sys.argv[2] == "--table":
        print(table(events))
    else:
        draw(samples, events, sys.argv[2])
    print(figures(samples, events))


if __name__ == "__main__":
    main()
