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
echo "Package: $deb"
