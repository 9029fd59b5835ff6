#!/usr/bin/env bash
# A message box that nobody can click (the saver runs under a screen locker)
# still ends with the program: a quit signal closes it and the run ends with
# exit code 0, with no further box after it. Under Xvfb: the saver on a
# data.sdd without the loading pictures ("Can't load JPG file" boxes; with no
# data.sdd at all there is only the one line that says so), and the preview
# without a host window ("Cannot creat window!").
# Usage: message_box_quit.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
nimbrel=$build/nimbrel

source "$(dirname "$0")/lib/common.sh"
require_tools Xvfb xwininfo
make_work_dir
start_xvfb 800x600x24 || skip "Xvfb did not start"
export SDL_AUDIODRIVER=dummy
unset NIMBREL_NO_MESSAGE_BOX
mkdir -p "$tmp/data" "$tmp/tree"
write_settings "$tmp/data"
printf 'END_TEXT\n' >"$tmp/tree/texture.txt"
"$build/nimbrel-archive" pack "$tmp/data/data.sdd" "$tmp/tree" || skip "nimbrel-archive failed"

# The top-level window with this title, if any.
window_named() { xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\".*/\1/p" | head -n1; }

for sig in TERM INT HUP; do
  for run in "/s:Error" "/p:ERROR"; do
    args=${run%%:*} caption=${run#*:}
    "$nimbrel" "$args" >"$tmp/out" 2>"$tmp/err" &
    app_pid=$!
    box=""
    for _ in $(seq 300); do # up to 30 s on a loaded machine
      box=$(window_named "$caption")
      [ -n "$box" ] && break
      kill -0 "$app_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$box" ]; then
      # Without the X server's core fonts no box can be drawn; the line on
      # stderr is then the whole report, and there is nothing to close.
      grep -q "^$caption: " "$tmp/err" && echo "note: $args: no message box on this X server" ||
        { bad "$args: neither a box nor a line on stderr"; cat "$tmp/err"; }
      stop_saver KILL
      continue
    fi
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || bad "$args: ended while its box was up"
    kill "-$sig" "$app_pid"
    wait_end 5
    if [ "$rc" = 0 ]; then
      ok "$args: SIG$sig closes the box \"$caption\" and ends the run with exit code 0"
    else
      bad "$args: SIG$sig with the box up: $rc (expected exit code 0 within 5 s)"
      cat "$tmp/err"
    fi
    stop_saver KILL
    [ -z "$(window_named "$caption")" ] || bad "$args: a box is left on the screen"
  done
done

report
