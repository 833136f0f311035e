#!/usr/bin/env python3
"""The real program on a virtual display: it starts full screen with a private
profile, takes a colour, a speed and a message from ledboard-send, shows the
message in lit LEDs of that colour, asks before quitting and ends on Yes, and
leaves in the profile what the commands wrote and nothing more: the last
command, shown just before Yes, included.

  whole_program_test.py LEDBOARD LEDBOARD_SEND

Exits 77 (skipped) when Xvfb, xwd or xdotool is missing.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_display  # noqa: E402
from board_process import reserved_port, private_profile, quit_with_yes, wait_for  # noqa: E402

SKIPPED = 77
CYAN_CENTRE = (199, 249, 255)  # centre pixel of the lit cyan LED
RED_CENTRE = (255, 150, 157)
UNLIT_CENTRE = (87, 121, 125)


def cell_centres(image):
    """The centre pixel of every LED image, column by column."""
    px, py = image.width // 48, image.height // 32
    ox, oy = (image.width - 48 * px) // 2, (image.height - 32 * py) // 2
    return [image.pixel(ox + i * px + 9, oy + r * py + 9) for i in range(48) for r in range(32)]


def main():
    ledboard, sender = sys.argv[1], sys.argv[2]
    if not virtual_display.available() or not shutil.which("xdotool"):
        print("Xvfb, xwd or xdotool missing: skipped")
        return SKIPPED

    port = reserved_port()
    config, profile = private_profile(ledboard, f"[Data]\nport={port}\n")

    with virtual_display.VirtualDisplay("1024x768") as display:
        board = subprocess.Popen([ledboard, "--ignored-argument"], env=display.env(XDG_CONFIG_HOME=config))
        try:
            # Full screen at once: every cell shows an LED, the default message in red.
            wait_for(lambda: all(c in (UNLIT_CENTRE, RED_CENTRE)
                                 for c in cell_centres(display.screenshot())), 10, "the board")

            def send(*command):
                subprocess.run([sender, "--port", str(port), *command], check=True)

            send("color", "5")
            send("speed", "5")
            send("message", "■■■■■■■■■■")
            centres = wait_for(lambda: (lambda c: c if c.count(CYAN_CENTRE) > 100 else None)(
                cell_centres(display.screenshot())), 10, "cyan LEDs")
            assert RED_CENTRE not in centres, "a red LED after the colour change"
            assert all(c in (CYAN_CENTRE, UNLIT_CENTRE) for c in centres), "a cell without an LED"

            def profile_bytes():
                with open(profile, "rb") as f:
                    return f.read()
            wait_for(lambda: all(e in profile_bytes().decode("utf-8").splitlines()
                                 for e in ("color=5", "commentspeed=5", "comment=■■■■■■■■■■")),
                     10, "the commands in the profile")
            before_quit = profile_bytes()
            # Shown, and at once Yes: the profile takes it, at its pace or at the end.
            send("color", "0")
            wait_for(lambda: cell_centres(display.screenshot()).count(RED_CENTRE) > 100, 10, "red LEDs")
            code = quit_with_yes(display, board)
            assert code is not None, "still running after Yes"
        finally:
            if board.poll() is None:
                board.kill()
                board.wait()

    with open(profile, "rb") as f:
        after = f.read()
    shutil.rmtree(config, ignore_errors=True)
    text = after.decode("utf-8")
    assert code == 0, f"exit status {code}"
    assert after == before_quit.replace(b"color=5\n", b"color=0\n"), \
        f"not the last command, or more than the commands:\n{text}"
    for entry in ("color=0", "commentspeed=5", "comment=■■■■■■■■■■", f"port={port}"):
        assert entry in text.splitlines(), f"{entry} missing from the profile:\n{text}"
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
