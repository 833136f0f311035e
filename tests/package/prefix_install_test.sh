#!/usr/bin/env bash
# An install to a prefix as the README gives it (cmake --install --strip)
# holds stripped programs and modules, and scripts/uninstall removes every file
# of it, and the folders of ledboard's own, while the build folder's
# install_manifest.txt stays as it was.
# Usage: prefix_install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$1 source=$2

work=$(mktemp -d)
trap 'rm -rf "$work"; rm -f "$build/install_manifest_Unspecified.txt"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
manifest() { cat "$build/install_manifest.txt" 2> /dev/null || echo "(none)"; }

before=$(manifest)
# As the one component, so that the developer's own install_manifest.txt stays.
if ! cmake --install "$build" --prefix "$work/prefix" --strip --component Unspecified > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi
rm -f "$build/install_manifest_Unspecified.txt"

# Stripped: no symbol table and no debugging sections, and no compiler notes.
count=0
while IFS= read -r -d '' program; do
  count=$((count + 1))
  sections=$(readelf -SW "$program" | awk '{ print $2 }')
  for section in .symtab .debug_info .comment; do
    ! grep -qx -- "$section" <<< "$sections" || fail "${program#"$work"/} keeps $section"
  done
done < <(find "$work/prefix" -type f \( -path '*/bin/*' -o -name '*.so' \) -print0)
[ "$count" -ge 1 ] || fail "no programs installed"

if ! "$source/scripts/uninstall" "$work/prefix" "$build" > "$work/uninstall.log" 2>&1; then
  cat "$work/uninstall.log"
  fail "scripts/uninstall failed"
fi
left=$(find "$work/prefix" ! -type d -o -type d -name 'ledboard*')
[ -z "$left" ] || fail "left after scripts/uninstall: $left"
[ "$(manifest)" = "$before" ] || fail "install_manifest.txt changed"

[ "$failures" -eq 0 ] && echo "$count programs and modules installed stripped; scripts/uninstall left nothing"
exit $((failures > 0))
