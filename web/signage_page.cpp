/*
 * Supplies the notification form and the playlist view as three constant texts: markup, script and
 * style. The markup starts hidden; the script shows it at a boardstate event and hides it at
 * loggedout. Each boardstate also updates the line on what is showing and fetches the playlist
 * when its version is new. The form and the save button send JSON through call and report the
 * outcome with say. The element ids tie the three texts together, so renaming one means changing
 * it in each text that uses it.
 */
#include "web/signage_page.h"

// The page's notification panel and its view of the playlist. The script runs
// after the page's own (both deferred, in order) and uses its helpers: call,
// say, liveCheck, t and $. Every text from the board is set with textContent.

const std::string& SignageHtml() {
  // The data-text values are keys of texts.en and texts.ja in SignageScript, so a new one needs an
  // entry in both. The option values passes and seconds are more than labels: the script uses the
  // chosen one as the key of the number it sends. max="100" fits passes, the unit selected at the
  // start; the script changes it with the unit. notifyColor is empty here because the script fills
  // it from the page's colour names.
  static const std::string html = R"html(
<section id="signage" hidden>
<form id="notify" aria-labelledby="notifyTitle">
  <h2 id="notifyTitle" data-text="notification">Notification</h2>
  <label for="notifyText" data-text="notifyText">Text</label>
  <textarea id="notifyText" rows="2" required aria-describedby="notifyCount notifyRefused"></textarea>
  <p id="notifyCount" aria-live="polite"></p>
  <p id="notifyRefused" class="refused" role="alert"></p>
  <label for="notifyColor" data-text="notifyColor">Colour</label>
  <select id="notifyColor"></select>
  <label for="notifyLength" data-text="notifyLength">Show for</label>
  <div class="speed">
    <input id="notifyLength" type="number" min="1" max="100" value="1" inputmode="numeric" required>
    <select id="notifyUnit" aria-labelledby="notifyUnitLabel">
      <option value="passes" data-text="passes">passes</option>
      <option value="seconds" data-text="seconds">seconds</option>
    </select>
  </div>
  <span id="notifyUnitLabel" hidden data-text="notifyUnit">Passes or seconds</span>
  <button type="submit" id="notifySend" data-text="notifySend">Send the notification</button>
</form>

<section id="playlistView" aria-labelledby="playlistTitle">
  <h2 id="playlistTitle" data-text="playlist">Playlist</h2>
  <p id="showingNow" aria-live="polite"></p>
  <p id="playlistEmpty" data-text="playlistEmpty">No playlist: the standing message shows.</p>
  <ol id="playlist"></ol>
  <details id="playlistEdit">
    <summary data-text="playlistEdit">Edit the playlist as JSON</summary>
    <label for="playlistJson" data-text="playlistJson">Playlist (JSON)</label>
    <textarea id="playlistJson" rows="6" spellcheck="false"></textarea>
    <button type="button" id="playlistSave" data-text="playlistSave">Replace the playlist</button>
  </details>
</section>
</section>
)html";
  // The text is built at the first call, once even if several threads call together, and lives
  // until the program ends, so the reference stays valid.
  return html;
}

// playlistVersion decides when the playlist is fetched: null means none is loaded. A first state
// without a version fetches and stores undefined, so further ones without a version fetch nothing,
// while a later version 3 differs and fetches once more. A failed fetch leaves the old value, so
// the next boardstate tries again. Logging out sets null, so the next login loads the list anew.
// showPlaylist leaves the JSON box alone while it has the focus, or an update would wipe out what
// the user is typing.
const std::string& SignageScript() {
  // 'use strict' has to stay the first statement, or it has no effect. checkNotification begins as
  // an empty function, so a boardstate before DOMContentLoaded can call it. The colour is left out
  // of the request when the board's own is chosen; otherwise it is the index in t.colors. A length
  // of 5 with passes chosen sends passes: 5. Changing the unit moves only the limit, not the
  // number: 500 typed for seconds is refused by the browser's form check once the unit is passes.
  static const std::string script = R"js('use strict';
Object.assign(texts.en, {
  notification: 'Notification', notifyText: 'Text', notifyColor: 'Colour', boardColor: "The board's colour",
  notifyLength: 'Show for', passes: 'passes', seconds: 'seconds', notifyUnit: 'Passes or seconds',
  notifySend: 'Send the notification', notified: 'The notification is on its way.',
  playlist: 'Playlist', playlistEmpty: 'No playlist: the standing message shows.',
  playlistEdit: 'Edit the playlist as JSON', playlistJson: 'Playlist (JSON)',
  playlistSave: 'Replace the playlist', playlistSaved: 'The playlist is replaced.',
  everyDay: 'every day', allDay: 'all day', timesShown: n => n === 1 ? '1 pass' : `${n} passes`,
  showingNow: (kind, waiting) => ({
    notification: 'Now: a notification' + (waiting ? `, ${waiting} more waiting` : ''),
    playlist: 'Now: an entry of the playlist', message: 'Now: the standing message'})[kind],
});
Object.assign(texts.ja, {
  notification: 'お知らせ', notifyText: '文面', notifyColor: '色', boardColor: '掲示板の色',
  notifyLength: '表示する長さ', passes: '回', seconds: '秒', notifyUnit: '回数または秒数',
  notifySend: 'お知らせを送る', notified: 'お知らせを送りました。',
  playlist: 'プレイリスト', playlistEmpty: 'プレイリストはありません。通常のメッセージを表示します。',
  playlistEdit: 'プレイリストを JSON で編集', playlistJson: 'プレイリスト (JSON)',
  playlistSave: 'プレイリストを置き換える', playlistSaved: 'プレイリストを置き換えました。',
  everyDay: '毎日', allDay: '終日', timesShown: n => `${n} 回`,
  showingNow: (kind, waiting) => ({
    notification: '現在: お知らせ' + (waiting ? ` (ほかに ${waiting} 件待ち)` : ''),
    playlist: '現在: プレイリストの項目', message: '現在: 通常のメッセージ'})[kind],
});

function showPlaylist(playlist) {
  const list = $('playlist');
  list.replaceChildren();
  for (const entry of playlist.entries) {
    const item = document.createElement('li');
    const text = document.createElement('span');
    text.className = 'entryText';
    text.textContent = entry.message;
    const when = document.createElement('span');
    when.className = 'entryWhen';
    when.textContent = [entry.days || t.everyDay, entry.hours || t.allDay,
                        t.timesShown(entry.passes || 1)].join(' · ');
    item.append(text, when);
    list.append(item);
  }
  $('playlistEmpty').hidden = playlist.entries.length !== 0;
  if (document.activeElement !== $('playlistJson')) $('playlistJson').value = JSON.stringify(playlist, null, 1);
}

let playlistVersion = null;
let checkNotification = () => {};
// version: the events' playlist_version; undefined where the state came without
// one, when the playlist is fetched only if the page has none yet.
async function loadPlaylist(version) {
  if (version === undefined ? playlistVersion !== null : version === playlistVersion) return;
  const {status, data} = await call('/api/playlist');
  if (status !== 200) return;
  playlistVersion = version;
  showPlaylist(data);
}

document.addEventListener('boardstate', e => {
  if ($('signage').hidden) checkNotification();  // the count from the start, once logged in
  $('signage').hidden = false;
  $('showingNow').textContent = t.showingNow(e.detail.state.showing, e.detail.state.notifications_waiting);
  loadPlaylist(e.detail.playlistVersion);
});
document.addEventListener('loggedout', () => { $('signage').hidden = true; playlistVersion = null; });

document.addEventListener('DOMContentLoaded', () => {
  const none = document.createElement('option');
  none.value = ''; none.textContent = t.boardColor;
  $('notifyColor').append(none);
  t.colors.forEach((name, index) => {
    const option = document.createElement('option');
    option.value = String(index); option.textContent = name;
    $('notifyColor').append(option);
  });
  checkNotification = liveCheck($('notifyText'), $('notifyCount'), $('notifyRefused'), $('notifySend'));
  $('notifyUnit').addEventListener('change', () => {
    $('notifyLength').max = $('notifyUnit').value === 'passes' ? '100' : '86400';
  });
  $('notify').addEventListener('submit', async e => {
    e.preventDefault();
    const notification = {message: $('notifyText').value};
    if ($('notifyColor').value !== '') notification.color = Number($('notifyColor').value);
    notification[$('notifyUnit').value] = Number($('notifyLength').value);
    const {status, data} = await call('/api/notify', notification);
    if (status === 200) say(t.notified);
    else if (status === 401) start();
    else say(data.error || String(status));
  });
  $('playlistSave').addEventListener('click', async () => {
    let playlist;
    try { playlist = JSON.parse($('playlistJson').value); } catch (error) { say(String(error.message)); return; }
    const {status, data} = await call('/api/playlist', playlist);
    if (status === 200) { showPlaylist(data); say(t.playlistSaved); }
    else if (status === 401) start();
    else say(data.error || String(status));
  });
});
)js";
  return script;
}

// These rules join the page's stylesheet, so the ones for plain h2, select and summary reach such
// elements anywhere on the page.
const std::string& SignageStyle() {
  // pre-wrap keeps the spaces and line breaks of an entry's message, and overflow-wrap lets a long
  // unbroken word wrap instead of widening the page. The flex on .speed select works only while
  // .speed is a flex container, which is not set here.
  static const std::string style = R"css(
h2 { font-size: 1.2rem; margin: 1.6rem 0 .3rem; }
select { width: 100%; font: inherit; padding: .6rem; border-radius: .3rem; border: 1px solid #888;
         background: #222; color: #eee; min-height: 3rem; }
.speed select { flex: 1; }
#playlist { padding-left: 1.6rem; }
#playlist li { margin: .4rem 0; }
.entryText { display: block; white-space: pre-wrap; overflow-wrap: anywhere; }
.entryWhen { display: block; color: #aaa; font-size: .9rem; }
summary { min-height: 3rem; padding: .7rem 0; cursor: pointer; font-weight: 600; }
#playlistJson { font-family: monospace; font-size: .9rem; }
)css";
  return style;
}
