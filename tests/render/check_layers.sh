#!/bin/sh
# The core's two layers depend one way only, and on no toolkit:
# - decode/ includes no header of render/ or of a client (the viewer, the converter, the
#   GDAL driver) and no Qt header; render/ none of a client's and none of Qt's;
# - the decode library needs no symbol of the project's that it does not define itself,
#   the render library none that neither it nor decode defines, and neither needs any of
#   Qt's.
#
#   check_layers.sh NM SOURCE_DIR DECODE_LIBRARY RENDER_LIBRARY
set -eu

nm=$1
source_dir=$2
decode=$3
render=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Includes, by the header's path.
check_includes() {
  layer=$1
  pattern=$2
  status=0
  grep -En "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" \
    "$source_dir/$layer"/*.h "$source_dir/$layer"/*.cpp >"$work/includes" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "$layer/ includes what it must not:"
    cat "$work/includes"
    failed=1
  elif [ "$status" -ne 1 ]; then
    echo "$layer/: its sources could not be read"
    failed=1
  fi
}
check_includes decode 'render/|shell/|cli/|gdal/|tools/|Q[A-Za-z]*[>/]|Qt'
check_includes render 'shell/|cli/|gdal/|tools/|Q[A-Za-z]*[>/]|Qt'

# The symbols a static library defines (globally) and those it needs from outside itself,
# mangled, one a line, sorted.
defined() { "$nm" -P "$1" | awk 'NF >= 2 && $2 ~ /^[TDBRVWuC]$/ { print $1 }' | sort -u; }
needed() {
  "$nm" -P "$1" | awk 'NF >= 2 && $2 == "U" { print $1 }' | sort -u >"$work/undefined"
  defined "$1" | comm -23 "$work/undefined" -
}

defined "$decode" >"$work/decode.defined"
defined "$render" >"$work/render.defined"
needed "$decode" >"$work/decode.needed"
needed "$render" | comm -23 - "$work/decode.defined" >"$work/render.needed"

# A library that defines nothing of the project's was not read: the check would pass on
# nothing.
for layer in decode render; do
  if ! grep -q '8tessaroy' "$work/$layer.defined"; then
    echo "$layer: no symbol of the project's found in its library; nothing was checked"
    failed=1
  fi
done

for layer in decode render; do
  # Anything of the project's (its namespace, also inside a template's arguments).
  if grep '8tessaroy' "$work/$layer.needed" | c++filt >"$work/own"; [ -s "$work/own" ]; then
    echo "the $layer library needs these from outside the layers below it:"
    cat "$work/own"
    failed=1
  fi
  # Anything of Qt's: its classes (QString, QImage, ...) and functions (qt_...).
  c++filt <"$work/$layer.needed" | grep -E '(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9_]*|qt_[A-Za-z0-9_]+)' \
    >"$work/qt" || true
  if [ -s "$work/qt" ]; then
    echo "the $layer library needs these of Qt's:"
    cat "$work/qt"
    failed=1
  fi
done

if [ "$failed" -eq 0 ]; then
  echo "decode needs $(wc -l <"$work/decode.needed") symbols from outside, none of the project's or Qt's;" \
    "render $(wc -l <"$work/render.needed") from outside both, none of the project's or Qt's"
fi
exit "$failed"
