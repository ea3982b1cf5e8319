#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the working folder work/, which
# gets the delivered settings file and the user guide the first time.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"

# Only the two programs, in a build folder of their own: starting them needs neither the test
# nor the benchmark libraries (./test.sh builds everything, in build/).
packages=(cmake g++ libsdl2-dev libpng-dev libfast-float-dev)

bash scripts/ensure_packages.sh "${packages[@]}"

cmake --preset run >/dev/null  # CMakePresets.json
cmake --build build-run -j"$(nproc)" --target tonalvia tonalvia-replay

mkdir -p work
for file in Tonalvia.dat Tonalvia.txt; do
  if [ ! -e "work/$file" ]; then
    cp "data/$file" "work/$file"
  fi
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open; the replay tool runs the program without one, for example:"
  echo "  cd $root/work && printf 'wait 5\\nshot menu.png\\nkey 9\\nwait 1\\n' > demo.txt && $root/build-run/tonalvia-replay demo.txt"
  exit 0
fi

cd work
exec "$root/build-run/tonalvia"
