#!/usr/bin/python3
"""MaskOverlap beside pygame's Mask.overlap on the same masks and placements.

Run through overlap_vs_pygame.sh, which installs pygame and builds the timing
program. The timing program writes the workloads (masks and centre positions)
and times MaskOverlap on them; this script loads the same files into pygame
masks, times Mask.overlap on the same placements in both orientations, net of
the loop and call overhead (a loop calling get_size() instead), checks that
every answer agrees, and prints ns per call and the ratios. Rounds alternate
between the two sides so that both see the same machine load; the figures are
the medians over the rounds, the spread the lowest and highest round.
Exits with 1 on any disagreement.
"""
import argparse
import array
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import pygame  # noqa: E402

GOAL = 0.3  # MaskOverlap's time as a share of pygame's, at most

TITLES = {
    "player_floor": "12x24 player into / just above the floor",
    "noise32_level": "32x32 50 % noise over the level and beyond",
    "dot_level": "1x1 anywhere on the level",
    "disc_player": "16x16 disc within 60 px of the player",
}


def read_mask(path):
    """The pygame mask and (width, height) of a mask file."""
    with open(path, "rb") as f:
        data = f.read()
    w, h = array.array("i", data[:8])
    mask = pygame.mask.Mask((w, h))
    cells = data[8:]
    for y in range(h):
        row = cells[y * w:(y + 1) * w]
        x = row.find(1)
        while x >= 0:
            mask.set_at((x, y))
            x = row.find(1, x + 1)
    return mask, (w, h)


def corner(pos, size):
    """Top-left cell of a mask of `size` cells centred on `pos`."""
    return pos - (size - 1) // 2


def load_workloads(work):
    """Workloads as dicts: masks, sizes, placements and pygame offsets."""
    masks = {}
    loads = []
    with open(os.path.join(work, "manifest.txt")) as f:
        for line in f:
            name, a_name, b_name, count = line.split()
            for m in (a_name, b_name):
                if m not in masks:
                    masks[m] = read_mask(os.path.join(work, m + ".mask"))
            (a, (wa, ha)), (b, (wb, hb)) = masks[a_name], masks[b_name]
            quads = array.array("i")
            with open(os.path.join(work, name + ".placements"), "rb") as p:
                quads.frombytes(p.read())
            assert len(quads) == 4 * int(count)
            # Offset of a's top-left corner from b's: pygame's receiver b
            # is handed a at that offset; receiver a gets b at its negation.
            off_a_in_b, off_b_in_a = [], []
            for i in range(0, len(quads), 4):
                ax, ay, bx, by = quads[i:i + 4]
                dx = corner(ax, wa) - corner(bx, wb)
                dy = corner(ay, ha) - corner(by, hb)
                off_a_in_b.append((dx, dy))
                off_b_in_a.append((-dx, -dy))
            loads.append({"name": name, "a": a, "b": b, "a_name": a_name, "b_name": b_name,
                          "count": int(count), "recv_b": off_a_in_b, "recv_a": off_b_in_a})
    return loads


def pygame_answers(receiver, other, offsets):
    """1 where pygame finds an overlap, else 0, for every offset."""
    overlap = receiver.overlap
    return bytes(0 if overlap(other, o) is None else 1 for o in offsets)


def time_pygame(receiver, other, offsets, reps):
    """Best ns per call of Mask.overlap, of the get_size() loop, and their difference."""
    overlap, get_size = receiver.overlap, receiver.get_size
    best_overlap = best_size = float("inf")
    for _ in range(reps):
        start = time.process_time_ns()
        for o in offsets:
            overlap(other, o)
        best_overlap = min(best_overlap, time.process_time_ns() - start)
        start = time.process_time_ns()
        for o in offsets:
            get_size()
        best_size = min(best_size, time.process_time_ns() - start)
    n = len(offsets)
    return best_overlap / n, best_size / n, (best_overlap - best_size) / n


def time_cpp(binary, work, reps):
    """Best ns per call of each workload from one run of the timing program."""
    out = subprocess.run([binary, "time", work, str(reps)], check=True, capture_output=True,
                         text=True).stdout
    best = {}
    for line in out.splitlines():
        fields = line.split()
        best[fields[0]] = min(float(v) for v in fields[3:])
    return best


def check_answers(label, work, loads, expected):
    """Number of placements where the timing program's last answers differ."""
    bad = 0
    for w in loads:
        with open(os.path.join(work, w["name"] + ".answers"), "rb") as f:
            got = f.read()
        want = expected[w["name"]]
        wrong = [i for i in range(w["count"]) if i >= len(got) or got[i] != want[i]]
        if wrong:
            i = wrong[0]
            print(f"MISMATCH {label} {w['name']}: {len(wrong)} placements differ, first #{i}: "
                  f"MaskOverlap {got[i] if i < len(got) else '-'}, pygame {want[i]}")
        bad += len(wrong)
    return bad


def spread(values):
    return f"{min(values):.2f}-{max(values):.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("timing", help="the vrem_overlap_timing program")
    parser.add_argument("--before", help="an older build's vrem_overlap_timing, timed alongside")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--reps", type=int, default=3, help="passes per side in each round")
    parser.add_argument("--work", help="folder for the workload files (default: a temporary one, "
                        "removed at the end)")
    args = parser.parse_args()
    if args.work:
        os.makedirs(args.work, exist_ok=True)
        return compare(args, args.work)
    work = tempfile.mkdtemp(prefix="vrem_overlap_")
    try:
        return compare(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def compare(args, work):
    """Writes the workloads into `work`, times both sides and prints the table; 1 on any
    disagreement."""
    subprocess.run([args.timing, "write", work], check=True)
    loads = load_workloads(work)
    print(f"workloads in {work}; pygame {pygame.version.ver}; {args.rounds} rounds of "
          f"{args.reps} passes")

    # Both orientations must agree with each other and with every build.
    expected, bad = {}, 0
    for w in loads:
        by_b = pygame_answers(w["b"], w["a"], w["recv_b"])
        by_a = pygame_answers(w["a"], w["b"], w["recv_a"])
        if by_a != by_b:
            print(f"MISMATCH pygame orientations disagree on {w['name']}")
            bad += 1
        expected[w["name"]] = by_b
        hits = sum(by_b)
        print(f"  {w['name']}: {w['count']} placements, {hits} overlap ({100 * hits / w['count']:.1f} %)")
    builds = [("after", args.timing)] + ([("before", args.before)] if args.before else [])
    for label, binary in builds:
        time_cpp(binary, work, 1)
        bad += check_answers(label, work, loads, expected)

    rounds = {w["name"]: [] for w in loads}
    for _ in range(args.rounds):
        cpp = {label: time_cpp(binary, work, args.reps) for label, binary in builds}
        for w in loads:
            pg_b = time_pygame(w["b"], w["a"], w["recv_b"], args.reps)
            pg_a = time_pygame(w["a"], w["b"], w["recv_a"], args.reps)
            rounds[w["name"]].append({"cpp": {k: v[w["name"]] for k, v in cpp.items()},
                                      "pg_b": pg_b, "pg_a": pg_a})

    print()
    print("ns per call, medians over the rounds; pygame net = overlap - get_size loop;")
    print("ratio = MaskOverlap / the faster pygame orientation net (spread over the rounds)")
    head = f"{'workload':<15} {'pygame b.overlap(a)':>20} {'pygame a.overlap(b)':>20}"
    for label, _ in builds:
        head += f" {'MaskOverlap ' + label:>19} {'ratio ' + label:>21}"
    print(head)
    for w in loads:
        rs = rounds[w["name"]]
        net_b = [r["pg_b"][2] for r in rs]
        net_a = [r["pg_a"][2] for r in rs]
        best_net = [min(r["pg_b"][2], r["pg_a"][2]) for r in rs]
        line = (f"{w['name']:<15} {statistics.median(net_b):>9.1f} "
                f"(gross {statistics.median(r['pg_b'][0] for r in rs):5.0f})"
                f" {statistics.median(net_a):>9.1f} "
                f"(gross {statistics.median(r['pg_a'][0] for r in rs):5.0f})")
        for label, _ in builds:
            ns = [r["cpp"][label] for r in rs]
            ratio = [c / n for c, n in zip(ns, best_net)]
            line += (f" {statistics.median(ns):>19.2f}"
                     f" {statistics.median(ratio):>6.3f} ({spread(ratio):>11})")
        print(line)
    print(f"goal: ratio at most {GOAL} on every workload: " +
          ("met" if all(statistics.median(r["cpp"]["after"] / min(r["pg_b"][2], r["pg_a"][2])
                                          for r in rounds[w["name"]]) <= GOAL for w in loads)
           else "NOT met"))
    print("get_size() loop, ns per call: " + ", ".join(
        f"{w['name']} {statistics.median(r['pg_b'][1] for r in rounds[w['name']]):.1f}"
        for w in loads))
    for w in loads:
        print(f"  {w['name']}: {TITLES[w['name']]}; a = {w['a_name']} (scanned), "
              f"b = {w['b_name']}")
    if bad:
        print(f"FAILED: {bad} disagreements")
        return 1
    print("every answer agrees")
    return 0


if __name__ == "__main__":
    sys.exit(main())
