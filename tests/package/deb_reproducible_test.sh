#!/usr/bin/env bash
# Two clones of one commit give the same Debian package byte for byte: the
# checkout's commit is cloned twice, into folders of different names, the first
# clone's files dated long ago (a checkout made then), the second's dated now;
# each is built in a folder build inside it, as scripts/run and scripts/test
# build, configured as the suite's build is (programs only), and packed. Every
# member is dated the commit's time and owned by root. A package made under
# umask 077 packs the same files with the same modes (only the ar headers' own
# mode fields follow the umask). Uncommitted changes are not in the clones.
# Skipped (status 77) without git, a git checkout, cpack or dpkg's tools.
# Usage: deb_reproducible_test.sh SOURCE_DIR GENERATOR BUILD_TYPE CXX_COMPILER WITH_GUI(ON|OFF)
set -uo pipefail

source=$1 generator=$2 build_type=$3 compiler=$4 with_gui=$5

for tool in git cmake cpack dpkg-deb ar; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is not installed (git, dpkg-dev, binutils, cmake): skipped"
    exit 77
  fi
done
if ! commit=$(git -C "$source" rev-parse --verify -q HEAD); then
  echo "$source is not a git checkout with a commit: skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# clone FOLDER: a checkout of the commit in FOLDER.
clone() {
  git clone --quiet --shared --no-checkout "$source" "$1" &&
    git -C "$1" -c advice.detachedHead=false checkout --quiet --detach "$commit"
}

# build_and_pack CHECKOUT BUILD_DIR NAME: configures and builds CHECKOUT in
# BUILD_DIR as the suite's build is made (without its tests and benchmarks,
# which the package does not hold), and packs it into $work/NAME; prints the
# package's path. The caller's SOURCE_DATE_EPOCH is left out.
build_and_pack() {
  local checkout=$1 dir=$2 name=$3
  if ! { env -u SOURCE_DATE_EPOCH cmake -S "$checkout" -B "$dir" -G "$generator" \
           -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_COMPILER="$compiler" \
           -DLEDBOARD_BUILD_GUI="$with_gui" -DLEDBOARD_BUILD_TESTS=OFF -DLEDBOARD_BUILD_BENCH=OFF &&
         env -u SOURCE_DATE_EPOCH cmake --build "$dir" -j 2; } > "$work/$name-build.log" 2>&1; then
    tail -n 40 "$work/$name-build.log" >&2
    echo "FAIL: $checkout could not be built" >&2
    exit 1
  fi
  pack "$dir" "$name"
}

# pack BUILD_DIR NAME: packs BUILD_DIR into $work/NAME; prints the package's path.
pack() {
  if ! env -u SOURCE_DATE_EPOCH cpack --config "$1/CPackConfig.cmake" -B "$work/$2" \
      > "$work/$2.log" 2>&1; then
    cat "$work/$2.log" >&2
    echo "FAIL: cpack could not pack $1" >&2
    exit 1
  fi
  ls "$work/$2"/*.deb
}

clone "$work/first" || exit 1
find "$work/first" -path "$work/first/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
first=$(build_and_pack "$work/first" "$work/first/build" first) || exit 1
clone "$work/the-second-checkout" || exit 1
second=$(build_and_pack "$work/the-second-checkout" "$work/the-second-checkout/build" second) || exit 1
if ! cmp "$first" "$second" > /dev/null; then
  mkdir "$work/first-files" "$work/second-files"
  dpkg-deb -x "$first" "$work/first-files" && dpkg-deb -x "$second" "$work/second-files"
  fail "two clones give different packages: $(cmp "$first" "$second");" \
       "files that differ: $(diff -rq "$work/first-files" "$work/second-files" | tr '\n' ' ')"
fi

expected=$(git -C "$source" log -1 --format=%ct "$commit")
mkdir "$work/members"
(cd "$work/members" && ar x "$first")
stamp=$(TZ=UTC date -d "@$expected" '+%Y-%m-%d %H:%M:%S')
for member in control.tar.gz data.tar.gz; do
  odd=$(TZ=UTC tar --list --verbose --full-time --numeric-owner -zf "$work/members/$member" |
        awk -v stamp="$stamp" '$4 " " $5 != stamp || $2 != "0/0" { print $NF }')
  [ -z "$odd" ] || fail "$member: files not dated $stamp UTC or not owned by root: $odd"
done
# ar tv pads a one-digit day; awk's fields do not.
odd=$(TZ=UTC ar tv "$first" | awk -v stamp="$(TZ=UTC date -d "@$expected" '+%b %-d %H:%M %Y')" \
        '$2 != "0/0" || $4 " " $5 " " $6 " " $7 != stamp { print $NF }')
[ -z "$odd" ] || fail "ar members not dated $stamp UTC or not owned by root: $odd"

umask_second=$(umask 077 && pack "$work/the-second-checkout/build" umask077) || exit 1
mkdir "$work/second-members" "$work/umask-members"
(cd "$work/second-members" && ar x "$second")
(cd "$work/umask-members" && ar x "$umask_second")
for member in control.tar.gz data.tar.gz; do
  cmp "$work/second-members/$member" "$work/umask-members/$member" > /dev/null ||
    fail "$member differs under umask 077: $(tar -tvzf "$work/umask-members/$member" | grep -v '^-rw-r--r--\|^-rwxr-xr-x\|^drwxr-xr-x' | head -n 3)"
done

[ "$failures" -eq 0 ] && echo "$(basename "$first"): the same from two clones of $commit, dated $stamp UTC, owned by root"
exit $((failures > 0))
