#!/usr/bin/env python3
"""The real program's boxes under a window manager (openbox) and without one:
the settings dialog, the quit question and the font warning ask for no
minimise or maximise button, open with their frame centred on the screen, and
come straight back when the window manager minimises them (openbox offers
minimising whatever a window asks); without a window manager, a click on the
board that was raised over the settings dialog brings the dialog to the front.

  dialog_frame_test.py LEDBOARD

Exits 77 (skipped) when Xvfb, xwd, xdotool, xprop, xwininfo or openbox is missing.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_display  # noqa: E402
from board_process import reserved_port, private_profile, wait_for, xdotool  # noqa: E402
from stop_and_way_out_test import EMPTY_FONTCONFIG  # noqa: E402

SKIPPED = 77
WIDTH, HEIGHT = 1024, 768
# _MOTIF_WM_HINTS: the functions and decorations fields, and their minimise and maximise bits.
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x8, 0x10
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40


def tool_output(display, *command):
    return subprocess.run(command, env=display.env(), check=True, timeout=15,
                          stdout=subprocess.PIPE, text=True).stdout


def prop(display, window, name):
    """The value part of xprop's line for name on window (None: the root), None
    when it is not set."""
    where = ["-id", window] if window else ["-root"]
    out = tool_output(display, "xprop", *where, name)
    match = re.match(rf"{re.escape(name)}\([^)]*\)(?: = |: )(.*)", out.strip())
    return match.group(1) if match else None


def numbers(text):
    return [int(n, 0) for n in re.findall(r"0x[0-9a-fA-F]+|\d+", text)]


def window_of(display, title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           env=display.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True, timeout=15)
    ids = found.stdout.split()
    return ids[0] if found.returncode == 0 and ids else None


def client_geometry(display, window):
    out = tool_output(display, "xwininfo", "-id", window)
    field = {key: int(value) for key, value in
             re.findall(r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out)}
    viewable = "IsViewable" in out
    return (field["Absolute upper-left X"], field["Absolute upper-left Y"], field["Width"],
            field["Height"]), viewable


def frame_of(display, window):
    """The window's frame (x, y, width, height) on the screen: the client and
    the window manager's frame extents around it."""
    (x, y, w, h), _ = client_geometry(display, window)
    extents = prop(display, window, "_NET_FRAME_EXTENTS")
    left, right, top, bottom = numbers(extents) if extents else (0, 0, 0, 0)
    return x - left, y - top, w + left + right, h + top + bottom


def check_centred(display, window, what):
    # The box centres itself again once the window manager has framed it, which
    # on a loaded machine may come a little after the box is first shown. Where
    # the framing comes later than Qt looks at the frame's margins, the box
    # sees none and its client ends centred instead, half a title bar high:
    # that much is let pass, the old placement (40 px high) is not.
    def centred(x, y, w, h):
        dx, dy = (2 * x + w) - WIDTH, (2 * y + h) - HEIGHT  # twice the offset from the centre
        return abs(dx) <= 2 and abs(dy) <= 2

    def off_centre():
        frame = frame_of(display, window)
        client, _ = client_geometry(display, window)
        return None if centred(*frame) or centred(*client) else "frame {2}x{3} at {0},{1}".format(*frame)
    deadline = time.monotonic() + 10
    while (last := off_centre()) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not last, f"{what}: {last} is off centre"


def check_frame_asks_no_minimise(display, window, what):
    hints = prop(display, window, "_MOTIF_WM_HINTS")
    assert hints, f"{what}: no _MOTIF_WM_HINTS"
    flags, functions, decorations = numbers(hints)[:3]
    assert flags & MWM_HINTS_FUNCTIONS, f"{what}: the hints leave every function on: {hints}"
    assert not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), f"{what}: functions {hints}"
    if flags & MWM_HINTS_DECORATIONS:
        assert not decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), f"{what}: {hints}"
    actions = prop(display, window, "_NET_WM_ALLOWED_ACTIONS") or ""
    for action in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                   "_NET_WM_ACTION_RESIZE"):
        assert action not in actions, f"{what}: {action} allowed: {actions}"


def check_minimise_comes_back(display, window, board_window, what):
    """Minimises window through the window manager; it must have been iconic
    and be back, normal and viewable with the board, centred as before."""
    # Every change of WM_STATE, as xprop sees it: the short iconic spell too.
    spy = subprocess.Popen(["xprop", "-id", window, "-spy", "WM_STATE"], env=display.env(),
                           stdout=subprocess.PIPE, text=True)
    states = []
    reader = threading.Thread(target=lambda: states.extend(
        line.split(":", 1)[1].strip() for line in spy.stdout if "window state:" in line))
    reader.start()
    try:
        wait_for(lambda: states, 10, f"{what}'s state")
        before = len(states)
        xdotool(display, "windowminimize", window)
        # xprop reads the property anew at each change, so an iconic spell
        # shorter than that read shows as a second change that reads Normal:
        # two changes since the minimise, the last Normal, is the box back.
        wait_for(lambda: len(states) >= before + 2 and states[-1] == "Normal", 10,
                 f"{what} back from minimised")
    finally:
        spy.terminate()
        reader.join()
        spy.wait()
    assert "_NET_WM_STATE_HIDDEN" not in (prop(display, window, "_NET_WM_STATE") or "")
    assert client_geometry(display, window)[1], f"{what} not viewable"
    assert client_geometry(display, board_window)[1], f"the board not viewable after {what}"
    check_centred(display, window, f"{what} after minimising")


def board_window_of(display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "^ledboard$"],
                           env=display.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True, timeout=15)
    for window in found.stdout.split():
        (_, _, w, h), _ = client_geometry(display, window)
        if (w, h) == (WIDTH, HEIGHT):
            return window
    return None


def stacking(display):
    """Top-level window ids, topmost first (no window manager: the root's children)."""
    out = tool_output(display, "xwininfo", "-root", "-children")
    return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M)]


def start_board(ledboard, display, extra_env=None):
    port = reserved_port()
    config, _ = private_profile(ledboard, f"[Data]\nport={port}\n")
    board = subprocess.Popen([ledboard], env=display.env(XDG_CONFIG_HOME=config,
                                                         **(extra_env or {})),
                             stderr=subprocess.DEVNULL)
    return board, config


def end_board(board, config):
    if board.poll() is None:
        board.send_signal(signal.SIGTERM)
        try:
            board.wait(timeout=10)
        except subprocess.TimeoutExpired:
            board.kill()
            board.wait()
    shutil.rmtree(config, ignore_errors=True)
    assert board.returncode == 0, f"exit status {board.returncode}"


def under_openbox(ledboard, no_fonts, work):
    # openbox keeps its configuration and cache in the test's own folder.
    wm_env = {name: work for name in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME")}
    with virtual_display.VirtualDisplay(f"{WIDTH}x{HEIGHT}") as display:
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=display.env(**wm_env),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: prop(display, None, "_NET_SUPPORTING_WM_CHECK"), 10, "openbox")
            board, config = start_board(ledboard, display)
            try:
                board_window = wait_for(lambda: board_window_of(display), 15, "the board")
                xdotool(display, "mousemove", "5", "5")
                xdotool(display, "click", "1")
                settings = wait_for(lambda: window_of(display, "設定"), 10, "the settings dialog")
                for check in (check_frame_asks_no_minimise, check_centred):
                    check(display, settings, "settings")
                check_minimise_comes_back(display, settings, board_window, "settings")
                print("settings dialog: no minimise or maximise asked, centred, comes back")
                xdotool(display, "windowactivate", "--sync", settings)
                xdotool(display, "key", "Escape")
                wait_for(lambda: not window_of(display, "設定"), 10, "the settings dialog closing")

                xdotool(display, "click", "3")
                question = wait_for(lambda: window_of(display, "終了確認"), 10, "the quit question")
                for check in (check_frame_asks_no_minimise, check_centred):
                    check(display, question, "quit question")
                check_minimise_comes_back(display, question, board_window, "quit question")
                print("quit question: no minimise or maximise asked, centred, comes back")
                xdotool(display, "windowactivate", "--sync", question)
                xdotool(display, "key", "Escape")  # No
                wait_for(lambda: not window_of(display, "終了確認"), 10, "the quit question closing")
                assert board.poll() is None, "the board ended on No"
            finally:
                end_board(board, config)

            board, config = start_board(ledboard, display, no_fonts)
            try:
                board_window = wait_for(lambda: board_window_of(display), 15, "the board")
                warning = wait_for(lambda: window_of(display, "電光掲示板"), 15, "the font warning")
                for check in (check_frame_asks_no_minimise, check_centred):
                    check(display, warning, "font warning")
                check_minimise_comes_back(display, warning, board_window, "font warning")
                print("font warning: no minimise or maximise asked, centred, comes back")
            finally:
                end_board(board, config)
        finally:
            wm.terminate()
            wm.wait()


def without_window_manager(ledboard):
    with virtual_display.VirtualDisplay(f"{WIDTH}x{HEIGHT}") as display:
        board, config = start_board(ledboard, display)
        try:
            board_window = wait_for(lambda: board_window_of(display), 15, "the board")
            xdotool(display, "mousemove", "5", "5")
            xdotool(display, "click", "1")
            settings = wait_for(lambda: window_of(display, "設定"), 10, "the settings dialog")
            check_centred(display, settings, "settings without a window manager")
            xdotool(display, "windowraise", board_window)
            order = wait_for(lambda: (lambda s: s if s.index(int(board_window)) <
                                      s.index(int(settings)) else None)(stacking(display)),
                             10, "the board over the dialog")
            assert order
            xdotool(display, "click", "1")  # on the board, beside the hidden dialog
            wait_for(lambda: (lambda s: s.index(int(settings)) < s.index(int(board_window)))(
                stacking(display)), 10, "the dialog in front again")
            focus = wait_for(lambda: tool_output(display, "xdotool", "getwindowfocus").strip(), 10,
                             "the focus")
            assert int(focus) == int(settings), f"focus on {focus}, not the dialog {settings}"
            assert window_of(display, "終了確認") is None
            print("without a window manager: a click on the board brings the dialog to the front")
        finally:
            end_board(board, config)


def main():
    ledboard = sys.argv[1]
    if not virtual_display.available() or not all(
            shutil.which(tool) for tool in ("xdotool", "xprop", "xwininfo", "openbox")):
        print("Xvfb, xwd, xdotool, xprop, xwininfo or openbox missing: skipped")
        return SKIPPED

    fonts = tempfile.mkdtemp(prefix="ledboard-fonts-")
    empty_config = os.path.join(fonts, "fonts.conf")
    with open(empty_config, "w") as f:
        f.write(EMPTY_FONTCONFIG.format(cache=os.path.join(fonts, "cache")))
    try:
        under_openbox(ledboard, {"FONTCONFIG_FILE": empty_config}, fonts)
        without_window_manager(ledboard)
    finally:
        shutil.rmtree(fonts, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
