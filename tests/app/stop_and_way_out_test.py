#!/usr/bin/env python3
"""The real program ended from outside: SIGTERM, SIGINT and SIGHUP end it as a
confirmed quit does (exit status 0, the profile as it was), also while the
settings dialog is open; SIGTERM right after a storm of commands leaves the
last of them in the profile; and with no usable font at all, where the font warning
and the chooser come back for ever, a right click on the board still asks
whether to quit, and a stop signal still ends it.

  stop_and_way_out_test.py LEDBOARD

Exits 77 (skipped) when Xvfb, xwd or xdotool is missing.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_display  # noqa: E402
from board_process import (board_up, reserved_port, private_profile, wait_for,  # noqa: E402
                           window_shown, xdotool)
from whole_program_test import CYAN_CENTRE, cell_centres  # noqa: E402

SKIPPED = 77
EMPTY_FONTCONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><cachedir>{cache}</cachedir></fontconfig>
"""


def run_case(ledboard, display, name, extra_env, act, expected=None):
    """Starts the board with a private profile, lets act(board, port) end it, and
    checks the exit status and that the profile is as it was, or as expected
    makes of what it was."""
    port = reserved_port()
    config, profile = private_profile(ledboard, f"[Data]\nport={port}\n")
    with open(profile, "rb") as f:
        before = f.read()
    board = subprocess.Popen([ledboard], env=display.env(XDG_CONFIG_HOME=config, **extra_env),
                             stderr=subprocess.PIPE, text=True, encoding="utf-8")
    try:
        act(board, port)
        try:
            code = board.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
    finally:
        if board.poll() is None:
            board.kill()
            board.wait()
    errors = board.stderr.read()
    with open(profile, "rb") as f:
        after = f.read()
    shutil.rmtree(config, ignore_errors=True)
    assert code == 0, f"{name}: exit status {code}"
    want = expected(before) if expected else before
    assert after == want, f"{name}: the profile is not\n{want!r}\nbut\n{after!r}"
    # With no usable font the warning box shows only boxes: its words reach standard error too.
    if "FONTCONFIG_FILE" in extra_env:
        assert errors.count("ledboard: 電光掲示板: 他のフォントを選んでください。") == 1, errors
    print(f"{name}: ok")


def main():
    ledboard = sys.argv[1]
    if not virtual_display.available() or not shutil.which("xdotool"):
        print("Xvfb, xwd or xdotool missing: skipped")
        return SKIPPED

    fonts = tempfile.mkdtemp(prefix="ledboard-fonts-")
    empty_config = os.path.join(fonts, "fonts.conf")
    with open(empty_config, "w") as f:
        f.write(EMPTY_FONTCONFIG.format(cache=os.path.join(fonts, "cache")))
    no_fonts = {"FONTCONFIG_FILE": empty_config}

    with virtual_display.VirtualDisplay("1024x768") as display:
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            def stop(board, port, sig=sig):
                board_up(display, board, port)
                board.send_signal(sig)
            run_case(ledboard, display, f"{sig.name} while scrolling", {}, stop)

        def stop_after_a_storm(board, port):
            board_up(display, board, port)
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
                # Fewer than the socket holds, so that none is dropped.
                for i in range(100):
                    udp.sendto(b"<speed>%d" % (i % 20), ("127.0.0.1", port))
                    udp.sendto(b"<color>%d" % (i % 5), ("127.0.0.1", port))
                udp.sendto(b"<color>5", ("127.0.0.1", port))
            # Shown, and at once the signal: what the pace holds back is written at the end.
            wait_for(lambda: cell_centres(display.screenshot()).count(CYAN_CENTRE) > 100, 10, "cyan LEDs")
            board.send_signal(signal.SIGTERM)
        run_case(ledboard, display, "SIGTERM after a storm of commands", {}, stop_after_a_storm,
                 lambda before: before + b"commentspeed=19\ncolor=5\n")

        def stop_in_settings(board, port):
            board_up(display, board, port)
            xdotool(display, "mousemove", "5", "5")
            xdotool(display, "click", "1")
            wait_for(lambda: window_shown(display, "設定"), 10, "the settings dialog")
            board.send_signal(signal.SIGTERM)
        run_case(ledboard, display, "SIGTERM in the settings dialog", {}, stop_in_settings)

        def stop_in_warning(board, port):
            wait_for(lambda: window_shown(display, "電光掲示板"), 15, "the font warning")
            board.send_signal(signal.SIGTERM)
        run_case(ledboard, display, "SIGTERM in the font warning", no_fonts, stop_in_warning)

        def quit_from_warning(board, port):
            wait_for(lambda: window_shown(display, "電光掲示板"), 15, "the font warning")
            # A corner of the board, beside the warning box.
            xdotool(display, "mousemove", "3", "3")
            xdotool(display, "click", "3")
            wait_for(lambda: window_shown(display, "終了確認"), 10, "the quit question")
            for _ in range(10):  # the box may take the keyboard a moment after it shows
                xdotool(display, "key", "Return")
                try:
                    board.wait(timeout=1)
                    return
                except subprocess.TimeoutExpired:
                    pass
        run_case(ledboard, display, "right click in the font warning", no_fonts, quit_from_warning)

    shutil.rmtree(fonts, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
