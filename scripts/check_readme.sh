#!/usr/bin/env bash
# Runs the README's example task end to end, as a newcomer would:
#   scripts/check_readme.sh [BUILD]     (default: build)
# The task is taken from README.md as it stands (the block after the
# "readme-check" mark), pointed at temporary folders instead of /home/me/docs
# and /srv/backup/docs, run with `zembrel run`, and the archive tested and
# restored with unzip: the restored tree must be the source without *.tmp.
# A second run on the same day must replace the archive, as the README says.
# shellcheck source=SCRIPTDIR/check_common.sh
source "$(dirname "$0")/check_common.sh"
check_begin check_readme "${1:-build}"
use_program "$build/zembrel"
zembrel_home=$work/home

task=$(awk '/<!-- readme-check/ {mark = 1; next} mark && /^```/ {if (inside) exit; inside = 1; next} inside' \
  "$src/README.md")
[ -n "$task" ] || fail "README.md holds no example task after its readme-check mark"
mkdir -p "$work/home" "$work/docs/letters"
sed -e "s|/home/me/docs|$work/docs|g" -e "s|/srv/backup/docs|$work/backup|g" <<<"$task" >"$work/home/ArhTasks.bpd"
printf 'report\n' >"$work/docs/report.odt"
printf 'Письмо\n' >"$work/docs/letters/письмо.txt"
printf 'scratch\n' >"$work/docs/scratch.tmp"

archive=$work/backup/Docs_2026_01_05.zip
zembrel run 1001 >"$work/run.log" 2>&1 || fail "the example task failed: $(cat "$work/run.log")"
[ -f "$archive" ] || fail "no $archive, as the README promises: $(ls "$work/backup" 2>&1)"
unzip -tqq "$archive" || fail "unzip -t does not accept the archive"
unzip -qq -d "$work/restore" "$archive"
rm "$work/docs/scratch.tmp"
diff -r "$work/docs" "$work/restore" || fail "the restored tree differs from the source"

# The same day again: the archive is made anew.
rm "$work/docs/report.odt"
zembrel run 1001 >"$work/run2.log" 2>&1 || fail "the second run failed: $(cat "$work/run2.log")"
[ "$(unzip -Z1 "$archive" | grep -v '/$' | sort | tr '\n' ' ')" = "letters/письмо.txt " ] ||
  fail "the second run did not replace the archive: $(unzip -Z1 "$archive")"
grep -q "^1001	Documents	" <(zembrel list 2>/dev/null) || fail "zembrel list does not show the task"
echo "check_readme: the README's example task runs, its archive tests and restores"
