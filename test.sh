#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds into build/ and runs the whole test suite.
# The exit status is the test suite's.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
          libfftw3-dev pkg-config clang-format xvfb xdotool sox imagemagick)

missing=()
for p in "${packages[@]}"; do
  # Asking dpkg first keeps a set-up machine away from apt (and from the network) entirely.
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
cd build
status=0
ctest --output-on-failure -j"$jobs" || status=$?
exit "$status"
