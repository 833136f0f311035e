#!/usr/bin/env python3
"""The tests that a pass skipped, each with the reason it gave, from the JUnit
file that ctest wrote for it (--output-junit).

  skipped_tests.py PASS=FILE...

Prints one line per skipped test, "TEST (PASS pass): reason", nothing when
none was."""

import re
import sys
import xml.etree.ElementTree as ElementTree


def reason(output, fallback):
    """GoogleTest's skip message (the lines after "file:line: Skipped"), else the
    last line the test printed (the scripts' own "...: skipped")."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if re.search(r":\d+: Skipped$", line):
            words = []
            for following in lines[i + 1:]:
                if not following.strip() or following.startswith("["):
                    break
                words.append(following.strip())
            if words:
                return " ".join(words)
    said = [line.strip() for line in lines if line.strip() and not line.startswith("[")]
    return said[-1] if said else fallback


def main():
    for argument in sys.argv[1:]:
        name, _, path = argument.partition("=")
        try:
            suite = ElementTree.parse(path).getroot()
        except (OSError, ElementTree.ParseError) as e:
            print(f"({name} pass): no results to read ({e})")
            continue
        for case in suite.iter("testcase"):
            skipped = case.find("skipped")
            if skipped is None:
                continue
            output = case.findtext("system-out") or ""
            print(f"{case.get('name')} ({name} pass): {reason(output, skipped.get('message', ''))}")


if __name__ == "__main__":
    main()
