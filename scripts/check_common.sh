# shellcheck shell=bash
# What the check scripts beside this file share, sourced by each of them:
# strict mode, the source and build folders, a temporary folder removed at
# the end with private home and XDG folders in it, failing with a message,
# and running the program in those folders.
#   source "$(dirname "$0")/check_common.sh"
#   check_begin NAME BUILD     # sets src, build and work
#   use_program PATH [WHY]     # what zembrel runs; WHY says it is missing
set -euo pipefail

# fail MESSAGE: says it under the check's name and ends the check.
fail() {
  echo "${check_name:-check}: $*" >&2
  exit 1
}

# shellcheck disable=SC2034  # src, build and work are the sourcing script's
check_begin() {
  check_name=$1
  src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  [ -d "$2" ] || fail "no build folder $2"
  build=$(cd "$2" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/user" "$work/config" "$work/data" "$work/runtime"
  chmod 700 "$work/runtime"
}

use_program() {
  [ -x "$1" ] || fail "${2:-no program $1}"
  zembrel_program=$1
}

# zembrel ARG...: the program with nothing of the caller's environment but
# PATH, in the private folders, its clock at 2026-01-05 08:00; its home is
# zembrel_home where that is set, else the one it chooses itself.
zembrel() {
  local vars=(PATH=/usr/bin:/bin HOME="$work/user" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    XDG_RUNTIME_DIR="$work/runtime" ZEMBREL_FAKE_NOW="2026-01-05 08:00:00")
  [ -z "${zembrel_home:-}" ] || vars+=(ZEMBREL_HOME="$zembrel_home")
  env -i "${vars[@]}" "$zembrel_program" "$@"
}
