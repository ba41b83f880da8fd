#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset for a fixed time (seconds, default 20 each). A failing
# input is saved as build/fuzz/crashes/<target>-crash-...: copy it into tests/fuzz/regressions/<target>/
# (every build then runs it) and mend the fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
status=0
mkdir -p build/fuzz/crashes
for bin in build/fuzz/tests/fuzz/*_fuzz; do
  name=$(basename "$bin" _fuzz)
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  dirs=("$work" "tests/fuzz/corpus/$name")
  [ -d "tests/fuzz/regressions/$name" ] && dirs+=("tests/fuzz/regressions/$name")
  echo "== fuzz $name (${seconds}s)"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/crashes/$name-" "${dirs[@]}" 2>"build/fuzz/$name.log"; then
    tail -40 "build/fuzz/$name.log"
    echo "fuzz $name failed: its input is in build/fuzz/crashes/; keep it in tests/fuzz/regressions/$name/"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "build/fuzz/$name.log" || true
  fi
done
exit $status
