#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it: its name, its
# dependency fields, its file list, its changelog's version, that lintian finds
# nothing in it that is not overridden, and that the ledboard-send it holds
# runs from an extracted copy. Skipped (status 77) without cpack and dpkg's
# tools; where those are there, a missing lintian fails it (scripts/install-deps
# installs it).
# Usage: deb_package_test.sh BUILD_DIR VERSION WITH_GUI(0|1)
set -uo pipefail

build=$1 version=$2 with_gui=$3

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is not installed (dpkg-dev, cmake): skipped"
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

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
deb="$work/out/ledboard_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
  ls "$work/out"
  echo "FAIL: no $(basename "$deb")"
  exit 1
fi

# Fields.
[ "$(dpkg-deb --field "$deb" Package)" = ledboard ] || fail "Package is not ledboard"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
# The package names of Depends, one a line.
names=$(tr ',|' '\n\n' <<< "$depends" | awk 'NF { print $1 }')
required=(libqt6core6 libfreetype6 libfontconfig1 fonts-ipafont-gothic qt6-translations-l10n)
if [ "$with_gui" = 1 ]; then
  # libmosquitto1 and libmicrohttpd12 through the modules the program loads.
  required+=(libqt6gui6 libqt6widgets6 qt6-qpa-plugins libmosquitto1 libmicrohttpd12)
fi
for package in "${required[@]}"; do
  grep -qx -- "$package" <<< "$names" || fail "Depends lacks $package: $depends"
done
# Every library dependency has a version floor.
for clause in $(tr -d ' ' <<< "$depends" | tr ',' ' '); do
  case $clause in
    lib*'(>='*) ;;
    lib*) fail "no version floor on $clause" ;;
  esac
done

# Files: all below /usr, owned by root, and the ones the install rules make.
contents=$(dpkg-deb --contents "$deb")
paths=$(awk '{ print $6 }' <<< "$contents")
if grep -v '^\./usr/' <<< "$paths" | grep -q .; then
  fail "files outside /usr: $(grep -v '^\./usr/' <<< "$paths" | tr '\n' ' ')"
fi
if awk '$2 != "root/root"' <<< "$contents" | grep -q .; then
  fail "files not owned by root: $(awk '$2 != "root/root" { print $6 }' <<< "$contents")"
fi
files=(./usr/bin/ledboard-send ./usr/share/man/man1/ledboard-send.1.gz
       ./usr/share/doc/ledboard/copyright ./usr/share/doc/ledboard/changelog.gz)
if [ "$with_gui" = 1 ]; then
  files+=(./usr/bin/ledboard ./usr/share/man/man1/ledboard.1.gz
          ./usr/share/applications/ledboard.desktop
          ./usr/share/icons/hicolor/48x48/apps/ledboard.png
          ./usr/lib/ledboard/modules/ledboard-mqtt.so ./usr/lib/ledboard/modules/ledboard-web.so)
fi
for file in "${files[@]}"; do
  grep -qx -- "$file" <<< "$paths" || fail "the package lacks $file"
done

dpkg-deb -x "$deb" "$work/unpacked"
# The changelog's latest entry is this version (a native package: no revision).
latest=$(zcat "$work/unpacked/usr/share/doc/ledboard/changelog.gz" | head -n 1)
[[ $latest == "ledboard ($version) "* ]] || fail "the changelog's latest entry is not $version: $latest"

# lintian: no error, no warning, and no informational tag either (those cover
# the hardening flags, the stripped notes and the desktop entry's keywords). A
# tag that does not apply is to be overridden, with its reason, in an overrides
# file that the package installs (none is needed today).
# (The exit status alone will not do for informational tags: with
# --show-overrides, lintian 2.116 counts an overridden one as a failure.)
# Its temporary files go to the test's own folder: lintian leaves some behind.
if ! command -v lintian > /dev/null; then
  fail "lintian is not installed (scripts/install-deps installs it)"
elif ! TMPDIR="$work" lintian --fail-on error,warning --display-info --show-overrides "$deb" > "$work/lintian.log" 2>&1 ||
    grep -q '^[EWI]: ' "$work/lintian.log"; then
  cat "$work/lintian.log"
  fail "lintian reports tags that are not overridden"
else
  sed 's/^/lintian: /' "$work/lintian.log"
fi

# The packaged program records the installed modules' folder, where a copy or
# a link of it finds them, and names no folder of the build machine.
if [ "$with_gui" = 1 ]; then
  program="$work/unpacked/usr/bin/ledboard"
  record=$(objcopy --dump-section ".ledboard.modules=/dev/stdout" "$program" /dev/null | head -n 1)
  [ "$record" = /usr/lib/ledboard/modules ] || fail "the packaged ledboard records its modules in: $record"
  ! grep -qaF "$(realpath "$build")" "$program" || fail "the packaged ledboard names the build folder"
fi

# The packaged sender runs from the extracted copy: its help, and a preview,
# which lays a text out with the fonts that the package depends on.
help=$("$work/unpacked/usr/bin/ledboard-send" --help) || fail "ledboard-send --help exited with $?"
[[ $help == "Usage: ledboard-send"* ]] || fail "ledboard-send --help printed: $help"
summary=$(XDG_CONFIG_HOME="$work/config" "$work/unpacked/usr/bin/ledboard-send" preview " " | tail -n 1)
[ "$summary" = "16 LED columns; one pass: 64 steps x 51 ms = 3.264 s" ] ||
  fail "ledboard-send preview printed: $summary"

[ "$failures" -eq 0 ] && echo "$(basename "$deb"): fields, files, changelog, lintian and ledboard-send as expected"
exit $((failures > 0))
