#!/usr/bin/env python3
"""The real program on a display whose resolution is set anew while it runs:
the board follows the screen, its grid laid out for the new size with every
cell showing an LED, no black band and nothing off the screen.

  screen_change_test.py LEDBOARD

Exits 77 (skipped) when Xtigervnc, xrandr or xwd is missing.
"""

import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resizable_display  # noqa: E402
from board_process import reserved_port, private_profile, wait_for  # noqa: E402
from whole_program_test import RED_CENTRE, UNLIT_CENTRE, cell_centres  # noqa: E402

SKIPPED = 77


def main():
    ledboard = sys.argv[1]
    if not resizable_display.available():
        print("Xtigervnc, xrandr or xwd missing: skipped")
        return SKIPPED

    port = reserved_port()
    config, _ = private_profile(ledboard, f"[Data]\nport={port}\n")
    try:
        with resizable_display.ResizableDisplay("1024x768") as display:
            board = subprocess.Popen([ledboard], env=display.env(XDG_CONFIG_HOME=config))
            try:
                for size in ("1024x768", "800x600", "1920x1080", "1280x1024"):
                    if size != "1024x768":
                        display.resize(size)
                    width, height = (int(n) for n in size.split("x"))

                    def board_fills_screen():
                        image = display.screenshot()
                        return ((image.width, image.height) == (width, height) and
                                all(c in (UNLIT_CENTRE, RED_CENTRE) for c in cell_centres(image)))
                    wait_for(board_fills_screen, 10, f"the board at {size}")
                    print(f"{size}: every cell shows an LED")
                board.send_signal(signal.SIGTERM)
                assert board.wait(timeout=10) == 0, "the board did not end on SIGTERM"
            finally:
                if board.poll() is None:
                    board.kill()
                    board.wait()
    finally:
        shutil.rmtree(config, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
