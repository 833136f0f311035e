"""A private X display on Xvfb, and screenshots of it."""

import os
import shutil
import subprocess
import tempfile

import xwd_image


def available():
    return all(shutil.which(tool) for tool in ("Xvfb", "xwd"))


def start_x_server(command, attempts=5):
    """Starts an X server that picks a free display number itself (-displayfd);
    returns the process and the number.

    A server can give up before it reports a number (seen on a loaded machine
    while other X servers started and ended); another start then picks again,
    and the last one's own words are given if none starts. -noreset in command
    keeps a server from resetting when its last client (a screenshot) leaves,
    which refuses a program connecting at that moment."""
    for _ in range(attempts):
        read_end, write_end = os.pipe()
        with tempfile.TemporaryFile() as errors:
            proc = subprocess.Popen(
                [command[0], "-displayfd", str(write_end), *command[1:]],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=errors)
            os.close(write_end)
            with os.fdopen(read_end) as f:
                number = f.readline().strip()
            if number:
                return proc, number
            proc.wait()
            errors.seek(0)
            last_words = errors.read().decode(errors="replace").strip().splitlines()[-3:]
    raise RuntimeError(f"{command[0]} did not start: " + " / ".join(last_words))


def make_session_folder():
    """A folder for a display's session: the runtime folder of the programs on
    it, and a dbus-launch of its own that notes each start and fails."""
    work = tempfile.mkdtemp(prefix="ledboard-display-")
    os.mkdir(os.path.join(work, "runtime"), 0o700)
    os.mkdir(os.path.join(work, "bin"))
    recorder = os.path.join(work, "bin", "dbus-launch")
    with open(recorder, "w") as f:
        f.write(f'#!/bin/sh\necho "$0 $*" >> "{work}/bus-helpers-started"\nexit 1\n')
    os.chmod(recorder, 0o755)
    return work


def session_env(work, **extra):
    """The environment of a program on the display: no session bus (as on a
    kiosk, so that no test talks to the desktop it runs on), its own runtime
    folder, and the recording dbus-launch first on the path, so that a program
    that would start a bus is seen doing it."""
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
               PATH=os.path.join(work, "bin") + os.pathsep + os.environ.get("PATH", ""), **extra)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def bus_helpers_started(work):
    """The starts of dbus-launch noted so far, one line each."""
    try:
        with open(os.path.join(work, "bus-helpers-started")) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class VirtualDisplay:
    """Xvfb on a display number it picks itself, so that runs side by side cannot collide.

    It listens on Linux's abstract socket only, which the kernel gives to one
    server at a time, and so takes no socket file in /tmp/.X11-unix that other X
    servers on the machine, starting or ending, could remove or leave behind."""

    def __init__(self, size="1024x768"):
        self.proc, number = start_x_server(
            ["Xvfb", "-screen", "0", f"{size}x24", "-nolisten", "tcp", "-nolisten", "unix",
             "-noreset"])
        self.name = f":{number}"
        self._work = make_session_folder()

    def env(self, **extra):
        return session_env(self._work, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", **extra)

    def bus_helpers_started(self):
        return bus_helpers_started(self._work)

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

    def __exit__(self, failure, *exc):
        started = self.bus_helpers_started()
        self.close()
        # Checked for every program the test ran on this display.
        if failure is None:
            assert not started, f"a program on the display started a bus: {started}"
