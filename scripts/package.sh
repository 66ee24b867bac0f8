#!/usr/bin/env bash
# Builds the Debian package (the "package" preset: optimised, shared libraries, hardened)
# and runs lintian on it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
cpack --preset deb
deb=$(ls build/package/tessaroy_*.deb)
lintian --display-info "$deb"
# The GDAL plugin where Debian's GDAL loads plugins, and the GDAL library it needs.
plugin="./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/gdalplugins/gdal_IMQ.so"
contents=$(dpkg-deb -c "$deb")
grep -q " $plugin\$" <<<"$contents" || { echo "$deb does not hold $plugin" >&2; exit 1; }
grep -q 'libgdal[0-9]' <<<"$(dpkg-deb -f "$deb" Depends)" || { echo "$deb does not depend on the GDAL library" >&2; exit 1; }
echo "Package: $deb"
