#!/usr/bin/env bash
# Installs what is missing, builds the desktop game (release) and opens it. Options are passed to
# the game: scripts/play.sh --help lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset desktop >/dev/null
cmake --build --preset desktop --target hopscale -j "$jobs"
exec ./build/desktop/app/desktop/hopscale "$@"
