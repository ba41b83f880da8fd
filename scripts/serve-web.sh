#!/usr/bin/env bash
# Serves the browser game on this machine: builds the web preset when its page is missing or older
# than the sources (installing emscripten and the other packages when missing), then serves
# build/web/page as static files with Python's http.server and prints the address.
#
#   ./scripts/serve-web.sh                 http://127.0.0.1:8080/
#   ./scripts/serve-web.sh --port 9000
#   ./scripts/serve-web.sh --https         https on every address of this machine, for a phone on
#                                          the same network (a self-signed certificate, see README)
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
https=0
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --https) https=1; shift ;;
    -h|--help) sed -n 2,10p "$0"; exit 0 ;;
    *) echo "serve-web.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
case "$port" in (*[!0-9]*|'') echo "serve-web.sh: --port needs a number" >&2; exit 2 ;; esac
./scripts/install-deps.sh
export NODE_PATH=/usr/share/nodejs
[ -f build/web/build.ninja ] || cmake --preset web >/dev/null
cmake --build --preset web --target hopscale-page
exec python3 scripts/serve_web.py --port "$port" $([ "$https" = 1 ] && echo --https) build/web/page
