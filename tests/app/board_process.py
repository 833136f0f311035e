"""The real program in a test: a private profile, its UDP port, waiting for it,
and ending it through its quit question."""

import os
import random
import socket
import subprocess
import tempfile
import time


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def free_port_outside_ephemeral_range():
    """A free UDP port below the range the system hands out for port 0, so that
    no other program is given it while the board is down between runs."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
    while True:
        port = random.randrange(1024, low)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            try:
                s.bind(("0.0.0.0", port))
                return port
            except OSError:
                pass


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
