#!/usr/bin/env bash
# Installs what is missing, builds hopscale-server (headless preset) and runs it on
# http://127.0.0.1:8090/ with SQLite in build/board-data/. The boards page is at /boards/; when the
# browser game has been built (./scripts/serve-web.sh or the web preset), the game is served at /
# on the same origin. Other options go to the server (server/README.md), for example
#
#   ./scripts/serve-board.sh --listen 127.0.0.1:9000 --verbose
#   ./scripts/serve-board.sh --db postgresql://hopscale@127.0.0.1:5432/hopscale
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset headless >/dev/null
cmake --build --preset headless --target hopscale-server -j "$jobs"
args=(--data-dir build/board-data)
[ -f build/web/page/index.html ] && args+=(--web-root build/web/page)
exec ./build/headless/server/hopscale-server "${args[@]}" "$@"
