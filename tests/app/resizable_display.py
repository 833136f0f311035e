"""A private X display whose size can change while programs run on it:
Xtigervnc with no VNC port, resized with xrandr as a monitor's new resolution
would resize it."""

import shutil
import subprocess

import virtual_display


def available():
    return all(shutil.which(tool) for tool in ("Xtigervnc", "xrandr", "xwd"))


class ResizableDisplay(virtual_display.VirtualDisplay):
    """Xtigervnc on a display number it picks itself, listening on Linux's
    abstract socket only (no socket file in /tmp), with no VNC port; otherwise
    used as the fixed-size display is."""

    def __init__(self, size="1024x768"):
        self.proc, number = virtual_display.start_x_server(
            ["Xtigervnc", "-rfbport", "-1", "-SecurityTypes", "None", "-geometry", size,
             "-depth", "24", "-nolisten", "tcp", "-nolisten", "unix", "-noreset"])
        self.name = f":{number}"
        self._work = virtual_display.make_session_folder()

    def resize(self, size):
        subprocess.run(["xrandr", "-s", size], env=self.env(), check=True, timeout=15)
