#!/usr/bin/env bash
# Checks of what a desktop user meets besides the window, one check a call:
#
#   desktop_checks.sh launcher_first_start|launcher_full_disk|options|lint|guide|diagnostics
set -euo pipefail

# shellcheck source=check_support.sh
. "$(dirname "$0")/check_support.sh"

# An installation whose program is a stand-in that tells where and how it was started.
install_with_stand_in() {
  prefix="$tmp/pre fix"
  install_into "$prefix"
  cat >"$prefix/bin/tonalvia" <<'EOF'
#!/bin/sh
{ pwd; echo "$#"; echo "${TONALVIA_PICTURES_DIR-unset}"; echo "$*"; } > "$LAUNCH_REPORT"
EOF
  chmod +x "$prefix/bin/tonalvia"
  report="$tmp/report"
}
# The launcher as the desktop starts it: a clean environment, standard error not a terminal.
launch() { env -i PATH="${stubs:-/nonexistent}:/usr/bin:/bin" LAUNCH_REPORT="$report" "$@"; }
reported() { sed -n "$1p" "$report"; }
# Stand-ins for the desktop's message tools, each noting its arguments in $tmp/said.
stub() {
  mkdir -p "$stubs"
  printf '#!/bin/sh\nprintf "%%s|" "%s" "$@" >> "%s"\necho >> "%s"\nexit %s\n' \
    "$1" "$tmp/said" "$tmp/said" "$2" >"$stubs/$1"
  chmod +x "$stubs/$1"
}

# The texts the program prints, exactly as in its source, which the guide and the manual quote.
messages=(
  'Fehler:  Möglicherweise fehlt Datei Tonalvia.dat'
  '         Bitte Tonalvia.txt lesen.'
  'Datei tonalvia.dat fehlerhaft.'
  'Programm wird abgebrochen.'
  'Diskette oder Datei Tonalvia.dat schreibgeschützt.'
  'Sie haben eine Frequenz von 3000 Hertz nicht erfasst.'
  'Die von Ihnen wahrgenommenen Töne liegen'
  'Ursache: Grundgesamtheitsabweichung'
)
# The window's and the replay tool's own messages (on standard error), as far as they are fixed
# text, each with the source file that prints it and the manual page that explains it.
tool_messages=(
  'src/host/sdl/window.cpp|cannot open a window: |tonalvia.1'
  'src/host/sdl/window.cpp|cannot open a window: no display (|tonalvia.1'
  'src/host/sdl/window.cpp|cannot draw in the window: |tonalvia.1'
  'src/host/sdl/audio_output.cpp|no audio device, running silently|tonalvia.1'
  'src/host/sdl/audio_output.cpp|the audio device went away, running silently|tonalvia.1'
  'src/host/sdl/audio_output.cpp|the audio device cannot be opened again, running silently|tonalvia.1'
  'src/host/sdl/audio_output.cpp|playing on the audio device|tonalvia.1'
  'src/host/sdl/window_host.cpp|screen saved as |tonalvia.1'
  'src/media/results_file.cpp|Ergebnis nicht gespeichert: |tonalvia.1'
  'app/window_main.cpp|cannot read |tonalvia.1'
  'src/host/sdl/screenshot.cpp|cannot read the local time|tonalvia.1'
  'app/window_main.cpp|--ear takes left, right or both, not |tonalvia.1'
  'src/media/png_file.cpp|cannot write |tonalvia-replay.1'
  'src/media/png_file.cpp|cannot write |tonalvia.1'
  'app/replay_main.cpp|cannot read |tonalvia-replay.1'
  'app/replay_main.cpp|internal error: |tonalvia-replay.1'
  'app/replay_main.cpp|out of memory|tonalvia-replay.1'
  'app/replay_main.cpp|it is a folder, not a script|tonalvia-replay.1'
  'app/window_main.cpp|internal error: |tonalvia.1'
  'src/host/replay/script.cpp|wait needs one number of seconds|tonalvia-replay.1'
  'src/host/replay/script.cpp| is not a number of seconds|tonalvia-replay.1'
  'src/host/replay/script.cpp|wait: the script is too long|tonalvia-replay.1'
  'src/host/replay/script.cpp|key needs at least one key name|tonalvia-replay.1'
  'src/host/replay/script.cpp|key: unknown key name |tonalvia-replay.1'
  'src/host/replay/script.cpp|type needs a text|tonalvia-replay.1'
  'src/host/replay/script.cpp|type: the text is not valid UTF-8|tonalvia-replay.1'
  'src/host/replay/script.cpp| is not a code page 437 character|tonalvia-replay.1'
  'src/host/replay/script.cpp|control codes cannot be typed|tonalvia-replay.1'
  'src/host/replay/script.cpp|hold needs one key name and a number of seconds|tonalvia-replay.1'
  'src/host/replay/script.cpp|hold: unknown key name |tonalvia-replay.1'
  'src/host/replay/script.cpp|; an output must not overwrite it|tonalvia-replay.1'
  'src/host/replay/script.cpp| is the script itself; an output must not overwrite it|tonalvia-replay.1'
  'src/host/replay/script.cpp|standard output, where the line that ends the run goes|tonalvia-replay.1'
  'src/host/replay/script.cpp| is the tool'"'"'s standard error, where its messages go|tonalvia-replay.1'
  'src/host/replay/script.cpp| already; two outputs must not share a file|tonalvia-replay.1'
  'src/host/replay/script.cpp|the line holds a NUL byte at column |tonalvia-replay.1'
  'src/host/replay/script.cpp| that does not end it; no command takes one|tonalvia-replay.1'
  'src/host/replay/script.cpp|the line holds an escape character (code 27) at column |tonalvia-replay.1'
  'src/host/replay/script.cpp| is more than |tonalvia-replay.1'
  'src/host/replay/replay_host.cpp|a WAV file holds at most 4 GiB|tonalvia-replay.1'
  'src/host/replay/script.cpp| needs one file name|tonalvia-replay.1'
  'src/host/replay/script.cpp|unknown command |tonalvia-replay.1'
  'src/command_line/command_line.cpp|unknown option |tonalvia.1'
  'src/command_line/command_line.cpp|unknown option |tonalvia-replay.1'
  'src/command_line/command_line.cpp|unexpected argument |tonalvia.1'
  'src/command_line/command_line.cpp|unexpected argument |tonalvia-replay.1'
  "src/command_line/command_line.cpp|' needs a value|tonalvia.1"
  "src/command_line/command_line.cpp|' takes no value|tonalvia.1"
  'packaging/tonalvia-launch.in|neither XDG_DATA_HOME nor HOME is set|tonalvia-launch.1'
  'packaging/tonalvia-launch.in|cannot make the folder |tonalvia-launch.1'
  'packaging/tonalvia-launch.in|cannot copy the settings file Tonalvia.dat into |tonalvia-launch.1'
  'packaging/tonalvia-launch.in|cannot copy Tonalvia.txt into |tonalvia-launch.1'
  'packaging/tonalvia-launch.in| is missing|tonalvia-launch.1'
  'packaging/tonalvia-launch.in|Weder XDG_DATA_HOME noch HOME ist gesetzt.|tonalvia-launch.1'
  'packaging/tonalvia-launch.in|Der Ordner |tonalvia-launch.1'
  'packaging/tonalvia-launch.in|HOME is not an absolute path: |tonalvia-launch.1'
  'packaging/tonalvia-launch.in|HOME ist kein absoluter Pfad: |tonalvia-launch.1'
  'packaging/tonalvia-launch.in|Die Einstellungsdatei Tonalvia.dat lässt sich nicht nach |tonalvia-launch.1'
  'packaging/tonalvia-launch.in|Das Programm |tonalvia-launch.1'
)

case "$check" in
  launcher_first_start)
    [ "$window" = ON ] || skip "the window program is not built"
    install_with_stand_in
    chmod 0444 "$prefix/share/tonalvia/Tonalvia.dat" "$prefix/share/tonalvia/Tonalvia.txt"
    home="$tmp/home"
    mkdir -p "$home"
    folder="$home/.local/share/tonalvia"

    # The first start seeds the settings file and the guide, and nothing else; without a
    # pictures folder F12 pictures go to the settings folder.
    launch HOME="$home" "$prefix/bin/tonalvia-launch" || fail "first start failed"
    [ "$(reported 1)" = "$folder" ] || fail "ran in $(reported 1)"
    [ "$(reported 2)" = 0 ] || fail "the program got arguments"
    [ "$(reported 3)" = "$folder" ] || fail "pictures go to $(reported 3), not $folder"
    cmp "$src/data/Tonalvia.dat" "$folder/Tonalvia.dat" || fail "Tonalvia.dat not seeded"
    cmp "$src/data/Tonalvia.txt" "$folder/Tonalvia.txt" || fail "Tonalvia.txt not seeded"
    [ -w "$folder/Tonalvia.dat" ] || fail "the seeded copy is not writable"
    [ "$(ls -A "$folder" | sort | tr '\n' ' ')" = "Tonalvia.dat Tonalvia.txt " ] ||
      fail "the folder holds $(ls -A "$folder")"

    # The desktop entry's actions choose an ear, which goes on to the program; a wrong one is
    # refused before it starts.
    for given in "--ear left" "--ear=right"; do
      # shellcheck disable=SC2086
      launch HOME="$home" "$prefix/bin/tonalvia-launch" $given || fail "start with $given failed"
      [ "$(reported 4)" = "--ear ${given#--ear?}" ] || fail "$given gave the program $(reported 4)"
    done
    status=0
    launch HOME="$home" "$prefix/bin/tonalvia-launch" --ear sideways 2>"$tmp/err" || status=$?
    [ "$status" = 2 ] || fail "--ear sideways ended with $status"
    grep -q "left, right or both" "$tmp/err" || fail "--ear sideways: $(cat "$tmp/err")"
    # What was typed is quoted with its control bytes made visible.
    launch HOME="$home" "$prefix/bin/tonalvia-launch" --ear "$(printf 'l\033[2J\tx')" \
      2>"$tmp/err" && fail "a wrong ear was taken"
    grep -qF "not 'l\\x1b[2J\\x09x'" "$tmp/err" || fail "--ear with control bytes: $(cat "$tmp/err")"

    # A guide the user removed comes back; settings of their own stay.
    rm "$folder/Tonalvia.txt"
    printf 'mine\r\n' >"$folder/Tonalvia.dat"
    launch HOME="$home" "$prefix/bin/tonalvia-launch" || fail "second start failed"
    [ -f "$folder/Tonalvia.txt" ] || fail "the guide was not copied again"
    [ "$(cat "$folder/Tonalvia.dat")" = $'mine\r' ] || fail "the user's settings were replaced"

    # The user's pictures folder, as xdg-user-dir names it; a folder given by the user stays.
    if command -v xdg-user-dir >/dev/null; then
      mkdir -p "$home/.config" "$home/Bilder"
      echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$home/.config/user-dirs.dirs"
      launch HOME="$home" "$prefix/bin/tonalvia-launch" || fail "start with pictures failed"
      [ "$(reported 3)" = "$home/Bilder" ] || fail "pictures go to $(reported 3), not ~/Bilder"
      # A pictures folder that is configured but missing is not made up: the settings folder.
      rmdir "$home/Bilder"
      launch HOME="$home" "$prefix/bin/tonalvia-launch"
      [ "$(reported 3)" = "$folder" ] || fail "pictures go to the missing $(reported 3)"
    else
      [ -z "${TONALVIA_REQUIRE_TOOLS:-}" ] || fail "xdg-user-dir is not installed"
      echo "note: xdg-user-dir is not installed; the pictures folder was not checked"
    fi
    launch HOME="$home" TONALVIA_PICTURES_DIR=/elsewhere "$prefix/bin/tonalvia-launch"
    [ "$(reported 3)" = /elsewhere ] || fail "TONALVIA_PICTURES_DIR was replaced"

    # A relative HOME would put the data folder under wherever the launcher was started, and a
    # relative XDG_DATA_HOME is ignored: refused, and nothing made.
    mkdir "$tmp/started-here"
    for data_home in "" "XDG_DATA_HOME=data"; do
      status=0
      # shellcheck disable=SC2086
      (cd "$tmp/started-here" && launch HOME=home $data_home "$prefix/bin/tonalvia-launch") \
        2>"$tmp/err" || status=$?
      [ "$status" = 1 ] || fail "relative HOME ($data_home): status $status"
      grep -q '^tonalvia-launch: HOME is not an absolute path: home$' "$tmp/err" ||
        fail "relative HOME: $(cat "$tmp/err")"
      [ -z "$(ls -A "$tmp/started-here")" ] ||
        fail "relative HOME made $(ls -A "$tmp/started-here")"
    done

    # Started from the desktop menu, an error reaches the user as a notification...
    stubs="$tmp/stubs"
    stub notify-send 0
    rm -f "$report"
    status=0
    launch DISPLAY=:99 "$prefix/bin/tonalvia-launch" 2>"$tmp/err" || status=$?
    [ "$status" = 1 ] && [ ! -e "$report" ] || fail "without HOME: status $status"
    grep -q 'tonalvia-launch: neither XDG_DATA_HOME nor HOME is set' "$tmp/err" ||
      fail "no message on standard error: $(cat "$tmp/err")"
    grep -q '^notify-send|.*|Tonalvia|Tonalvia kann nicht starten: Weder XDG_DATA_HOME noch HOME ist gesetzt.|$' \
      "$tmp/said" || fail "no notification: $(cat "$tmp/said" 2>/dev/null)"
    # ...or, where no notification can be sent, in a message box.
    rm -f "$tmp/said"
    stub notify-send 1
    stub xmessage 0
    launch DISPLAY=:99 "$prefix/bin/tonalvia-launch" 2>/dev/null && fail "started without HOME"
    grep -q '^xmessage|.*|Tonalvia kann nicht starten: Weder' "$tmp/said" ||
      fail "no message box: $(cat "$tmp/said")"
    # Without a display, or from a terminal, standard error alone.
    rm -f "$tmp/said"
    launch "$prefix/bin/tonalvia-launch" 2>/dev/null && fail "started without HOME"
    [ ! -e "$tmp/said" ] || fail "a message box without a display: $(cat "$tmp/said")"
    ;;

  launcher_full_disk)
    [ "$window" = ON ] || skip "the window program is not built"
    [ "$(id -u)" = 0 ] || skip "a small file system of its own needs root"
    install_with_stand_in
    # A file system of 8 KiB, filled to the last byte before the first start.
    disk="$tmp/disk"
    mkdir "$disk"
    mount -t tmpfs -o size=8k,mode=0755 tmpfs "$disk" 2>"$tmp/mount.err" ||
      skip "cannot mount a tmpfs: $(cat "$tmp/mount.err")"
    mounted="$disk"
    mkdir "$disk/data"
    cat /dev/zero >"$disk/filler" 2>/dev/null || true
    # Started from the desktop menu: the message on standard error and as a notification.
    stubs="$tmp/stubs"
    stub notify-send 0
    status=0
    launch HOME="$tmp" XDG_DATA_HOME="$disk/data" DISPLAY=:99 "$prefix/bin/tonalvia-launch" \
      2>"$tmp/err" || status=$?
    [ "$status" = 1 ] || fail "on a full disk the launcher ended with $status"
    grep -q 'cannot copy the settings file Tonalvia.dat' "$tmp/err" ||
      fail "no message: $(cat "$tmp/err")"
    grep -q 'Tonalvia kann nicht starten: .*Ist der Datenträger voll?|$' "$tmp/said" ||
      fail "no notification: $(cat "$tmp/said" 2>/dev/null)"
    [ ! -e "$report" ] || fail "the program was started without its settings file"
    # Nothing half-written, under its own name or a temporary one.
    left="$(ls -A "$disk/data/tonalvia")"
    [ -z "$left" ] || fail "a full disk left $left behind"
    # With room again, the next start is a first start like any other.
    rm "$disk/filler"
    launch HOME="$tmp" XDG_DATA_HOME="$disk/data" "$prefix/bin/tonalvia-launch" ||
      fail "start after making room failed"
    cmp "$src/data/Tonalvia.dat" "$disk/data/tonalvia/Tonalvia.dat" || fail "not seeded"
    ;;

  options)
    [ "$window" = ON ] || skip "the window program is not built"
    prefix="$tmp/prefix"
    install_into "$prefix"
    mkdir "$tmp/run"
    for program in tonalvia tonalvia-replay tonalvia-launch; do
      # No display, no home, an empty folder: the answer needs none of them.
      run() { (cd "$tmp/run" && env -i PATH=/usr/bin:/bin "$prefix/bin/$program" "$@"); }
      out="$(run --help)" || fail "$program --help failed"
      [[ "$out" == "usage: $program [OPTION]..."* ]] || fail "$program --help: $out"
      out="$(run --version)" || fail "$program --version failed"
      [[ "$out" == "$program 1.0.0"* ]] || fail "$program --version: $out"
      status=0
      run --no-such-option >"$tmp/out" 2>"$tmp/err" || status=$?
      [ "$status" = 2 ] || fail "$program --no-such-option ended with $status"
      [ ! -s "$tmp/out" ] || fail "$program wrote a usage error to standard output"
      grep -q "^usage: $program" "$tmp/err" || fail "$program: no usage line: $(cat "$tmp/err")"
      [ -z "$(ls -A "$tmp/run")" ] || fail "$program wrote into its folder"
    done
    ;;

  lint)
    need dpkg-deb lintian appstreamcli
    out="$tmp/package"
    mkdir "$out"
    "$cpack" -G DEB -B "$out" --config "$bin/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
      fail "cpack failed: $(cat "$tmp/cpack.log")"
    deb="$(find "$out" -maxdepth 1 -name '*.deb')"
    # Errors and warnings; informational tags are advice, not faults.
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1 ||
      fail "lintian on the package:
$(grep -v 'root privileges' "$tmp/lintian")"
    ! grep -q '^[EW]: ' "$tmp/lintian" || fail "lintian: $(cat "$tmp/lintian")"
    if [ "$window" = ON ]; then
      dpkg-deb -x "$deb" "$tmp/root"
      metainfo="$(find "$tmp/root/usr/share/metainfo" -name '*.metainfo.xml')"
      [ -n "$metainfo" ] || fail "no AppStream metainfo in share/metainfo"
      appstreamcli validate --no-net --pedantic "$metainfo" >"$tmp/validate" 2>&1 ||
        fail "appstreamcli: $(cat "$tmp/validate")"
      # It names the desktop entry that the package installs.
      launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
      [ -f "$tmp/root/usr/share/applications/$launchable" ] ||
        fail "the metainfo launches $launchable, which the package does not hold"
    fi
    ;;

  guide)
    need iconv man
    guide="$src/data/Tonalvia.txt"
    iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null || fail "Tonalvia.txt is not UTF-8"
    [ "$(LC_ALL=C.UTF-8 wc -L <"$guide")" -le 78 ] || fail "Tonalvia.txt has lines over 78 characters"
    page="$tmp/page"
    LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$src/man/tonalvia.1" >"$page" 2>/dev/null
    for message in "${messages[@]}"; do
      grep -rqF -- "$message" "$src/src" || fail "the program no longer prints \"$message\""
      grep -qF -- "\"$message" "$guide" || grep -qF -- "$message\"" "$guide" ||
        fail "Tonalvia.txt does not quote \"$message\""
      grep -qF -- "${message#"${message%%[! ]*}"}" "$page" ||
        fail "tonalvia(1) does not name \"$message\""
    done
    # Every failure code the program reports on a settings file that cannot be read.
    for code in 53 55 70 75; do
      grep -q "$code" "$guide" || fail "Tonalvia.txt does not explain code $code"
    done
    # The guide and its promised contents: safe level, each ear, the divisor, the short tones.
    for topic in 'leise' 'Kopfhörer' '--ear left' 'Strg+L' '1193182' '1/32 Tick' 'cp '; do
      grep -qF -- "$topic" "$guide" || fail "Tonalvia.txt says nothing of \"$topic\""
    done
    ;;

  diagnostics)
    need man
    # Each message the programs print is still printed, and its manual page's DIAGNOSTICS say
    # what it means.
    for entry in "${tool_messages[@]}"; do
      IFS='|' read -r file message page <<<"$entry"
      grep -qF -- "$message" "$src/$file" || fail "$file no longer prints \"$message\""
      LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$src/man/$page" 2>/dev/null |
        sed -n '/^DIAGNOSTICS/,/^[A-Z]/p' | sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g' \
        >"$tmp/diagnostics"
      grep -qF -- "${message//\'/\'}" "$tmp/diagnostics" ||
        grep -qF -- "$(sed "s/'/’/g" <<<"$message")" "$tmp/diagnostics" ||
        fail "the DIAGNOSTICS of $page do not name \"$message\""
    done
    ;;

  *)
    fail "no check named $check"
    ;;
esac
echo "passed: $check"
