#!/usr/bin/env bash
# The manual pages render at 80 columns without a single warning from man or
# groff. Skipped (status 77) where man is not installed.
# Usage: man_pages_test.sh PAGE...
set -uo pipefail

if ! command -v man > /dev/null; then
  echo "man is not installed: skipped"
  exit 77
fi

# The pages hold Japanese texts, which only a UTF-8 locale can show.
export LC_ALL=C.UTF-8 MANWIDTH=80
status=0
for page in "$@"; do
  warnings=$(man --warnings=w -l "$page" 2>&1 > /dev/null)  # w: every groff warning
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    status=1
  fi
  if ! man -l "$page" 2> /dev/null | grep -q '^NAME'; then
    echo "$page: renders no NAME section"
    status=1
  fi
done
exit $status
