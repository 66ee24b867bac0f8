#!/usr/bin/env bash
# Builds the three Debian packages from one source (the "package" preset: optimised, shared
# libraries, hardened) and checks each with lintian and against what it may depend on:
#
#   tessaroy          the viewer: Qt, and Recommends tessaroy-convert
#   tessaroy-convert  the converter: neither Qt nor GDAL
#   libgdal-imq       the GDAL driver plugin: libgdal, no Qt
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -f build/package/*.deb
cpack --preset deb

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb() { echo "build/package/$1_${version}_${arch}.deb"; }
depends() { dpkg-deb -f "$1" Depends; }

for package in tessaroy tessaroy-convert libgdal-imq; do
  file=$(deb "$package")
  [ -f "$file" ] || { fail "no $file"; continue; }
  lintian --fail-on error,warning --display-info "$file" || fail "lintian: $file"
done

viewer=$(deb tessaroy) convert=$(deb tessaroy-convert) plugin=$(deb libgdal-imq)
grep -q 'libqt6' <<<"$(depends "$viewer")" || fail "$viewer does not depend on Qt"
grep -q 'libgdal' <<<"$(depends "$viewer")" && fail "$viewer depends on GDAL"
[ "$(dpkg-deb -f "$viewer" Recommends)" = tessaroy-convert ] || fail "$viewer does not recommend tessaroy-convert"
grep -qE 'libqt|libgdal' <<<"$(depends "$convert")" && fail "$convert depends on Qt or GDAL: $(depends "$convert")"
grep -q 'libgdal[0-9]' <<<"$(depends "$plugin")" || fail "$plugin does not depend on the GDAL library"
grep -q 'libqt' <<<"$(depends "$plugin")" && fail "$plugin depends on Qt"
# Each program in its own package, the plugin where Debian's GDAL loads plugins.
holds() { grep -q " ./$2\$" <<<"$(dpkg-deb -c "$1")" || fail "$1 does not hold /$2"; }
holds "$viewer" usr/bin/tessaroy
holds "$convert" usr/bin/tessaroy-convert
holds "$plugin" "usr/lib/$multiarch/gdalplugins/gdal_IMQ.so"
for file in "$viewer" "$plugin"; do
  grep -q ' ./usr/bin/tessaroy-convert$' <<<"$(dpkg-deb -c "$file")" && fail "$file holds tessaroy-convert"
done

[ "$failures" -eq 0 ] || exit 1
echo "Packages: $viewer $convert $plugin"
