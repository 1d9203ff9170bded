#!/usr/bin/env python3
"""Draws the autoplayer's timeline (couchside --bot --report run.csv) as an SVG picture:

  money over game time, each purchase marked and named, the tutorial's steps shaded;
  patients healed per game minute; the gaps between purchases, the longest first noticed.

Standard library only: python3 tools/plot_report.py run.csv run.svg
"""
import csv
import html
import sys

W, PAD = 1200, 70
MONEY_H, BAR_H, GAP_H = 420, 180, 180


def read(path):
    samples, events = [], []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            row["time"] = float(row["time"])
            for key in ("price", "money", "healed", "step"):
                row[key] = int(row[key])
            (samples if row["kind"] == "sample" else events).append(row)
    return samples, events


def panel(out, top, height, title, xmax, ymax, xlabel, ylabel):
    out.append(f'<text x="{PAD}" y="{top - 12}" font-size="16" font-weight="bold">{html.escape(title)}</text>')
    out.append(f'<rect x="{PAD}" y="{top}" width="{W - 2 * PAD}" height="{height}" fill="#fafafa" stroke="#999"/>')
    for i in range(6):
        y = top + height - height * i / 5
        out.append(f'<line x1="{PAD - 4}" x2="{W - PAD}" y1="{y:.1f}" y2="{y:.1f}" stroke="#e4e4e4"/>')
        out.append(f'<text x="{PAD - 8}" y="{y + 4:.1f}" font-size="11" text-anchor="end">{ymax * i / 5:.0f}</text>')
    for i in range(11):
        x = PAD + (W - 2 * PAD) * i / 10
        out.append(f'<text x="{x:.1f}" y="{top + height + 16}" font-size="11" text-anchor="middle">{xmax * i / 10:.0f}</text>')
    out.append(f'<text x="{W / 2}" y="{top + height + 34}" font-size="12" text-anchor="middle">{xlabel}</text>')
    out.append(f'<text x="16" y="{top + height / 2}" font-size="12" transform="rotate(-90 16 {top + height / 2})" text-anchor="middle">{ylabel}</text>')

    def sx(x):
        return PAD + (W - 2 * PAD) * x / xmax if xmax else PAD

    def sy(y):
        return top + height - height * y / ymax if ymax else top + height

    return sx, sy


def draw(samples, events):
    end = max([s["time"] for s in samples] + [e["time"] for e in events] + [1.0])
    purchases = [e for e in events if e["price"] > 0]
    out = []
    top = 40
    ymax = max([s["money"] for s in samples] + [10]) * 1.1
    sx, sy = panel(out, top, MONEY_H, "Money over game time, purchases marked", end, ymax, "game seconds", "wallet ($)")
    # The tutorial's steps: shaded bands from one step to the next.
    steps = [e for e in events if e["kind"] == "tutorial"]
    for a, b in zip(steps, steps[1:] + [None]):
        x0, x1 = sx(a["time"]), sx(b["time"] if b else a["time"])
        if a["name"] == "done":
            out.append(f'<line x1="{x0:.1f}" x2="{x0:.1f}" y1="{top}" y2="{top + MONEY_H}" stroke="#3a7" stroke-dasharray="4 3"/>')
            out.append(f'<text x="{x0 + 3:.1f}" y="{top + 14}" font-size="11" fill="#3a7">tutorial done {a["time"]:.0f} s</text>')
            continue
        shade = "#dfeee6" if int(a["name"].split()[-1]) % 2 == 0 else "#eef6f1"
        out.append(f'<rect x="{x0:.1f}" y="{top}" width="{max(x1 - x0, 0.5):.1f}" height="{MONEY_H}" fill="{shade}"/>')
    points = " ".join(f'{sx(s["time"]):.1f},{sy(s["money"]):.1f}' for s in samples)
    out.append(f'<polyline points="{points}" fill="none" stroke="#1f5fa8" stroke-width="1.5"/>')
    for i, p in enumerate(purchases):
        x, y = sx(p["time"]), sy(p["money"])
        colour = {"purchase": "#c0392b", "hire": "#8e44ad", "upgrade": "#d68910"}.get(p["kind"], "#333")
        out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="4" fill="{colour}"/>')
        ly = top + 30 + (i % 8) * 44
        label = html.escape(f'{p["name"]} {p["price"]}$')
        out.append(f'<line x1="{x:.1f}" x2="{x:.1f}" y1="{y:.1f}" y2="{ly:.1f}" stroke="{colour}" stroke-width="0.5"/>')
        out.append(f'<text x="{x + 3:.1f}" y="{ly:.1f}" font-size="10" fill="{colour}">{label}</text>')

    # Patients healed per game minute.
    top += MONEY_H + 80
    minutes = int(end // 60) + 1
    per = [0] * minutes
    for e in events:
        if e["kind"] == "healed":
            per[min(int(e["time"] // 60), minutes - 1)] += 1
    ymax = max(per + [1]) * 1.1
    sx, sy = panel(out, top, BAR_H, "Patients healed per game minute", minutes, ymax, "game minute", "healed")
    for m, n in enumerate(per):
        out.append(f'<rect x="{sx(m) + 1:.1f}" y="{sy(n):.1f}" width="{max(sx(1) - sx(0) - 2, 1):.1f}" height="{sy(0) - sy(n):.1f}" fill="#48a868"/>')

    # Gaps between purchases, at the time each gap ended.
    top += BAR_H + 80
    gaps, last = [], 0.0
    for p in purchases:
        gaps.append((p["time"], p["time"] - last, p["name"]))
        last = p["time"]
    ymax = max([g for _, g, _ in gaps] + [90]) * 1.1
    sx, sy = panel(out, top, GAP_H, "Gap before each purchase (dashed: 60 s and 90 s)", end, ymax, "game seconds", "gap (s)")
    for limit in (60, 90):
        out.append(f'<line x1="{PAD}" x2="{W - PAD}" y1="{sy(limit):.1f}" y2="{sy(limit):.1f}" stroke="#c0392b" stroke-dasharray="5 4"/>')
    for t, g, name in gaps:
        out.append(f'<rect x="{sx(t) - 2:.1f}" y="{sy(g):.1f}" width="4" height="{sy(0) - sy(g):.1f}" fill="#555"><title>{html.escape(name)}: {g:.0f} s</title></rect>')
    height = top + GAP_H + 50
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{height}" font-family="sans-serif">'
            f'<rect width="100%" height="100%" fill="white"/>' + "".join(out) + "</svg>\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_report.py RUN.csv OUT.svg")
    samples, events = read(sys.argv[1])
    with open(sys.argv[2], "w") as f:
        f.write(draw(samples, events))


if __name__ == "__main__":
    main()
