#!/usr/bin/env bash
# Nimbrel as the display mode of the real XScreenSaver daemon under Xvfb: on
# `xscreensaver-command -activate` the daemon starts `nimbrel -root` in its
# own window, the screen shows the scene (lit, and moving between two shots)
# and Nimbrel opens no top-level window of its own; `-deactivate` ends the
# nimbrel process within 2 s. XScreenSaver refuses to run as root: as root the
# daemon runs as the unprivileged user nobody, with a home folder of its own.
# Usage: xscreensaver_daemon.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
nimbrel=$build/nimbrel

source "$(dirname "$0")/lib/common.sh"
require_tools Xvfb xscreensaver xscreensaver-command xwininfo import convert compare pgrep
require_bundled_data

make_work_dir
start_xvfb 1024x768x24 || skip "Xvfb did not start"

# The daemon's user: nobody when we are root, else ourselves.
as_user=()
user=$(id -un)
if [ "$(id -u)" = 0 ]; then
  require_tools setpriv
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  user=nobody
fi
home=$tmp/home
mkdir -p "$home/.config/Corvane" "$home/run"
chmod 755 "$tmp"
chmod 700 "$home/run"

# The program and the scene where the daemon's user can read them: the build
# folder when it may, else copies in its home.
prog=$nimbrel
data=$build/data
if ! "${as_user[@]}" test -x "$prog" -a -r "$data/data.sdd"; then
  mkdir -p "$home/bin" "$home/data"
  cp "$nimbrel" "$home/bin/nimbrel"
  cp "$build/data/data.sdd" "$home/data/data.sdd"
  prog=$home/bin/nimbrel
  data=$home/data
fi
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n"Path"="%s"\n' "$data" \
  >"$home/.config/Corvane/Nimbrel.reg"
cat >"$home/.xscreensaver" <<EOF
mode:		one
selected:	0
lock:		False
timeout:	1:00:00
splash:		False
fade:		False
unfade:		False
programs:							      \\
  GL:		$prog -root			    \\n\\

EOF
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$home"

# The daemon and its commands see only what they need.
as_daemon() {
  env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/run" \
    ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "${as_user[@]}" "$@"
}
cd "$home" || exit 1
env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/run" \
  ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "${as_user[@]}" \
  xscreensaver -no-splash -verbose >"$tmp/daemon.log" 2>&1 &
helper_pids+=($!) # env becomes the daemon: the same process
answered=""
for ((i = 0; i < 300; i++)); do # up to a minute on a loaded machine
  if as_daemon xscreensaver-command -time >"$tmp/answer" 2>&1; then
    answered=1
    break
  fi
  sleep 0.2
done
[ -n "$answered" ] ||
  skip "the XScreenSaver daemon does not answer: $(cat "$tmp/answer") $(tail -n 3 "$tmp/daemon.log" | tr '\n' ' ')"

# Shots of the screen until two in a row are lit and differ.
as_daemon xscreensaver-command -activate >/dev/null 2>&1 || bad "xscreensaver-command -activate"
start=$SECONDS
shown=""
pid=""
while [ $((SECONDS - start)) -lt 30 ]; do
  [ -n "$pid" ] || pid=$(pgrep -u "$user" -x nimbrel | head -n1)
  import -window root "$tmp/a.png" 2>/dev/null
  sleep 1
  import -window root "$tmp/b.png" 2>/dev/null
  if above "$(mean_of "$tmp/a.png")" 0.02 && [ "$(colours_of "$tmp/b.png")" -gt 5000 ] &&
    above "$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1)" 10000; then
    shown=$((SECONDS - start))
    break
  fi
done
[ -n "$pid" ] && ok "the daemon runs nimbrel (pid $pid)" ||
  bad "no nimbrel process; the daemon said: $(tail -n 5 "$tmp/daemon.log")"
[ -n "$shown" ] && ok "the scene shows and moves after ${shown}s" || bad "no moving scene within 30 s"

# Every top-level window belongs to the daemon.
others=$(xwininfo -root -children | grep -E '^ +0x' | grep -v '"XScreenSaver' || true)
[ -z "$others" ] && ok "no top-level window of Nimbrel's own" || bad "other windows: $others"

# Whether a process runs: the daemon's helper ends without waiting for its
# child, so an ended nimbrel may stay a zombie until init reaps it.
running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
as_daemon xscreensaver-command -deactivate >/dev/null 2>&1 || bad "xscreensaver-command -deactivate"
asked=$(date +%s%N)
ended=""
while [ $(($(date +%s%N) - asked)) -lt 2000000000 ]; do
  if [ -n "$pid" ] && ! running "$pid"; then
    ended=$((($(date +%s%N) - asked) / 1000000))
    break
  fi
  sleep 0.05
done
[ -n "$ended" ] && ok "deactivating ends nimbrel (after $ended ms)" ||
  bad "nimbrel still runs 2 s after -deactivate"
grep -i 'nimbrel' "$tmp/daemon.log" | grep -v 'forked\|killing' | head -n 5
report
