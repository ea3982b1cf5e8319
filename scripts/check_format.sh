#!/usr/bin/env bash
# The format check of CI, run from anywhere as `bash scripts/check_format.sh`: every tracked C++
# file must be as `clang-format -i` with the project's .clang-format leaves it. Prints the places
# that differ; `clang-format -i FILE` mends them. Installs clang-format when it is missing. Then
# the browser edition's JavaScript must pass the linter of tests/web's lockfile (eslint, with
# tests/web/eslint.config.mjs).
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

# The linter from the lockfile; npm ci only when the installed modules are not those of the lockfile.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  bash scripts/ensure_packages.sh nodejs npm
fi
if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.tonalvia-lock 2>/dev/null; then
  (cd tests/web && npm ci --no-audit --no-fund >/dev/null && cp package-lock.json node_modules/.tonalvia-lock)
fi
if tests/web/node_modules/.bin/eslint -c tests/web/eslint.config.mjs web tests/web bench; then
  echo "check_format: the JavaScript passes eslint"
else
  echo "check_format: eslint found the problems above" >&2
  exit 1
fi
