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
# The engines side by side, Chromium's own tests apart from its engine checks and dealt into two
# groups (they share no state: each file has its own server, browser profile, display and sound
# server); within a group, a test at a time, since the sound runs in real time. Two groups end
# with the engine checks; a third would gain little and load the machine under the sound tests.
# Each report is printed whole at the end.
logs="$(mktemp -d /tmp/tonalvia-web.XXXXXX)"
trap 'rm -rf "$logs"' EXIT
# Seconds each of Chromium's own files takes here on its own: dealt longest first, each to the
# group with the fewest seconds so far, the groups end together. A file not listed counts as
# 20 s; a figure gone stale costs balance, never a test.
declare -A seconds=([worker]=51 [settings]=46 [results]=43 [visitor_keys_layout]=31 [recording]=28
                    [phone_ear]=26 [keys]=24 [sound]=19 [visitor_notes]=18 [phone_offline]=17
                    [phone_keys]=15 [phone_pause]=13 [screens]=10 [phone_layout]=7 [first_visit]=3
                    [serve]=3 [worklet]=1)
groups=(chromium_1 chromium_2)
declare -A files=() load=()
for g in "${groups[@]}"; do load[$g]=0; done
while read -r s f; do
  least="${groups[0]}"
  for g in "${groups[@]}"; do [ "${load[$g]}" -lt "${load[$least]}" ] && least="$g"; done
  files[$least]+=" $f"
  load[$least]=$((load[$least] + s))
done < <(for f in *.test.mjs; do
  case "$f" in engine_*.test.mjs) ;; *) echo "${seconds[${f%.test.mjs}]:-20} $f" ;; esac
done | sort -k1,1nr -k2,2)
for engine in chromium firefox webkit; do files[engine_$engine]=" engine_$engine.test.mjs"; done
declare -A runs=()
for run in "${!files[@]}"; do
  # shellcheck disable=SC2086  # the file names hold no spaces
  node --test --test-concurrency=1 ${files[$run]} >"$logs/$run" 2>&1 &
  runs[$run]=$!
done
status=0
for run in "${groups[@]}" engine_chromium engine_firefox engine_webkit; do
  [ -n "${runs[$run]:-}" ] || continue
  wait "${runs[$run]}" || status=$?
  echo "---- $run:${files[$run]}"
  cat "$logs/$run"
done
exit "$status"
