"""A private X display on Xvfb, and screenshots of it."""

import os
import shutil
import subprocess
import tempfile

import xwd_image


def available():
    return all(shutil.which(tool) for tool in ("Xvfb", "xwd"))


class VirtualDisplay:
    """Xvfb on a display number it picks itself, so that runs side by side cannot collide.

    It listens on Linux's abstract socket only, which the kernel gives to one
    server at a time, and so takes no socket file in /tmp/.X11-unix that other X
    servers on the machine, starting or ending, could remove or leave behind."""

    def __init__(self, size="1024x768"):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
             "-nolisten", "tcp", "-nolisten", "unix", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self._work = tempfile.mkdtemp(prefix="ledboard-display-")

    def env(self, **extra):
        return dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", **extra)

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
