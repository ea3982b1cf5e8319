#!/usr/bin/env bash
# ensure_packages.sh PACKAGE...: installs those Debian packages that are not installed yet.
# As root it runs apt-get; otherwise it prints the command to run and fails.
set -euo pipefail

missing=()
for p in "$@"; do
  # Asking dpkg first keeps a set-up machine away from apt (and from the network) entirely.
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
