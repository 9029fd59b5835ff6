#!/usr/bin/env bash
# Hosted mode in another program's window, as in a screensaver's preview
# pane, under Xvfb: with XSCREENSAVER_WINDOW naming a small window (or
# -window-id), the scene moves inside it, nothing outside it changes and no
# other top-level window appears; the picture follows the window's new size;
# of two hosted processes only one plays the music; SIGTERM ends one with
# exit code 0 within a second, and the host window destroyed ends the other
# with exit code 0.
# Usage: hosted_window.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
nimbrel=$build/nimbrel

source "$(dirname "$0")/lib/common.sh"
require_tools Xvfb xdotool xwininfo xlogo import convert compare
require_bundled_data

make_work_dir
start_xvfb 1024x768x24 || skip "Xvfb did not start"
unset NIMBREL_NO_MESSAGE_BOX # hosted runs must show no boxes on their own
export SDL_AUDIODRIVER=disk XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
write_settings "$build/data" ShowClock=1 EnableMusic=1

# A host window titled $1 at geometry $2: sets host_pid, host_top (xlogo's
# top-level window), host_id (the window to draw into) and its region on the
# screen, host_region (WxH+X+Y).
open_host() { # TITLE GEOMETRY
  xlogo -title "$1" -geometry "$2" -bg white -fg red >"$tmp/$1.log" 2>&1 &
  host_pid=$!
  helper_pids+=("$host_pid")
  host_id=""
  local i info
  for ((i = 0; i < 300; i++)); do # up to 30 s on a loaded machine
    host_id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n1 || true)
    # (grep reads it all: with pipefail, xwininfo cut short would fail.)
    [ -n "$host_id" ] && grep -q IsViewable <<<"$(xwininfo -id "$host_id")" && break
    host_id=""
    sleep 0.1
  done
  [ -n "$host_id" ] || fail "no host window $1: $(cat "$tmp/$1.log")"
  # The drawing itself is xlogo's child window, which covers its top level
  # (and would hide what is drawn there); a window manager resizes the top
  # level, and Xt the child with it.
  host_top=$host_id
  host_id=$(xwininfo -children -id "$host_top" | awk '/^ +0x/ {print $1; exit}')
  [ -n "$host_id" ] || host_id=$host_top
  info=$(xwininfo -id "$host_id")
  local b x y w h
  b=$(sed -n 's/^ *Border width: *//p' <<<"$info")
  x=$(($(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") + b))
  y=$(($(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info") + b))
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  host_region=${w}x$h+$x+$y
}

top_levels() { xwininfo -root -children | awk '/^ +0x/ {print $1}' | sort; }

# Whether region ($1) of the screen shows the scene: dark (the host's
# picture is white), many colours, moving between two shots a second apart.
scene_in() { # REGION
  import -window root "$tmp/a.png" 2>/dev/null
  sleep 1
  import -window root "$tmp/b.png" 2>/dev/null
  convert "$tmp/a.png" -crop "$1" +repage "$tmp/ra.png"
  convert "$tmp/b.png" -crop "$1" +repage "$tmp/rb.png"
  ! above "$(mean_of "$tmp/rb.png")" 0.4 && [ "$(colours_of "$tmp/rb.png")" -gt 500 ] &&
    above "$(compare -metric AE "$tmp/ra.png" "$tmp/rb.png" null: 2>&1)" 200
}

wait_scene() { # REGION PID: up to 90 s (the sanitizer build loads slowly)
  local deadline=$((SECONDS + 90))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$2" 2>/dev/null || return 1
    scene_in "$1" && return 0
  done
  return 1
}

# 1. A preview pane of 320 x 240 named by XSCREENSAVER_WINDOW.
open_host host1 320x240+40+30
first_top=$host_top first_region=$host_region
before=$(top_levels)
import -window root "$tmp/before.png" 2>/dev/null
XSCREENSAVER_WINDOW=$((host_id)) SDL_DISKAUDIOFILE=$tmp/music1.raw "$nimbrel" -root \
  2>"$tmp/stderr1" &
first=$!
app_pid=$first
wait_scene "$first_region" "$first" && ok "the scene moves inside the host window" ||
  bad "no scene inside the host window: $(cat "$tmp/stderr1")"
import -window root "$tmp/after.png" 2>/dev/null
outside=500x400+500+300
convert "$tmp/before.png" -crop $outside +repage "$tmp/o1.png"
convert "$tmp/after.png" -crop $outside +repage "$tmp/o2.png"
[ "$(compare -metric AE "$tmp/o1.png" "$tmp/o2.png" null: 2>&1)" = 0 ] &&
  ok "nothing changes outside it" || bad "the screen changed outside the host window"
[ "$(top_levels)" = "$before" ] && ok "no other top-level window" ||
  bad "new top-level windows: $(comm -13 <(echo "$before") <(top_levels) | tr '\n' ' ')"

# 2. Resized, the picture fills the new size: the clock, drawn at the
# picture's bottom right, shows at the new bottom right (a picture left at
# the old size would sit at the bottom left, with black beside it).
xdotool windowsize "$first_top" 480 360
x=${first_region#*+} y=${x#*+} x=${x%+*}
corner="150x50+$((x + 330))+$((y + 310))"
followed=""
for ((i = 0; i < 20; i++)); do
  sleep 0.5
  shot "$tmp/resized.xwd"
  if [ "$(bright_in "$tmp/resized.xwd" "$corner")" -gt 30 ]; then
    followed=1
    break
  fi
done
[ -n "$followed" ] && ok "the picture follows the new size" ||
  bad "no clock at the bottom right of the resized host window"

# 3. A second hosted process, by -window-id: the scene in its window, and of
# the two only one plays (the disk audio driver writes what is played).
open_host host2 320x240+600+30
second_pid=$host_pid
SDL_DISKAUDIOFILE=$tmp/music2.raw "$nimbrel" -window-id "$(printf '0x%x' "$host_id")" -no-clock \
  2>"$tmp/stderr2" &
second=$!
helper_pids+=("$second")
wait_scene "$host_region" "$second" && ok "-window-id: the scene moves in the second window" ||
  bad "no scene in the second window: $(cat "$tmp/stderr2")"
sleep 2
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
a1=$(size "$tmp/music1.raw") a2=$(size "$tmp/music2.raw")
sleep 2
b1=$(size "$tmp/music1.raw") b2=$(size "$tmp/music2.raw")
grew=$(((b1 > a1) + (b2 > a2)))
[ "$grew" = 1 ] && ok "one of the two plays the music" ||
  bad "$grew music files grow ($a1 -> $b1, $a2 -> $b2)"

# 4. SIGTERM ends the first within a second, with exit code 0.
kill -TERM "$first"
asked=$(date +%s%N)
while kill -0 "$first" 2>/dev/null && [ $(($(date +%s%N) - asked)) -lt 1000000000 ]; do
  sleep 0.02
done
if kill -0 "$first" 2>/dev/null; then
  bad "still running a second after SIGTERM"
  app_pid=$first
  wait_end 10
else
  wait "$first"
  rc=$?
  [ "$rc" = 0 ] && ok "SIGTERM: exit code 0 after $((($(date +%s%N) - asked) / 1000000)) ms" ||
    bad "SIGTERM: exit code $rc"
fi

# 5. The second host's window destroyed (its client ends): exit code 0.
app_pid=$second
kill "$second_pid"
wait_end 10
[ "$rc" = 0 ] && ok "the host window destroyed: exit code 0" || bad "host window destroyed: $rc"
grep -q 'the host window is gone' "$tmp/stderr2" && ok "said on stderr" ||
  bad "nothing said on stderr: $(cat "$tmp/stderr2")"
report
