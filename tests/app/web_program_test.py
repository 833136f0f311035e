#!/usr/bin/env python3
"""The real program with its web server on a loopback port, driven by Debian's
headless Chromium through Selenium and by plain HTTP requests:

- a wrong password is refused in the page, the right one lets it in, and the
  logout ends the session;
- a message typed in the page reaches the profile and the board's state, and
  is text in the page (a message of markup runs nothing and makes no element);
  the live count shows its Shift-JIS bytes and refuses what the board cannot show;
- a colour chosen with the keyboard reaches the profile; pause and resume;
- a change made over UDP appears in the page;
- the live picture moves as the board scrolls, and shows what UDP sends, in
  the board's colour and brightness, and nothing lit when the board is dark;
  the brightness and dark/lit controls work from the keyboard; without the
  picture (its requests failing) the page works on;
- a form on another site that posts to the board fails, and changes nothing;
- the API itself refuses oversized bodies, invalid JSON, invalid UTF-8 and a
  message that is too long, and changes nothing then;
- a notification sent from the page shows, then the standing message comes
  back; its text has the same live count and refusal; a playlist sent over
  the API appears in the page's view of it;
- the page at a phone's size (360 px) shows every control inside the screen,
  and in Japanese for a Japanese browser;
- with a certificate and key the server speaks HTTPS only, its cookie Secure.

  web_program_test.py LEDBOARD PROFILE_READER [SCREENSHOT]

SCREENSHOT: where the phone-size picture of the page is saved. Runs on Qt's
offscreen platform: no display is needed.
"""

import datetime
import http.server
import json
import os
import shutil
import signal
import ssl
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_process import reserved_port, private_profile, wait_for  # noqa: E402

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    print("python3-selenium is not installed")
    sys.exit(77)

PASSWORD = "shop counter 7"
XSS = '<img src=x onerror="document.title=\'owned\'">'


def profile_entries(reader, path):
    """The "Data" entries as the board reads them at start; the message as text."""
    out = subprocess.run([reader, path], check=True, stdout=subprocess.PIPE, text=True).stdout
    values = dict(line.split(" ", 1) for line in out.splitlines())
    values["comment"] = bytes.fromhex(values["comment"]).decode("cp932")
    return values


def request(url, body=None, headers=None, method=None):
    """(status, parsed JSON or text) of one request."""
    data = body if body is None or isinstance(body, bytes) else json.dumps(body).encode()
    r = urllib.request.Request(url, data=data, headers=headers or {}, method=method)
    try:
        with urllib.request.urlopen(r, timeout=10) as answer:
            status, text = answer.status, answer.read()
    except urllib.error.HTTPError as e:
        status, text = e.code, e.read()
    try:
        return status, json.loads(text)
    except ValueError:
        return status, text


def no_sandbox_reason():
    """Why Chromium cannot start here, or None. Run by a user other than root
    (as root the test turns the sandbox off), it needs its sandbox, which needs
    a user namespace: none is given in a chroot, nor where the kernel gives them
    to root only; Debian's Chromium has no setuid sandbox to fall back on."""
    if os.geteuid() == 0:
        return None
    probe = subprocess.run(["unshare", "--user", "true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    if probe.returncode == 0:
        return None
    return ("Chromium's sandbox needs a user namespace, which this user may not have here "
            f"(a chroot, or a kernel that allows it to root only): {probe.stderr.strip()}")


def browser(profile_dir, language):
    """Chromium with a profile, crash folder and home of its own in profile_dir's
    folder, so that nothing of it stays in the user's home."""
    home = profile_dir + "-home"
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=360,800",
                 f"--user-data-dir={profile_dir}", f"--crash-dumps-dir={profile_dir}-crashes",
                 f"--lang={language}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.add_experimental_option("prefs", {"intl.accept_languages": language})
    # A phone's screen: 360 CSS pixels wide (a desktop window has a larger minimum width).
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 360, "height": 780, "pixelRatio": 2, "touch": True}})
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    service = Service(executable_path=shutil.which("chromedriver") or "chromedriver", env=env)
    return webdriver.Chrome(options=options, service=service)


class CrossSiteForm(http.server.BaseHTTPRequestHandler):
    """Another site: a page whose form posts to the board as soon as it loads."""
    target = ""

    def do_GET(self):
        page = f"""<!DOCTYPE html><html><body>
<form id="f" method="POST" action="{self.target}" enctype="text/plain">
<input name='{{"color":5,"x":"' value='"}}'></form>
<script>document.getElementById('f').submit();</script></body></html>"""
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        self.wfile.write(page.encode())

    def log_message(self, *args):
        pass


def check_https(ledboard, work):
    """With a certificate and key the page is served over HTTPS only, and the
    session cookie is Secure."""
    key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                    "-keyout", key, "-out", cert], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    password_file = os.path.join(work, "password")
    port, udp = reserved_port(), reserved_port()
    config, _ = private_profile(ledboard, (
        f"[Data]\nport={udp}\n\n[Web]\nlisten=127.0.0.1:{port}\npassword_file={password_file}\n"
        f"certificate={cert}\nkey={key}\n"))
    env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="offscreen")
    board = subprocess.Popen([ledboard], env=env, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(cafile=cert)
    try:
        def login():
            c = http.client.HTTPSConnection("localhost", port, context=context, timeout=10)
            try:
                c.request("POST", "/api/login", json.dumps({"password": PASSWORD}),
                          {"Content-Type": "application/json", "X-Ledboard": "1"})
                r = c.getresponse()
                r.read()
                return r.status, r.getheader("Set-Cookie") or ""
            except OSError:
                return None
            finally:
                c.close()
        status, cookie = wait_for(login, 20, "the HTTPS server")
        assert status == 200, status
        assert "; Secure" in cookie and "HttpOnly" in cookie, cookie
        # Plain HTTP on the same port gets no answer.
        plain = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        try:
            plain.request("GET", "/api/state")
            answered = plain.getresponse().status
        except (OSError, http.client.HTTPException):
            answered = None
        assert answered is None, answered
    finally:
        board.terminate()
        board.wait(timeout=20)
        shutil.rmtree(config, ignore_errors=True)


def main():
    ledboard, reader = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[3] if len(sys.argv) > 3 else None
    reason = no_sandbox_reason()
    if reason:
        print(f"{reason}: skipped")
        return 77
    udp_port, web_port, other_port = reserved_port(), reserved_port(), reserved_port()
    work = tempfile.mkdtemp(prefix="ledboard-web-test-")
    password_file = os.path.join(work, "password")
    with open(password_file, "w") as f:
        f.write(PASSWORD + "\n")
    config, profile = private_profile(ledboard, (
        f"[Data]\nport={udp_port}\ncolor=0\n\n"
        f"[Web]\nlisten=127.0.0.1:{web_port}\npassword_file={password_file}\n"))
    base = f"http://127.0.0.1:{web_port}"
    env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="offscreen")
    board = subprocess.Popen([ledboard], env=env, stderr=subprocess.PIPE, text=True)
    other = http.server.HTTPServer(("127.0.0.1", other_port), CrossSiteForm)
    CrossSiteForm.target = base + "/api/state"
    threading.Thread(target=other.serve_forever, daemon=True).start()
    drivers = []
    try:
        def serving():
            try:
                return request(base + "/api/state")[0] == 401
            except OSError:
                return False
        wait_for(serving, 20, "the web server")

        # The API itself, logged in through it.
        post = {"Content-Type": "application/json", "X-Ledboard": "1"}
        assert request(base + "/api/login", {"password": "nope"}, post)[0] == 401
        opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor())

        def api(path, body, headers=post):
            r = urllib.request.Request(base + path, data=body, headers=headers)
            try:
                with opener.open(r, timeout=10) as answer:
                    return answer.status, json.loads(answer.read())
            except urllib.error.HTTPError as e:
                return e.code, json.loads(e.read() or b"{}")

        def get_state():
            with opener.open(base + "/api/state", timeout=10) as answer:
                return json.loads(answer.read())

        def logged_in():
            return api("/api/login", json.dumps({"password": PASSWORD}).encode())[0] == 200
        wait_for(logged_in, 40, "the slowdown after a wrong password to pass")
        before = profile_entries(reader, profile)
        for what, body, status in (
                ("oversized", b'{"message":"' + b"a" * 20000 + b'"}', 413),
                ("invalid JSON", b'{"message": "x"', 400),
                ("invalid UTF-8", b'{"message":"\xff\xfe"}', 400),
                ("too long", json.dumps({"message": "あ" * 1021}).encode(), 400),
                ("not a colour", b'{"color":"purple"}', 400)):
            got = api("/api/state", body)
            assert got[0] == status, f"{what}: {got}"
            assert "error" in got[1], f"{what}: {got}"
        assert api("/api/state", json.dumps({"message": "あ" * 1020}).encode())[0] == 200
        wait_for(lambda: profile_entries(reader, profile)["comment"] == "あ" * 1020, 10,
                 "the message in the profile")
        assert {k: v for k, v in before.items() if k != "comment"} == \
            {k: v for k, v in profile_entries(reader, profile).items() if k != "comment"}

        # The page, at a phone's size.
        phone = browser(os.path.join(work, "chromium-en"), "en-US")
        drivers.append(phone)
        phone.set_page_load_timeout(60)
        phone.get(base + "/")
        phone.implicitly_wait(0)
        wait_for(lambda: phone.find_element(By.ID, "login").is_displayed(), 10, "the login form")
        phone.find_element(By.ID, "password").send_keys("wrong" + Keys.ENTER)
        wait_for(lambda: phone.find_element(By.ID, "status").text == "Wrong password.", 10,
                 "the wrong password refused")
        assert not phone.find_element(By.ID, "controls").is_displayed()

        def log_in_page():
            """One try, and its answer: True when the page let us in."""
            phone.find_element(By.ID, "password").send_keys(PASSWORD + Keys.ENTER)
            wait_for(lambda: phone.find_element(By.ID, "controls").is_displayed()
                     or phone.find_element(By.ID, "status").text != "", 10, "an answer")
            return phone.find_element(By.ID, "controls").is_displayed()
        # The wrong password's pause holds the right one back a moment.
        wait_for(log_in_page, 40, "the page logged in", pause=0.2)

        # A message with markup and Japanese, typed and sent from the keyboard.
        message = phone.find_element(By.ID, "message")
        message.clear()
        text = "本日は晴天なり " + XSS
        message.send_keys(text)
        wait_for(lambda: phone.find_element(By.ID, "count").text.startswith(
            f"{len(text.encode('cp932'))} of 2040 bytes"), 10, "the live byte count")
        phone.find_element(By.ID, "send").send_keys(Keys.ENTER)
        wait_for(lambda: profile_entries(reader, profile).get("comment") == text, 10, "the message in the profile")
        wait_for(lambda: phone.find_element(By.ID, "shown").text == text, 10, "the message in the page")
        assert request(base + "/api/state")[0] == 401  # no cookie, no state
        assert api("/api/state", b'{"speed":50}')[1]["message"] == text  # the board's own state
        assert phone.find_elements(By.CSS_SELECTOR, "#shown *") == []
        assert phone.find_elements(By.CSS_SELECTOR, "img") == []
        assert phone.title == "LED board"

        # A character the board cannot show is refused before it is sent.
        message.send_keys("😀")
        wait_for(lambda: "😀" in phone.find_element(By.ID, "refused").text, 10, "the refusal")
        assert not phone.find_element(By.ID, "send").is_enabled()
        message.send_keys(Keys.BACKSPACE)
        wait_for(lambda: phone.find_element(By.ID, "send").is_enabled(), 10, "the send button again")

        # A colour, with the keyboard only.
        blue = phone.find_element(By.CSS_SELECTOR, "input[name=color][value='3']")
        blue.send_keys(Keys.SPACE)
        wait_for(lambda: profile_entries(reader, profile).get("color") == "3", 10, "the colour in the profile")

        # Pause and resume, with the keyboard.
        pause = phone.find_element(By.ID, "pause")
        pause.send_keys(Keys.ENTER)
        wait_for(lambda: api("/api/check", b'{"message":""}')[0] == 200 and
                 pause.text == "Resume" and pause.get_attribute("aria-pressed") == "true", 10,
                 "the board paused")
        assert get_state()["paused"] is True
        pause.send_keys(Keys.ENTER)
        wait_for(lambda: pause.text == "Pause" and get_state()["paused"] is False, 10, "the board resumed")

        # Changes over UDP appear in the page.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            udp.sendto(b"<color>5", ("127.0.0.1", udp_port))
            udp.sendto("<comme>over UDP".encode("cp932"), ("127.0.0.1", udp_port))
        wait_for(lambda: phone.find_element(By.ID, "shown").text == "over UDP", 10, "the UDP message")
        wait_for(lambda: phone.find_element(
            By.CSS_SELECTOR, "input[name=color][value='5']").is_selected(), 10, "the UDP colour")

        # The live picture, drawn from the board's columns, moves as the board scrolls.
        canvas = phone.find_element(By.ID, "picture")
        wait_for(canvas.is_displayed, 10, "the live picture")

        def drawn():
            return phone.execute_script("return document.getElementById('picture').toDataURL()")

        def leds():
            """(pixels brighter than an unlit LED's brightest, cyan ones, the brightest channel)."""
            return phone.execute_script("""
                const c = document.getElementById('picture');
                const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                let bright = 0, cyan = 0, most = 0;
                for (let i = 0; i < d.length; i += 4) {
                  const m = Math.max(d[i], d[i + 1], d[i + 2]);
                  most = Math.max(most, m);
                  if (m > 140) bright++;
                  if (d[i + 1] > 200 && d[i + 2] > 200 && d[i] < 170) cyan++;
                }
                return [bright, cyan, most];""")
        first = drawn()
        wait_for(lambda: drawn() != first, 10, "the picture to move")

        def udp_send(datagram):
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
                u.sendto(datagram, ("127.0.0.1", udp_port))
        # A blank message lights nothing; a block of squares lights LEDs in cyan.
        udp_send("<comme> ".encode("cp932"))
        wait_for(lambda: leds()[0] == 0, 10, "a blank picture")
        udp_send("<comme>■■■■■■■■■■".encode("cp932"))
        wait_for(lambda: leds()[1] > 0, 10, "the squares in cyan")

        # Brightness and dark, from the keyboard.
        brightness = phone.find_element(By.ID, "brightness")
        brightness.send_keys(Keys.HOME)
        wait_for(lambda: get_state()["brightness"] == 1, 10, "the lowest brightness")
        wait_for(lambda: leds()[2] <= 125, 10, "the picture dimmed to below the unlit LEDs' centres")
        brightness.send_keys(Keys.END)
        wait_for(lambda: get_state()["brightness"] == 100 and leds()[1] > 0, 10, "full brightness")
        assert phone.find_element(By.ID, "brightnessShown").text == "100 %"
        lit = phone.find_element(By.ID, "lit")
        assert lit.text == "Turn the board dark"
        lit.send_keys(Keys.ENTER)
        wait_for(lambda: get_state()["on"] is False and lit.text == "Light the board", 10, "the board dark")
        wait_for(lambda: leds()[0] == 0, 10, "a dark picture")
        assert phone.find_element(By.ID, "shown").text.endswith("(dark)")
        lit.send_keys(Keys.ENTER)
        wait_for(lambda: get_state()["on"] is True and leds()[1] > 0, 10, "the board lit again")

        # A notification from the page: shown, then the standing message is back.
        notify_text = phone.find_element(By.ID, "notifyText")
        notify_text.send_keys("😀")
        wait_for(lambda: "😀" in phone.find_element(By.ID, "notifyRefused").text, 10, "the notification's refusal")
        assert not phone.find_element(By.ID, "notifySend").is_enabled()
        notify_text.send_keys(Keys.BACKSPACE + "注文 42")
        wait_for(lambda: phone.find_element(By.ID, "notifyCount").text.startswith("7 of 2040 bytes"), 10,
                 "the notification's byte count")
        # Each text the page gives what shows, kept, however short the notification's pass.
        phone.execute_script("""
            const now = document.getElementById('showingNow');
            window.showings = [];
            new MutationObserver(() => showings.push(now.textContent)).observe(now, {childList: true});""")

        def showings():
            return phone.execute_script("return window.showings")
        state = get_state()
        assert api("/api/state", b'{"speed":10}')[0] == 200  # a short pass
        phone.find_element(By.ID, "notifySend").send_keys(Keys.ENTER)
        wait_for(lambda: "Now: a notification" in showings() and
                 showings()[-1] == "Now: the standing message", 20, "the notification, then the standing message")
        assert get_state()["showing"] == "message" and get_state()["message"] == state["message"]
        assert api("/api/state", json.dumps({"speed": state["speed"]}).encode())[0] == 200

        # A playlist sent over the API appears in the page; its one entry is not due today.
        tomorrow = (datetime.date.today() + datetime.timedelta(days=1)).strftime("%a")
        playlist = {"entries": [{"message": "ランチ " + XSS, "days": tomorrow, "hours": "11:00-14:00"}]}
        assert api("/api/playlist", json.dumps(playlist).encode())[0] == 200
        wait_for(lambda: [e.text for e in phone.find_elements(By.CSS_SELECTOR, "#playlist li")] ==
                 [f"ランチ {XSS}\n{tomorrow} · 11:00-14:00 · 1 pass"], 10, "the playlist in the page")
        assert phone.find_elements(By.CSS_SELECTOR, "#playlist img") == []
        # The playlist edited as JSON in the page: the board's refusal is shown; an empty one clears it.
        phone.find_element(By.CSS_SELECTOR, "#playlistEdit summary").send_keys(Keys.ENTER)
        editor = phone.find_element(By.ID, "playlistJson")
        wait_for(editor.is_displayed, 10, "the playlist's editor")
        editor.clear()
        editor.send_keys('{"entries":[{"message":"late","hours":"14:00-11:00"}]}')
        phone.find_element(By.ID, "playlistSave").send_keys(Keys.ENTER)
        wait_for(lambda: "end before they start" in phone.find_element(By.ID, "status").text, 10,
                 "the playlist's refusal")
        assert get_state()["playlist_entries"] == 1
        editor.clear()
        editor.send_keys('{"entries":[]}')
        phone.find_element(By.ID, "playlistSave").send_keys(Keys.ENTER)
        wait_for(lambda: get_state()["playlist_entries"] == 0 and
                 phone.find_element(By.ID, "playlistEmpty").is_displayed(), 10, "the playlist cleared")

        # Every control fits the phone's width, none over another; the picture goes to the README.
        assert phone.execute_script("return document.scrollingElement.scrollWidth") <= 360
        boxes = {}
        for control in ("picture", "message", "send", "colors", "speedRange", "speed", "setSpeed",
                        "pause", "brightness", "brightnessShown", "lit", "notifyText", "notifyColor",
                        "notifyLength", "notifyUnit", "notifySend", "playlistView"):
            element = phone.find_element(By.ID, control)
            assert element.is_displayed(), control
            box = element.rect
            assert box["x"] >= 0 and box["x"] + box["width"] <= 360, (control, box)
            assert box["width"] > 0 and box["height"] > 0, (control, box)
            boxes[control] = box

        def overlap(a, b):
            return (a["x"] < b["x"] + b["width"] and b["x"] < a["x"] + a["width"] and
                    a["y"] < b["y"] + b["height"] and b["y"] < a["y"] + a["height"])
        crowded = [(a, b) for a in boxes for b in boxes if a < b and overlap(boxes[a], boxes[b])]
        assert crowded == [], f"controls over one another: {crowded}"
        labels = phone.execute_script(
            "return [...document.querySelectorAll('input,textarea,button')].filter(e => "
            "!e.hidden && e.type !== 'hidden' && !(e.labels && e.labels.length) && "
            "!e.getAttribute('aria-labelledby') && !e.textContent.trim()).map(e => e.id)")
        assert labels == [], f"controls without a label: {labels}"
        if screenshot:
            udp_send("<comme> ".encode("cp932"))
            wait_for(lambda: leds()[0] == 0, 10, "a blank picture")
            udp_send("<comme>いらっしゃいませ".encode("cp932"))

            def lit_leds():
                with opener.open(base + "/api/picture", timeout=10) as answer:
                    return bin(int(json.loads(answer.read())["columns"], 16)).count("1")
            wait_for(lambda: lit_leds() > 150, 20, "the greeting in view")
            wait_for(lambda: leds()[1] > 0, 10, "the greeting in the page")
            phone.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
            phone.get_screenshot_as_file(screenshot)

        # Without the picture (its requests failing) the page works on, without the canvas.
        phone.execute_cdp_cmd("Network.enable", {})
        phone.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/api/picture*"]})
        phone.refresh()
        wait_for(lambda: phone.find_element(By.ID, "controls").is_displayed(), 10, "the page again")
        green = phone.find_element(By.CSS_SELECTOR, "input[name=color][value='1']")
        green.send_keys(Keys.SPACE)
        wait_for(lambda: get_state()["color"] == 1, 10, "a colour set without the picture")
        assert not phone.find_element(By.ID, "picture").is_displayed()
        phone.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})

        # Another site's form posts to the board: refused, nothing changes.
        wait_for(lambda: profile_entries(reader, profile)["color"] == "1", 10, "the colour in the profile")
        colour = profile_entries(reader, profile)["color"]
        phone.get(f"http://127.0.0.1:{other_port}/")
        wait_for(lambda: phone.current_url.startswith(base), 10, "the form's post")
        wait_for(lambda: "another site" in phone.page_source or "log in" in phone.page_source, 10,
                 "the refusal of the form")
        assert profile_entries(reader, profile)["color"] == colour
        assert phone.execute_script(
            "return fetch('/api/state').then(r => r.json()).then(s => s.color)") == int(colour)

        # A Japanese browser gets the page in Japanese.
        ja = browser(os.path.join(work, "chromium-ja"), "ja")
        drivers.append(ja)
        ja.get(base + "/")
        wait_for(lambda: ja.find_element(By.ID, "title").text == "LED 電光掲示板", 10, "the Japanese page")
        assert ja.find_element(By.CSS_SELECTOR, "label[for=password]").text == "パスワード"
        assert ja.find_element(By.CSS_SELECTOR, "label[for=brightness]").get_attribute("textContent") == "明るさ (%)"
        assert ja.find_element(By.ID, "picture").get_attribute("aria-label") == "掲示板の今の表示"
        assert ja.find_element(By.CSS_SELECTOR, "label[for=notifyText]").get_attribute("textContent") == "文面"

        # The logout ends the phone's session: back to the login form.
        phone.get(base + "/")
        wait_for(lambda: phone.find_element(By.ID, "controls").is_displayed(), 10, "the page, still logged in")
        logout = phone.find_element(By.ID, "logout")
        wait_for(logout.is_displayed, 10, "the logout button")
        logout.send_keys(Keys.ENTER)
        wait_for(lambda: phone.find_element(By.ID, "login").is_displayed(), 10, "the login form after the logout")
        assert not phone.find_element(By.ID, "controls").is_displayed()
        assert phone.execute_script("return fetch('/api/state').then(r => r.status)") == 401

        board.send_signal(signal.SIGTERM)
        assert board.wait(timeout=20) == 0
        errors = board.stderr.read()
        assert PASSWORD not in errors, "the password reached the log"
        check_https(ledboard, work)
        print("web page and API checks passed")
    finally:
        for driver in drivers:
            driver.quit()
        other.shutdown()
        if board.poll() is None:
            board.kill()
            board.wait()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(config, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
