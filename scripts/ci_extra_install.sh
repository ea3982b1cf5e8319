#!/usr/bin/env bash
# The installation stage, run from anywhere as `bash scripts/ci_extra_install.sh`:
#  1. a Release build in build-install-ci/ and every install check of tests/install with all
#     their tools present (a check that would be skipped fails here): the install tree, the
#     launcher, the desktop entry, the manual pages, the Debian package, the window started by
#     the launcher with F12, and the pictures script;
#  2. the Debian package installed with apt on a fresh minimal Debian system (debootstrap of the
#     machine's own release into a scratch folder), where the replay tool must draw the main menu
#     and the window program, started by the launcher, must open, take an F12 picture and end
#     with status 0. Needs root and Debian's package archive; TONALVIA_SKIP_FRESH=1 leaves it
#     out, TONALVIA_DEBIAN_MIRROR names another archive.
# Installs what a fresh Debian machine lacks. The exit status is 0 only when every stage passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
# CI hands in the build test.sh made (TONALVIA_INSTALL_BUILD), so nothing is compiled twice.
build="${TONALVIA_INSTALL_BUILD:-$root/build-install-ci}"
if [ -n "${TONALVIA_INSTALL_BUILD:-}" ]; then
  configure=(cmake -S . -B "$build")
else
  configure=(cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTONALVIA_BUILD_BENCH=OFF)
fi
jobs="$(nproc)"
failed=()

say() { printf '\n==== %s\n' "$*"; }

install_missing() { bash "$root/scripts/ensure_packages.sh" "$@" || exit 1; }

say "packages"
install_missing cmake g++ libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libfftw3-dev libfast-float-dev pkg-config dpkg-dev desktop-file-utils groff-base man-db sox \
  imagemagick librsvg2-bin xvfb xdotool

# ---- 1. The install checks ---------------------------------------------------------------------
say "build ($build) and install checks"
if "${configure[@]}" >/dev/null &&
   cmake --build "$build" -j"$jobs"; then
  (cd "$build" && TONALVIA_REQUIRE_TOOLS=1 ctest -R '^install\.' --output-on-failure \
     --no-tests=error) || failed+=("install checks")
else
  failed+=("build")
fi

# ---- 2. The package on a fresh Debian system ---------------------------------------------------
fresh_root=""
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  if [ -n "$fresh_root" ]; then
    for m in "$fresh_root/tmp/.X11-unix" "$fresh_root/proc"; do
      mountpoint -q "$m" && umount "$m"
    done
    rm -rf --one-file-system -- "$fresh_root"
  fi
}
trap cleanup EXIT

fresh_system() {
  local suite mirror deb
  deb="$(find "$build/fresh-package" -maxdepth 1 -name 'tonalvia_*.deb' | head -1)"
  [ -n "$deb" ] || { echo "no package"; return 1; }
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "$suite" ] || { echo "cannot tell this machine's Debian release"; return 1; }
  mirror="${TONALVIA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
  fresh_root="$(mktemp -d /var/tmp/tonalvia-fresh.XXXXXX)"
  echo "debootstrap $suite from $mirror into $fresh_root"
  debootstrap --variant=minbase "$suite" "$fresh_root" "$mirror" >"$build/debootstrap.log" 2>&1 ||
    { tail -20 "$build/debootstrap.log"; return 1; }
  cp -- "$deb" "$fresh_root/tmp/"
  mount -t proc proc "$fresh_root/proc"
  # apt resolves the package's computed dependencies from the archive, as on a user's machine.
  chroot "$fresh_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive /bin/sh -c \
    "apt-get update -q && apt-get install -y -q /tmp/$(basename "$deb")" >"$build/fresh-apt.log" 2>&1 ||
    { tail -20 "$build/fresh-apt.log"; return 1; }

  # The replay tool draws the main menu from the delivered settings file, as the build's does.
  local expected="$build/fresh-menu.png"
  mkdir -p "$build/fresh-replay"
  cp "$root/data/Tonalvia.dat" "$build/fresh-replay/"
  printf 'wait 5\nshot menu.png\n' >"$build/fresh-replay/script.txt"
  (cd "$build/fresh-replay" && "$build/tonalvia-replay" script.txt >/dev/null) || return 1
  cp "$build/fresh-replay/menu.png" "$expected"
  chroot "$fresh_root" /usr/bin/env -i PATH=/usr/bin:/bin /bin/sh -c \
    'mkdir -p /tmp/replay && cd /tmp/replay && cp /usr/share/tonalvia/Tonalvia.dat . &&
     printf "wait 5\nshot menu.png\n" > script.txt && tonalvia-replay script.txt' ||
    { echo "the installed replay tool failed"; return 1; }
  cmp "$expected" "$fresh_root/tmp/replay/menu.png" ||
    { echo "the installed replay tool draws another main menu"; return 1; }

  # The window program, started as the desktop entry starts it, under an X server of this
  # machine whose socket the fresh system sees.
  local display_file="$build/fresh-display" window="" status=0 program
  rm -f "$display_file"
  exec 3>"$display_file"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset >"$build/fresh-xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "Xvfb did not start"; return 1; }
  local display=":$(head -1 "$display_file")"
  mkdir -p "$fresh_root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$fresh_root/tmp/.X11-unix"
  chroot "$fresh_root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy /bin/sh -c 'cd / && exec tonalvia-launch' >"$build/fresh-window.log" 2>&1 &
  program=$!
  for _ in $(seq 200); do
    window="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Tonalvia$' 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window: $(cat "$build/fresh-window.log")"; kill "$program"; return 1; }
  sleep 5.5
  DISPLAY="$display" xdotool windowfocus --sync "$window" key F12
  sleep 1
  DISPLAY="$display" xdotool type 9
  wait "$program" || status=$?
  [ "$status" = 0 ] || { echo "the program ended with $status: $(cat "$build/fresh-window.log")"; return 1; }
  local shot
  shot="$(find "$fresh_root/root/.local/share/tonalvia" -name 'tonalvia-*.png' | head -1)"
  [ -n "$shot" ] || { echo "F12 left no picture: $(cat "$build/fresh-window.log")"; return 1; }
  cmp "$expected" "$shot" || { echo "the F12 picture is not the main menu"; return 1; }
  echo "installed with $(grep -o '[0-9]* newly installed' "$build/fresh-apt.log"), started, F12, status 0"
}

if [ -n "${TONALVIA_SKIP_FRESH:-}" ]; then
  say "fresh Debian system: left out (TONALVIA_SKIP_FRESH)"
elif [ "$(id -u)" -ne 0 ]; then
  say "fresh Debian system: left out (needs root)"
else
  say "the package on a fresh Debian system"
  install_missing debootstrap
  rm -rf "$build/fresh-package"
  mkdir -p "$build/fresh-package"
  if (cd "$build" && cpack -G DEB -B "$build/fresh-package" >/dev/null) && fresh_system; then
    :
  else
    failed+=("fresh Debian system")
  fi
fi

if [ ${#failed[@]} -gt 0 ]; then
  say "FAILED: ${failed[*]}"
  exit 1
fi
say "all installation stages passed"
