#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the working folder work/, which
# gets the delivered settings file the first time.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"

# The default build also configures the tests and benchmarks, so their libraries are needed too.
packages=(cmake g++ libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
          libfftw3-dev libfast-float-dev pkg-config)

bash scripts/ensure_packages.sh "${packages[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tonalvia tonalvia-replay

mkdir -p work
if [ ! -e work/Tonalvia.dat ]; then
  cp data/Tonalvia.dat work/Tonalvia.dat
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open; the replay tool runs the program without one, for example:"
  echo "  cd $root/work && printf 'wait 5\\nshot menu.png\\nkey 9\\nwait 1\\n' > demo.txt && $root/build/tonalvia-replay demo.txt"
  exit 0
fi

cd work
exec "$root/build/tonalvia"
