#!/usr/bin/env bash
# The format check of CI, run from anywhere as `bash scripts/check_format.sh`: every tracked C++
# file must be as `clang-format -i` with the project's .clang-format leaves it. Prints the places
# that differ; `clang-format -i FILE` mends them. Installs clang-format when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure_packages.sh clang-format

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ "${#files[@]}" -gt 0 ] || { echo "check_format: no C++ files found" >&2; exit 1; }
if clang-format --dry-run --Werror -- "${files[@]}"; then
  echo "check_format: ${#files[@]} files formatted as .clang-format says"
else
  echo "check_format: run clang-format -i on the files above" >&2
  exit 1
fi
