#!/usr/bin/env bash
# Installs the Debian packages Tessaroy builds and tests with, when any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config googletest libgtest-dev libbenchmark-dev libpng-dev
          qt6-base-dev xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null; then
  sudo="sudo"
else
  echo "Missing packages (${missing[*]}) and no root rights to install them." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
