#!/usr/bin/env python3
"""The balance table: how far and how long the simulator's bot gets, by tap rate and style.

Runs `hopscale-sim --bot` over many seeds for every rate and style, reads the statistics of each
play and prints, per rate and style, the median and the 90th percentile of the points and the
seconds of a run. With --readme it also puts the table into README.md between the markers
<!-- balance:begin --> and <!-- balance:end -->.

    ./scripts/balance.py                   # 40 seeds x 5 runs per cell (build/headless first)
    ./scripts/balance.py --seeds 10 --runs 2 --sim build/desktop/app/hopscale-sim
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
RATES = [2, 2.5, 3, 4]
STYLES = ["short", "long"]


def percentile(values, p):
    """The nearest-rank percentile (p from 0 to 100) of a non-empty list."""
    ordered = sorted(values)
    rank = max(1, -(-len(ordered) * p // 100))  # ceil
    return ordered[int(rank) - 1]


def play(sim, rate, style, seed, runs):
    """One simulator play of `runs` runs; returns (points per run, seconds per run)."""
    out = subprocess.run(
        [sim, "--seed", str(seed), "--bot", "--bot-rate", str(rate), "--bot-style", style,
         "--bot-restarts", str(runs - 1), "--stats", "-"],
        check=True, capture_output=True, text=True).stdout
    stats = json.loads(out.strip().splitlines()[-1])
    return stats["points_per_run"], stats["seconds_per_run"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sim", default=str(ROOT / "build/headless/app/hopscale-sim"))
    parser.add_argument("--seeds", type=int, default=40, help="seeds per rate and style (default 40)")
    parser.add_argument("--runs", type=int, default=5, help="runs per seed, one play with restarts (default 5)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--readme", action="store_true", help="write the table into README.md")
    args = parser.parse_args()
    if not os.access(args.sim, os.X_OK):
        sys.exit(f"balance: no simulator at {args.sim} (build the headless preset first, or give --sim)")

    cells = [(rate, style) for rate in RATES for style in STYLES]
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for rate, style in cells:
            for seed in range(1, args.seeds + 1):
                jobs[pool.submit(play, args.sim, rate, style, seed, args.runs)] = (rate, style)
        results = {cell: ([], []) for cell in cells}
        for future in concurrent.futures.as_completed(jobs):
            points, seconds = future.result()
            results[jobs[future]][0].extend(points)
            results[jobs[future]][1].extend(seconds)

    lines = [
        f"Bot plays over {args.seeds} seeds x {args.runs} runs per row (`./scripts/balance.py`): the bot never "
        "taps the wrong side, so a run ends when the spikes catch it.",
        "",
        "| taps/s | style | runs | points median | points p90 | seconds median | seconds p90 |",
        "|---:|---|---:|---:|---:|---:|---:|",
    ]
    for rate, style in cells:
        points, seconds = results[(rate, style)]
        lines.append(f"| {rate:g} | {style} | {len(points)} | {percentile(points, 50)} | {percentile(points, 90)} | "
                     f"{percentile(seconds, 50):.1f} | {percentile(seconds, 90):.1f} |")
    table = "\n".join(lines)
    print(table)
    if args.readme:
        readme = ROOT / "README.md"
        text = readme.read_text()
        begin, end = "<!-- balance:begin -->", "<!-- balance:end -->"
        if begin not in text or end not in text:
            sys.exit("balance: README.md has no balance markers")
        head, rest = text.split(begin, 1)
        _, tail = rest.split(end, 1)
        readme.write_text(f"{head}{begin}\n{table}\n{end}{tail}")


if __name__ == "__main__":
    main()
