#!/usr/bin/env bash
# The installed tree and the Debian package of a build.
#   scripts/check_package.sh [BUILD]     (default: build)
# `cmake --install` into a temporary prefix must hold every file the program
# ships; the package CPack makes, unpacked with dpkg -x into a temporary
# root, must run `zembrel --help`, `zembrel list` and a task packed by a
# shipped archiver definition, in a home folder and XDG folders of its own.
# shellcheck source=SCRIPTDIR/check_common.sh
source "$(dirname "$0")/check_common.sh"
check_begin check_package "${1:-build}"

# ---- the installed tree
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zembrel share/zembrel/zip.EMC share/zembrel/7z.EMC share/applications/zembrel.desktop \
  share/icons/hicolor/scalable/apps/zembrel.svg share/man/man1/zembrel.1.gz share/doc/zembrel/README.md \
  share/doc/zembrel/copyright share/doc/zembrel/changelog.gz share/metainfo/zembrel.metainfo.xml; do
  [ -e "$prefix/$f" ] || fail "missing after install: $f"
done
# Whatever the build puts beside the program to be found there (language
# modules, help) is installed into the data folder too.
shopt -s nullglob
for f in "$build"/*.ENG "$build"/*.EN "$build"/*.qm "$build"/*.html; do
  [ -e "$prefix/share/zembrel/$(basename "$f")" ] || fail "not installed: $(basename "$f")"
done
shopt -u nullglob
desktop-file-validate "$prefix/share/applications/zembrel.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$prefix/share/metainfo/zembrel.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "the AppStream metainfo is not valid: $(cat "$work/appstream.log")"
warnings=$(zcat "$prefix/share/man/man1/zembrel.1.gz" | preconv | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"
# man in the C locale renders for plain ASCII: no text it cannot show.
warnings=$(LC_ALL=C MANWIDTH=80 man -l "$prefix/share/man/man1/zembrel.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man zembrel in the C locale warns: $warnings"

# ---- the package
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(echo "$work"/pkg/zembrel_*.deb)
[ -f "$deb" ] || fail "cpack made no package"
# The package is kept in the build folder, where the README says it is.
cp "$deb" "$build/"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian finds errors: $(cat "$work/lintian.log")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libcurl4 libssl3 zlib1g; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
root=$work/root
dpkg -x "$deb" "$root"
use_program "$root/usr/bin/zembrel" "no /usr/bin/zembrel in the package"
[ -f "$root/usr/share/zembrel/zip.EMC" ] || fail "no shipped archiver definitions in the package"

mkdir -p "$work/src/sub" "$work/out"
zembrel --help | grep -q '^Usage: zembrel' || fail "zembrel --help printed no usage"

# Without ZEMBREL_HOME the unpacked program's folder is no home: the tasks
# go to $XDG_CONFIG_HOME/zembrel.
home=$work/config/zembrel
mkdir -p "$home"
printf 'alpha\n' >"$work/src/a.txt"
printf 'beta\n' >"$work/src/sub/b.txt"
printf 'no dot\n' >"$work/src/NOTES"
cat >"$home/ArhTasks.bpd" <<EOF
[1001]
Description=from the package
FileSourceMask=$work/src/*.*
Target=$work/out/
FileMsk_Prefix=Pkg_
FileMsk_ArhDateFormat=yyyy_mm_dd
StoreFullPathOnCopy=0
IsActive=0
[1002]
Description=by the shipped zip definition
FileSourceMask=$work/src/*.*
Target=$work/out/
FileMsk_Prefix=Ext_
FileMsk_ArhDateFormat=yyyy_mm_dd
UseInnerZip=0
UseExtArh=zip
IsActive=0
EOF
listed=$(zembrel list 2>/dev/null)
grep -q "^1001	from the package	$work/out/Pkg_2026_01_05	" <<<"$listed" || fail "zembrel list printed: $listed"
zembrel run 1001 1002 >"$work/run.log" 2>&1 || fail "the tasks failed: $(cat "$work/run.log")"
for a in Pkg Ext; do
  unzip -tqq "$work/out/${a}_2026_01_05.zip" || fail "the archive $a does not test"
done
[ "$(unzip -Z1 "$work/out/Pkg_2026_01_05.zip" | LC_ALL=C sort | tr '\n' ' ')" = "NOTES a.txt sub/b.txt " ] ||
  fail "the archive holds: $(unzip -Z1 "$work/out/Pkg_2026_01_05.zip")"
# The shipped definition finds what the program's own packer finds: a test
# of the archive alone would pass an archive that lost files.
[ "$(unzip -Z1 "$work/out/Ext_2026_01_05.zip" | sed 's|.*/src/||' | LC_ALL=C sort | tr '\n' ' ')" = \
  "NOTES a.txt sub/b.txt " ] || fail "the shipped zip definition packed: $(unzip -Z1 "$work/out/Ext_2026_01_05.zip")"
[ ! -e "$root/usr/bin/ArhTasks.bpd" ] || fail "the program wrote into its own folder"
echo "check_package: the installed tree and $build/$(basename "$deb") are complete, pass lintian and run"
