#!/usr/bin/env bash
# Checks of what `cmake --install` lays out, one per CTest test:
#
#   check_install.sh CHECK BUILD_DIR STAGE_DIR [VERSION]
#
# STAGE_DIR is the DESTDIR that the "install" check fills (prefix /usr); the other checks
# read it. Each check prints what is wrong and exits non-zero. GDAL_PLUGIN, when set, is
# where the GDAL driver plugin lands below the prefix (lib/gdalplugins/gdal_IMQ.so, say);
# the gdal-plugin check reads a file of SAMPLES, the project's samples folder.
set -euo pipefail

check="$1" build="$2" stage="$3" version="${4:-}"
plugin="${GDAL_PLUGIN:-}"
root="$stage/usr"
share="$root/share"
id=io.github.tessaroy.Tessaroy
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The output of a validator must be empty: its hints and warnings count too.
quiet() {
  local what="$1" output
  shift
  if ! output=$("$@" 2>&1) || [ -n "$output" ]; then
    fail "$what:"$'\n'"$output"
  fi
}

# Width and height of a PNG file, from its IHDR chunk.
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
  echo "${w}x${h}"
}

# Every file the install lays out below the prefix.
expected_files() {
  cat <<LIST
bin/tessaroy
bin/tessaroy-convert
share/applications/$id.desktop
share/doc/tessaroy-convert/changelog.gz
share/doc/tessaroy-convert/copyright
share/doc/tessaroy/changelog.gz
share/doc/tessaroy/copyright
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/tessaroy-convert.1.gz
share/man/man1/tessaroy.1.gz
share/metainfo/$id.metainfo.xml
share/mime/packages/$id.xml
LIST
  [ -z "$plugin" ] || printf '%s\n' "$plugin" share/doc/libgdal-imq/changelog.gz share/doc/libgdal-imq/copyright
}

# Compares the files below $1 with the list above.
compare_layout() {
  local actual
  actual=$(cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  if [ "$actual" != "$(expected_files | LC_ALL=C sort)" ]; then
    fail "files below $1 differ from the expected layout:"$'\n'"$(diff <(expected_files | LC_ALL=C sort) <(echo "$actual") || true)"
  fi
  for program in tessaroy tessaroy-convert; do
    [ -x "$1/bin/$program" ] || fail "$1/bin/$program is not executable"
  done
}

case "$check" in
  install)
    rm -rf "$stage"
    DESTDIR="$stage" "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null
    compare_layout "$root"
    # The cache that desktop programs read; built here as the package's trigger would.
    update-mime-database "$share/mime"
    ;;

  prefix)
    # Another prefix, no DESTDIR: nothing may land outside it.
    other="$stage.prefix"
    rm -rf "$other"
    env -u DESTDIR "${CMAKE:-cmake}" --install "$build" --prefix "$other/opt/tessaroy" >/dev/null
    compare_layout "$other/opt/tessaroy"
    stray=$(cd "$other" && find . -type f ! -path './opt/tessaroy/*')
    [ -z "$stray" ] || fail "installed outside the prefix: $stray"
    "$other/opt/tessaroy/bin/tessaroy-convert" --version | grep -qx "tessaroy-convert $version" ||
      fail "the installed tessaroy-convert does not report version $version"
    rm -rf "$other"
    ;;

  desktop-entry)
    desktop="$share/applications/$id.desktop"
    quiet "desktop-file-validate $desktop" desktop-file-validate "$desktop"
    grep -qx 'Exec=tessaroy %f' "$desktop" || fail "Exec is not 'tessaroy %f'"
    [ -x "$root/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" ] || fail "Exec names no installed program"
    grep -qx "Icon=$id" "$desktop" || fail "Icon is not $id"
    mime_types=$(sed -n 's/^MimeType=//p' "$desktop")
    [ "$mime_types" = "image/x-pds-imq;" ] || fail "MimeType is '$mime_types'"
    grep -q '<mime-type type="image/x-pds-imq">' "$share/mime/packages/$id.xml" ||
      fail "the desktop entry's type is not defined by the installed MIME package"
    ;;

  metainfo)
    metainfo="$share/metainfo/$id.metainfo.xml"
    # Pedantic hints are allowed: the id's last part is capitalised on purpose.
    if ! output=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
        grep -qE '^[EWI]: ' <<<"$output"; then
      fail "appstreamcli validate --no-net $metainfo:"$'\n'"$output"
    fi
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
      fail "the launchable is not the installed desktop entry"
    grep -q '<mediatype>image/x-pds-imq</mediatype>' "$metainfo" || fail "no mediatype image/x-pds-imq"
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
    [ "$newest" = "$version" ] || fail "newest release is '$newest', the project's version $version"
    ;;

  xml)
    for file in "$share/mime/packages/$id.xml" "$share/metainfo/$id.metainfo.xml" \
                "$share/icons/hicolor/scalable/apps/$id.svg"; do
      quiet "xmllint $file" xmllint --noout "$file"
    done
    ;;

  man-pages)
    for page in tessaroy tessaroy-convert; do
      gz="$share/man/man1/$page.1.gz"
      quiet "mandoc -Tlint $page.1" mandoc -Tlint "$gz"
      quiet "groff -ww -man -z $page.1" bash -c 'zcat "$1" | groff -ww -man -z' groff "$gz"
      zcat "$gz" | grep -q "^\.TH .* \"Tessaroy $version\"" || fail "$page.1 is not for version $version"
    done
    # Every long option a program lists in its --help is described in its page.
    describes_options() {
      local program="$1" help="$2" page option options
      page=$(zcat "$share/man/man1/$program.1.gz")
      options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
      [ -n "$options" ] || fail "$program --help lists no options"
      for option in $options; do
        grep -qF -- "${option//-/\\-}" <<<"$page" || fail "$program.1 does not describe $option"
      done
    }
    describes_options tessaroy-convert "$("$root/bin/tessaroy-convert" --help)"
    # A viewer without a command line opens its window instead of printing a help text.
    help=$(QT_QPA_PLATFORM=offscreen timeout 10 "$root/bin/tessaroy" --help 2>/dev/null || true)
    if grep -q -- '--help' <<<"$help"; then
      describes_options tessaroy "$help"
    else
      echo "tessaroy printed no help text; its options are not compared with tessaroy.1"
    fi
    ;;

  icons)
    hicolor="$share/icons/hicolor"
    for png in "$hicolor"/*/apps/$id.png; do
      folder=$(basename "$(dirname "$(dirname "$png")")")
      [ "$(png_size "$png")" = "$folder" ] || fail "$png is $(png_size "$png"), not $folder"
    done
    for size in 16 32 48 64 128 256; do
      [ -f "$hicolor/${size}x${size}/apps/$id.png" ] || fail "no ${size}x${size} icon"
    done
    ;;

  gdal-plugin)
    # GDAL loads the installed plugin and reads a sample through it.
    [ -n "$plugin" ] || { echo "GDAL_PLUGIN is not set" >&2; exit 2; }
    export GDAL_DRIVER_PATH="$(dirname "$root/$plugin")"
    formats=$(gdalinfo --formats)
    grep -q '^ *IMQ -raster- ' <<<"$formats" || fail "gdalinfo --formats does not list IMQ"
    info=$(gdalinfo "${SAMPLES:?}/F429A13.IMQ" 2>&1) || true
    grep -q '^Driver: IMQ/' <<<"$info" && grep -q '^Size is 1204, 1056$' <<<"$info" ||
      fail "gdalinfo does not read the sample with the installed plugin:"$'\n'"$info"
    # Only GDALRegister_IMQ is exported: the core stays inside.
    exported=$(nm -D --defined-only "$root/$plugin" | awk '$2 == "T" {print $3}')
    [ "$exported" = GDALRegister_IMQ ] || fail "the plugin exports: $exported"
    ;;

  *)
    echo "unknown check '$check'" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "$check: ok"
