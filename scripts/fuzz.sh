#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset for a fixed time (seconds, default 20 each). A failing
# input is saved as build/fuzz/crashes/<target>-crash-...: copy it into tests/fuzz/regressions/<target>/ (server/fuzz/ for the server's)
# (every build then runs it) and mend the fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
status=0
mkdir -p build/fuzz/crashes
for bin in build/fuzz/tests/fuzz/*_fuzz build/fuzz/server/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin" _fuzz)
  # The seeds and saved failures live beside the target's source: tests/fuzz/ or server/fuzz/.
  src=tests/fuzz
  case "$bin" in build/fuzz/server/*) src=server/fuzz ;; esac
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  dirs=("$work" "$src/corpus/$name")
  [ -d "$src/regressions/$name" ] && dirs+=("$src/regressions/$name")
  echo "== fuzz $name (${seconds}s)"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/crashes/$name-" "${dirs[@]}" 2>"build/fuzz/$name.log"; then
    tail -40 "build/fuzz/$name.log"
    echo "fuzz $name failed: its input is in build/fuzz/crashes/; keep it in $src/regressions/$name/"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "build/fuzz/$name.log" || true
  fi
done
exit $status
