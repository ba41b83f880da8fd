#!/usr/bin/env bash
# Writes a fixed set of desktop frames (SDL's offscreen driver, software renderer, fixed seed and
# taps) as PNGs into a folder, so two builds of the game can be compared pixel for pixel:
#   scripts/frames.sh build/desktop/app/desktop/hopscale /tmp/before
#   scripts/frames.sh other/build/desktop/app/desktop/hopscale /tmp/after
#   scripts/frames.sh --compare /tmp/before /tmp/after
# The PNG writer is deterministic, so equal files mean equal pixels.
set -euo pipefail
if [[ ${1:-} == --compare ]]; then
  a=$2 b=$3 differ=0 n=0
  for f in "$a"/*.png; do
    n=$((n + 1))
    if ! cmp -s "$f" "$b/$(basename "$f")"; then echo "differs: $(basename "$f")"; differ=$((differ + 1)); fi
  done
  echo "$n frames compared, $differ differ"
  [[ $differ == 0 && $n -gt 0 ]]
  exit
fi
game=$1 out=$2
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
run() {  # name window args...
  local name=$1 window=$2
  shift 2
  local data
  data=$(mktemp -d)
  "$game" --window "$window" --data-dir "$data" --seed 11 "$@" >/dev/null
  rm -rf "$data"
}
shots() {  # prefix times...
  local prefix=$1
  shift
  for t in "$@"; do printf -- '--screenshot %s:%s/%s_%s.png ' "$t" "$out" "$prefix" "$t"; done
}
taps='--tap 3.0:left --tap 3.35:left --tap 3.7:right --tap 4.05:left'
# A run, its game over (the camera shakes), the shop.
# shellcheck disable=SC2046
run run 540x960 $taps --click 11.0:ButtonMask $(shots run 0.1 2.5 4.3 4.6 4.9 5.3 6.0 9.5 12.6) --quit-at 12.8
# A rewarded ad over the game-over screen: its countdown, its reward, back to the game.
# shellcheck disable=SC2046
run ad 540x960 $taps --click 10.0:ButtonGet300Diamonds $(shots ad 10.2 11.5 15.6 16.5 17.5) --quit-at 17.6
# The leaderboard screen.
# shellcheck disable=SC2046
run board 540x960 $taps --click 10.0:ButtonLeaderboard $(shots board 10.1 11.0) --quit-at 11.1
# Another window shape.
# shellcheck disable=SC2046
run wide 900x700 $taps $(shots wide 2.5 4.3 9.5) --quit-at 9.6
ls "$out" | wc -l
