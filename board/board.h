#pragma once
// The board state and the operations on it.
//
// The state is owned by one thread, the owner (the GUI thread in the program):
// every member is read and written there, except those grouped below as
// atomic. The scroller (board/scroller.h) and the command sources are worker
// threads that only wait (the step's sleep, the blocking read) and hand each
// step or command to the owner through HandOff, so no lock guards the state
// and a paint never sees a frame that a layout is rewriting.
//
// Everything outside the board changes it through the operations below and
// reads it through the const accessors; tests reach inside through BoardPeer.
//
// Naming: the board's state keeps the m_ names by which its behaviour is
// described (m_speed, m_comment, ...); its own bookkeeping is named in the
// project's style, with a trailing underscore.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board_clock.h"
#include "board/board_store.h"
#include "board/board_view.h"
#include "board/column_frame.h"
#include "board/glyph_source.h"
#include "board/hand_off.h"
#include "board/led_picture.h"
#include "board/log_font.h"
#include "board/operator_requests.h"
#include "board/remote_command.h"
#include "board/schedule.h"
#include "board/scroll_step.h"
#include "board/signage.h"
#include "board/step_sleeper.h"

class Scroller;
struct SettingsValues;
class TextLayout;

class CBoard : private ScrollStepTaker {
 public:
  // The platform pieces the board works through. All must outlive the board.
  struct Environment {
    BoardStore& store;  // the profile in the program
    GlyphSource& glyphs;
    OperatorRequests& requests;
    HandOff& handOff;
    StepSleeper& sleeper;
    // The wall clock of the opening hours, the playlist and the notifications'
    // seconds; none: the system's (board/system_board_clock.h).
    BoardClock* clock = nullptr;
  };


  static constexpr size_t kDisplayTextSize = 2048;  // 2,047 bytes of text and a NUL

  // Loads every setting from the store and creates the display font.
  explicit CBoard(Environment env);
  // Stops and joins the worker threads first.
  ~CBoard();
  CBoard(const CBoard&) = delete;
  CBoard& operator=(const CBoard&) = delete;

  // ==== Operations, by the file that defines them ====

  // ---- board/board.cpp: the end of the workers ----
  // Wakes and joins every worker thread; after it no worker touches the board,
  // and every hand-off a command source waits in is refused. Called on the
  // owner thread once its event loop no longer runs; a second call does nothing more.
  void StopWorkers();
  const Environment& env() const { return env_; }

  // ---- board/board.cpp: observers (owner thread) ----
  // After every change of what View() holds, from any source, the board calls
  // each observer with the new state. Returns the observer's id for RemoveObserver.
  int AddObserver(BoardObserver observer);
  void RemoveObserver(int id);
  BoardView View() const;

  // ---- board/step_observers.cpp: step observers (owner thread) ----
  // After every scroll step the board calls each step observer. With none,
  // a step does no more than the check for one. Returns the id for RemoveStepObserver.
  int AddStepObserver(StepObserver observer);
  void RemoveStepObserver(int id);
  // What the LEDs show now: the visible columns at the scroll position, in the
  // colour shown and the board's brightness, nothing lit when dark.
  LedPicture Picture() const;

  // ---- board/operator_actions.cpp: what the person at the board does (owner thread) ----
  // A left click: pauses (the scroller, woken, opens the settings dialog), or
  // resumes a paused board.
  void Pause();
  void Resume();
  // A close request: the scroller, woken, leaves its loop without the dialog.
  void RequestClose();
  // The quit question answered No: the board runs on.
  void CancelClose();
  // Quitting was confirmed, or the board was told to end.
  void ConfirmQuit();

  // ---- board/commands.cpp: the commands of every command source ----
  // Each runs on the owner thread, changes the board and saves the setting in
  // the same step.
  void SetColor(int32_t colorIndex);
  void SetSpeed(uint16_t speed);
  // Replaces the message: it is laid out anew and scrolls in from the right.
  void SetMessage(std::string message);
  // Applies what set gives together (board/remote_control.cpp): one write of
  // the store, one announcement. A pause opens no dialog; a resume while the
  // settings dialog is open is left out (the dialog is the operator's), the
  // rest is applied. Dark: every LED unlit, no step taken, the message and the
  // scroll position kept; lit again, the scroll goes on where it stopped.
  void ApplySet(const BoardSetCommand& set);
  // One command from a command source (the UDP receiver, MQTT), on the source's
  // thread: handed to the owner and applied there. A refused hand-off means the
  // board is going away: nothing is applied or written. Commands are taken even
  // while a layout waits for the operator (RunRemote).
  void ApplyRemoteCommand(const RemoteCommand& command);
  // ApplyRemoteCommand as the sink of a command source.
  CommandSink RemoteCommandSink();

  // ---- board/showing.cpp: notifications, the playlist and the passes (owner thread) ----
  // Shows the notification now, cutting what shows (which comes back from its
  // start once it is done), or queues it behind the one shown. False, and
  // nothing changes, when kMaxWaitingNotifications wait already.
  bool Notify(Notification notification);
  // Notify as the sink of a command source, on the source's thread. False also
  // when the board is going away.
  std::function<bool(const Notification&)> NotificationSink();
  // Replaces the playlist and saves it. An entry under way ends its pass; then
  // the standing message, then the new playlist's due entries.
  void SetPlaylist(Playlist playlist);
  // SetPlaylist as the sink of a command source, on the source's thread.
  std::function<void(const Playlist&)> PlaylistSink();
  const Playlist& playlist() const { return playlist_; }
  // Observers of the passes' ends; each is called once per pass.
  int AddPassObserver(PassObserver observer);
  void RemovePassObserver(int id);
  // The scroller's wrap: the pass of what shows is done. Says so, decides what
  // shows next and lays it out.
  void EndPass();
  // What shows now: its text, colour and step speed.
  const std::string& ShownText() const;
  int32_t shownColor() const;
  uint16_t StepSpeed() const;
  ShowingKind showing() const { return showing_.kind; }
  size_t notificationsWaiting() const { return waiting_.size(); }

  // ---- board/opening_hours.cpp: dark and lit by the schedule (owner thread) ----
  // Applies the schedule's state for now and sets the wake for its next
  // change; a manual dark or lit holds until then. Called once at start.
  void StartSchedule();
  const std::optional<Schedule>& schedule() const { return schedule_; }
  // Problems found in the profile's playlist and schedule at start, one line each.
  const std::vector<std::string>& settingsProblems() const { return settingsProblems_; }

  // ---- board/layout.cpp: text layout (owner thread); the walk, the spacing and
  // the plots are TextLayout's (board/text_layout.h) ----
  // Copies m_comment (at most 2,047 bytes of it) into m_displayText and lays it out.
  void RefreshText();
  // Copies text into m_displayText, cut to 2,047 bytes, and sets m_textLength.
  void CopyDisplayText(const std::string& text);
  // Lays m_displayText out onto the frame from column 48 and sets m_textWidth.
  void LayoutText();
  // The font chooser after a glyph failure; on OK the font is re-created and saved.
  void ChooseFontAgain();
  // The transform handed to the glyph source, built from m_rotation.
  MAT2 GlyphTransform() const;

  // ---- board/scroll_step.cpp: the scroller (board/scroller.h) and its steps ----
  // Starts a scroller unless one is recorded; the test and the start are one
  // step. Any thread.
  void StartScroller();

  // ---- board/open_settings.cpp: the settings dialog ----
  // Fills, runs and applies the settings dialog. Owner thread.
  void OpenSettings();
  // Applies what the operator changed in the dialog (chosen differs from shown)
  // and writes it. Owner thread.
  void ApplyDialogValues(const SettingsValues& shown, const SettingsValues& chosen);
  static std::string ToEditText(std::string text);    // LF to CR LF
  static std::string FromEditText(std::string text);  // drops every CR

  // ---- board/settings.cpp: the settings at start and the font's save ----
  // Saves m_logFont in the store.
  void SaveFontSettings();

  // ==== Accessors (owner thread, unless marked) ====
  const ColumnFrame& columns() const { return m_columns; }
  uint32_t scrollPos() const { return m_scrollPos; }
  int32_t colorIndex() const { return m_colorIndex; }
  uint16_t speed() const { return m_speed; }
  const std::string& comment() const { return m_comment; }
  int32_t port() const { return m_port; }
  const LOGFONT& logFont() const { return m_logFont; }
  const DisplayFont* font() const { return m_font.get(); }
  int32_t rotation() const { return m_rotation; }
  int32_t penX() const { return m_penX; }
  int32_t textWidth() const { return m_textWidth; }
  std::string_view displayText() const {
    return {m_displayText, static_cast<size_t>(m_textLength)};
  }
  bool settingsOpen() const { return settingsOpen_; }
  bool lit() const { return lit_; }
  int32_t brightness() const { return brightness_; }
  // Any thread.
  bool paused() const { return m_paused != 0; }
  bool closing() const { return m_closing != 0; }
  bool quitConfirmed() const { return quitConfirmed_; }
  bool scrollerRecorded() const;

 private:
  // ---- board/scroll_step.cpp ----
  // The scroller's one call, on the owner thread: leaves the loop when the
  // board is paused, closing or dark (clearing run's record, opening the
  // settings dialog after a pause), else moves the view steps LED columns (one
  // unless a late step takes those that have come), ending the pass at a wrap
  // (EndPass), where it stops. Asks for a repaint either way. Returns the pause
  // before the next step and the steps moved, or nothing once it left.
  std::optional<ScrollStep> TakeStep(const void* run, uint32_t steps) override;
  // Gives the scroller's pause under way the length of the speed shown,
  // counted from the last step: a new speed shortens or lengthens the pause but
  // takes no step of its own.
  void RetimeScroller();

  friend class BoardPeer;  // tests/support/board_peer.h

  // ---- board/settings.cpp ----
  void LoadSettings();
  // ---- board/board.cpp ----
  void NotifyObservers(ChangeSource source);
  // ---- board/step_observers.cpp ----
  void NotifyStepObservers();
  // ---- board/settings.cpp ----
  void CreateDisplayFont();
  // ---- board/layout.cpp ----
  // Warns, lets the operator choose another font and clears the frame for a new start.
  void HandleGlyphFailure(int result);
  // Lays out m_comment after a remote command replaced it.
  void LayOutNewMessage();
  // ---- board/showing.cpp ----
  // What shows, and how far it has come.
  struct Showing {
    ShowingKind kind = ShowingKind::kMessage;
    Notification notification;   // kNotification
    PlaylistEntry entry;          // kPlaylist: a copy, so that a new playlist does not pull it away
    int index = 0;                // kPlaylist: its place in playlist_, -1 for a replaced playlist
    int passes = 0;               // its passes done so far
    std::optional<BoardClock::TimePoint> until;  // a notification's seconds end there
  };
  // Starts showing now from the start of its text.
  void Show(Showing next);
  // What the rotation shows after what shows now.
  Showing NextInRotation() const;
  BoardClock& clock() const;
  // The new standing message arrived: whether it shows now (nothing but a
  // notification holds it back). Switches a playlist entry off for it.
  bool StandingMessageShowsNow();
  // ---- board/opening_hours.cpp ----
  void ScheduledChange();

  // ---- Constant after construction ----
  Environment env_;

  // ---- Owner thread only (set up by the constructor) ----
  std::unique_ptr<DisplayFont> m_font;  // null after a glyph failure until a font is chosen
  LOGFONT m_logFont;
  uint32_t m_scrollPos = 0;     // frame word shown in the leftmost LED column (even)
  uint16_t m_speed = 0;         // the scroller sleeps m_speed + 1 ms per step
  int32_t m_textLength = 0;     // bytes of m_displayText that the layout walks
  int32_t m_rotation = 0;       // glyph rotation in degrees; nothing changes it
  int32_t m_colorIndex = 0;     // lit LED colour, 0 to 6 (any value can arrive)
  int32_t m_port = 0;           // UDP port; its low 16 bits count
  int32_t m_penX = 0;           // layout pen, in frame words
  int32_t m_textWidth = 0;      // width of the last layout, in frame words
  bool settingsOpen_ = false;  // the settings dialog is open
  bool lit_ = true;            // false: dark, no LED lit and no scroller
  bool pausedFromAfar_ = false;  // the pause came from a command source: no dialog
  int32_t brightness_ = 100;     // of the lit LEDs, 1 to 100 %
  ColumnFrame m_columns;
  std::string m_comment;                 // the message: Shift-JIS bytes, bare LF line breaks
  char m_displayText[kDisplayTextSize];  // NUL-terminated copy of m_comment for the layout
  bool layingOut_ = false;     // a layout is under way (maybe waiting for the operator)
  bool textReplaced_ = false;  // a newer message replaced its text meanwhile
  bool layoutPosted_ = false;  // a layout of a new message is scheduled
  std::vector<std::pair<int, BoardObserver>> observers_;
  int lastObserverId_ = 0;
  std::vector<std::pair<int, StepObserver>> stepObservers_;
  int lastStepObserverId_ = 0;
  std::vector<std::pair<int, PassObserver>> passObservers_;
  int lastPassObserverId_ = 0;
  Showing showing_;                  // what shows
  Showing interrupted_;              // what a notification cut, to come back from its start
  std::deque<Notification> waiting_;  // behind the notification shown
  Playlist playlist_;
  std::optional<Schedule> schedule_;
  std::vector<std::string> settingsProblems_;
  std::unique_ptr<BoardClock> ownClock_;  // when the environment gives none
  std::unique_ptr<Scroller> scroller_;    // its threads, their pacing and their grid of steps

  // ---- Any thread, atomic ----
  std::atomic<int32_t> m_closing{0};  // the quit question is open, or quitting was confirmed
  std::atomic<int32_t> m_paused{0};   // a left click paused the board
  // Quitting was confirmed (or the board was told to end): a layout asks the
  // operator nothing more and ends, so that the run can end.
  std::atomic<bool> quitConfirmed_{false};
  // kMaxWaitingNotifications wait (set on the owner thread, read by NotificationSink).
  std::atomic<bool> notificationsFull_{false};
};
