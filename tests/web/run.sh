#!/usr/bin/env bash
# The browser stage: builds the site (./web.sh) and runs the browser tests in Debian's headless
# Chromium, driven by puppeteer-core from the lockfile beside this script, and the engine checks
# (engine_*.test.mjs) in Firefox ESR (over WebDriver BiDi) and WebKitGTK (WebKitWebDriver and its
# MiniBrowser under Xvfb), all three heard through a PulseAudio null sink of their own. Needs the
# replay tool of the native build (build/, made by ./test.sh first), whose pictures the canvas
# must show.
# Installs what a fresh Debian machine lacks. The exit status is the tests'.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(emscripten chromium libfast-float-dev firefox-esr webkit2gtk-driver pulseaudio pulseaudio-utils
          xvfb xdotool x11-xserver-utils)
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
# The engines side by side, Chromium's own tests apart from its engine checks (they share no
# state: each file has its own server, browser profile, display and sound server); within one, a
# test at a time, since the sound runs in real time. Each report is printed whole at the end.
logs="$(mktemp -d /tmp/tonalvia-web.XXXXXX)"
trap 'rm -rf "$logs"' EXIT
chromium_tests=()
for f in *.test.mjs; do
  case "$f" in engine_*.test.mjs) ;; *) chromium_tests+=("$f") ;; esac
done
declare -A runs=()
node --test --test-concurrency=1 "${chromium_tests[@]}" >"$logs/chromium" 2>&1 &
runs[chromium]=$!
for engine in chromium firefox webkit; do
  node --test --test-concurrency=1 "engine_$engine.test.mjs" >"$logs/engine_$engine" 2>&1 &
  runs[engine_$engine]=$!
done
status=0
for run in chromium engine_chromium engine_firefox engine_webkit; do
  wait "${runs[$run]}" || status=$?
  echo "---- $run"
  cat "$logs/$run"
done
exit "$status"
