#!/usr/bin/env bash
# Installs what is missing, checks that every include points down the layers (README.md), then
# builds and runs every test: once plainly, once under the sanitizers (the server's with a
# throwaway PostgreSQL, scripts/with-postgres.sh), then the desktop game's
# tests (they need no display: SDL's offscreen driver, software renderer), then the fuzz targets
# for a fixed time each (clang 14's libFuzzer), then the web build's (emscripten): wasm against
# native under node, and the page in headless Chromium; last the online board's page there too.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
echo "== layers"
cmake -P scripts/CheckLayers.cmake
jobs=$(nproc 2>/dev/null || echo 2)
for preset in headless headless-asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # The server's tests need a real PostgreSQL: a throwaway cluster lives as long as this ctest.
  ./scripts/with-postgres.sh ctest --preset "$preset" -j "$jobs"
done
echo "== desktop"
cmake --preset desktop >/dev/null
cmake --build --preset desktop -j "$jobs"
ctest --preset desktop -j "$jobs"
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
./scripts/fuzz.sh "${HS_FUZZ_SECONDS:-20}"
echo "== web"
./scripts/web-test-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
ctest --preset web -j "$jobs"
echo "== boards page"
# The server's page in the same headless Chromium, against the headless build's server.
node --test server/tests/boards-page.test.mjs
