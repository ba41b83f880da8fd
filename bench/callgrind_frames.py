#!/usr/bin/env python3
"""Summarises the per-frame callgrind dumps of frame_profile --callgrind.

    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=DIR/cg.%p \
        build/headless/bench/frame_profile --callgrind --frames 1200 --reloads 3
    bench/callgrind_frames.py DIR

Prints the instructions per frame (median, mean, p99, max) for all play and for each kind of frame.
"""
import glob
import re
import statistics
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    kinds = {}
    for path in glob.glob(sys.argv[1] + "/*"):
        kind = None
        total = None
        with open(path, errors="replace") as f:
            for line in f:
                m = re.match(r"desc: Trigger: Client Request: frame \d+ (\S+)", line)
                if m:
                    kind = m.group(1)
                m = re.match(r"(?:summary|totals): (\d+)", line)
                if m:
                    total = int(m.group(1))
        if kind and total is not None:
            kinds.setdefault(kind, []).append(total)
    play = [n for k, v in kinds.items() if k not in ("reload", "after-reload") for n in v]
    print(f"{'frames':14} {'count':>6} {'median':>10} {'mean':>10} {'p99':>10} {'max':>10}")
    for name, values in [("all play", play)] + sorted(kinds.items()):
        if not values:
            continue
        values.sort()
        p99 = values[min(len(values) - 1, int(0.99 * len(values)))]
        print(f"{name:14} {len(values):6} {statistics.median(values):10.0f} {statistics.mean(values):10.0f} "
              f"{p99:10} {values[-1]:10}")


if __name__ == "__main__":
    main()
