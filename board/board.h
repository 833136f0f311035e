#pragma once
// The board state and the engine operations on it.
//
// The state is owned by one thread, the owner (the GUI thread in the program):
// every member is read and written there, except those grouped below as atomic
// or guarded by m_scrollerMutex. The scroller and the receiver are
// worker threads that only wait (the step's sleep, the blocking read) and hand
// each step or command to the owner through HandOff, so no lock guards the
// state and a paint never sees a frame that a layout is rewriting.
//
// The object is large (the frame alone is 786,432 bytes): create it on the heap.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/column_frame.h"
#include "board/glyph_source.h"
#include "board/hand_off.h"
#include "board/log_font.h"
#include "board/operator_requests.h"
#include "board/step_sleeper.h"
#include "board/worker_thread.h"

class Profile;  // settings/profile.h
struct RemoteCommand;
class CommandReceiver;
class TextLayout;

class CBoard {
 public:
  // The platform pieces the board works through. All must outlive the board.
  struct Environment {
    Profile& profile;
    GlyphSource& glyphs;
    OperatorRequests& requests;
    HandOff& handOff;
    StepSleeper& sleeper;
  };

  static constexpr size_t kDisplayTextSize = 2048;  // 2,047 bytes of text and a NUL

  // ==== Member functions, by the file that defines them ====

  // ---- board/board.cpp: construction, the text copy, the end of the workers ----
  // Loads every setting from the profile and creates the display font.
  explicit CBoard(Environment env);
  // Stops and joins the worker threads first.
  ~CBoard();
  CBoard(const CBoard&) = delete;
  CBoard& operator=(const CBoard&) = delete;
  // Copies m_comment (at most 2,047 bytes of it) into m_displayText and lays it out.
  void RefreshText();
  // Copies text into m_displayText, cut to 2,047 bytes, and sets m_textLength.
  void CopyDisplayText(const std::string& text);
  // Wakes and joins every worker thread; after it no worker touches the board.
  // Called on the owner thread once its event loop no longer runs.
  void StopWorkers();
  const Environment& env() const { return m_env; }

  // ---- board/layout.cpp: text layout (owner thread); the walk, the spacing and
  // the plots are TextLayout's (board/text_layout.h) ----
  // Lays m_displayText out onto the frame from column 48 and sets m_textWidth.
  void LayoutText();
  // Each draws at pen on m_columns with m_font, advances m_penX and returns
  // 0 (placed), 1 (glyph not available) or 2 (glyph over 32 x 32).
  int DrawDoubleByteChar(uint16_t code, int32_t pen);
  int DrawSingleByteChar(uint8_t ch, int32_t pen);
  // Places one glyph bitmap at pen and advances m_penX by width + 2 + originX columns.
  void PlotGlyph(const uint8_t* bitmap, uint16_t width, uint16_t height, int32_t originX,
                 int32_t offsetY, int32_t pen);
  // The font chooser after a glyph failure; on OK the font is re-created and saved.
  void ChooseFontAgain();
  // The transform handed to the glyph source, built from m_rotation.
  MAT2 GlyphTransform() const;

  // ---- board/scroller.cpp: the scroller ----
  // Starts a scroller unless one is recorded; the test and the start are one
  // step. Any thread.
  void StartScroller();
  // The scroller thread's body.
  void ScrollThreadProc(WorkerThread* self);
  // Ends the scroller's step sleep at once, so that a pause, a close request or
  // a new message takes effect now rather than when a long step ends. Any thread.
  void WakeScroller();
  // Gives the step sleep under way the length of m_speed, counted from the last
  // step: a new speed shortens or lengthens the pause but takes no step of its
  // own. Owner thread (it reads m_speed).
  void RetimeScroller();

  // ---- remote/receiver.cpp: the UDP receiver (socket, gate and thread are
  // CommandReceiver's, remote/command_receiver.h) ----
  // Starts the receiver thread unless it runs. Owner thread.
  void StartReceiver();
  // The receiver thread's body: CommandReceiver::ReceiveLoop.
  void ReceiveThreadProc();
  // One datagram through the started receiver's gate to ApplyRemoteCommand:
  // CommandReceiver::HandleDatagram. Nothing before StartReceiver.
  void HandleDatagram(std::string_view bytes, std::optional<uint32_t> sender);
  // Applies one parsed command to the board and the profile. Called on the
  // receiver's (or another command source's) thread; each change and its
  // profile write are handed to the owner together.
  void ApplyRemoteCommand(const RemoteCommand& command);
  // ApplyRemoteCommand as the sink of a command source (the UDP receiver, MQTT).
  std::function<void(const RemoteCommand&)> RemoteCommandSink();
  // The port the receiver is bound to; 0 before it is started or bound. Any thread.
  uint16_t ReceiverPort() const;

  // ---- settings/settings_store.cpp: the settings store ----
  // Writes the 14 "Font32" entries from m_logFont.
  void SaveFontSettings();

  // ---- settings/open_settings.cpp: the settings dialog ----
  // Fills, runs and applies the settings dialog. Owner thread.
  void OpenSettings();
  static std::string ToEditText(std::string text);    // LF to CR LF
  static std::string FromEditText(std::string text);  // drops every CR

  // ==== Board state, by who may touch it ====

  // ---- Owner thread only (set up by the constructor, board/board.cpp) ----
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
  bool m_settingsOpen = false;  // the settings dialog is open
  WorkerThread* m_pReceiveThread = nullptr;  // the receiver, once started
  ColumnFrame m_columns;
  std::string m_comment;                 // the message: Shift-JIS bytes, bare LF line breaks
  char m_displayText[kDisplayTextSize];  // NUL-terminated copy of m_comment for the layout

  // ---- Any thread, atomic ----
  std::atomic<int32_t> m_closing{0};  // the quit question is open, or quitting was confirmed
  std::atomic<int32_t> m_paused{0};   // a left click paused the board
  // Quitting was confirmed (or the board was told to end): a layout asks the
  // operator nothing more and ends, so that the run can end.
  std::atomic<bool> m_quitConfirmed{false};

  // ---- Guarded by m_scrollerMutex (board/scroller.cpp) ----
  WorkerThread* m_pScrollThread = nullptr;  // the recorded scroller

 private:
  // ---- board/board.cpp ----
  void CreateDisplayFont();
  // ---- settings/settings_store.cpp ----
  void LoadSettings();
  // ---- board/layout.cpp ----
  // Takes a draw's pen into m_penX and drops the font after a failure; returns result.
  int PenAfter(const TextLayout& layout, int result);
  // Warns, lets the operator choose another font and clears the frame for a new start.
  void HandleGlyphFailure(int result);
  // Lays out m_comment after a remote command replaced it.
  void LayOutNewMessage();
  // ---- board/scroller.cpp ----
  void ReapFinishedScrollers();  // with m_scrollerMutex held
  // ---- remote/receiver.cpp ----
  // Wakes the receiver's blocking read and joins it.
  void StopReceiver();

  // ---- Constant after construction ----
  Environment m_env;

  // ---- Owner thread only ----
  // The receiver, once started. A shared_ptr because its deleter is fixed where
  // it is made (remote/receiver.cpp), so board/ needs no definition of the class.
  std::shared_ptr<CommandReceiver> m_receiver;
  bool m_layingOut = false;     // a layout is under way (maybe waiting for the operator)
  bool m_textReplaced = false;  // a newer message replaced its text meanwhile
  bool m_layoutPosted = false;  // a layout of a new message is scheduled

  // ---- Any thread, atomic ----
  std::atomic<bool> m_stopping{false};  // StopWorkers has begun: no worker starts

  // ---- Guarded by m_scrollerMutex ----
  std::mutex m_scrollerMutex;
  std::vector<std::unique_ptr<WorkerThread>> m_scrollers;  // every scroller not yet joined
};
