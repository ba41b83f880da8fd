#!/usr/bin/env bash
# Installs the browser tests' npm packages (web/tests/package-lock.json: playwright-core for
# Chromium, puppeteer-core for Firefox ESR over WebDriver BiDi) when they are missing, and
# npm itself from Debian when there is none (a node that brings its own npm keeps it).
set -euo pipefail
cd "$(dirname "$0")/../web/tests"
if ! command -v npm >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi
if [ ! -f node_modules/playwright-core/package.json ] || [ ! -f node_modules/puppeteer-core/package.json ] ||
   [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
