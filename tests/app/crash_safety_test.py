#!/usr/bin/env python3
"""The real program killed with SIGKILL, again and again, while a stream of
"<comme>", "<color>" and "<speed>" commands keeps it writing its profile: after
every kill the profile reads back with every entry holding a value that was
written (the one before the stream or one sent, never a torn or a default
one), nothing but the profile, its lock and at most one unfinished copy lie
beside it, and the next run's writes land at once. At the end the program
starts once more from that profile and runs without writing it.

  crash_safety_test.py LEDBOARD PROFILE_READER

Runs on Qt's offscreen platform: no display is needed. LEDBOARD_TEST_SEED
repeats a run's random choices.
"""

import os
import random
import re
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_process import (reserved_port, private_profile,  # noqa: E402
                           udp_socket_state, wait_for)

KILLS = 200
KILL_AFTER = (0.005, 0.05)  # seconds of writing before each kill
FIRST_WRITE_LIMIT = 5.0  # seconds from the first command to the run's first write
SEND_PAUSE = 0.0005
# Message text: kana, kanji, and the characters that the INI form escapes or quotes.
MESSAGE_CHARACTERS = "abcXYZ019 ,;=\"'\\\t\n@#%[]あいうえおカキクケコ漢字表示板ー。"
INITIAL = {"color": 6, "commentspeed": 7, "comment": "before the stream".encode("cp932")}


def read_profile(reader, profile):
    """The "Data" entries as the board reads them at start."""
    out = subprocess.run([reader, profile], check=True, stdout=subprocess.PIPE, text=True).stdout
    values = dict(line.split(" ", 1) for line in out.splitlines())
    return {"color": int(values["color"]), "commentspeed": int(values["commentspeed"]),
            "port": int(values["port"]), "comment": bytes.fromhex(values["comment"])}


class CommandStream:
    """Commands whose values are all different, so that each one is applied and
    written; remembers every value sent."""

    def __init__(self, rng, port):
        self.rng, self.port, self.count = rng, port, 0
        self.sent = {entry: {value} for entry, value in INITIAL.items()}
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def send_next(self):
        self.count += 1
        kind = self.rng.choice(("color", "commentspeed", "comment"))
        if kind == "comment":
            # At most 2,000 bytes of text, so that no datagram is cut inside a character.
            text = "".join(self.rng.choices(MESSAGE_CHARACTERS, k=self.rng.randrange(0, 1000)))
            value = f"{text} #{self.count}".encode("cp932")
            datagram = b"<comme>" + value
        else:
            # Never a default (0, 50) nor the value before the stream.
            value = 100 + self.count
            datagram = (b"<color>" if kind == "color" else b"<speed>") + str(value).encode()
        self.sent[kind].add(value)
        self.socket.sendto(datagram, ("127.0.0.1", self.port))


def main():
    ledboard, reader = sys.argv[1], sys.argv[2]
    seed = int(os.environ.get("LEDBOARD_TEST_SEED", time.time_ns() % 1_000_000))
    print(f"seed {seed}")
    rng = random.Random(seed)
    port = reserved_port()
    config, profile = private_profile(ledboard, (
        f"[Data]\ncolor={INITIAL['color']}\ncommentspeed={INITIAL['commentspeed']}\n"
        f"comment={INITIAL['comment'].decode('cp932')}\nport={port}\n"))
    folder, name = os.path.split(profile)
    copy_name = re.compile(re.escape(name) + r"\.[A-Za-z0-9]{6}")
    env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="offscreen")
    stream = CommandStream(rng, port)

    def profile_bytes():
        with open(profile, "rb") as f:
            return f.read()

    started = time.monotonic()
    killed_in_write = empty_locks = copies_seen = 0
    slowest_first_write = 0.0
    for run in range(KILLS):
        board = subprocess.Popen([ledboard], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: udp_socket_state(port), 10, f"run {run} to bind its port", pause=0.001)
            before = profile_bytes()
            first_command = time.monotonic()
            kill_at = None
            while kill_at is None or time.monotonic() < kill_at:
                stream.send_next()
                time.sleep(SEND_PAUSE)
                if kill_at is None and profile_bytes() != before:
                    now = time.monotonic()
                    slowest_first_write = max(slowest_first_write, now - first_command)
                    kill_at = now + rng.uniform(*KILL_AFTER)
                elif kill_at is None and time.monotonic() - first_command > FIRST_WRITE_LIMIT:
                    raise AssertionError(f"run {run} wrote nothing within {FIRST_WRITE_LIMIT} s")
        finally:
            board.kill()
            board.wait()

        values = read_profile(reader, profile)
        for entry, sent in stream.sent.items():
            assert values[entry] in sent, (
                f"after kill {run + 1}: {entry} is {values[entry]!r}, a value never written\n"
                f"{profile_bytes().decode('utf-8', 'replace')}")
        assert values["port"] == port, f"after kill {run + 1}: port is {values['port']}"
        others = sorted(set(os.listdir(folder)) - {name, name + ".lock"})
        copies = [f for f in others if copy_name.fullmatch(f)]
        assert len(copies) == len(others) <= 1, f"after kill {run + 1}: left beside it: {others}"
        if os.path.exists(profile + ".lock"):
            killed_in_write += 1
            empty_locks += os.path.getsize(profile + ".lock") == 0
        copies_seen += len(copies)
    elapsed = time.monotonic() - started

    # The next start takes the profile as it is: it binds the stored port and runs
    # without writing anything.
    before = profile_bytes()
    board = subprocess.Popen([ledboard], env=env, stdout=subprocess.DEVNULL)
    try:
        wait_for(lambda: udp_socket_state(port), 10, "the last start to bind the stored port")
        time.sleep(0.5)
        assert board.poll() is None, f"the last start ended with status {board.returncode}"
        assert profile_bytes() == before, "the last start wrote the profile"
    finally:
        board.terminate()
        board.wait()

    shutil.rmtree(config, ignore_errors=True)
    print(f"{KILLS} kills in {elapsed:.1f} s, {stream.count} commands sent; "
          f"{killed_in_write} kills inside a write (lock left, {empty_locks} of them empty), "
          f"{copies_seen} unfinished copies left; "
          f"slowest first write of a run {slowest_first_write * 1000:.0f} ms")
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
