#!/usr/bin/env python3
"""The real program with an [MQTT] section, on a virtual display, against a real
Mosquitto broker on loopback: it takes a retained message published before it
started, reports a datagram's change on its state topic, shows a notification
for its passes and then the standing message again, says "offline" when it
quits (at once, with no wait for the broker) and, through its last will, when it is killed; with the
broker away it says so once on standard error and works on.

  mqtt_program_test.py LEDBOARD LEDBOARD_SEND

Exits 77 (skipped) when Xvfb, xdotool, mosquitto or mosquitto_sub is missing.
"""

import collections
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_display  # noqa: E402
from board_process import (reserved_port, private_profile, udp_socket_state,  # noqa: E402
                           wait_for, window_shown, xdotool)

SKIPPED = 77
TOPIC = "ledboard/program-test"


def mosquitto_program():
    return shutil.which("mosquitto") or shutil.which("mosquitto", path="/usr/sbin:/usr/local/sbin")


def accepts(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


class Broker:
    """mosquitto on a free loopback port, from a configuration of its own."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="ledboard-mqtt-program-")
        self.port = reserved_port()
        conf = os.path.join(self.folder, "mosquitto.conf")
        with open(conf, "w") as f:
            f.write(f"persistence false\nuser root\nlistener {self.port} 127.0.0.1\n"
                    "allow_anonymous true\n")
        self.log_path = os.path.join(self.folder, "broker.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([mosquitto_program(), "-c", conf],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: accepts(self.port), 10, "the broker")
        self.url = f"mqtt://127.0.0.1:{self.port}"

    def logged(self, text):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return text in f.read()

    def close(self):
        self.process.kill()
        self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Watcher:
    """mosquitto_sub on the board's topics: the last payload of each topic."""

    def __init__(self, broker):
        self.last = {}
        self.events = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            ["mosquitto_sub", "-p", str(broker.port), "-t", TOPIC + "/#", "-v"],
            stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            topic, _, payload = line.rstrip("\n").partition(" ")
            with self.lock:
                self.last[topic] = payload
                if topic == f"{TOPIC}/event":
                    self.events.append(json.loads(payload))

    def get(self, level):
        with self.lock:
            return self.last.get(f"{TOPIC}/{level}")

    def state(self):
        text = self.get("state")
        return json.loads(text) if text else {}

    def close(self):
        self.process.kill()
        self.process.wait()


def cell_centres(image, size=(640, 480)):
    """The centre pixel of each of the 48 x 32 cells' images on the screen."""
    pitch_x, pitch_y = size[0] // 48, size[1] // 32
    origin_x, origin_y = (size[0] - 48 * pitch_x) // 2, (size[1] - 32 * pitch_y) // 2
    at = min(pitch_x, pitch_y, 20) // 2
    return [image.pixel(origin_x + i * pitch_x + at, origin_y + r * pitch_y + at)
            for i in range(48) for r in range(32)]


def publish_set(broker, payload):
    subprocess.run(["mosquitto_pub", "-p", str(broker.port), "-t", TOPIC + "/set", "-m", payload],
                   check=True, timeout=10)


def dark_and_dim(display, broker, watcher, board):
    """<topic>/set from outside: dark shows every LED unlit; lit again at 30 %
    the lit LEDs are dimmer and the unlit ones as they were. (What dark costs
    is bench/measure-dark's.)"""
    publish_set(broker, '{"speed":0}')
    wait_for(lambda: watcher.state().get("speed") == 0, 5, "speed 0")

    def some_lit():
        """The cells and the unlit colour, once a lit LED shows: the message
        scrolls, and between its passes the board may be all unlit."""
        cells = cell_centres(display.screenshot())
        unlit = collections.Counter(cells).most_common(1)[0][0]  # most cells are unlit
        return (cells, unlit) if any(c != unlit for c in cells) else None
    lit, unlit = wait_for(some_lit, 20, "a lit LED before going dark")

    publish_set(broker, '{"on":false}')
    wait_for(lambda: watcher.state().get("on") is False, 5, "dark in the state")
    wait_for(lambda: set(cell_centres(display.screenshot())) == {unlit}, 5, "every LED unlit")
    publish_set(broker, '{"on":true,"brightness":30,"paused":true}')
    wait_for(lambda: watcher.state().get("brightness") == 30, 5, "brightness 30 in the state")
    dimmed = wait_for(lambda: (lambda c: c if any(x != unlit for x in c) else None)(
        cell_centres(display.screenshot())), 5, "lit LEDs again")
    brightest = max(max(c) for c in lit if c != unlit)
    dim_brightest = max(max(c) for c in dimmed if c != unlit)
    assert dim_brightest <= brightest * 0.3 + 1, (brightest, dim_brightest)
    publish_set(broker, '{"brightness":100,"paused":false}')
    wait_for(lambda: watcher.state().get("brightness") == 100 and watcher.state().get("paused") is False,
             5, "full brightness, resumed")


def notification_then_standing(broker, watcher):
    """A notification published from outside shows for its three passes, each
    an event, and then the standing message is back, as the state says."""
    with watcher.lock:
        watcher.events.clear()
    subprocess.run(["mosquitto_pub", "-p", str(broker.port), "-t", TOPIC + "/notify", "-q", "1",
                    "-m", '{"message":"42番のお客様","passes":3,"speed":0,"color":"green"}'],
                   check=True, timeout=10)

    def notification_passes():
        with watcher.lock:
            return [e for e in watcher.events if e["kind"] == "notification"]
    wait_for(lambda: len(notification_passes()) == 3, 10, "three passes of the notification")
    assert [e["passes"] for e in notification_passes()] == [1, 2, 3], notification_passes()
    assert all(e["of"] == 3 and e["message"] == "42番のお客様" for e in notification_passes())
    wait_for(lambda: watcher.state().get("showing") == "message", 5, "the standing message in the state")
    # The standing message's passes follow, and it is the same as before.
    wait_for(lambda: watcher.events and watcher.events[-1]["kind"] == "message", 10, "a pass of the message")
    assert watcher.events[-1]["message"] == "開店しました", watcher.events[-1]


def main():
    ledboard, sender = sys.argv[1], sys.argv[2]
    if (not virtual_display.available() or not shutil.which("xdotool") or not mosquitto_program()
            or not shutil.which("mosquitto_sub")):
        print("Xvfb, xdotool, mosquitto or mosquitto_sub missing: skipped")
        return SKIPPED

    broker = Broker()
    watcher = Watcher(broker)
    configs = []
    try:
        # Published, retained, before any board runs.
        subprocess.run([sender, "--mqtt", broker.url, "--topic", TOPIC, "message", "開店しました"],
                       check=True)
        port = reserved_port()
        config, profile = private_profile(
            ledboard,
            f"[Data]\nport={port}\n\n[MQTT]\nurl={broker.url}\ntopic={TOPIC}\nclient_id=program-test\n")
        configs.append(config)
        with virtual_display.VirtualDisplay("640x480") as display:
            env = display.env(XDG_CONFIG_HOME=config)
            board = subprocess.Popen([ledboard], env=env, stderr=subprocess.PIPE, text=True)
            try:
                wait_for(lambda: watcher.get("status") == "online", 10, "online")
                wait_for(lambda: watcher.state().get("message") == "開店しました", 10,
                         "the retained message in the state")
                subprocess.run([sender, "--port", str(port), "color", "3"], check=True)
                wait_for(lambda: watcher.state().get("color") == 3, 5, "the datagram's colour in the state")
                dark_and_dim(display, broker, watcher, board)
                publish_set(broker, '{"speed":0}')
                notification_then_standing(broker, watcher)

                # Yes on the quit question: "offline" and a clean disconnect, not the
                # last will, and the program ends at once: it waits for no time-out
                # of the broker's connection (its keep-alive is a minute).
                xdotool(display, "mousemove", "300", "200")
                xdotool(display, "click", "3")
                xdotool(display, "search", "--sync", "--name", "終了確認")
                code = None
                for _ in range(5):
                    xdotool(display, "key", "Return")
                    yes_at = time.monotonic()
                    try:
                        code = board.wait(timeout=2)
                        break
                    except subprocess.TimeoutExpired:
                        # The box may take the keyboard a moment after it shows; once
                        # it has taken Yes, the board is ending and is waited for.
                        if not window_shown(display, "終了確認"):
                            code = board.wait(timeout=30)
                            break
                assert code == 0, f"exit status {code}"
                quit_took = time.monotonic() - yes_at
                assert quit_took < 10.0, f"quitting took {quit_took:.1f} s"
                wait_for(lambda: watcher.get("status") == "offline", 5, "offline at quit")
                wait_for(lambda: broker.logged("Client program-test disconnected."), 5, "a clean disconnect\n" + open(broker.log_path).read())
                assert board.stderr.read().count("MQTT") == 0, "a report with the broker up"
            finally:
                if board.poll() is None:
                    board.kill()
                    board.wait()
            with open(profile, encoding="utf-8") as f:
                text = f.read()
            assert "comment=開店しました" in text.splitlines(), text
            assert "color=3" in text.splitlines(), text

            # Killed: the broker says "offline" for it.
            board = subprocess.Popen([ledboard], env=env, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: watcher.get("status") == "online", 10, "online again")
                board.kill()
                board.wait()
                wait_for(lambda: watcher.get("status") == "offline", 5, "offline through the last will")
                assert broker.logged("Client program-test closed its connection."), "not the last will"
            finally:
                if board.poll() is None:
                    board.kill()
                    board.wait()

            # No broker where the profile points: one line on standard error, and
            # the datagrams work on.
            port = reserved_port()
            config, profile = private_profile(
                ledboard, f"[Data]\nport={port}\n\n[MQTT]\nurl=mqtt://127.0.0.1:{reserved_port()}\n")
            configs.append(config)
            board = subprocess.Popen([ledboard], env=display.env(XDG_CONFIG_HOME=config),
                                     stderr=subprocess.PIPE, text=True)
            errors = []
            reader = threading.Thread(target=lambda: errors.extend(board.stderr), daemon=True)
            reader.start()
            try:
                wait_for(lambda: udp_socket_state(port) is not None, 20, "the board's port")
                subprocess.run([sender, "--port", str(port), "speed", "7"], check=True)

                def speed_saved():
                    with open(profile, encoding="utf-8") as f:
                        return "commentspeed=7" in f.read().splitlines()
                wait_for(speed_saved, 10, "the datagram's speed in the profile")
                wait_for(lambda: any("MQTT" in l for l in errors), 10, "the broker's absence said")
                assert board.poll() is None, "the board ended"
            finally:
                board.terminate()
                board.wait()
            reader.join(10)
            lines = [l for l in errors if "MQTT" in l]
            assert len(lines) == 1 and "cannot connect" in lines[0], lines
    finally:
        watcher.close()
        broker.close()
        for config in configs:
            shutil.rmtree(config, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
