#!/usr/bin/env bash
# Checks of what `cmake --install` and `cpack -G DEB` produce, one check a call:
#
#   install_checks.sh tree|launcher|desktop_entry|man_pages|package|window|pictures
set -euo pipefail

# shellcheck source=check_support.sh
. "$(dirname "$0")/check_support.sh"

# Every file an installation holds, relative to its prefix; links listed as "NAME -> TARGET".
expected_files() {
  printf '%s\n' bin/tonalvia-replay share/doc/tonalvia/NOTICE share/doc/tonalvia/README.md \
    share/doc/tonalvia/copyright share/doc/tonalvia/changelog.gz \
    'share/doc/tonalvia/Tonalvia.txt -> ../../tonalvia/Tonalvia.txt' \
    share/man/man1/tonalvia-replay.1.gz share/tonalvia/Tonalvia.dat share/tonalvia/Tonalvia.txt
  if [ "$window" = ON ]; then
    printf '%s\n' bin/tonalvia bin/tonalvia-launch share/applications/tonalvia.desktop \
      share/icons/hicolor/48x48/apps/tonalvia.png \
      share/icons/hicolor/scalable/apps/tonalvia.svg share/man/man1/tonalvia.1.gz \
      share/man/man1/tonalvia-launch.1.gz share/metainfo/de.talwiesen.tonalvia.metainfo.xml
  fi
}
listing() {
  find "$1" -type f -printf '%P\n'
  find "$1" -type l -printf '%P -> %l\n'
}

case "$check" in
  tree)
    prefix="$tmp/prefix with blanks"
    install_into "$prefix"
    diff <(expected_files | sort) <(listing "$prefix" | sort) >"$tmp/diff" ||
      fail "the installation holds other files than expected (< expected, > installed):
$(cat "$tmp/diff")"
    for program in tonalvia-replay tonalvia tonalvia-launch; do
      [ "$window" = ON ] || [ "$program" = tonalvia-replay ] || continue
      [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
    done
    cmp "$src/data/Tonalvia.dat" "$prefix/share/tonalvia/Tonalvia.dat" ||
      fail "share/tonalvia/Tonalvia.dat is not the delivered file"
    if [ "$window" = ON ]; then
      cmp "$src/packaging/tonalvia-48.png" "$prefix/share/icons/hicolor/48x48/apps/tonalvia.png"
      # The installed replay tool runs from the installed tree on the delivered file.
      mkdir "$tmp/run"
      cp "$prefix/share/tonalvia/Tonalvia.dat" "$tmp/run/"
      printf 'wait 5\nshot menu.png\nkey 9\nwait 1\n' >"$tmp/run/script.txt"
      out="$(cd "$tmp/run" && "$prefix/bin/tonalvia-replay" script.txt)" ||
        fail "the installed replay tool failed"
      [ "$out" = "program ended at 5.000 s" ] || fail "replay tool said: $out"
      cmp "$src/docs/main-menu.png" "$tmp/run/menu.png" >/dev/null ||
        echo "note: docs/main-menu.png differs from today's main menu; run scripts/make_pictures.sh"
    fi
    ;;

  launcher)
    [ "$window" = ON ] || skip "the window program is not built"
    prefix="$tmp/pre fix"
    install_into "$prefix"
    # A stand-in for the program, installed in its place, tells where and how it was started.
    cat >"$prefix/bin/tonalvia" <<'EOF'
#!/bin/sh
pwd > "$LAUNCH_REPORT"
echo "$#" >> "$LAUNCH_REPORT"
exit "${LAUNCH_STATUS:-0}"
EOF
    chmod +x "$prefix/bin/tonalvia"
    # The copy must be writable by its user whatever the mode of the installed file.
    chmod 0444 "$prefix/share/tonalvia/Tonalvia.dat"
    report="$tmp/report"
    launch() { env -i PATH=/usr/bin:/bin LAUNCH_REPORT="$report" "$@"; }

    # First start without XDG_DATA_HOME: the folder under HOME is made and seeded.
    home="$tmp/home dir"
    mkdir -p "$home"
    launch HOME="$home" "$prefix/bin/tonalvia-launch" || fail "first start failed"
    folder="$home/.local/share/tonalvia"
    [ "$(sed -n 1p "$report")" = "$folder" ] || fail "ran in $(sed -n 1p "$report"), not $folder"
    [ "$(sed -n 2p "$report")" = 0 ] || fail "the program got arguments"
    cmp "$src/data/Tonalvia.dat" "$folder/Tonalvia.dat" || fail "not seeded with the delivered file"
    [ -w "$folder/Tonalvia.dat" ] || fail "the seeded copy is not writable"

    # A later start keeps the user's settings.
    printf 'changed\r\n' >"$folder/Tonalvia.dat"
    launch HOME="$home" "$prefix/bin/tonalvia-launch" || fail "second start failed"
    [ "$(cat "$folder/Tonalvia.dat")" = $'changed\r' ] || fail "the user's settings were replaced"

    # XDG_DATA_HOME is taken literally, whatever it holds: no word of it is run.
    data_home="$tmp/x \$(touch \"$tmp/ran\") \`touch \"$tmp/ran\"\`; touch \"$tmp/ran\" *"
    launch HOME="$home" XDG_DATA_HOME="$data_home" "$prefix/bin/tonalvia-launch" ||
      fail "start with an odd XDG_DATA_HOME failed"
    [ ! -e "$tmp/ran" ] || fail "part of XDG_DATA_HOME was run as a command"
    [ "$(sed -n 1p "$report")" = "$data_home/tonalvia" ] || fail "XDG_DATA_HOME not used"
    [ -f "$data_home/tonalvia/Tonalvia.dat" ] || fail "not seeded under XDG_DATA_HOME"

    # A relative XDG_DATA_HOME is ignored, as the base directory specification says.
    (cd "$tmp" && launch HOME="$home" XDG_DATA_HOME=relative "$prefix/bin/tonalvia-launch") ||
      fail "start with a relative XDG_DATA_HOME failed"
    [ "$(sed -n 1p "$report")" = "$folder" ] || fail "a relative XDG_DATA_HOME was used"
    [ ! -e "$tmp/relative" ] || fail "a relative XDG_DATA_HOME was created"

    # Started through a link elsewhere (as a user's ~/bin might hold), the program's exit
    # status comes back.
    mkdir "$tmp/links"
    ln -s "$prefix/bin/tonalvia-launch" "$tmp/links/tonalvia"
    status=0
    launch HOME="$tmp/other home" LAUNCH_STATUS=1 "$tmp/links/tonalvia" || status=$?
    [ "$status" = 1 ] || fail "exit status $status, not the program's 1"
    [ -f "$tmp/other home/.local/share/tonalvia/Tonalvia.dat" ] || fail "not seeded via the link"

    # Neither variable: a message, status 1, nothing started.
    rm -f "$report"
    status=0
    launch "$prefix/bin/tonalvia-launch" 2>"$tmp/err" || status=$?
    [ "$status" = 1 ] && [ -s "$tmp/err" ] && [ ! -e "$report" ] ||
      fail "without HOME: status $status, message '$(cat "$tmp/err")'"
    ;;

  desktop_entry)
    [ "$window" = ON ] || skip "the window program is not built"
    need desktop-file-validate
    prefix="$tmp/prefix"
    install_into "$prefix"
    entry="$prefix/share/applications/tonalvia.desktop"
    out="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    # The entry's own Exec and its actions' (one ear each).
    while IFS= read -r exec_line; do
      [ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
    done < <(sed -n 's/^Exec=//p' "$entry")
    for ear in left right; do
      grep -qx "Exec=tonalvia-launch --ear $ear" "$entry" || fail "no action for the $ear ear"
    done
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    for size in 48x48/apps/$icon.png scalable/apps/$icon.svg; do
      [ -f "$prefix/share/icons/hicolor/$size" ] || fail "no icon $size for Icon=$icon"
    done
    grep -qx 'Terminal=false' "$entry" || fail "the entry opens a terminal"
    ;;

  man_pages)
    need groff man
    pages=(tonalvia-replay.1)
    [ "$window" = ON ] && pages+=(tonalvia.1 tonalvia-launch.1)
    for page in "${pages[@]}"; do
      out="$(groff -man -ww -z "$src/man/$page" 2>&1)" || fail "groff on $page: $out"
      [ -z "$out" ] || fail "groff warns on $page: $out"
      for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' DIAGNOSTICS FILES \
        'SEE ALSO'; do
        grep -q "^\.SH \"\?$section\"\?\$" "$src/man/$page" || fail "$page has no $section"
      done
    done
    prefix="$tmp/prefix"
    install_into "$prefix"
    installed=(tonalvia-replay.1.gz)
    [ "$window" = ON ] && installed+=(tonalvia.1.gz tonalvia-launch.1.gz)
    for page in "${installed[@]}"; do
      MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page" >"$tmp/page" 2>"$tmp/err" ||
        fail "man -l $page: $(cat "$tmp/err")"
      [ ! -s "$tmp/err" ] || fail "man warns on $page: $(cat "$tmp/err")"
      [ -s "$tmp/page" ] || fail "man -l $page shows nothing"
    done
    ;;

  package)
    need dpkg-deb dpkg-shlibdeps dpkg
    out="$tmp/package"
    mkdir "$out"
    "$cpack" -G DEB -B "$out" --config "$bin/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
      fail "cpack failed: $(cat "$tmp/cpack.log")"
    deb="$(find "$out" -maxdepth 1 -name '*.deb')"
    [ "$(echo "$deb" | wc -l)" = 1 ] && [ -n "$deb" ] || fail "cpack made no single .deb: $deb"
    arch="$(dpkg --print-architecture)"
    [ "$(basename "$deb")" = "tonalvia_1.0.0_$arch.deb" ] || fail "named $(basename "$deb")"
    [ "$(dpkg-deb -f "$deb" Package)" = tonalvia ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture is not $arch"
    depends="$(dpkg-deb -f "$deb" Depends)"
    # Computed by dpkg-shlibdeps from the linked libraries, with versions.
    libraries=(libc6 libstdc++6 libpng16-16)
    [ "$window" = ON ] && libraries+=(libsdl2-2.0-0)
    for library in "${libraries[@]}"; do
      found=no
      while IFS= read -r item; do
        [[ "$item" == "$library (>= "*")" ]] && found=yes
      done < <(sed 's/, /\n/g' <<<"$depends")
      [ "$found" = yes ] || fail "Depends lacks a versioned $library: $depends"
    done
    # Each field read whole into a variable: a reader that stops at its first line (grep -q)
    # would end the pipe under dpkg-deb while it still writes, and pipefail would report that.
    for field in Maintainer Description Section; do
      [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no control field $field"
    done
    # The package holds the installation under /usr, no more and no less.
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' |
      sed 's#^\./usr/##' | sort >"$tmp/contents"
    diff <(expected_files | sort) "$tmp/contents" >"$tmp/diff" ||
      fail "the package holds other files than expected (< expected, > packaged):
$(cat "$tmp/diff")"
    # Its programs are stripped of their debugging information.
    dpkg-deb -x "$deb" "$tmp/root"
    if command -v readelf >/dev/null; then
      sections="$(readelf -S "$tmp/root/usr/bin/tonalvia-replay")" ||
        fail "readelf cannot read the packaged tonalvia-replay"
      [[ "$sections" != *.debug_info* ]] ||
        fail "the packaged programs keep their debugging information"
    fi
    ;;

  window)
    [ "$window" = ON ] || skip "the window program is not built"
    need Xvfb xdotool import convert compare
    prefix="$tmp/prefix"
    install_into "$prefix"
    # shellcheck source=../support/xvfb.sh
    . "$src/tests/support/xvfb.sh"
    xvfb_start "$tmp" || skip "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    children+=("$xvfb_pid")
    # The main menu as the replay tool draws it from the delivered file.
    mkdir "$tmp/replay"
    cp "$src/data/Tonalvia.dat" "$tmp/replay/"
    printf 'wait 5\nshot menu.png\n' >"$tmp/replay/script.txt"
    (cd "$tmp/replay" && "$prefix/bin/tonalvia-replay" script.txt >/dev/null)
    home="$tmp/home"
    # A user whose pictures folder is set up: the launcher sends F12 pictures there.
    pictures="$home/Bilder"
    mkdir -p "$home/.config" "$pictures"
    echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$home/.config/user-dirs.dirs"
    # The desktop's way in: the launcher, with a fresh home; sound goes nowhere.
    (cd / && exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" SDL_AUDIODRIVER=dummy \
      "$prefix/bin/tonalvia-launch" >"$tmp/program.log" 2>&1) &
    program=$!
    children+=("$program")
    window_id="$(xvfb_window Tonalvia 20)" ||
      fail "no window titled Tonalvia: $(cat "$tmp/program.log")"
    folder="$home/.local/share/tonalvia"
    [ -f "$folder/Tonalvia.dat" ] || fail "the launcher did not seed $folder"
    # F12 twice in a second, once the main menu is there: two pictures, the second with a
    # number; the program never sees it.
    xvfb_wait_for "$window_id" "$tmp/replay/menu.png" 30 ||
      fail "the window never showed the main menu: $(cat "$tmp/program.log")"
    xdotool windowfocus --sync "$window_id"
    xdotool key F12 F12
    # However long a loaded machine takes to write them: how many there are is what counts.
    deadline=$((SECONDS + 30))
    while [ "$(find "$pictures" -name 'tonalvia-*.png' | wc -l)" -lt 2 ] &&
      [ "$SECONDS" -lt "$deadline" ]; do
      sleep 0.1
    done
    # Sorted by their times; of two in one second the one without a number came first.
    mapfile -t shots < <(find "$pictures" -name 'tonalvia-*.png' -printf '%f\n' |
      sed -E 's/-([0-9]{6})\.png$/-\1-1.png/' | sort | sed -E 's/-([0-9]{6})-1\.png$/-\1.png/')
    [ "${#shots[@]}" = 2 ] || fail "F12 twice gave ${#shots[@]} pictures: $(cat "$tmp/program.log")"
    [[ "${shots[0]}" =~ ^tonalvia-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.png$ ]] ||
      fail "named ${shots[0]}"
    # Within one second the second gets "-2"; across a second boundary a name of its own.
    [[ "${shots[1]}" =~ ^tonalvia-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}(-2)?\.png$ ]] ||
      fail "named ${shots[1]}"
    [ -z "$(find "$folder" -name 'tonalvia-*.png')" ] || fail "F12 pictures in the settings folder"
    # The picture is the replay tool's picture of the same screen.
    cmp "$tmp/replay/menu.png" "$pictures/${shots[0]}" || fail "the F12 picture is not the main menu"
    # F12 reached no section: the main menu still waits, and 9 ends the program with status 0.
    xdotool type 9
    for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    status=0
    wait "$program" || status=$?
    [ "$status" = 0 ] || fail "the program ended with status $status: $(cat "$tmp/program.log")"
    cmp "$src/data/Tonalvia.dat" "$folder/Tonalvia.dat" || fail "the settings file changed"
    ;;

  pictures)
    need sox convert compare
    TONALVIA_REPLAY="${TONALVIA_REPLAY:?}" bash "$src/scripts/make_pictures.sh" \
      "$tmp/docs" "$tmp/icon.png" >/dev/null || fail "make_pictures.sh failed"
    for picture in main-menu hearing-test hearing-result generator age-diagram; do
      [ "$(identify -format '%w %h' "$tmp/docs/$picture.png")" = "640 480" ] ||
        fail "$picture.png is not a 640 x 480 picture"
    done
    identify "$tmp/docs/sweep-spectrogram.png" >/dev/null || fail "no spectrogram"
    cmp "$src/packaging/tonalvia-48.png" "$tmp/icon.png" ||
      fail "the icon the program draws today differs from packaging/tonalvia-48.png"
    ;;

  *)
    fail "no check named $check"
    ;;
esac
echo "passed: $check"
