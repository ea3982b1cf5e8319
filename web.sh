#!/usr/bin/env bash
# The browser edition: installs what a fresh Debian machine lacks, builds the program to
# WebAssembly into build-web/ and puts the static site together in build-web/site/ (index.html at
# its root; it needs no network at run time and works from any static web server).
#   ./web.sh                build the site
#   ./web.sh --serve [PORT] build it and serve it on 127.0.0.1 (default port 8080) with
#                           scripts/web_serve.py; a bad or busy port is refused before building
set -euo pipefail
cd "$(dirname "$0")"

serve=0
port=8080
usage() {
  echo "usage: ./web.sh [--serve [PORT]]" >&2
  exit 2
}
case "${1:-}" in
  "") [ "$#" -eq 0 ] || usage ;;
  --serve)
    serve=1
    [ "$#" -le 2 ] || usage
    if [ "$#" -eq 2 ]; then port="$2"; fi
    ;;
  *) usage ;;
esac
# A port that is no number, or busy, is told before the minutes of building, not after.
if [ "$serve" -eq 1 ]; then
  command -v python3 >/dev/null || bash scripts/ensure_packages.sh python3
  python3 scripts/web_serve.py --check "$port" || exit 2
fi

bash scripts/ensure_packages.sh emscripten cmake python3 librsvg2-bin libfast-float-dev

# Debian's emcc runs its JavaScript optimiser under Node, which looks for Debian's node-acorn
# only where it is told to.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

jobs="$(nproc)"
[ "$jobs" -gt 6 ] && jobs=6
# Debian's fast_float header, seen by emcc on its own: the rest of /usr/include is the host's.
mkdir -p build-web/include
ln -sfn /usr/include/fast_float build-web/include/fast_float
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
  -DFAST_FLOAT_INCLUDE_DIR="$PWD/build-web/include" >/dev/null
cmake --build build-web -j"$jobs"

site=build-web/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/page.css "$site"/
# The page's modules (web/main.js imports the others), the program's worker and the worklet.
cp web/main.js web/face.js web/notes.js web/build.js web/storage.js web/screen.js web/sound.js \
   web/program.js web/keys.js web/controls.js web/results.js "$site"/
cp web/bridge.js web/worklet.js build-web/tonalvia-program.js build-web/tonalvia-program.wasm "$site"/
cp data/Tonalvia.dat "$site"/
# The page on phones and tablets: its panel and keys, the ear, the pause, offline and installable.
cp web/phone.css web/phone.js web/ear.js web/touch_keys.js web/wake.js web/offline.js \
   web/manifest.webmanifest "$site"/
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" packaging/tonalvia.svg -o "$site/icon-$size.png"
done
# Beside them: the maskable icons and /favicon.ico, and the guide as a page of its own.
python3 scripts/web_icons.py packaging/tonalvia.svg "$site"
python3 scripts/web_guide.py data/Tonalvia.txt "$site/anleitung.html"
# Last: the service worker keeps exactly the files above, as one build.
python3 scripts/web_offline.py "$site"
echo "site: $site ($(du -sb "$site" | cut -f1) bytes)"

if [ "$serve" -eq 1 ]; then
  exec python3 scripts/web_serve.py "$port" "$site"
fi
