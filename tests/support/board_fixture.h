#pragma once
// A board on test doubles: an in-memory profile, the fake font, scripted operator
// requests, a hand-off onto the test's Qt event loop and a sleeper that lets the
// test decide when each step's sleep ends.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "board/board.h"
#include "settings/memory_profile.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_requests.h"

// Each pause is recorded as its step ends (its duration, and how long before
// that it began), and its wait ends when the test releases it or the board
// wakes it. A new length is recorded and ends nothing.
class ScriptedSleeper : public StepSleeper {
 public:
  void StepTaken(const void* scroller, std::optional<Pause> pause) override;
  Outcome AwaitPause(const void* scroller, std::optional<Pause> expected) override;
  void Wake() override;
  void Retime(uint32_t ms) override;
  void WakeForShutdown() override;
  // Lets n more sleeps end.
  void Release(int n);
  std::vector<uint32_t> durations() const;
  std::vector<Clock::duration> alreadyPassed() const;
  std::vector<Pause> pauses() const;  // each step's pause as the step gave it
  size_t sleepsStarted() const;  // pauses begun
  size_t sleepsWoken() const;  // sleeps that a wake ended
  std::vector<uint32_t> newLengths() const;  // what Retime was given, in order

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<const void*, std::optional<Pause>> taken_;  // guarded by mutex_: steps taken, not yet awaited
  std::vector<uint32_t> durations_;  // guarded by mutex_
  std::vector<Clock::duration> alreadyPassed_;  // guarded by mutex_
  std::vector<Pause> pauses_;        // guarded by mutex_
  std::vector<uint32_t> newLengths_;  // guarded by mutex_
  int released_ = 0;                 // guarded by mutex_
  bool woken_ = false;               // guarded by mutex_
  size_t sleepsWoken_ = 0;           // guarded by mutex_
  bool shutdown_ = false;            // guarded by mutex_
};

// Runs the test thread's event loop until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

class BoardFixture {
 public:
  BoardFixture();
  ~BoardFixture();

  // Builds the board from the profile as it stands (tests set entries first),
  // on the scripted sleeper and with the steps' clock held where it stands now
  // (clock.MoveSteps moves it): every step is on time unless the test says not.
  CBoard& Build();
  // The same with another sleeper, such as the real one on the wall clock.
  CBoard& Build(StepSleeper& otherSleeper);
  // Sets the message and lays it out, as the first layout at start does.
  void SetMessage(const std::string& message);
  bool ScrollerRecorded();
  // Waits until the scroller sleeps, lets n of its sleeps end, and waits until
  // it sleeps again after them. released counts the sleeps let end so far.
  void Steps(int n);
  size_t released = 0;

  MemoryProfile profile;
  FakeGlyphSource glyphs;
  RecordingRequests requests;
  std::unique_ptr<HandOff> handOff;
  ScriptedSleeper sleeper;
  ManualClock clock;
  std::unique_ptr<CBoard> board;
};
