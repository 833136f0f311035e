/*
 * Holds the control page as three texts built into the program: markup, script and style. The
 * signage parts are joined into the markup and the style, while the signage script is served under
 * its own path. WebServer::Answer sends these texts without asking for a login. In the browser,
 * start() asks for the state and shows either the login form or the controls; after that watch()
 * and watchPicture() bring the board's changes in by long polling, and change() posts the
 * operator's edits. Each function builds its text on the first call and hands out the same string
 * afterwards.
 */
#include "web/web_page.h"

#include "web/signage_page.h"

// The page sets every text it shows from the state through textContent or a
// form control's value, never as markup, so a message is text wherever it appears.

const std::string& PageHtml() {
  // Both forms and the canvas start hidden: start() in the script reveals one form once it knows
  // whether the session holds, and draw() reveals the canvas with the first picture. The script
  // finds elements by id and replaces the text of each data-text element with the entry of that
  // name, so a new key needs an entry in both languages, or the element ends up empty. The
  // Content-Security-Policy set in Send() admits scripts and styles from the server's own files
  // only, so an inline script, an onclick attribute or a style attribute added here would have no
  // effect.
  static const std::string html = std::string(R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ledboard</title>
<link rel="stylesheet" href="/page.css">
<script src="/page.js" defer></script>
<script src="/signage.js" defer></script>
</head>
<body>
<main>
<h1 id="title" data-text="title">LED board</h1>
<p id="now" aria-live="polite"><span data-text="standingMessage">Message:</span> <output id="shown"></output></p>
<canvas id="picture" width="480" height="320" role="img" hidden></canvas>

<form id="login" hidden>
  <label for="password" data-text="password">Password</label>
  <input id="password" type="password" autocomplete="current-password" required>
  <button type="submit" data-text="logIn">Log in</button>
</form>

<form id="controls" hidden>
  <label for="message" data-text="message">Message</label>
  <textarea id="message" rows="3" aria-describedby="count refused"></textarea>
  <p id="count" aria-live="polite"></p>
  <p id="refused" class="refused" role="alert"></p>
  <button type="submit" id="send" data-text="send">Show this message</button>

  <fieldset id="colors">
    <legend data-text="color">Colour</legend>
  </fieldset>

  <label for="speed" data-text="speed">Step pause (ms)</label>
  <div class="speed">
    <input id="speedRange" type="range" min="0" max="500" step="5" aria-labelledby="speedLabel">
    <input id="speed" type="number" min="0" max="65535" inputmode="numeric">
  </div>
  <span id="speedLabel" hidden data-text="speed">Step pause (ms)</span>
  <button type="button" id="setSpeed" data-text="setSpeed">Set speed</button>
  <button type="button" id="pause" aria-pressed="false" data-text="pause">Pause</button>

  <label for="brightness" data-text="brightness">Brightness (%)</label>
  <div class="speed">
    <input id="brightness" type="range" min="1" max="100" step="1">
    <output id="brightnessShown" for="brightness"></output>
  </div>
  <button type="button" id="lit" data-text="darken">Turn the board dark</button>
  <button type="button" id="logout" data-text="logOut" hidden>Log out</button>
</form>
)html") + SignageHtml() + R"html(
<p id="status" role="status" aria-live="polite"></p>
</main>
</body>
</html>
)html";
  // Each connection has its own thread, so several may arrive here at once. C++ runs the
  // initialiser of a static local once and makes the other threads wait for it; after that the
  // const string is only read, which needs no lock. The reference stays valid until the program
  // exits, so a caller need not keep a copy.
  return html;
}

// The page loads this script with defer ahead of signage.js, so it runs first, and both have run
// before DOMContentLoaded: a listener for boardstate or loggedout that signage.js adds at its top
// level is in place before start() raises either. Both are classic scripts sharing one global
// scope, so a const or let name at the top level here must not be declared again at the top level
// there, or the browser rejects that whole script. The POSTs here go through call(), because
// Answer() refuses with 403 one that lacks the JSON content type or X-Ledboard: 1.
const std::string& PageScript() {
  // The literal ends at its js delimiter, so quotes, backslashes and template strings need no
  // escaping. The 'use strict' must stay the first statement to count. Japanese is chosen when any
  // of the browser's languages starts with ja, not just the first: en-US followed by ja gives the
  // Japanese texts. A colour's position in colors is the number posted to the board, so that list,
  // ledStops and the style's .c0 to .c6 must keep one order: index 2 is Orange, the third entry of
  // ledStops and .c2.
  static const std::string script = R"js('use strict';
const texts = {
  en: {title: 'LED board', standingMessage: 'Message:', password: 'Password', logIn: 'Log in',
       message: 'Message', send: 'Show this message', color: 'Colour',
       speed: 'Step pause (ms)', setSpeed: 'Set speed',
       bytes: (n, limit) => `${n} of ${limit} bytes (Shift-JIS)`,
       tooLong: (n, limit) => `Too long: ${n} of ${limit} bytes (Shift-JIS)`,
       refused: chars => `The board cannot show: ${chars}`,
       colors: ['Red', 'Green', 'Orange', 'Blue', 'Magenta', 'Cyan', 'White'],
       wrong: 'Wrong password.', wait: 'Too many tries: wait a moment.', done: 'Done.',
       offline: 'No connection to the board.', paused: ' (paused)',
       pause: 'Pause', resume: 'Resume', brightness: 'Brightness (%)',
       darken: 'Turn the board dark', light: 'Light the board', dark: ' (dark)',
       picture: 'The board now', logOut: 'Log out'},
  ja: {title: 'LED 電光掲示板', standingMessage: 'メッセージ:', password: 'パスワード', logIn: 'ログイン',
       message: 'メッセージ', send: 'このメッセージを表示', color: '色',
       speed: '1 ステップの間隔 (ミリ秒)', setSpeed: '速度を設定',
       bytes: (n, limit) => `${n} / ${limit} バイト (シフト JIS)`,
       tooLong: (n, limit) => `長すぎます: ${n} / ${limit} バイト (シフト JIS)`,
       refused: chars => `表示できない文字: ${chars}`,
       colors: ['赤', '緑', '橙', '青', '紫', '水色', '白'],
       wrong: 'パスワードが違います。', wait: '試行が多すぎます。しばらく待ってください。',
       done: '設定しました。', offline: '掲示板に接続できません。', paused: ' (一時停止中)',
       pause: '一時停止', resume: '再開', brightness: '明るさ (%)',
       darken: '消灯する', light: '点灯する', dark: ' (消灯中)', picture: '掲示板の今の表示',
       logOut: 'ログアウト'},
};
const lang = (navigator.languages || [navigator.language || 'en'])
  .some(l => String(l).toLowerCase().startsWith('ja')) ? 'ja' : 'en';
const t = texts[lang];
const $ = id => document.getElementById(id);
let limit = 2040;

async function call(path, body) {
  const options = body === undefined ? {} : {
    method: 'POST', body: JSON.stringify(body),
    headers: {'Content-Type': 'application/json', 'X-Ledboard': '1'}};
  options.credentials = 'same-origin';
  const response = await fetch(path, options);
  let data = {};
  try { data = await response.json(); } catch (e) { /* an empty answer */ }
  return {status: response.status, data};
}

function say(text) { $('status').textContent = text; }

let paused = false;
let lit = true;
// playlistVersion: the events' playlist_version, when the state came with one.
function show(state, playlistVersion) {
  paused = state.paused;
  lit = state.on;
  $('shown').textContent = state.message + (state.paused ? t.paused : '') + (state.on ? '' : t.dark);
  $('lit').textContent = state.on ? t.darken : t.light;
  if (document.activeElement !== $('brightness')) $('brightness').value = state.brightness;
  $('brightnessShown').textContent = $('brightness').value + ' %';
  $('pause').textContent = state.paused ? t.resume : t.pause;
  $('pause').setAttribute('aria-pressed', String(state.paused));
  for (const radio of document.querySelectorAll('input[name=color]')) {
    radio.checked = Number(radio.value) === state.color;
  }
  if (document.activeElement !== $('speed')) $('speed').value = state.speed;
  if (document.activeElement !== $('speedRange')) $('speedRange').value = state.speed;
  document.dispatchEvent(new CustomEvent('boardstate', {detail: {state, playlistVersion}}));
}

// Waits for each change in turn: the server answers as soon as the board's
// state is another than the one this page last saw.
let watching = false;
async function watch() {
  if (watching) return;
  watching = true;
  let version = '';
  while (true) {
    try {
      const response = await fetch('/api/events?after=' + version, {credentials: 'same-origin'});
      if (response.status === 401) break;
      if (response.status !== 200) throw new Error(String(response.status));
      const data = await response.json();
      version = String(data.version);
      show(data.state, data.playlist_version);
      if ($('status').textContent === t.offline) say('');
    } catch (e) {
      say(t.offline);
      await new Promise(resolve => setTimeout(resolve, 2000));
    }
  }
  watching = false;
  start();
}

// Each LED as the board's own images draw it: colours at the centre, 6/10 out
// and at the edge, by colour index (red, green, orange, blue, magenta, cyan, white).
const ledStops = [
  [[255, 150, 157], [254, 20, 36], [54, 0, 3]], [[178, 255, 186], [42, 255, 62], [0, 54, 5]],
  [[255, 240, 199], [255, 204, 65], [54, 39, 0]], [[151, 198, 255], [19, 125, 255], [0, 24, 54]],
  [[255, 199, 253], [255, 65, 248], [54, 0, 52]], [[199, 249, 255], [65, 235, 255], [0, 48, 54]],
  [[244, 244, 244], [212, 212, 212], [28, 28, 28]]];
const unlitStops = [[87, 121, 125], [55, 76, 79], [23, 32, 33]];
const sprites = new Map();
function sprite(stops, scale, pitch) {
  const key = stops.join() + scale + ':' + pitch;
  if (!sprites.has(key)) {
    const image = document.createElement('canvas');
    image.width = image.height = pitch;
    const context = image.getContext('2d');
    const middle = pitch / 2;
    const gradient = context.createRadialGradient(middle, middle, 0, middle, middle, middle);
    const css = rgb => `rgb(${rgb.map(c => Math.round(c * scale)).join(',')})`;
    gradient.addColorStop(0, css(stops[0]));
    gradient.addColorStop(0.6, css(stops[1]));
    gradient.addColorStop(0.95, css(stops[2]));
    gradient.addColorStop(1, '#000');
    context.fillStyle = gradient;
    context.fillRect(0, 0, pitch, pitch);
    sprites.set(key, image);
  }
  return sprites.get(key);
}
function draw(picture) {
  const canvas = $('picture');
  canvas.hidden = false;
  // As many pixels as the screen gives the canvas, a whole number per LED.
  const pitch = Math.max(4, Math.round(canvas.clientWidth * (window.devicePixelRatio || 1) / 48));
  if (canvas.width !== 48 * pitch) {
    canvas.width = 48 * pitch;
    canvas.height = 32 * pitch;
  }
  const context = canvas.getContext('2d');
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
  const unlit = sprite(unlitStops, 1, pitch);
  // A colour index that names no colour lights nothing, as on the board.
  const lit = ledStops[picture.color] ? sprite(ledStops[picture.color], picture.brightness / 100, pitch) : unlit;
  for (let column = 0; column < 48; column++) {
    const bits = parseInt(picture.columns.substr(column * 8, 8), 16) || 0;
    for (let row = 0; row < 32; row++) {
      const on = picture.lit && ((bits >>> (31 - row)) & 1) === 1;
      context.drawImage(on ? lit : unlit, column * pitch, row * pitch);
    }
  }
}

// The board's LEDs, as the board's own columns give them: each answer is the
// latest picture, and the server sends at most 25 a second on one connection.
// Without it (an error, an older board) the rest of the page works on.
let picturing = false;
async function watchPicture() {
  if (picturing) return;
  picturing = true;
  let version = '';
  while (!$('controls').hidden) {
    // A page in the background asks for nothing.
    if (document.hidden) {
      await new Promise(resolve => document.addEventListener('visibilitychange', resolve, {once: true}));
      continue;
    }
    try {
      const response = await fetch('/api/picture?after=' + version, {credentials: 'same-origin'});
      if (response.status === 401) { $('picture').hidden = true; break; }
      if (response.status !== 200) throw new Error(String(response.status));
      const picture = await response.json();
      version = String(picture.version);
      draw(picture);
    } catch (e) {
      $('picture').hidden = true;
      await new Promise(resolve => setTimeout(resolve, 2000));
    }
  }
  picturing = false;
}

// The live check of a message field as it is typed: its Shift-JIS bytes and
// the characters the board cannot show, its send button disabled while either
// refuses it. Returns the check, to run it at once.
function liveCheck(field, count, refused, send) {
  let timer = 0;
  const check = () => {
    clearTimeout(timer);
    timer = setTimeout(async () => {
      const {status, data} = await call('/api/check', {message: field.value});
      if (status !== 200) return;
      limit = data.limit;
      const over = data.bytes > data.limit;
      count.textContent = over ? t.tooLong(data.bytes, data.limit) : t.bytes(data.bytes, data.limit);
      count.classList.toggle('refused', over);
      refused.textContent = data.refused ? t.refused(data.refused) : '';
      send.disabled = over || data.refused !== '';
    }, 100);
  };
  field.addEventListener('input', check);
  return check;
}
let checkMessage = () => {};

async function change(fields) {
  const {status, data} = await call('/api/state', fields);
  if (status === 200) { show(data); say(t.done); }
  else if (status === 401) start();
  else say(data.error || String(status));
}

function buildColors() {
  t.colors.forEach((name, index) => {
    const label = document.createElement('label');
    label.className = 'color c' + index;
    const radio = document.createElement('input');
    radio.type = 'radio'; radio.name = 'color'; radio.value = String(index);
    radio.addEventListener('change', () => change({color: index}));
    label.append(radio, document.createTextNode(name));
    $('colors').append(label);
  });
}

async function start() {
  const {status, data} = await call('/api/state');
  if (status === 401) {
    $('controls').hidden = true; $('login').hidden = false; $('password').focus();
    document.dispatchEvent(new Event('loggedout'));
    return;
  }
  $('login').hidden = true; $('controls').hidden = false;
  show(data);
  // A logout only where a password is asked for.
  call('/api/session').then(({status, data}) => { $('logout').hidden = !(status === 200 && data.password); });
  $('message').value = data.message;
  checkMessage();
  watch();
  watchPicture();
}

document.addEventListener('DOMContentLoaded', () => {
  document.documentElement.lang = lang;
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = t[element.dataset.text];
  }
  document.title = t.title;
  buildColors();
  checkMessage = liveCheck($('message'), $('count'), $('refused'), $('send'));
  $('controls').addEventListener('submit', e => {
    e.preventDefault();
    change({message: $('message').value});
  });
  $('speedRange').addEventListener('input', () => { $('speed').value = $('speedRange').value; });
  $('speedRange').addEventListener('change', () => change({speed: Number($('speedRange').value)}));
  $('setSpeed').addEventListener('click', () => change({speed: Number($('speed').value)}));
  $('pause').addEventListener('click', () => change({paused: !paused}));
  $('brightness').addEventListener('input', () => {
    $('brightnessShown').textContent = $('brightness').value + ' %';
  });
  $('brightness').addEventListener('change', () => change({brightness: Number($('brightness').value)}));
  $('lit').addEventListener('click', () => change({on: !lit}));
  $('picture').setAttribute('aria-label', t.picture);
  $('logout').addEventListener('click', async () => {
    await call('/api/logout', {});
    start();
  });
  $('login').addEventListener('submit', async e => {
    e.preventDefault();
    const button = $('login').querySelector('button');
    if (button.disabled) return;  // one try at a time
    button.disabled = true;
    say('');
    const {status} = await call('/api/login', {password: $('password').value});
    $('password').value = '';
    button.disabled = false;
    if (status === 200) start();
    else say(status === 429 ? t.wait : t.wrong);
  });
  start();
});
)js";
  // In watch() the version starts empty, which VersionSeen() reads as none, so the first answer
  // comes at once; later ones wait up to 20 seconds, and a quiet board then repeats the same
  // version. The watching and picturing flags keep a repeated start() from adding a second loop.
  // show() leaves a focused speed or brightness control alone, so an event does not overwrite what
  // is being set. In draw() a column is eight hex digits, top row in the highest bit: 80000001
  // lights rows 0 and 31. At brightness 50, red's middle stop 254, 20, 36 becomes 127, 10, 18.
  return script;
}

// The script shows and hides elements through the hidden attribute, which browsers implement as a
// weak display: none that any display rule in this sheet overrides. The canvas and the buttons are
// given display: block, so #picture and #logout need their own [hidden] rules to disappear.
// Another element that gets a display value here and is hidden by the script needs such a rule
// too; the two forms get none and hide without help.
const std::string& PageStyle() {
  // Sizes in rem follow the root font size, not the 18px set on body. With a root of 16px, main is
  // at most 640px wide and leaves the canvas 608px; on a screen with one pixel per CSS pixel
  // draw() then rounds 608 / 48 to 13 pixels per LED, makes the canvas 624 by 416, and the width
  // of 100% scales it back to 608. The colour grid fits as many columns of at least 6.5rem as it
  // can: two on a phone 360px wide, so the seven colours take four rows.
  static const std::string style = std::string(R"css(
* { box-sizing: border-box; }
body { margin: 0; font: 18px/1.4 system-ui, sans-serif; background: #111; color: #eee; }
main { max-width: 40rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.4rem; margin: 0 0 .5rem; }
#now { min-height: 3rem; background: #000; color: #f93; padding: .5rem; border-radius: .3rem;
       white-space: pre-wrap; overflow-wrap: anywhere; }
label, legend { display: block; margin: .8rem 0 .3rem; font-weight: 600; }
textarea, input[type=password], input[type=number] { width: 100%; font: inherit; padding: .6rem;
       border-radius: .3rem; border: 1px solid #888; background: #222; color: #eee; }
button { display: block; width: 100%; min-height: 3rem; margin: .6rem 0; font: inherit;
         font-weight: 600; border: 0; border-radius: .4rem; background: #2a6; color: #fff; }
button:disabled { background: #555; color: #aaa; }
:focus-visible { outline: 3px solid #fd0; outline-offset: 2px; }
fieldset { border: 1px solid #555; border-radius: .4rem; margin: 1rem 0; padding: .3rem .6rem .6rem;
           display: grid; grid-template-columns: repeat(auto-fill, minmax(6.5rem, 1fr)); gap: .4rem; }
legend { padding: 0 .3rem; }
label.color { display: flex; align-items: center; gap: .4rem; min-height: 3rem; margin: 0;
              padding: 0 .5rem; border-radius: .4rem; background: #222; font-weight: 600; }
label.color input { width: 1.4rem; height: 1.4rem; margin: 0; }
.c0 { color: #f44; } .c1 { color: #4e4; } .c2 { color: #fa3; } .c3 { color: #68f; }
.c4 { color: #f5f; } .c5 { color: #4ee; } .c6 { color: #fff; }
.speed { display: flex; gap: .6rem; align-items: center; }
.speed input[type=range] { flex: 1; min-height: 3rem; }
.speed input[type=number] { width: 6.5rem; }
.refused { color: #f77; font-weight: 600; }
#count { margin: .3rem 0; }
#picture { display: block; width: 100%; height: auto; margin: .5rem 0; background: #000;
           border-radius: .3rem; }
#picture[hidden], #logout[hidden] { display: none; }
#brightnessShown { width: 4rem; text-align: right; }
)css") + SignageStyle();
  // The signage rules come last in the sheet, so where one of them is as specific as a rule above
  // and sets the same property, the signage rule wins. A change to a plain selector such as button
  // or label reaches the signage part of the page as well, since both share one document.
  return style;
}
