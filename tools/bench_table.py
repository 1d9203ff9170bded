#!/usr/bin/env python3
"""Runs the performance suite and prints one table: each goal, its baseline, the measurement and
the ratio, plus callgrind's instruction count of a fixed stretch of logic frames (a number that
does not depend on the machine's load, so a regression shows as a change in it).

    tools/bench_table.py [--build build/release] [--skip callgrind,prefs,...]

Timed programs run on the benchmark cores (2-5), one at a time across the machine
(flock /tmp/bench.lock); the load average at the start and end is printed with the table.
A row is a function returning Row(s); add a window or memory row the same way.
"""
import argparse
import contextlib
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH_CORES = "2-5"
LOCK = "/tmp/bench.lock"


@dataclass
class Row:
    goal: str          # what is measured, with its unit
    aim: str           # the goal, e.g. "<= 1.3x" or ">= 5000x"
    baseline: str      # what the measurement is held against
    measured: str
    ratio: float | None
    met: bool | None   # None: informational, no goal of its own


def timed(cmd, **kw):
    """cmd on the benchmark cores, serialised with every other timing on the machine."""
    full = ["flock", LOCK, "taskset", "-c", BENCH_CORES] + cmd
    return subprocess.run(full, check=True, capture_output=True, text=True, **kw)


@contextlib.contextmanager
def bench_lock():
    """Holds the lock that `flock LOCK` takes for a stretch of timed runs, so that waiting for
    another helper's benchmark never counts in a wall time measured inside it."""
    with open(LOCK, "a") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(f, fcntl.LOCK_UN)


def gbench(build, name, extra=()):
    """A Google Benchmark program's results by benchmark name (medians where repeated)."""
    exe = os.path.join(build, "bench", name)
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        out = f.name
    try:
        timed([exe, f"--benchmark_out={out}", "--benchmark_out_format=json", *extra])
        with open(out) as f:
            data = json.load(f)
    finally:
        os.unlink(out)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        runs[b.get("run_name", b["name"])] = b
    return runs


def find(runs, name):
    """The run called `name`, or else the one whose name starts with `name/` (a run's name
    carries its arguments, such as iterations:1/repeats:5)."""
    if name in runs:
        return runs[name]
    return next(v for k, v in runs.items() if k.startswith(name + "/"))


def ratio_row(goal, aim_ratio, runs, system, baseline, baseline_label):
    s, b = find(runs, system)["real_time"], find(runs, baseline)["real_time"]
    unit = find(runs, system)["time_unit"]
    r = s / b
    return Row(goal, f"<= {aim_ratio}x", f"{baseline_label} {b:.1f} {unit}", f"{s:.1f} {unit}", r,
               r <= aim_ratio)


def paired_row(runs):
    """The same two loops stepped in alternating batches, so both meet the same load."""
    p = find(runs, "BM_Routines_PairedWithBare/100000")
    return Row("  the same, alternated with the bare loop in batches (median batch ratio)", "info",
               f"bare coroutines {p['bare_us']:.1f} us", f"{p['ours_us']:.1f} us", p["ratio"],
               None)


def rows_routines(build):
    # Repetitions interleaved: a 100k walk is bound by the shared cache, which the machine's
    # other work changes from one second to the next, so neither loop gets the quiet stretch.
    runs = gbench(build, "routine_bench", ["--benchmark_repetitions=9",
                                            "--benchmark_enable_random_interleaving=true",
                                            "--benchmark_report_aggregates_only=true"])
    return [
        ratio_row("routines, 100k waiting a frame", 1.3, runs, "BM_Routines_NextFrame/100000",
                  "BM_Floor_BareCoroutineLoop/100000", "bare coroutines"),
        paired_row(runs),
        ratio_row("tweens, 10k floats", 1.3, runs, "BM_Tweens_Float",
                  "BM_Floor_FloatLoopThroughSetter", "loop through setter"),
    ]


def rows_clinic(build):
    runs = gbench(build, "clinic_bench")
    c = find(runs, "BM_ClinicFrame")
    allocs = c["allocs_per_frame"]
    return [
        Row("clinic logic frame, full play, bot excluded (mean / p99)", "info", "-",
            f"{c['mean_us']:.1f} / {c['p99_us']:.1f} us", None, None),
        Row("heap allocations a steady frame, all frames", "0", "-", f"{allocs:.3f}", None,
            allocs == 0),
        Row(f"  frames making or freeing no object ({c['quiet_frame_share']:.0%})", "0", "-",
            f"{c['quiet_allocs_per_frame']:.3f}", None, c["quiet_allocs_per_frame"] == 0),
        Row("  share of frames allocating nothing", "100%", "-",
            f"{c.get('clean_frame_share', 0.0):.1%}", None, c.get("clean_frame_share") == 1.0),
        Row("in-process speed, full play (the game's part)", "info", "real time",
            f"{c['x_real_time']:.0f}x", c["x_real_time"], None),
        Row("the autoplayer's own thinking a frame", "info", "-", f"{c['bot_us']:.1f} us",
            None, None),
    ]


def run_game(build, extra, runs):
    """Wall seconds of each run of the game binary headless from a fresh save folder, from its
    launch to its exit (start-up, content, play and the store's last save), under the lock."""
    exe = os.path.join(build, "src", "app", "couchside")
    walls = []
    with bench_lock():
        for _ in range(runs):
            save = tempfile.mkdtemp(prefix="couchside_bench_")
            try:
                cmd = ["taskset", "-c", BENCH_CORES, exe, "--headless", "--save-dir", save,
                       "--content", os.path.join(ROOT, "content"), *extra]
                start = time.perf_counter()
                subprocess.run(cmd, check=True, capture_output=True, text=True)
                walls.append(time.perf_counter() - start)
            finally:
                shutil.rmtree(save, ignore_errors=True)
    return walls


def rows_headless(build):
    """The game binary as a player's machine runs it: start-up, play, the store saved on quit.
    The machine is shared, so a run's wall time swings with the load on the other cores: the
    median of several runs, with the fastest beside it."""
    rows = []
    runs = 7
    seconds = 3600
    walls = run_game(build, ["--seconds", str(seconds)], runs)
    wall = median(walls)
    x = seconds / wall
    rows.append(Row(f"headless, authored clinic, {seconds} s (median of {runs})", ">= 5000x",
                    f"real time {seconds} s", f"{wall:.3f} s (fastest {min(walls):.3f})", x,
                    x >= 5000))
    seconds = 600
    walls = run_game(build, ["--bot", "--seconds", str(seconds)], 3)
    wall = median(walls)
    x = seconds / wall
    rows.append(Row(f"headless, full play by the bot, {seconds} s (median of 3)", "info",
                    f"real time {seconds} s", f"{wall:.3f} s", x, None))
    return rows


def rows_nav(build):
    runs = gbench(build, "nav_bench", ["--benchmark_filter=Crowd"])
    return [ratio_row("crowd step, 500 walkers", 1.0, runs, "BM_CrowdNavSystem/500",
                      "BM_CrowdBareDetour/500", "stock DetourCrowd"),
            ratio_row("crowd step, 1,000 walkers", 0.5, runs, "BM_CrowdNavSystem/1000",
                      "BM_CrowdBareDetour/1000", "stock DetourCrowd")]


def rows_stress(build):
    """The clinic at 1x-64x the authored couches and patients, while the couches fill and in
    steady play after; beside it stock DetourCrowd and stock Bullet replaying the same agents
    and bodies. The ratio is the game's whole logic frame against the two libraries' share."""
    runs = gbench(build, "stress_bench")
    rows = []
    for scale in (1, 4, 16, 64):
        r = find(runs, f"BM_StressClinic/{scale}")
        for phase, label in (("fill", "filling"), ("steady", "steady play")):
            p50, p99 = r[f"{phase}_p50_us"], r[f"{phase}_p99_us"]
            c50, c99 = r[f"crowd_{phase}_p50_us"], r[f"crowd_{phase}_p99_us"]
            b50, b99 = r[f"bullet_{phase}_p50_us"], r[f"bullet_{phase}_p99_us"]
            goal = scale == 16 and phase == "fill"
            # A patient stuck on its way leaves a couch never lain on: that fails the row.
            reached = r.get("every_couch_reached", 1.0) == 1.0
            rows.append(Row(f"stress clinic {scale}x ({r['couches']:.0f} couches, up to "
                            f"{r['agents_most']:.0f} agents), {label}: logic frame p50 / p99",
                            "<= 250 us p99" if goal else "info",
                            f"stock crowd {c50:.0f} / {c99:.0f}, Bullet {b50:.0f} / {b99:.0f} us",
                            f"{p50:.0f} / {p99:.0f} us" + ("" if reached else ", a couch never reached"),
                            p99 / 250 if goal else p50 / (c50 + b50),
                            (p99 <= 250 and reached) if goal else (None if reached else False)))
    return rows


def rows_prefs(build):
    runs = gbench(build, "prefs_bench",
                  ["--benchmark_filter=Paced|UntilCommitted|WriterAsleep|InPlay"])
    paced = find(runs, "BM_PrefsWrite_Paced")
    floor = find(runs, "BM_PrefsWrite_PacedFloor")
    asleep = find(runs, "BM_PrefsWrite_WriterAsleep/1")
    waking = find(runs, "BM_PrefsWrite_WriterAsleep/0")
    committed = find(runs, "BM_PrefsWrite_UntilCommitted")
    play = find(runs, "BM_PrefsWrite_InPlay")
    worst = paced["worst_us"]
    return [
        Row("store write in play (the frame's write and frame end), worst", "<= 50 us",
            f"empty step {play['empty_worst_us']:.1f} us",
            f"{play['write_frame_worst_us']:.1f} us (p99 {play['write_frame_p99_us']:.1f}, "
            f"{play['wakes']:.0f} wakes)", play["write_frame_worst_us"] / 50.0,
            play["write_frame_worst_us"] <= 50.0),
        Row("  every frame's store work in play (p99 / worst)", "info", "-",
            f"{play['p99_us']:.1f} / {play['worst_us']:.1f} us, {play['over_50us']:.0f} over 50 "
            f"({play['over_50us_preempted']:.0f} preempted); writer "
            f"{play['writer_cpu_ms_per_s']:.1f} ms of processor a second", None, None),
        Row("store write on the frame thread, worst", "<= 50 us",
            f"empty step {floor['worst_us']:.1f} us", f"{worst:.1f} us (p99 {paced['p99_us']:.1f}"
            f", {paced['over_50us']:.0f} over 50)", worst / 50.0, worst <= 50.0),
        Row("  the same pacing, an empty step (the machine's floor), worst", "info", "-",
            f"{floor['worst_us']:.1f} us (p99 {floor['p99_us']:.1f}, "
            f"{floor['over_50us']:.0f} over 50)", None, None),
        Row("store write finding the writer asleep, worst", "<= 50 us",
            f"empty step {floor['worst_us']:.1f} us",
            f"{asleep['worst_us']:.1f} us (p99 {asleep['p99_us']:.1f}, "
            f"{asleep['over_50us']:.0f} over 50)", asleep["worst_us"] / 50.0,
            asleep["worst_us"] <= 50.0),
        Row("  its frame end waking the writer (p99 / worst)", "info", "-",
            f"{asleep['end_p99_us']:.1f} / {asleep['end_worst_us']:.1f} us, "
            f"{asleep['end_over_50us']:.0f} over 50", None, None),
        Row("  a write that wakes the writer itself (no frame ends), worst", "info", "-",
            f"{waking['worst_us']:.1f} us (p99 {waking['p99_us']:.1f}, "
            f"{waking['over_50us']:.0f} over 50)", None, None),
        Row("store write until committed, worst", "<= 16667 us", "one frame",
            f"{committed['worst_us']:.0f} us (p99 {committed['p99_us']:.0f})",
            committed["worst_us"] / 16667.0, committed["worst_us"] <= 16667.0),
    ]


def rows_callgrind(build):
    """Instructions of 600 fixed logic frames after two minutes of play: deterministic."""
    if not shutil.which("valgrind"):
        return [Row("callgrind, 600 logic frames", "info", "-", "valgrind missing", None, None)]
    exe = os.path.join(build, "bench", "clinic_bench")
    frames = 600
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "callgrind.out")
        subprocess.run(["taskset", "-c", "6-14", "valgrind", "--tool=callgrind",
                        "--instr-atstart=no", f"--callgrind-out-file={out}", exe,
                        "--count-frames", str(frames)], check=True, capture_output=True, text=True)
        with open(out) as f:
            # `summary` is what was counted before the zeroing; `totals` is the frames.
            m = re.search(r"^totals:\s+(\d+)", f.read(), re.M)
        total = int(m.group(1)) if m else 0
    return [Row(f"callgrind, {frames} logic frames", "info", "instructions",
                f"{total:,} ({total // frames:,} a frame)", None, None)]


class Display:
    """A private Xvfb on the benchmark cores for the window rows (the window's swap lands in it,
    so it is part of what a frame costs); DISPLAY points at it while open."""

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["taskset", "-c", BENCH_CORES, "Xvfb", "-displayfd", str(w),
                                      "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        self.env = dict(os.environ, DISPLAY=":" + number)
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()


def launched(cmd, env):
    """Runs cmd on the benchmark cores with its launch stamped (COUCHSIDE_LAUNCHED_NS, the
    clock the programs read at their first frame); returns its output and peak resident kB."""
    full = ["flock", LOCK, "taskset", "-c", BENCH_CORES] + cmd
    env = dict(env, COUCHSIDE_LAUNCHED_NS=str(time.clock_gettime_ns(time.CLOCK_MONOTONIC)))
    proc = subprocess.Popen(full, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    out = proc.stdout.read()
    # flock and taskset exec the program, so the child's peak is the program's own.
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise subprocess.CalledProcessError(proc.returncode, cmd, out)
    return out, usage.ru_maxrss


def script_file(d, events):
    path = os.path.join(d, f"script{len(os.listdir(d))}.json")
    with open(path, "w") as f:
        json.dump({"screen": [540, 960], "events": events}, f)
    return path


def loop_script(d, seconds):
    """The clinic loop's input script, ending with a quit after `seconds`."""
    with open(os.path.join(ROOT, "tests", "app", "scripts", "clinic_loop.json")) as f:
        events = [e for e in json.load(f)["events"] if e["t"] < seconds]
    return script_file(d, events + [{"t": seconds, "app": "quit"}])


def game_window(build, env, d, script):
    exe = os.path.join(build, "src", "app", "couchside")
    save = tempfile.mkdtemp(prefix="couchside_bench_", dir=d)
    out, rss = launched([exe, "--save-dir", save, "--content", os.path.join(ROOT, "content"),
                         "--input", script], env)
    m = re.search(r"couchside: (\d+) frames in ([\d.]+) s \(([\d.]+) fps\); after the first: "
                  r"frame to frame median ([\d.]+) ms, p99 ([\d.]+) ms, worst ([\d.]+) ms; "
                  r"work median ([\d.]+) ms, p99 ([\d.]+) ms, worst ([\d.]+) ms; first frame "
                  r"shown ([\d.]+) ms after launch, its work ([\d.]+) ms", out)
    if not m:
        raise KeyError("no frame report in the game's log: " + out[-200:])
    keys = ("frames", "seconds", "fps", "med", "p99", "worst", "work_med", "work_p99",
            "work_worst", "first", "first_work")
    return dict(zip(keys, map(float, m.groups()))), rss


def median(values):
    return sorted(values)[len(values) // 2]


def rows_window(build):
    """The game's window on software GL: frame rate and worst frame, start-up and memory beside
    a bare SDL window, the vignette's cost."""
    rows = []
    bare = os.path.join(build, "bench", "bare_window")
    with Display() as display, tempfile.TemporaryDirectory() as d:
        env = display.env
        runs = gbench(build, "render_bench", ["--benchmark_filter=PlayedClinicWindowFrame|"
                                              "VignetteCost|EqualFramesDiffer"])
        w = find(runs, "BM_PlayedClinicWindowFrame")
        threads = os.environ.get("LP_NUM_THREADS", "default")
        rows.append(Row(f"window frame 540x960 llvmpipe (LP_NUM_THREADS {threads}), in play, "
                        "unpaced (median / p99)", ">= 60 fps", "60 fps",
                        f"{w['fps']:.0f} fps ({1000 / w['fps']:.1f} / {w['p99_ms']:.1f} ms)",
                        w["fps"] / 60, w["fps"] >= 60))
        v, e = find(runs, "BM_VignetteCost"), find(runs, "BM_EqualFramesDiffer")
        rows.append(Row("vignette, median difference of paired frames", "<= 2 ms",
                        f"equal pairs {e['difference_ms']:.2f} ms",
                        f"{v['difference_ms']:.2f} ms", v["difference_ms"] / 2,
                        v["difference_ms"] <= 2))
        played, rss_played = game_window(build, env, d, loop_script(d, 30))
        rows.append(Row("game window, loop script 30 s, paced to 60: fps", ">= 60",
                        "the pace, 60", f"{played['fps']:.1f} (work median {played['work_med']:.1f}"
                        f", p99 {played['work_p99']:.1f} ms)", played["fps"] / 60,
                        played["fps"] >= 59.5))
        rows.append(Row("  worst frame to frame after the first", "<= 33 ms", "-",
                        f"{played['worst']:.1f} ms (p99 {played['p99']:.1f})",
                        played["worst"] / 33, played["worst"] <= 33))
        firsts, bares = [], []
        quit_at_once = script_file(d, [{"t": 0, "app": "quit"}])
        for _ in range(5):  # alternated, so drifting load falls on both alike
            out, _ = launched([bare], env)
            bares.append(float(re.search(r"first frame shown ([\d.]+) ms", out).group(1)))
            firsts.append(game_window(build, env, d, quit_at_once)[0]["first"])
        f, b = median(firsts), median(bares)
        rows.append(Row("first frame after launch (median of 5)", "<= 2x", f"bare window {b:.0f} ms",
                        f"{f:.0f} ms", f / b, f / b <= 2))
        _, rss_bare = launched([bare, "600"], env)  # about as long as the 10 s below
        _, rss_game = game_window(build, env, d, loop_script(d, 10))
        rows.append(Row("peak resident memory, 10 s in a window", "<= 1.5x",
                        f"bare window {rss_bare / 1024:.0f} MB", f"{rss_game / 1024:.0f} MB",
                        rss_game / rss_bare, rss_game / rss_bare <= 1.5))
        save = tempfile.mkdtemp(prefix="couchside_bench_", dir=d)
        _, rss_headless = launched([os.path.join(build, "src", "app", "couchside"), "--headless",
                                    "--seconds", "600", "--save-dir", save, "--content",
                                    os.path.join(ROOT, "content")], env)
        rows.append(Row("peak resident memory, headless 600 s", "<= 20 MB", "20 MB",
                        f"{rss_headless / 1024:.1f} MB", rss_headless / 1024 / 20,
                        rss_headless / 1024 <= 20))
    return rows


SECTIONS = {
    "routines": rows_routines,
    "clinic": rows_clinic,
    "headless": rows_headless,
    "nav": rows_nav,
    "stress": rows_stress,
    "prefs": rows_prefs,
    "callgrind": rows_callgrind,
    "window": rows_window,
}


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--skip", default="", help="sections to leave out, comma separated: "
                    + ",".join(SECTIONS))
    ap.add_argument("--only", default="", help="run only these sections")
    args = ap.parse_args()
    skip = set(filter(None, args.skip.split(",")))
    only = set(filter(None, args.only.split(",")))
    load_start = load()
    rows = []
    for name, fn in SECTIONS.items():
        if name in skip or (only and name not in only):
            continue
        try:
            rows += fn(args.build)
        except (subprocess.CalledProcessError, KeyError, FileNotFoundError, StopIteration) as e:
            rows.append(Row(name, "?", "-", f"failed: {type(e).__name__} {e}"[:60], None, False))
    header = ("goal", "aim", "baseline", "measured", "ratio", "met")
    table = [header] + [(r.goal, r.aim, r.baseline, r.measured,
                         "-" if r.ratio is None else f"{r.ratio:.2f}",
                         "-" if r.met is None else ("yes" if r.met else "NO")) for r in rows]
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for i, row in enumerate(table):
        print("| " + " | ".join(c.ljust(w) for c, w in zip(row, widths)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    print(f"\nload average {load_start} at the start, {load()} at the end "
          f"(timings on cores {BENCH_CORES} under {LOCK})")
    return 0 if all(r.met is not False for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
