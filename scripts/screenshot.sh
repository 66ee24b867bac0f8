#!/usr/bin/env bash
# Builds the viewer, opens a file in it under a virtual X server and saves a screenshot of
# the whole screen.
#
#   scripts/screenshot.sh [FILE [OUTPUT [ACTION...]]]
#
# FILE defaults to samples/F429A13.IMQ and OUTPUT to docs/screenshot.png. Each ACTION is
# the name of a command to trigger after the file is open (for example ToolButton12 for
# "Despeckle"). The helper tessaroy_open_demo (tools/open_file_demo.cpp) answers the
# viewer's open dialog and then triggers the actions, which the viewer's own command line
# does not do.
set -euo pipefail
cd "$(dirname "$0")/.."

file="${1:-samples/F429A13.IMQ}"
output="${2:-docs/screenshot.png}"
shift $(( $# > 2 ? 2 : $# ))

scripts/install-deps.sh
if ! command -v import >/dev/null; then
  echo "Installing imagemagick for the screenshot"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends imagemagick
fi
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target tessaroy_open_demo

mkdir -p "$(dirname "$output")"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  demo="$1"; file="$2"; output="$3"; shift 3
  "$demo" "$file" "$@" &
  pid=$!
  sleep 4
  import -window root "$output"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' screenshot build/dev/tools/tessaroy_open_demo "$file" "$output" "$@"
echo "Screenshot written to $output"
