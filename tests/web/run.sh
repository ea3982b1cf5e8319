#!/usr/bin/env bash
# The browser stage: builds the site (./web.sh) and runs the browser tests in Debian's headless
# Chromium, driven by puppeteer-core from the lockfile beside this script. Needs the replay tool
# of the native build (build/, made by ./test.sh first), whose pictures the canvas must show.
# Installs what a fresh Debian machine lacks. The exit status is the tests'.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(emscripten chromium libfast-float-dev)
# Node may come from elsewhere than Debian, with its own npm: Debian's npm would not fit it.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
bash scripts/ensure_packages.sh "${packages[@]}"

replay="${TONALVIA_REPLAY:-build/tonalvia-replay}"
if [ ! -x "$replay" ]; then
  echo "tests/web/run.sh: no replay tool at $replay (./test.sh builds it into build/)" >&2
  exit 1
fi

./web.sh

cd tests/web
# npm ci only when the installed modules are not those of the lockfile.
if ! cmp -s package-lock.json node_modules/.tonalvia-lock 2>/dev/null; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.tonalvia-lock
fi
node --test --test-concurrency=1
