/*
 * Scripts the pauses between a board's scroll steps so that a test decides when each one ends. A
 * step reports its pause through StepTaken, which records it; AwaitPause then blocks that scroller
 * until a release, a wake or shutdown. One mutex guards this state, and changes that can end a
 * wait notify the condition variable. The fixture builds the board on these doubles, and Steps
 * pairs releases with pumping the Qt event loop.
 */
#include "tests/support/board_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "board/qt_event_loop_poster.h"
#include "tests/support/board_peer.h"

void ScriptedSleeper::StepTaken(const void* scroller, std::optional<Pause> pause) {
  std::lock_guard lock(mutex_);
  taken_[scroller] = pause;
  if (pause) {
    durations_.push_back(pause->ms);
    pauses_.push_back(*pause);
    alreadyPassed_.push_back(Clock::now() - pause->from);
  }
  changed_.notify_all();
}

StepSleeper::Outcome ScriptedSleeper::AwaitPause(const void* scroller, std::optional<Pause>) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    if (shutdown_) return true;
    const auto step = taken_.find(scroller);
    // A step without a pause returns at once, spending neither a wake nor a release.
    return step != taken_.end() && (!step->second || woken_ || released_ > 0);
  });
  if (shutdown_) return Outcome{Outcome::kShutdown};
  const std::optional<Pause> pause = taken_[scroller];
  // Consumed here, so the next call waits for a new StepTaken.
  taken_.erase(scroller);
  if (!pause) return Outcome{Outcome::kLeft};
  // A wake goes first and leaves the releases alone: with released_ at 2, a woken sleep still
  // leaves 2. Wakes before it collapse into one.
  if (woken_) {
    woken_ = false;
    ++sleepsWoken_;
  } else {
    --released_;
  }
  return Outcome{Outcome::kPassed, pause->ms};
}

void ScriptedSleeper::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

void ScriptedSleeper::Retime(uint32_t ms) {
  std::lock_guard lock(mutex_);
  newLengths_.push_back(ms);
}

std::vector<uint32_t> ScriptedSleeper::newLengths() const {
  std::lock_guard lock(mutex_);
  return newLengths_;
}

size_t ScriptedSleeper::sleepsWoken() const {
  std::lock_guard lock(mutex_);
  return sleepsWoken_;
}

void ScriptedSleeper::WakeForShutdown() {
  std::lock_guard lock(mutex_);
  shutdown_ = true;
  changed_.notify_all();
}

void ScriptedSleeper::Release(int n) {
  std::lock_guard lock(mutex_);
  released_ += n;
  changed_.notify_all();
}

std::vector<uint32_t> ScriptedSleeper::durations() const {
  std::lock_guard lock(mutex_);
  return durations_;
}

std::vector<StepSleeper::Clock::duration> ScriptedSleeper::alreadyPassed() const {
  std::lock_guard lock(mutex_);
  return alreadyPassed_;
}

std::vector<StepSleeper::Pause> ScriptedSleeper::pauses() const {
  std::lock_guard lock(mutex_);
  return pauses_;
}

size_t ScriptedSleeper::sleepsStarted() const {
  std::lock_guard lock(mutex_);
  return durations_.size();
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Checked before the deadline, so a condition that already holds succeeds even with a zero
  // timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

BoardFixture::BoardFixture() : handOff(std::make_unique<HandOff>(QtEventLoopPoster(), QtEventLoopTimedPoster())) {}

BoardFixture::~BoardFixture() {
  // board is null if Build was never called. Workers stop while the sleeper and clock still exist.
  if (board) board->StopWorkers();
}

CBoard& BoardFixture::Build() {
  clock.HoldSteps(StepSleeper::Clock::now());
  return Build(sleeper);
}

CBoard& BoardFixture::Build(StepSleeper& otherSleeper) {
  board = std::make_unique<CBoard>(
      CBoard::Environment{profile, glyphs, requests, *handOff, otherSleeper, &clock});
  return *board;
}

void BoardFixture::SetMessage(const std::string& message) {
  BoardPeer::comment(*board) = message;
  board->RefreshText();
}

bool BoardFixture::ScrollerRecorded() {
  return board->scrollerRecorded();
}

void BoardFixture::Steps(int n) {
  // One sleep must be outstanding: after Steps(3) on a fresh board, released is 3 and
  // sleepsStarted 4. A sleep ended by Wake adds a start but no release, which upsets this
  // equality.
  ASSERT_TRUE(PumpUntil([&] { return sleeper.sleepsStarted() == released + 1; }));
  sleeper.Release(n);
  released += static_cast<size_t>(n);
  ASSERT_TRUE(PumpUntil([&] { return sleeper.sleepsStarted() == released + 1; }));
}
