"""A private X display whose size can change while programs run on it:
Xtigervnc with no VNC port, resized with xrandr as a monitor's new resolution
would resize it."""

import os
import shutil
import subprocess
import tempfile

import virtual_display
import xwd_image


def available():
    return all(shutil.which(tool) for tool in ("Xtigervnc", "xrandr", "xwd"))


class ResizableDisplay:
    """Xtigervnc on a display number it picks itself, listening on Linux's
    abstract socket only (no socket file in /tmp), with no VNC port."""

    def __init__(self, size="1024x768"):
        self.proc, number = virtual_display.start_x_server(
            ["Xtigervnc", "-rfbport", "-1", "-SecurityTypes", "None", "-geometry", size,
             "-depth", "24", "-nolisten", "tcp", "-nolisten", "unix", "-noreset"])
        self.name = f":{number}"
        self._work = tempfile.mkdtemp(prefix="ledboard-display-")

    def env(self, **extra):
        return dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", **extra)

    def resize(self, size):
        subprocess.run(["xrandr", "-s", size], env=self.env(), check=True, timeout=15)

    def screenshot(self):
        path = os.path.join(self._work, "screen.xwd")
        with open(path, "wb") as out:
            subprocess.run(["xwd", "-root", "-silent", "-display", self.name], stdout=out,
                           stderr=subprocess.DEVNULL, check=True)
        return xwd_image.read_xwd(path)

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self._work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
