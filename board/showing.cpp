// What the board scrolls: the standing message, notifications and the playlist.
//
// A notification cuts what shows at once and shows for its passes (or, given
// seconds, until the pass under way when they are up ends); the ones that come
// meanwhile wait in order, at most kMaxWaitingNotifications; after the last,
// what was cut comes back from its start. Otherwise the playlist's due entries
// take turns, each for its passes, with the standing message once between two
// rounds; with no entry due the standing message shows alone. Whether an entry
// is due is decided when its turn comes, in local time. Each change of what
// shows is announced to the observers; each pass's end to the pass observers.

#include <utility>

#include "board/board.h"
#include "board/scroller.h"

BoardClock& CBoard::clock() const {
  if (env_.clock != nullptr) return *env_.clock;
  return *ownClock_;
}

const std::string& CBoard::ShownText() const {
  switch (showing_.kind) {
    case ShowingKind::kNotification: return showing_.notification.message;
    case ShowingKind::kPlaylist: return showing_.entry.message;
    case ShowingKind::kMessage: break;
  }
  return m_comment;
}

int32_t CBoard::shownColor() const {
  if (showing_.kind == ShowingKind::kNotification) return showing_.notification.colorIndex.value_or(m_colorIndex);
  if (showing_.kind == ShowingKind::kPlaylist) return showing_.entry.colorIndex.value_or(m_colorIndex);
  return m_colorIndex;
}

uint16_t CBoard::StepSpeed() const {
  if (showing_.kind == ShowingKind::kNotification) return showing_.notification.speed.value_or(m_speed);
  if (showing_.kind == ShowingKind::kPlaylist) return showing_.entry.speed.value_or(m_speed);
  return m_speed;
}

int CBoard::AddPassObserver(PassObserver observer) {
  passObservers_.emplace_back(++lastPassObserverId_, std::move(observer));
  return lastPassObserverId_;
}

void CBoard::RemovePassObserver(int id) {
  std::erase_if(passObservers_, [id](const auto& entry) { return entry.first == id; });
}

void CBoard::Show(Showing next) {
  const uint16_t speedBefore = StepSpeed();
  showing_ = std::move(next);
  if (showing_.kind == ShowingKind::kNotification && showing_.notification.seconds && !showing_.until) {
    showing_.until = clock().Now() + std::chrono::seconds(*showing_.notification.seconds);
  }
  m_scrollPos = 0;
  // The step under way takes what shows now's speed.
  if (StepSpeed() != speedBefore) RetimeScroller();
  env_.requests.Repaint();
}

bool CBoard::Notify(Notification notification) {
  if (showing_.kind == ShowingKind::kNotification) {
    if (waiting_.size() >= kMaxWaitingNotifications) return false;
    waiting_.push_back(std::move(notification));
    notificationsFull_ = waiting_.size() >= kMaxWaitingNotifications;
    NotifyObservers(ChangeSource::kRemote);
    return true;
  }
  // What shows is cut; it comes back from its start, its passes done so far kept.
  interrupted_ = showing_;
  Showing next;
  next.kind = ShowingKind::kNotification;
  next.notification = std::move(notification);
  Show(std::move(next));
  LayOutNewMessage();
  if (lit_ && m_paused == 0 && m_closing == 0) StartScroller();
  scroller_->Wake();  // the notification starts moving now
  NotifyObservers(ChangeSource::kRemote);
  return true;
}

std::function<bool(const Notification&)> CBoard::NotificationSink() {
  return [this](const Notification& notification) {
    // A full queue refuses on the source's thread: a burst of refused
    // notifications costs the owner thread no hand-off each. Should a pass end
    // meanwhile, the refusal is as if it had come a moment earlier.
    if (notificationsFull_) return false;
    bool accepted = false;
    const bool ran = env_.handOff.RunRemote([&] { accepted = Notify(notification); });
    return ran && accepted;
  };
}

void CBoard::SetPlaylist(Playlist playlist) {
  playlist_ = std::move(playlist);
  env_.store.SavePlaylist(playlist_);
  // The entry under way is of the old playlist: it ends its pass, and the
  // rotation goes on with the standing message. One cut by a notification
  // comes back as it was.
  if (showing_.kind == ShowingKind::kPlaylist) {
    showing_.index = -1;
    showing_.entry.passes = showing_.passes + 1;
  }
  if (interrupted_.kind == ShowingKind::kPlaylist) interrupted_.index = -1;
  NotifyObservers(ChangeSource::kRemote);
}

std::function<void(const Playlist&)> CBoard::PlaylistSink() {
  return [this](const Playlist& playlist) { env_.handOff.RunRemote([&] { SetPlaylist(playlist); }); };
}

CBoard::Showing CBoard::NextInRotation() const {
  Showing next;  // the standing message
  // After the standing message a round starts from the first entry; after an
  // entry it goes on with the next one due. An entry of a replaced playlist
  // ends its round.
  int from = 0;
  if (showing_.kind == ShowingKind::kPlaylist) {
    if (showing_.index < 0) return next;
    from = showing_.index + 1;
  }
  if (playlist_.entries.empty()) return next;
  const LocalTime now = LocalTimeAt(clock().Now());
  for (int i = from; i < static_cast<int>(playlist_.entries.size()); ++i) {
    if (!EntryDueAt(playlist_.entries[static_cast<size_t>(i)], now)) continue;
    next.kind = ShowingKind::kPlaylist;
    next.entry = playlist_.entries[static_cast<size_t>(i)];
    next.index = i;
    return next;
  }
  return next;
}

void CBoard::EndPass() {
  ++showing_.passes;
  if (!passObservers_.empty()) {
    PassDone pass{showing_.kind, ShownText(), showing_.passes, std::nullopt, std::nullopt};
    if (showing_.kind == ShowingKind::kNotification && !showing_.notification.seconds) {
      pass.of = showing_.notification.passes;
    }
    if (showing_.kind == ShowingKind::kPlaylist) {
      pass.of = showing_.entry.passes;
      if (showing_.index >= 0) pass.index = showing_.index + 1;
    }
    for (const auto& [id, observer] : passObservers_) observer(pass);
  }
  bool changed = false;
  if (showing_.kind == ShowingKind::kNotification) {
    const bool done = showing_.until ? clock().Now() >= *showing_.until
                                     : showing_.passes >= showing_.notification.passes;
    if (done) {
      if (!waiting_.empty()) {
        Showing next;
        next.kind = ShowingKind::kNotification;
        next.notification = std::move(waiting_.front());
        waiting_.pop_front();
        notificationsFull_ = false;
        Show(std::move(next));
      } else {
        Show(std::exchange(interrupted_, Showing{}));
      }
      changed = true;
    }
  } else if (showing_.kind == ShowingKind::kMessage || showing_.passes >= showing_.entry.passes) {
    Showing next = NextInRotation();
    if (next.kind != ShowingKind::kMessage || showing_.kind != ShowingKind::kMessage) {
      Show(std::move(next));
      changed = true;
    }
  }
  RefreshText();
  if (changed) NotifyObservers(ChangeSource::kRemote);
}

bool CBoard::StandingMessageShowsNow() {
  if (showing_.kind == ShowingKind::kNotification) {
    // After the notifications the standing message comes back, the new one.
    interrupted_ = Showing{};
    return false;
  }
  if (showing_.kind == ShowingKind::kPlaylist) {
    Show(Showing{});
  }
  showing_.passes = 0;  // the new message's passes count from its start
  return true;
}
