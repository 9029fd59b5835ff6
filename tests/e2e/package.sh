#!/usr/bin/env bash
# The Debian package: scripts/package builds it (release configuration, in
# <build>/package, kept between runs), and the unpacked tree holds what an
# installation needs and nothing of the tests or benchmarks; its nimbrel-render
# finds the unpacked data.sdd beside its bin folder and draws the scene;
# lintian finds no errors; the XScreenSaver settings file is well-formed.
# Usage: package.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$(dirname "$0")/lib/common.sh"
require_tools cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian xmllint groff convert
make_work_dir

pkg_build=$build/package
if ! "$src/scripts/package" --no-setup "$pkg_build" >"$tmp/package.log" 2>&1; then
  tail -n 40 "$tmp/package.log"
  fail "scripts/package failed"
fi
arch=$(dpkg --print-architecture)
mapfile -t debs < <(ls "$pkg_build"/nimbrel_*.deb 2>/dev/null)
[ ${#debs[@]} -eq 1 ] || fail "expected one nimbrel_*.deb in $pkg_build, found ${#debs[@]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
if [ "$(basename "$deb")" = "nimbrel_${version}_${arch}.deb" ]; then
  ok "package named $(basename "$deb")"
else
  bad "package named $(basename "$deb"), not nimbrel_${version}_${arch}.deb"
fi

# Depends comes from the programs' libraries (dpkg-shlibdeps), and names the
# OpenGL libraries SDL loads at run time.
depends=$(dpkg-deb -f "$deb" Depends)
missing=""
for lib in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libjpeg62-turbo zlib1g libgl1 libegl1; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || missing+=" $lib"
done
if [ -z "$missing" ]; then ok "Depends names the shared libraries"; else bad "Depends lacks$missing: $depends"; fi

root=$tmp/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

# ---- What is installed ------------------------------------------------------------

share=$root/usr/share
for f in usr/bin/nimbrel usr/bin/nimbrel-archive usr/bin/nimbrel-render; do
  if [ -x "$root/$f" ] && [ ! -L "$root/$f" ]; then ok "$f"; else bad "$f missing or not a program"; fi
done
programs=$(find "$root/usr/bin" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
if [ "$programs" = "nimbrel nimbrel-archive nimbrel-render " ]; then
  ok "usr/bin holds the three programs only"
else
  bad "usr/bin holds: $programs"
fi
strays=$(cd "$root" && find . -name 'bench*' -o -name 'tests_*' -o -name '*.a' -o -name '*.h' -o -name '*.cmake')
if [ -z "$strays" ]; then ok "nothing of the tests or benchmarks"; else bad "installed: $strays"; fi
for f in usr/share/nimbrel/data.sdd usr/share/xscreensaver/config/nimbrel.xml \
  usr/share/doc/nimbrel/copyright usr/share/doc/nimbrel/changelog.gz \
  usr/share/man/man6/nimbrel.6.gz; do
  if [ -s "$root/$f" ]; then ok "$f"; else bad "$f missing"; fi
done

link=$root/usr/libexec/xscreensaver/nimbrel
if [ -L "$link" ] && [ "$(readlink "$link")" = ../../bin/nimbrel ] && [ "$link" -ef "$root/usr/bin/nimbrel" ]; then
  ok "libexec/xscreensaver/nimbrel links to ../../bin/nimbrel"
else
  bad "libexec/xscreensaver/nimbrel: $(ls -l "$link" 2>&1)"
fi

desktop=$(ls "$share"/applications/*.desktop 2>/dev/null)
if [ -n "$desktop" ] && grep -qx 'Name=Nimbrel Settings' "$desktop" && grep -qx 'Exec=nimbrel /c' "$desktop" &&
  grep -qx 'Icon=nimbrel' "$desktop"; then
  ok "desktop entry \"Nimbrel Settings\" runs nimbrel /c with the icon"
else
  bad "desktop entry: ${desktop:-none}"
fi
if command -v desktop-file-validate >/dev/null && [ -n "$desktop" ]; then
  if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then ok "desktop-file-validate"; else bad "desktop-file-validate: $out"; fi
fi
for size in 48 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/nimbrel.png
  got=$(identify -format '%m %wx%h' "$icon" 2>/dev/null)
  if [ "$got" = "PNG ${size}x${size}" ]; then ok "icon ${size}x${size}"; else bad "icon $icon: ${got:-missing}"; fi
done

metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null)
if [ -n "$metainfo" ] && xmllint --noout "$metainfo" 2>"$tmp/xmllint"; then
  ok "AppStream metainfo is well-formed"
else
  bad "AppStream metainfo: ${metainfo:-none} $(cat "$tmp/xmllint" 2>/dev/null)"
fi
if command -v appstreamcli >/dev/null && [ -n "$metainfo" ]; then
  if appstreamcli validate --no-net "$metainfo" >"$tmp/appstream" 2>&1; then
    ok "appstreamcli validate"
  else
    bad "appstreamcli validate: $(cat "$tmp/appstream")"
  fi
fi

# The manual page: groff's warnings (-ww) on a page are faults in it.
warnings=$(zcat "$share/man/man6/nimbrel.6.gz" | groff -man -Tutf8 -ww -z 2>&1)
if [ -z "$warnings" ]; then ok "manual page formats without warnings"; else bad "manual page: $warnings"; fi
for tool in nimbrel-archive nimbrel-render; do
  page=$share/man/man1/$tool.1.gz
  if [ -e "$page" ] && [ "$page" -ef "$share/man/man6/nimbrel.6.gz" ]; then ok "man page for $tool"; else bad "no man page for $tool"; fi
done

# ---- The XScreenSaver settings file ---------------------------------------------------

xml=$share/xscreensaver/config/nimbrel.xml
if xmllint --noout "$xml" 2>"$tmp/xmllint"; then ok "nimbrel.xml is well-formed"; else bad "nimbrel.xml: $(cat "$tmp/xmllint")"; fi
xpath() { xmllint --xpath "$1" "$xml" 2>/dev/null; }
if [ "$(xpath 'string(/screensaver/@name)')" = nimbrel ] && [ "$(xpath 'string(/screensaver/@_label)')" = Nimbrel ] &&
  [ "$(xpath 'string(/screensaver/command/@arg)')" = -root ] && [ -n "$(xpath 'string(/screensaver/_description)')" ]; then
  ok "nimbrel.xml names the saver and runs it with -root"
else
  bad "nimbrel.xml: name, label, command or description wrong"
fi
# A check box per on/off option, sliders for speed and volume.
args=$(xpath '//boolean/@arg-set | //boolean/@arg-unset | //number[@type="slider"]/@arg' | tr -s ' \n' ' ')
missing=""
for want in '"-fps"' '"-no-clock"' '"-12h"' '"-no-music"' '"-speed %"' '"-volume %"'; do
  [[ "$args" == *"$want"* ]] || missing+=" $want"
done
if [ -z "$missing" ]; then ok "nimbrel.xml controls:$args"; else bad "nimbrel.xml has no control passing$missing"; fi

# ---- The unpacked program draws from the unpacked data ---------------------------------

# No Path in the settings and no --data: the data.sdd in share/nimbrel beside
# the bin folder is the one found.
if (cd "$tmp" && SDL_VIDEODRIVER=offscreen "$root/usr/bin/nimbrel-render" --size 160x120 --frames 4 \
  --dt 0.5 --out "$tmp/shot.png" >"$tmp/render.log" 2>&1); then
  fmt=$(identify -format '%m %wx%h' "$tmp/shot.png" 2>/dev/null)
  mean=$(convert "$tmp/shot.png" -format '%[fx:mean]' info: 2>/dev/null)
  if [ "$fmt" = "PNG 160x120" ] && above "$mean" 0.01; then
    ok "unpacked nimbrel-render drew the unpacked scene ($fmt, mean $mean)"
  else
    bad "unpacked nimbrel-render wrote ${fmt:-no PNG}, mean ${mean:-?}"
  fi
else
  bad "unpacked nimbrel-render failed: $(cat "$tmp/render.log")"
fi

# ---- lintian -----------------------------------------------------------------------------

lintian --fail-on error "$deb" >"$tmp/lintian" 2>&1
status=$?
grep -v 'running with root privileges' "$tmp/lintian"
if [ $status -eq 0 ]; then ok "lintian reports no errors"; else bad "lintian failed (exit $status)"; fi

report
