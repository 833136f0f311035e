#!/usr/bin/env bash
# Two builds of one commit give the same Debian package byte for byte: the
# package is built, the build's outputs are given another time, and it is built
# again. Every member is dated the commit's time (or, without git, the time of
# debian/changelog's latest entry) and owned by root. A build under umask 077
# packs the same files with the same modes (only the ar headers' own mode
# fields follow the umask). Skipped (status 77) without cpack and dpkg's tools.
# Usage: deb_reproducible_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$1 source=$2

for tool in cpack dpkg-deb dpkg-parsechangelog ar; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is not installed (dpkg-dev, binutils, cmake): skipped"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Builds the package into $work/$1 (the caller's SOURCE_DATE_EPOCH left out);
# prints the package's path.
pack() {
  if ! env -u SOURCE_DATE_EPOCH cpack --config "$build/CPackConfig.cmake" -B "$work/$1" \
      > "$work/$1.log" 2>&1; then
    cat "$work/$1.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
  fi
  ls "$work/$1"/*.deb
}

first=$(pack first)
# What the package is made from, with another time: as a second build of the
# same commit leaves it. The build tree gets its own times back at the end, so
# that the next build does not make these again.
find "$build" -path "$build/CMakeFiles" -prune -o -type f \
     \( -name '*.gz' -o -name ledboard -o -name ledboard-send -o -name '*.png' -o -name '*.desktop' \) \
     -printf '%T@ %p\n' > "$work/times"
restore_times() {
  while read -r time path; do touch -d "@$time" "$path"; done < "$work/times"
}
trap 'restore_times; rm -rf "$work"' EXIT
while read -r _ path; do touch -d '2001-02-03 04:05:06' "$path"; done < "$work/times"
second=$(pack second)
cmp "$first" "$second" > /dev/null || fail "two builds give different packages: $(cmp "$first" "$second")"

expected=
if [ -e "$source/.git" ] && command -v git > /dev/null; then
  expected=$(git -C "$source" log -1 --format=%ct 2> /dev/null)
fi
if [ -z "$expected" ]; then
  expected=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)
fi
mkdir "$work/members"
(cd "$work/members" && ar x "$first")
stamp=$(TZ=UTC date -d "@$expected" '+%Y-%m-%d %H:%M:%S')
for member in control.tar.gz data.tar.gz; do
  odd=$(TZ=UTC tar --list --verbose --full-time --numeric-owner -zf "$work/members/$member" |
        awk -v stamp="$stamp" '$4 " " $5 != stamp || $2 != "0/0" { print $NF }')
  [ -z "$odd" ] || fail "$member: files not dated $stamp UTC or not owned by root: $odd"
done
# The day without padding: awk's fields are joined with one blank.
odd=$(TZ=UTC ar tv "$first" | awk -v stamp="$(TZ=UTC date -d "@$expected" '+%b %-d %H:%M %Y')" \
        '$2 != "0/0" || $4 " " $5 " " $6 " " $7 != stamp { print $NF }')
[ -z "$odd" ] || fail "ar members not dated $stamp UTC or not owned by root: $odd"

umask_first=$(umask 077 && pack umask077)
mkdir "$work/umask-members"
(cd "$work/umask-members" && ar x "$umask_first")
for member in control.tar.gz data.tar.gz; do
  cmp "$work/members/$member" "$work/umask-members/$member" > /dev/null ||
    fail "$member differs under umask 077: $(tar -tvzf "$work/umask-members/$member" | grep -v '^-rw-r--r--\|^-rwxr-xr-x\|^drwxr-xr-x' | head -n 3)"
done

[ "$failures" -eq 0 ] && echo "$(basename "$first"): the same from two builds, dated $stamp UTC, owned by root"
exit $((failures > 0))
