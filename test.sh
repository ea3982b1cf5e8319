#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds into build/ and runs the whole test suite,
# then the browser stage (tests/web/run.sh: the browser edition in headless Chromium).
# The exit status is 0 only when both passed.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
          libfftw3-dev libfast-float-dev pkg-config clang-format xvfb xdotool sox imagemagick
          dpkg-dev desktop-file-utils groff-base man-db librsvg2-bin strace lintian appstream
          xdg-user-dirs pulseaudio pulseaudio-utils)

bash scripts/ensure_packages.sh "${packages[@]}"

jobs="$(nproc)"
# The browser edition's WebAssembly build (its own compiler, its own build-web/) runs beside the
# native build rather than after the suite: both are done before any test runs, so the tests that
# judge sound in real time do not share the machine with a compiler. The browser stage runs
# ./web.sh again, which then has nothing left to build (and shows any failure in full).
web_log="$(mktemp)"
trap 'rm -f "$web_log"' EXIT
bash ./web.sh >"$web_log" 2>&1 &
web_build=$!
cmake --preset test  # CMakePresets.json
cmake --build build -j"$jobs"
wait "$web_build" || echo "test.sh: the browser edition's build failed; the browser stage retries it" >&2
cd build
status=0
ctest --output-on-failure -j"$jobs" || status=$?
cd ..
bash tests/web/run.sh || status=$?
exit "$status"
