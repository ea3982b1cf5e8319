#!/usr/bin/env bash
# The installation stage, run from anywhere as `bash scripts/ci_extra_install.sh`:
#  1. a Release build in build-install-ci/ and every install check of tests/install with all
#     their tools present (a check that would be skipped fails here): the install tree, the
#     launcher (first start, full disk, messages), the options, the desktop entry, the manual
#     pages, the user guide, the Debian package with lintian and its AppStream metainfo, the
#     window started by the launcher with F12, and the pictures script;
#  2. the Debian package installed with apt on a fresh minimal Debian system (debootstrap of the
#     machine's own release into a scratch folder), where the replay tool must draw the main menu
#     and the window program, started by the launcher, must open, take an F12 picture and end
#     with status 0. Needs root and Debian's package archive, which it reaches as this machine
#     does: through the archive apt is configured with here (its sources and keys are copied
#     into the fresh system). TONALVIA_SKIP_FRESH=1 leaves it out, TONALVIA_DEBIAN_MIRROR names
#     another archive for debootstrap.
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
  imagemagick librsvg2-bin xvfb xdotool lintian appstream xdg-user-dirs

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
# shellcheck source=../tests/support/xvfb.sh
. "$root/tests/support/xvfb.sh"
cleanup() {
  xvfb_stop
  if [ -n "$fresh_root" ]; then
    for m in "$fresh_root/tmp/.X11-unix" "$fresh_root/proc"; do
      mountpoint -q "$m" && umount "$m"
    done
    rm -rf --one-file-system -- "$fresh_root"
  fi
}
trap cleanup EXIT

# The archive this machine's apt takes its release from (as apt itself reads its sources, in
# either format). awk reads to the end: a reader that leaves early ends the pipe under apt-get.
machine_archive() {
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk -v suite="$1" '$2 == suite && !found { print $1; found = 1 }'
}

# The machine's apt sources, the keys they are signed with and its proxy, in place of the source
# debootstrap wrote: the fresh system installs from where this machine does.
copy_apt_sources() {
  local target="$1" keys file
  rm -f "$target/etc/apt/sources.list"
  [ ! -f /etc/apt/sources.list ] || cp -- /etc/apt/sources.list "$target/etc/apt/"
  mkdir -p "$target/etc/apt/sources.list.d" "$target/etc/apt/trusted.gpg.d"
  find /etc/apt/sources.list.d -maxdepth 1 -type f \( -name '*.list' -o -name '*.sources' \) \
    -exec cp -t "$target/etc/apt/sources.list.d/" -- {} +
  find /etc/apt/trusted.gpg.d -maxdepth 1 -type f \
    -exec cp -t "$target/etc/apt/trusted.gpg.d/" -- {} +
  keys="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources 2>/dev/null |
    sed -nE 's/.*[Ss]igned-[Bb]y(: *|=)(\/[^] ]+).*/\2/p' | sort -u)"
  for file in $keys; do
    [ ! -f "$file" ] || { mkdir -p "$target$(dirname "$file")" && cp -- "$file" "$target$file"; }
  done
  # A proxy through which this machine reaches its archive serves the fresh system too.
  local proxy="$target/etc/apt/apt.conf.d/90machine-proxy"
  apt-config dump 2>/dev/null | grep -E '^Acquire::[a-z]+::Proxy ' >"$proxy" || rm -f "$proxy"
}

fresh_system() {
  local suite mirror deb
  deb="$(find "$build/fresh-package" -maxdepth 1 -name 'tonalvia_*.deb' -print -quit)"
  [ -n "$deb" ] || { echo "no package"; return 1; }
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "$suite" ] || { echo "cannot tell this machine's Debian release"; return 1; }
  mirror="${TONALVIA_DEBIAN_MIRROR:-$(machine_archive "$suite")}"
  [ -n "$mirror" ] ||
    { echo "apt has no source for $suite here; set TONALVIA_DEBIAN_MIRROR"; return 1; }
  fresh_root="$(mktemp -d /var/tmp/tonalvia-fresh.XXXXXX)"
  echo "debootstrap $suite from this machine's archive into $fresh_root"
  debootstrap --variant=minbase "$suite" "$fresh_root" "$mirror" >"$build/debootstrap.log" 2>&1 ||
    { tail -20 "$build/debootstrap.log"; return 1; }
  copy_apt_sources "$fresh_root"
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
  local window="" status=0 program
  xvfb_start "$build" || { echo "Xvfb did not start: $(cat "$build/xvfb.log")"; return 1; }
  mkdir -p "$fresh_root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$fresh_root/tmp/.X11-unix"
  chroot "$fresh_root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$DISPLAY" \
    SDL_AUDIODRIVER=dummy /bin/sh -c 'cd / && exec tonalvia-launch' >"$build/fresh-window.log" 2>&1 &
  program=$!
  window="$(xvfb_window Tonalvia 20)" ||
    { echo "no window: $(cat "$build/fresh-window.log")"; kill "$program"; return 1; }
  xvfb_wait_for "$window" "$expected" 30 ||
    { echo "no main menu: $(cat "$build/fresh-window.log")"; kill "$program"; return 1; }
  xdotool windowfocus --sync "$window" key F12
  local shot="" folder="$fresh_root/root/.local/share/tonalvia"
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    shot="$(find "$folder" -name 'tonalvia-*.png' -print -quit 2>/dev/null)"
    [ -n "$shot" ] && break
    sleep 0.05
  done
  [ -n "$shot" ] ||
    { echo "F12 left no picture: $(cat "$build/fresh-window.log")"; kill "$program"; return 1; }
  xdotool type 9
  wait "$program" || status=$?
  [ "$status" = 0 ] || { echo "the program ended with $status: $(cat "$build/fresh-window.log")"; return 1; }
  cmp "$expected" "$shot" || { echo "the F12 picture is not the main menu"; return 1; }
  [ -f "$folder/Tonalvia.txt" ] || { echo "the launcher did not copy Tonalvia.txt"; return 1; }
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
