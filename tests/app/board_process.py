"""The real program in a test: a private profile, its UDP port, waiting for it,
and ending it through its quit question; and nothing a test starts outlives it."""

import atexit
import ctypes
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time


def _adopt_orphans():
    """Makes this test the parent of every orphan among its descendants (a
    child that a program forked and left behind when it ended, a daemon that
    detached itself), so that _end_what_is_left finds them all."""
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print(f"cannot adopt orphans: {os.strerror(ctypes.get_errno())}", file=sys.stderr)


def _children():
    pids = []
    task = f"/proc/{os.getpid()}/task"
    for tid in os.listdir(task):
        try:
            with open(f"{task}/{tid}/children") as f:
                pids += [int(p) for p in f.read().split()]
        except OSError:
            pass
    return pids


def _end_what_is_left():
    """Kills and reaps whatever the test started that still runs as it ends,
    orphans included (SIGKILL: a child forked before its exec may have taken
    over a handler for the stop signals), and names each on standard error."""
    for _ in range(100):  # a killed child's own children come to this process next
        pids = _children()
        if not pids:
            return
        for pid in pids:
            try:
                with open(f"/proc/{pid}/stat") as f:
                    ended = f.read().rsplit(")", 1)[1].split()[0] == "Z"
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    line = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
                if not ended:
                    os.kill(pid, signal.SIGKILL)
                    print(f"killed what the test left running: {pid} {line}", file=sys.stderr)
                os.waitpid(pid, 0)
            except OSError:
                pass


def _own_runtime_folder():
    """A runtime folder of the test's own for every program it starts: with none
    set, Qt makes one in TMPDIR and leaves it there; the user's own would lead a
    program to the desktop's session bus. Removed as the test ends."""
    folder = tempfile.mkdtemp(prefix="ledboard-runtime-")
    os.environ["XDG_RUNTIME_DIR"] = folder
    atexit.register(shutil.rmtree, folder, ignore_errors=True)


_own_runtime_folder()
_adopt_orphans()
atexit.register(_end_what_is_left)  # before the folder goes: atexit runs last first


# The names that hold this process's ports (see reserved_port); they go with it.
_reservations = []


def reserved_port():
    """A loopback port, TCP and UDP, for a server this test starts (a board, a
    broker), that nothing else takes while the test runs: it lies below the
    range the system hands out for port 0 (so no outgoing connection of a test
    beside this one is given it), and it is reserved for the suite under an
    abstract Unix socket name that every test asks for first, as
    tests/support/test_ports.h does, so no two tests choose it."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
    while True:
        port = random.randrange(1024, low)
        name = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            name.bind(f"\0ledboard-test-port-{port}")
        except OSError:
            name.close()
            continue
        if all(_bindable(port, kind) for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM)):
            _reservations.append(name)
            return port
        name.close()


def _bindable(port, kind):
    with socket.socket(socket.AF_INET, kind) as s:
        try:
            s.bind(("0.0.0.0", port))
            return True
        except OSError:
            return False


def wait_for(predicate, timeout, what, pause=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(pause)
    raise AssertionError(f"timed out waiting for {what}")


def private_profile(ledboard, content):
    """A config folder for XDG_CONFIG_HOME whose profile for the program holds
    content; returns the folder and the profile's path."""
    config = tempfile.mkdtemp(prefix="ledboard-test-")
    name = os.path.splitext(os.path.basename(ledboard))[0]
    profile = os.path.join(config, "Tindarra", f"{name}.ini")
    os.makedirs(os.path.dirname(profile))
    with open(profile, "w", encoding="utf-8") as f:
        f.write(content)
    return config, profile


def udp_socket_state(port):
    """(bytes waiting, datagrams dropped) of the IPv4 UDP socket bound to port,
    from /proc/net/udp; None while nothing is bound to it."""
    with open("/proc/net/udp") as f:
        next(f)
        for line in f:
            fields = line.split()
            if int(fields[1].rsplit(":", 1)[1], 16) == port:
                return int(fields[4].split(":")[1], 16), int(fields[-1])
    return None


def window_shown(display, name=None, pid=None):
    """Whether a visible window of that title (exactly) or of that process is on the display."""
    what = ["--name", f"^{name}$"] if name is not None else ["--pid", str(pid)]
    found = subprocess.run(["xdotool", "search", "--onlyvisible", *what],
                           env=display.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True, timeout=15)
    return found.returncode == 0 and found.stdout.strip() != ""


def board_up(display, board, port):
    """Waits until the board listens on its port and shows its window."""
    wait_for(lambda: udp_socket_state(port) is not None or board.poll() is not None, 20,
             "the board's port")
    wait_for(lambda: window_shown(display, pid=board.pid) or board.poll() is not None, 20,
             "the board's window")
    assert board.poll() is None, "the board ended by itself"


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=display.env(), check=True, timeout=15,
                          stdout=subprocess.PIPE, text=True).stdout


def quit_with_yes(display, board):
    """Right click, then Return on the quit question (Yes is its default button);
    the exit status, or None if the program still runs."""
    xdotool(display, "mousemove", "500", "400")
    xdotool(display, "click", "3")
    xdotool(display, "search", "--sync", "--name", "終了確認")
    for _ in range(5):  # the box may take the keyboard a moment after it shows
        xdotool(display, "key", "Return")
        try:
            return board.wait(timeout=2)
        except subprocess.TimeoutExpired:
            pass
    return None
