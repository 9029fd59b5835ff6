#!/usr/bin/env bash
# Without a display (no DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER) every
# run mode says that no display can be opened and exits with code 1, instead
# of running unseen on SDL's offscreen driver (the saver at full speed, the
# dialog waiting for ever). Asked for by SDL_VIDEODRIVER, the offscreen driver
# is still taken.
# Usage: no_display.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
nimbrel=$build/nimbrel

source "$(dirname "$0")/lib/common.sh"
make_work_dir
export SDL_AUDIODRIVER=dummy
mkdir -p "$tmp/data"
write_settings "$tmp/data"

for args in "/s" "/c" "/p 12345"; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$nimbrel" $args \
    >"$tmp/out" 2>"$tmp/err" &
  app_pid=$!
  wait_end 20
  if [ "$rc" = 1 ] && grep -q 'no display can be opened' "$tmp/err"; then
    ok "$args without a display: exit code 1 and the reason"
  else
    bad "$args without a display: exit code $rc"
    cat "$tmp/err"
  fi
  stop_saver KILL
done

# Asked for, the offscreen driver runs the saver as before.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen NIMBREL_NO_MESSAGE_BOX=1 \
  "$nimbrel" /s >"$tmp/out" 2>"$tmp/err" &
app_pid=$!
for _ in $(seq 600); do
  grep -q 'no world named' "$tmp/err" && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$app_pid" 2>/dev/null
wait_end 20
[ "$rc" = 0 ] && ok "SDL_VIDEODRIVER=offscreen still runs the saver" ||
  { bad "SDL_VIDEODRIVER=offscreen: exit code $rc"; cat "$tmp/err"; }
stop_saver KILL

report
