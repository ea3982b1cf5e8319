#!/usr/bin/env bash
# idle_cpu.sh [BUILD_DIR] [SECONDS]: what the window program costs while its main menu waits for
# a key, in per cent of one core (user + system time of the process, all its threads), with
# SDL's dummy audio driver (as most window tests run it) and through a sound server (PulseAudio
# with a null sink, as a desktop without a sound card runs it): at the server's default spec and
# at float32le 48000 Hz.
#
# The program runs under a virtual X display of its own in a scratch folder with the delivered
# settings file; the measurement starts once the main menu has had two seconds to settle and
# lasts SECONDS (default 20). Installs pulseaudio (for this measurement only) when it is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"

bash "$root/scripts/ensure_packages.sh" xvfb xdotool imagemagick pulseaudio
# shellcheck source=../tests/support/xvfb.sh
source "$root/tests/support/xvfb.sh"

work="$(mktemp -d /tmp/tonalvia-idle.XXXXXX)"
program_pid=""
pulse_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start "$work" || { echo "Xvfb did not start" >&2; exit 1; }
cp "$root/data/Tonalvia.dat" "$work/"
ticks="$(getconf CLK_TCK)"

# utime + stime of a process, in clock ticks (fields 14 and 15 of /proc/PID/stat; the name in
# field 2 may hold blanks, so count from its closing parenthesis).
cpu_ticks() {
  local stat
  stat="$(cat "/proc/$1/stat")"
  stat="${stat##*) }"
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# measure NAME ENV...: starts the program with ENV added, waits for the main menu, prints the
# idle cost.
measure() {
  local name="$1"
  shift
  (cd "$work" && exec env "$@" "$build/tonalvia") >"$work/$name.log" 2>&1 &
  program_pid=$!
  xvfb_window Tonalvia 60 >/dev/null || { echo "$name: no window" >&2; cat "$work/$name.log" >&2; exit 1; }
  # The start screen stands four seconds; then the main menu polls for keys.
  sleep 6
  local before after
  before="$(cpu_ticks "$program_pid")"
  sleep "$seconds"
  after="$(cpu_ticks "$program_pid")"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  awk -v n="$name" -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-36s %5.2f %% of one core (%d ticks in %d s)\n", n, 100 * t / hz / s, t, s }'
}

measure "dummy audio driver" SDL_AUDIODRIVER=dummy

# A sound server of this run's own, reachable only through its socket, with a null sink of the
# given spec (none: the server's own default, s16le 2ch 44100 Hz, as a desktop's PulseAudio is
# set up), the program playing at that spec. pulse_start SINK_ARGS...; pulse_stop.
pulse_start() {
  rm -rf "$work/pulse"
  mkdir -p "$work/pulse"
  XDG_RUNTIME_DIR="$work/pulse" HOME="$work/pulse" pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no -F /dev/null --load="module-null-sink sink_name=null $*" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do
    PULSE_SERVER="unix:$work/pulse/native" pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
}
pulse_stop() {
  kill "$pulse_pid" 2>/dev/null || true
  wait "$pulse_pid" 2>/dev/null || true
  pulse_pid=""
}

pulse_start
measure "PulseAudio, default s16le 44100 Hz" SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/pulse/native"
pulse_stop
pulse_start format=float32le rate=48000
measure "PulseAudio, float32le 48000 Hz" SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/pulse/native"
pulse_stop
