#!/bin/bash
# The main window on a real X server (Xvfb, the xcb platform), on a bare screen and under
# openbox, on screens of 1366 x 768 and 1600 x 1200 at display scales 1 and 2: all of it,
# its frame included, is on the screen, also with the two docks shown; F11 fills the screen
# and Esc gives it back.
#
# usage: placement_xcb.sh TESSAROY FILE
# Ends with 77 (skipped) when Xvfb, xdotool, xwininfo or xprop is missing. With
# TESSAROY_SHOTS set to a folder, a screenshot of each case lands there (needs ImageMagick).
set -u
viewer=$1
file=$2
for tool in Xvfb xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
wms=(none)
command -v openbox >/dev/null && wms+=(openbox) || echo "note: no openbox, bare screens only"

work=$(mktemp -d)
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $case: $*"; failures=$((failures + 1)); }

# Polls `$@` every 0.2 s for up to 20 s; true once it succeeds.
wait_for() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.2; done
  return 1
}

# The client's place and size, and the frame's extents: "x y w h left right top bottom".
geometry() {
  local info x y w h extents
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "$x $y $w $h ${extents:-0 0 0 0}"
}
# The geometry once it has stopped changing.
settled() {
  local before now
  before=$(geometry) || return 1
  for _ in $(seq 20); do
    sleep 0.3
    now=$(geometry) || return 1
    [ "$now" = "$before" ] && { echo "$now"; return 0; }
    before=$now
  done
  echo "$now"
}
whole_on_screen() {
  read -r x y w h left right top bottom <<<"$1"
  [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le "$sw" ] && [ $((y + h + bottom)) -le "$sh" ]
}
is_geometry() { [ "$(geometry | cut -d' ' -f1-4)" = "$1" ]; }

for wm in "${wms[@]}"; do
  for screen in 1366x768 1600x1200; do
    for scale in 1 2; do
      case="$wm $screen scale $scale"
      sw=${screen%x*}
      sh=${screen#*x}
      Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
      pids+=($!)
      wait_for test -s "$work/display" || { fail "no X server"; stop_all; continue; }
      export DISPLAY=:$(head -1 "$work/display")
      : >"$work/display"
      if [ "$wm" = openbox ]; then
        # Now and then it finds the new server not yet taking connections: tried again.
        for _ in 1 2 3; do
          openbox >"$work/openbox.log" 2>&1 &
          pids+=($!)
          wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' && break
        done
        xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start: $(cat "$work/openbox.log")"
      fi
      HOME=$work XDG_CONFIG_HOME=$work/.config QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        "$viewer" "$file" >"$work/viewer.log" 2>&1 &
      pids+=($!)
      window=
      find_window() { window=$(xdotool search --onlyvisible --name '^Tessaroy$' 2>/dev/null | head -1); [ -n "$window" ]; }
      if ! wait_for find_window; then fail "no main window"; stop_all; continue; fi
      placed=$(settled)
      echo "$case: client and frame extents $placed"
      whole_on_screen "$placed" || fail "not whole on the screen: $placed"
      if [ -n "${TESSAROY_SHOTS:-}" ] && command -v import >/dev/null; then
        import -window root "$TESSAROY_SHOTS/placement-$wm-$screen-$scale.png"
      fi

      # The keys go where the pointer is on a bare screen, so it rests on the window.
      read -r x y w h _ <<<"$placed"
      xdotool mousemove $((x + w / 2)) $((y + h / 2))
      # The docks (Ctrl+L, Ctrl+I) make the window no larger than the screen.
      xdotool key ctrl+l ctrl+i
      sleep 1
      with_docks=$(settled)
      whole_on_screen "$with_docks" || fail "not whole on the screen with the docks: $with_docks"
      xdotool key ctrl+l ctrl+i
      sleep 1
      placed=$(settled)
      read -r x y w h _ <<<"$placed"

      # F11 fills the screen, Esc gives back the window as it was.
      xdotool key F11
      wait_for is_geometry "0 0 $sw $sh" || fail "F11 did not fill the screen: $(geometry)"
      xdotool key Escape
      wait_for is_geometry "$x $y $w $h" || fail "Esc did not give the window back: $(geometry), was $placed"
      stop_all
    done
  done
done
[ "$failures" -eq 0 ] && echo "all cases whole on the screen" || exit 1
