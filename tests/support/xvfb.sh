# The window program under a virtual X display, for the shell checks (tests/install and the
# installation stage of CI); tests/support/window_harness.* is the same for the C++ tests. Source
# it, then:
#
#   xvfb_start DIR                   a display of its own; exports DISPLAY, sets xvfb_pid
#   xvfb_stop                        ends it
#   xvfb_window CLASS SECONDS        prints the id of the mapped window of that class (Tonalvia)
#   xvfb_shot WINDOW FILE            a screenshot of the window (PPM)
#   xvfb_wait_for WINDOW PNG SECONDS waits until the window shows the replay tool's picture PNG
#
# Each returns non-zero when it did not manage; DIR/xvfb.log holds what the display said.
# Needs Xvfb, xdotool and ImageMagick (import, convert, compare).

xvfb_pid=""
xvfb_dir=""

xvfb_start() {
  xvfb_dir="$1"
  local number="$xvfb_dir/xvfb-display"
  rm -f "$number"
  # Xvfb picks a free display itself and writes its number once it accepts connections, so
  # checks running side by side never collide. Without -noreset it starts afresh whenever its
  # last client leaves, and a client connecting just then (the program, or an xdotool between
  # two others) loses its connection.
  exec 3>"$number"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset >"$xvfb_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  local _
  for _ in $(seq 200); do
    [ -s "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$number" ] || return 1
  export DISPLAY=":$(head -1 "$number")"
}

xvfb_stop() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# Only a mapped window: one that the program makes and destroys again while it sets itself up
# (a renderer's probe) can be gone by the time it is focused (BadWindow), and gives no picture.
# By its class, as the title changes with the ear, the sound and F12 (xdotool ignores case).
xvfb_window() {
  local class="$1" deadline=$((SECONDS + $2)) id
  while [ "$SECONDS" -le "$deadline" ]; do
    id="$(xdotool search --onlyvisible --classname "^$class\$" 2>/dev/null | head -1)" || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

xvfb_shot() {
  import -window "$1" -depth 8 "ppm:$2" 2>>"$xvfb_dir/xvfb.log"
}

# The window shows the 640 x 480 screen enlarged by a whole factor, centred: the picture is that
# square of the screenshot, brought back to one pixel a screen pixel.
xvfb_wait_for() {
  local window="$1" expected="$2" deadline=$((SECONDS + $3)) shot="$xvfb_dir/xvfb-shot.ppm"
  local want="$xvfb_dir/xvfb-want.ppm" size w h scale bad
  convert "$expected" -depth 8 "ppm:$want" || return 1
  while [ "$SECONDS" -le "$deadline" ]; do
    if xvfb_shot "$window" "$shot" && size="$(identify -format '%w %h' "$shot" 2>/dev/null)"; then
      read -r w h <<<"$size"
      scale=$((w / 640 < h / 480 ? w / 640 : h / 480))
      if [ "$scale" -ge 1 ]; then
        local square="$((640 * scale))x$((480 * scale))"
        local corner="+$(((w - 640 * scale) / 2))+$(((h - 480 * scale) / 2))"
        bad="$(convert "$shot" -crop "$square$corner" +repage -sample 640x480 ppm:- |
          compare -metric AE - "$want" null: 2>&1)" || true
        [ "$bad" = 0 ] && return 0
      fi
    fi
    sleep 0.1
  done
  return 1
}
