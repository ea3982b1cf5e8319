# What every shell check of tests/install shares; sourced by install_checks.sh and
# desktop_checks.sh after `set -euo pipefail`, with the check's name as "$1".
#
# ctest passes the folders and tools in the environment (tests/install/CMakeLists.txt). A check
# whose tool is not on the machine exits 77, which ctest reports as skipped.

check="$1"
src="${TONALVIA_SOURCE_DIR:?}"
bin="${TONALVIA_BINARY_DIR:?}"
cmake="${CMAKE_COMMAND:-cmake}"
cpack="${CPACK_COMMAND:-cpack}"
window="${TONALVIA_WINDOW:-ON}"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tonalvia-install.XXXXXX")"
children=()  # processes a check started, ended when it ends
mounted=""   # a file system a check mounted, unmounted when it ends
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  rm -rf --one-file-system -- "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  # Where the tools are meant to be there (scripts/ci_extra_install.sh), a skip is a failure.
  [ -z "${TONALVIA_REQUIRE_TOOLS:-}" ] || fail "$*"
  echo "skipped: $*"
  exit 77
}
need() {
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}
install_into() {
  "$cmake" --install "$bin" --prefix "$1" >"$tmp/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$tmp/install.log")"
}
