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
cmake --preset test  # CMakePresets.json
cmake --build build -j"$jobs"
cd build
status=0
ctest --output-on-failure -j"$jobs" || status=$?
cd ..
bash tests/web/run.sh || status=$?
exit "$status"
