#!/usr/bin/env python3
"""The real program at speed 0 on a virtual display, flooded on 127.0.0.1 with
more than 50,000 datagrams (commands, near misses, random bytes of 0 to 65,507
bytes, repeats) while left clicks pause and resume it and its settings dialog
opens (with a message arriving while it is open, which opens no second
dialog) and closes. After
the flood it still answers a command within a second (seen in its profile, which
is written at most once a second: within two), its resident memory has
grown by less than 5 MB since the warm-up, it holds no more file descriptors,
its profile holds the last values it took, and it quits on Yes.

  soak_flood_test.py LEDBOARD [--no-memory-bound]

--no-memory-bound reports the resident memory without bounding its growth (for
a sanitizer build, which holds freed memory back).
Exits 77 (skipped) when Xvfb, xwd or xdotool is missing. LEDBOARD_TEST_SEED
repeats a run's random choices.
"""

import os
import random
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_display  # noqa: E402
from board_process import (reserved_port, private_profile, quit_with_yes,  # noqa: E402
                           udp_socket_state, wait_for, xdotool)

SKIPPED = 77
CYCLES = 8  # each: a flood while scrolling, a pause with the dialog open and a flood, a resume
WARM_UP_CYCLES = 2  # the first plain dialog and the first with a message while it is open
SCROLLING_DATAGRAMS = 4500
PAUSED_DATAGRAMS = 2000
MESSAGES_WHILE_OPEN = 20
LARGEST = 65507  # the largest UDP payload over IPv4
QUEUE_LIMIT = 64 * 1024  # bytes waiting in the board's socket before the sender waits
MEMORY_GROWTH_LIMIT_KB = 5 * 1024
ANSWER_LIMIT = 1.0 + 1.0  # seconds: the answer, and the profile's write pace
# Characters the board's font draws, so that no message asks for another font.
MESSAGE_CHARACTERS = "ABCxyz0189 !?.,:;=()[]@#%&\"'\\\t\nあいうえおカキクケコ漢字表示板■ー。"
LIT_MESSAGE = "■" * 40  # shown while paused, so that a resume shows on the screen
FINAL = {"comment": "soak end 終わり", "commentspeed": 4, "color": 2}
ANSWER_COLOR = 5
QT_POOLED_THREAD = "Thread (pooled)"  # the name Qt gives the threads of its global pool


class Flood:
    """The datagrams, sent no faster than the board reads them."""

    def __init__(self, rng, port, board):
        self.rng, self.port, self.board = rng, port, board
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.previous = b""
        self.count = self.commands = 0

    def send(self, datagram):
        if len(datagram) > 4096 or self.count % 8 == 0:
            self.wait_for_room()
        self.socket.sendto(datagram, ("127.0.0.1", self.port))
        self.previous = datagram
        self.count += 1

    def wait_for_room(self):
        while True:
            state = udp_socket_state(self.port)
            assert state is not None and self.board.poll() is None, "the board is gone"
            if state[0] <= QUEUE_LIMIT:
                return
            time.sleep(0.0005)

    def number(self, value):
        """A number as the board's integer rule reads it, written in one of its forms."""
        return self.rng.choice(("{}", " {}", "\t+{}", "{}ms", "{}\0junk")).format(value).encode()

    def message(self):
        text = "".join(self.rng.choices(MESSAGE_CHARACTERS, k=self.rng.randrange(0, 1021)))
        return text.encode("cp932")  # at most 2,040 bytes

    def random_bytes(self):
        size = self.rng.choice((self.rng.randrange(0, 100), self.rng.randrange(0, LARGEST + 1),
                                self.rng.choice((0, 2047, 2048, LARGEST))))
        return self.rng.randbytes(size)

    def next_datagram(self, messages):
        roll = self.rng.random()
        if roll < 0.15:
            self.commands += 1
            kind = self.rng.choice(("color", "speed", "comme") if messages else ("color", "speed"))
            if kind == "color":
                return b"<color>" + self.number(self.rng.randrange(7))
            if kind == "speed":
                return b"<speed>" + self.number(self.rng.randrange(10))
            if self.rng.random() < 0.05:  # longer than a read: the board keeps 2,040 bytes
                return b"<comme>" + b"x" * self.rng.randrange(2041, LARGEST - 6)
            return b"<comme>" + self.message()
        if roll < 0.40:
            return self.previous
        if roll < 0.48:  # a tag in other letter case, after another byte, or cut short
            tag = self.rng.choice((b"<Color>", b"<SPEED>", b" <comme>", b"<comm", b"<colo"))
            return tag + self.number(self.rng.randrange(7))
        return self.random_bytes()

    def burst(self, count, messages):
        for _ in range(count):
            self.send(self.next_datagram(messages))


def main():
    ledboard = sys.argv[1]
    memory_bound = "--no-memory-bound" not in sys.argv[2:]
    if not virtual_display.available() or not shutil.which("xdotool"):
        print("Xvfb, xwd or xdotool missing: skipped")
        return SKIPPED
    seed = int(os.environ.get("LEDBOARD_TEST_SEED", time.time_ns() % 1_000_000))
    print(f"seed {seed}")
    rng = random.Random(seed)
    port = reserved_port()
    config, profile = private_profile(ledboard, f"[Data]\nport={port}\ncommentspeed=0\n")

    def profile_lines():
        with open(profile, encoding="utf-8") as f:
            return f.read().splitlines()

    with virtual_display.VirtualDisplay("1024x768") as display:
        board = subprocess.Popen([ledboard], env=display.env(XDG_CONFIG_HOME=config))
        try:
            wait_for(lambda: udp_socket_state(port), 10, "the board's port")
            flood = Flood(rng, port, board)
            status = f"/proc/{board.pid}/status"

            def resident_kb():
                with open(status) as f:
                    return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))

            def pooled_threads():
                """Qt's pooled worker threads: painting starts them when it wants
                them, each holds one event descriptor, and they end by themselves
                after 30 s idle. They are Qt's, not a leak of the board's."""
                count = 0
                for task in os.listdir(f"/proc/{board.pid}/task"):
                    try:
                        with open(f"/proc/{board.pid}/task/{task}/comm") as f:
                            count += f.read().strip() == QT_POOLED_THREAD
                    except FileNotFoundError:  # the thread ended meanwhile
                        pass
                return count

            def board_threads():
                """The board's threads, Qt's pooled ones left out."""
                before = pooled_threads()
                count = len(os.listdir(f"/proc/{board.pid}/task"))
                return count - max(before, pooled_threads())

            def descriptors():
                """The board's own descriptors, the fewest over 0.2 s: a profile
                write under way holds two for a moment (its lock and its copy), a
                leak holds them for good. Those of Qt's pooled threads are not
                counted: the threads are counted before and after the descriptors,
                so that one starting or ending meanwhile is taken off as well."""
                counts = []
                for _ in range(10):
                    before = pooled_threads()
                    open_now = len(os.listdir(f"/proc/{board.pid}/fd"))
                    counts.append(open_now - max(before, pooled_threads()))
                    time.sleep(0.02)
                return min(counts)

            def applied(*entries):
                """Waits until the profile shows every entry, that is until the
                board has read everything sent before them."""
                wait_for(lambda: all(e in profile_lines() for e in entries), 10,
                         f"{entries} in the profile", pause=0.01)

            def settings_dialogs():
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^設定$"],
                                       env=display.env(), stdout=subprocess.PIPE, text=True)
                return found.stdout.split()

            def close_settings_dialogs():
                # Escape is Cancel; the dialog below has the keyboard a moment later.
                for _ in range(50):
                    if not settings_dialogs():
                        return
                    xdotool(display, "key", "Escape")
                    time.sleep(0.1)
                raise AssertionError("a settings dialog stays open")

            def still_screen():
                def two_equal():
                    first = display.screenshot()
                    time.sleep(0.05)
                    return first if display.screenshot() == first else None
                return wait_for(two_equal, 10, "a still board", pause=0)

            xdotool(display, "mousemove", "500", "400")
            fds_at_start = descriptors()
            started = time.monotonic()
            for cycle in range(CYCLES):
                flood.burst(SCROLLING_DATAGRAMS, messages=True)
                # A lit message for the pause; the marker speed shows when all is read,
                # so that no message can come in between the click and the dialog.
                flood.send(b"<comme>" + f"{LIT_MESSAGE}{cycle}".encode("cp932"))
                marker = 10 + cycle  # never sent otherwise
                flood.send(b"<speed>%d" % marker)
                applied(f"commentspeed={marker}")
                xdotool(display, "click", "1")
                wait_for(settings_dialogs, 10, "the settings dialog")
                flood.burst(PAUSED_DATAGRAMS, messages=False)
                if cycle % 2 == 1:
                    # A message while it is open is taken and opens no second dialog.
                    threads_before = board_threads()
                    for n in range(MESSAGES_WHILE_OPEN):
                        message = f"{LIT_MESSAGE}{cycle}+{n}"
                        flood.send(b"<comme>" + message.encode("cp932"))
                    applied(f"comment={message}")
                    time.sleep(0.2)  # time for a second dialog to show, were one opened
                    assert len(settings_dialogs()) == 1, "a second settings dialog opened"
                    assert board_threads() <= threads_before, "the messages left threads behind"
                close_settings_dialogs()
                paused = still_screen()
                xdotool(display, "click", "1")
                wait_for(lambda: display.screenshot() != paused, 10, "the board to scroll again",
                         pause=0)
                if cycle + 1 == WARM_UP_CYCLES:
                    resident_warm, fds_warm = resident_kb(), descriptors()

            # The message last: it is the one value the flood never sent, so once it
            # shows, the board has taken the other two as well.
            flood.send(b"<speed>%d" % FINAL["commentspeed"])
            flood.send(b"<color>%d" % FINAL["color"])
            flood.send(b"<comme>" + FINAL["comment"].encode("cp932"))
            applied(*(f"{entry}={value}" for entry, value in FINAL.items()))
            elapsed = time.monotonic() - started
            resident_end, fds_end = resident_kb(), descriptors()
            drops = udp_socket_state(port)[1]

            asked = time.monotonic()
            flood.send(b"<color>%d" % ANSWER_COLOR)
            wait_for(lambda: f"color={ANSWER_COLOR}" in profile_lines(), ANSWER_LIMIT,
                     "the answer to a colour command", pause=0.01)
            answer = time.monotonic() - asked

            code = quit_with_yes(display, board)
            assert code is not None, "still running after Yes"
        finally:
            if board.poll() is None:
                board.kill()
                board.wait()

    lines = profile_lines()
    shutil.rmtree(config, ignore_errors=True)
    print(f"{flood.count} datagrams ({flood.commands} commands) in {elapsed:.1f} s, "
          f"{drops} dropped by the socket; answer in {answer * 1000:.0f} ms; "
          f"resident memory {resident_warm} kB after the warm-up, {resident_end} kB at the end; "
          f"descriptors {fds_at_start} at the start, {fds_warm} after the warm-up, "
          f"{fds_end} at the end")
    assert code == 0, f"exit status {code}"
    assert not memory_bound or resident_end - resident_warm < MEMORY_GROWTH_LIMIT_KB, (
        "resident memory grew by 5 MB")
    assert fds_end <= fds_warm, "the board holds more file descriptors than after the warm-up"
    expected = dict(FINAL, color=ANSWER_COLOR, port=port)
    for entry, value in expected.items():
        assert f"{entry}={value}" in lines, f"{entry}={value} missing from the profile:\n{lines}"
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
