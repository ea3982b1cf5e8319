#!/usr/bin/env bash
# The reliability stage, run from the project root as `bash scripts/ci_extra.sh`:
#  1. the whole test suite in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/);
#  2. every libFuzzer target of that build for about 30 s from its named seeds (fuzz/seeds) with
#     its dictionary (fuzz/dict), growing a corpus that stays outside the repository
#     (build-asan/fuzz-corpus, kept from run to run); a crash, a sanitizer report, a leak or an
#     input that runs past 5 s fails.
# Installs what a fresh Debian machine lacks. The exit status is 0 only when every stage passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
jobs="$(nproc)"
fuzz_seconds="${TONALVIA_FUZZ_SECONDS:-30}"
failed=()

say() { printf '\n==== %s\n' "$*"; }

# Whether every sanitizer log in folder $1 is only LeakSanitizer's tracer crash, line for line.
lsan_tracer_crashes_only() {
  local f
  for f in "$1"/*; do
    [ "$(grep -c -v -E '^(Tracer caught signal 11: .*|==[0-9]+==LeakSanitizer has encountered a fatal error\.|==[0-9]+==HINT: .*)$' "$f")" = 0 ] ||
      return 1
    grep -q 'LeakSanitizer has encountered a fatal error' "$f" || return 1
  done
  return 0
}

# ---- Packages --------------------------------------------------------------------------------
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
install_missing() { bash "$root/scripts/ensure_packages.sh" "$@" || exit 1; }

say "packages"
install_missing cmake g++ clang libsdl2-dev libpng-dev libgtest-dev libgmock-dev libfftw3-dev \
  libfast-float-dev \
  pkg-config xvfb xdotool imagemagick
# libFuzzer and the sanitizer runtimes of clang come in a package named for its major version.
clang_major="$(clang -dumpversion | cut -d. -f1)"
runtime="libclang-rt-${clang_major}-dev"
if ! installed "$runtime"; then
  if [ "$(id -u)" -eq 0 ] && apt-get update && apt-cache show "$runtime" >/dev/null 2>&1; then
    install_missing "$runtime"
  else
    echo "note: no package $runtime here; relying on the runtime that came with clang" >&2
  fi
fi

# ---- One build for both stages ------------------------------------------------------------------
# clang with AddressSanitizer and UndefinedBehaviorSanitizer for everything, and libFuzzer's
# coverage instrumentation for the program's libraries: one tree serves the test suite and the
# fuzz targets, which halves the build on a small machine. -O1 keeps the sanitizers' reports
# exact and builds in half the time of -O2.
say "sanitizer build with the fuzz targets (build-asan)"
logs="$root/build-asan/sanitizer-logs"
targets=(field_reader settings_loader draw numeric replay_script results_table)
# A tree configured earlier with another compiler keeps it in its cache: start that one afresh.
if [ -f build-asan/CMakeCache.txt ] &&
   ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
# The configuration is the preset "sanitizers" (CMakePresets.json).
if cmake --preset sanitizers >/dev/null &&
   cmake --build build-asan -j"$jobs"; then
  built=1
else
  built=0
  failed+=("sanitizer build")
fi

# ---- 1. The test suite under the sanitizers ------------------------------------------------------
if [ "$built" = 1 ]; then
  rm -rf "$logs"
  mkdir -p "$logs"
  # Tests run the tool as an unprivileged user too: it must be able to write its report here.
  chmod 1777 "$logs"
  # Reports go to files as well as failing the process, so that a report from a child process
  # whose standard error a test swallowed is still seen here.
  export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:log_path=$logs/asan"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
  export LSAN_OPTIONS="suppressions=$root/tests/fixtures/reliability/lsan.supp:print_suppressions=0"
  say "test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
  suite_ok=1
  # The window's sound through a real PulseAudio server is judged in real time (a gap of 0.5 ms
  # fails it); at the sanitizers' two to three times slower pace the server runs dry now and
  # then. Those tests run in the plain suite of ./test.sh; here the rest of the suite, the audio
  # code included through the window's other tests.
  (cd build-asan && ctest --output-on-failure -j"$jobs" \
     -E '^(Sinks/SoundServerTest|NewDefaultSink)\.') || suite_ok=0
  # LeakSanitizer's own stop-the-world tracer now and then crashes at a process's exit on a busy
  # machine ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal error"): a
  # fault of the sanitizer's runtime, not a report about the program, and the process aborts
  # with it. When every log is that and nothing else, the failed tests run once more, alone and
  # with fresh logs; the stage passes only if they then pass with no log at all.
  if [ "$suite_ok" = 0 ] && [ -n "$(ls -A "$logs")" ] && lsan_tracer_crashes_only "$logs"; then
    say "LeakSanitizer's tracer crashed; the failed tests once more"
    cat "$logs"/* >&2
    rm -f "$logs"/*
    (cd build-asan && ctest --output-on-failure --rerun-failed) && suite_ok=1
  fi
  [ "$suite_ok" = 1 ] || failed+=("test suite under sanitizers")
  if [ -n "$(ls -A "$logs")" ]; then
    cat "$logs"/* >&2
    failed+=("sanitizer reports in build-asan/sanitizer-logs")
  fi
  unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fi

# ---- 2. Fuzzing ------------------------------------------------------------------------------------
if [ "$built" = 1 ]; then
  say "fuzzing, ${fuzz_seconds} s per target, all at once"
  runs="$root/build-asan/fuzz-runs"
  grown="$root/build-asan/fuzz-corpus"
  rm -rf "$runs"
  fuzz_one() {
    local name="$1" dir="$runs/$1"
    mkdir -p "$dir" "$grown/$name"
    # New inputs go to the grown corpus (the first folder), which later runs start from too; the
    # seeds are only read. Standard output and error of the target itself are closed: the
    # program prints its failure report for every refused file. libFuzzer's and the sanitizers'
    # reports still come through.
    "$root/build-asan/fuzz/fuzz_$name" "$grown/$name" "$root/fuzz/seeds/$name" \
      -dict="$root/fuzz/dict/$name.dict" \
      -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=2048 -close_fd_mask=3 \
      -print_final_stats=1 -artifact_prefix="$dir/" >"$dir/log" 2>&1
    echo $? >"$dir/status"
  }
  # The targets' inputs take milliseconds, far from the 5 s that count as a hang, so all of them
  # share the machine for the same 30 s rather than queueing for it.
  for t in "${targets[@]}"; do fuzz_one "$t" & done
  wait
  for t in "${targets[@]}"; do
    status="$(cat "$runs/$t/status" 2>/dev/null || echo 1)"
    execs="$(sed -n 's/^stat::number_of_executed_units: //p' "$runs/$t/log")"
    rss="$(sed -n 's/^stat::peak_rss_mb: *//p' "$runs/$t/log")"
    printf '%-16s status %s, %s executions, peak RSS %s MB\n' "$t" "$status" "${execs:-?}" \
      "${rss:-?}"
    if [ "$status" != 0 ]; then
      tail -n 60 "$runs/$t/log" >&2
      ls "$runs/$t"/crash-* "$runs/$t"/timeout-* "$runs/$t"/leak-* "$runs/$t"/oom-* 2>/dev/null >&2
      failed+=("fuzz target $t")
    fi
  done
fi

say "summary"
if [ ${#failed[@]} -eq 0 ]; then
  echo "ci_extra: all stages passed"
  exit 0
fi
printf 'ci_extra: FAILED: %s\n' "${failed[@]}"
exit 1
