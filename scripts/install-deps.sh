#!/usr/bin/env bash
# Installs the Debian packages Tessaroy builds and tests with, when any is missing; with
# the argument "package", also those that make and check the Debian package.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config googletest libgtest-dev libbenchmark-dev libpng-dev
          # the sanitizer build of the tests: clang compiles it in half gcc's time
          clang libclang-rt-dev
          libcfitsio-dev libtiff-dev qt6-base-dev libxcb1-dev xvfb xauth python3
          # the field's tools that read the PDS3, FITS and TIFF outputs back
          gdal-bin fitsverify libtiff-tools
          # the GDAL driver plugin, and the Python readers its tests load it in
          libgdal-dev python3-gdal python3-rasterio python3-numpy python3-pytest
          # the readout's test on a real X server: a window manager, the pointer, screenshots
          # and the accessibility bus
          openbox xdotool imagemagick at-spi2-core python3-pyatspi dbus
          # the checks of the installed files
          desktop-file-utils appstream libxml2-utils shared-mime-info mandoc groff-base)
if [ "${1:-}" = package ]; then
  packages+=(dpkg-dev lintian)
fi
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
