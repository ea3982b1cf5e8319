#!/usr/bin/env bash
# Makes the README's pictures and the 48 px icon with the replay tool, from the delivered
# settings file, so that they can be made again after the program changes:
#
#   scripts/make_pictures.sh [DOCS_FOLDER [ICON_FILE]]
#
# DOCS_FOLDER defaults to docs/, ICON_FILE to packaging/tonalvia-48.png. The replay tool is
# $TONALVIA_REPLAY, or build/tonalvia-replay. Needs sox (the spectrogram) and ImageMagick (the
# icon); where rsvg-convert is found, the icon is also checked against packaging/tonalvia.svg.
# The same program gives the same pictures, byte for byte.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
docs="$(realpath -m -- "${1:-$root/docs}")"
icon="$(realpath -m -- "${2:-$root/packaging/tonalvia-48.png}")"
replay="$(realpath -- "${TONALVIA_REPLAY:-$root/build/tonalvia-replay}")"

for tool in sox convert compare; do
  command -v "$tool" >/dev/null || { echo "make_pictures.sh: $tool is missing" >&2; exit 1; }
done
[ -x "$replay" ] || { echo "make_pictures.sh: no replay tool at $replay (build first)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
mkdir -p -- "$docs" "$(dirname -- "$icon")"

# Runs a replay script (standard input) in a fresh folder holding the given settings file.
run() {
  local name="$1" settings="$2"
  mkdir -p -- "$work/$name"
  cp -- "$settings" "$work/$name/Tonalvia.dat"
  cat > "$work/$name/script.txt"
  (cd "$work/$name" && "$replay" script.txt >/dev/null)
}

# The main menu, then a hearing test chosen with the cursor and answered five times about
# 13.5 s into the sweep (near 12 kHz): the instruction screen while the third pass runs, and the
# result. Each pass starts 2 s after the previous answer (the fourth 3 s), so the waits put every
# answer at a like point.
run hearing "$root/data/Tonalvia.dat" <<'SCRIPT'
wait 5
shot main-menu.png
key LEFT LEFT LEFT LEFT LEFT LEFT UP
wait 0.5
key ENTER
wait 1
key ENTER
wait 15.3
key ENTER
wait 15.8
key ENTER
wait 6
shot hearing-test.png
wait 9.5
key ENTER
wait 16.6
key ENTER
wait 15.4
key ENTER
wait 1
shot hearing-result.png
SCRIPT

# The generator sounding 1000 Hz: ninety presses of the up arrow at the start's step of 10 Hz.
run generator "$root/data/Tonalvia.dat" <<SCRIPT
wait 5
key 3
wait 1
key $(printf 'UP %.0s' $(seq 90))
wait 1
shot generator.png
SCRIPT

# The second information page, the age diagram.
run diagram "$root/data/Tonalvia.dat" <<'SCRIPT'
wait 5
key 2
wait 1
key SPACE
wait 1
shot age-diagram.png
SCRIPT

# One whole sweep pass, recorded from a second before it starts until just before it reaches
# the 3000 Hz floor, where the test would end with a beep.
run sweep "$root/data/Tonalvia.dat" <<'SCRIPT'
wait 5
key 1
wait 1
key ENTER
wait 1
audio sweep.wav
wait 30
SCRIPT
# The Kaiser window keeps the picture's floor at the 150 dB shown, so anything that folded back
# into the audible band would show as a line rising while the tone falls.
sox "$work/sweep/sweep.wav" -n spectrogram -w Kaiser -z 150 -x 1000 -y 513 \
  -t "Tonalvia: one sweep pass from 20000 Hz, recorded by tonalvia-replay" \
  -c "48000 Hz, 32-bit float" -o "$work/sweep-spectrogram.png"

# The icon: the letter T as the program draws it at DRAW scale 8 (a donor line of its own on
# the start screen), in a copy of the title box's frame and shadow.
printf '9.99999977648258E-3,1,6,700,14,11,12,1,"","T","",""\r\n' > "$work/icon.dat"
run icon "$work/icon.dat" <<'SCRIPT'
wait 0
shot start.png
SCRIPT
convert -size 48x48 xc:none \
  -fill '#555555' -draw 'rectangle 4,44 47,47' -draw 'rectangle 44,4 47,47' \
  -draw 'rectangle 0,0 43,43' -fill '#FFFF55' -draw 'rectangle 1,1 42,42' \
  -fill '#555555' -draw 'rectangle 2,2 41,41' -fill '#AAAAAA' -draw 'rectangle 3,3 40,40' \
  \( "$work/icon/start.png" -crop 19x31+10+270 +repage \) -geometry +12+6 -composite \
  -strip png32:"$work/icon.png"
if command -v rsvg-convert >/dev/null; then
  rsvg-convert "$root/packaging/tonalvia.svg" -o "$work/icon-svg.png"
  if ! differing="$(compare -metric AE "$work/icon.png" "$work/icon-svg.png" null: 2>&1)" ||
     [ "$differing" != 0 ]; then
    echo "make_pictures.sh: the icon drawn by the program and tonalvia.svg differ ($differing pixels)" >&2
    exit 1
  fi
fi

cp -- "$work/hearing/main-menu.png" "$work/hearing/hearing-test.png" \
  "$work/hearing/hearing-result.png" "$work/generator/generator.png" \
  "$work/diagram/age-diagram.png" "$work/sweep-spectrogram.png" "$docs/"
cp -- "$work/icon.png" "$icon"
echo "pictures in $docs, icon $icon"
