#!/usr/bin/env bash
# The manual pages render at 80 columns without a single warning from man or
# groff, both in the C locale (a bare environment: groff's ascii device) and in
# C.UTF-8, and are readable in both: in C.UTF-8 every Japanese text of the page
# is shown; in the C locale the rendering is plain ASCII and gives those texts'
# meaning in words instead of dropping them. No word is hyphenated at a line end
# (a break only after a hyphen that the page itself writes). Skipped (status 77) where man is
# not installed.
# Usage: man_pages_test.sh PAGE...
set -uo pipefail

if ! command -v man > /dev/null; then
  echo "man is not installed: skipped"
  exit 77
fi

# What the C-locale rendering of each page says in place of its Japanese texts
# (the rendering with its line breaks and runs of blanks made single spaces).
meanings_in_words() {
  case $(basename "$1") in
    ledboard.1)
      printf '%s\n' '(denko keijiban, in Japanese)' '(titled "Settings" in Japanese)' \
        'the Font (in Japanese) button' 'Asks "Quit?" in Japanese (caption "Confirm quit")' \
        '"Choose another font." (in Japanese)' '"The font is too large." (in Japanese)' \
        'MS Gothic (written in Japanese) by default' 'comment=Welcome' 'message "Welcome"' \
        'message "Closed today"' ;;
    ledboard-send.1)
      printf '%s\n' 'full blocks U+2580, U+2584 and U+2588' 'message "Welcome Fine weather today"' \
        'preview "Fine weather today"' '311 LED columns; one pass: 359 steps x 51 ms = 18.309 s' ;;
  esac
}

export MANWIDTH=80
status=0
for page in "$@"; do
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale man --warnings=w -l "$page" 2>&1 > /dev/null)  # w: every groff warning
    if [ -n "$warnings" ]; then
      echo "$page in $locale: $warnings"
      status=1
    fi
    if ! LC_ALL=$locale man -l "$page" 2> /dev/null | grep -q '^NAME'; then
      echo "$page in $locale: renders no NAME section"
      status=1
    fi
  done

  # A line that ends in a hyphen after a letter: the word it breaks, joined
  # again, is written so in the page (groff breaks at the page's own hyphens).
  for width in 60 80 100; do
    for locale in C C.UTF-8; do
      while IFS= read -r word; do
        if ! grep -qF -- "$word" "$page"; then
          echo "$page in $locale at $width columns: hyphenates $word"
          status=1
        fi
      done < <(MANWIDTH=$width LC_ALL=$locale man -l "$page" 2> /dev/null |
               awk 'broken != "" { split($0, next_words, " "); print broken next_words[1]; broken = "" }
                    /[[:alpha:]]-$/ { broken = $NF }' |
               sed -E 's/^[^[:alnum:]]+//; s/[^[:alnum:]]+$//')
    done
  done

  # C.UTF-8: each run of Japanese (non-ASCII) characters of the page's text,
  # comments aside, is in the rendering.
  utf8=$(LC_ALL=C.UTF-8 man -l "$page" 2> /dev/null)
  while IFS= read -r text; do
    if ! grep -qF -- "$text" <<< "$utf8"; then
      echo "$page in C.UTF-8: does not show $text"
      status=1
    fi
  done < <(grep -v '^\.\\"' "$page" | LC_ALL=C.UTF-8 grep -oP '[^\x00-\x7f]+' | sort -u)

  # C: ASCII only, and the meanings in words.
  ascii=$(LC_ALL=C man -l "$page" 2> /dev/null)
  if LC_ALL=C grep -qP '[^\x00-\x7f]' <<< "$ascii"; then
    echo "$page in C: not plain ASCII: $(LC_ALL=C grep -P '[^\x00-\x7f]' <<< "$ascii" | head -n 3)"
    status=1
  fi
  flat=$(tr '\n' ' ' <<< "$ascii" | tr -s ' ')
  while IFS= read -r words; do
    if ! grep -qF -- "$words" <<< "$flat"; then
      echo "$page in C: does not say $words"
      status=1
    fi
  done < <(meanings_in_words "$page")
done
exit $status
