#pragma once
// What the MQTT link knows of each command topic's retained command, so that
// one handed over again at a reconnect or a restart is not taken again over a
// newer change. Command thread only.
//
// A command that comes with the retain flag is the topic's retained one: it is
// remembered (TakenCommands, so that a restart knows it). Under MQTT 5 the
// board subscribes so that the flag stays on what is forwarded live, and a
// command without it is none. Under 3.1.1 a broker sets the flag only on what
// a new subscription hands over: a command forwarded live may have been
// published retained or not, so each one is remembered as one that may be,
// beside the one known to be, and neither takes the other's place. Once a new
// subscription hands over the retained one, those that came live before it are
// known not to be it any more, and are forgotten.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "settings/remote_entries.h"

class RetainedMarks {
 public:
  // The commands that may be the retained one, per topic, at most.
  static constexpr size_t kMostLive = 32;

  explicit RetainedMarks(std::shared_ptr<TakenCommands> store) : store_(std::move(store)) {}

  // Whether the command of mark, handed over by a subscription to slot's
  // topic, was taken already: as the retained one, or live.
  bool Taken(const std::string& slot, const std::string& mark);
  // mark came with the retain flag, as message number sequence: the topic's retained command.
  void Retained(const std::string& slot, const std::string& mark, uint64_t sequence);
  // mark came live without the flag, under 3.1.1, as message number sequence:
  // it may be the retained command.
  void MaybeRetained(const std::string& slot, const std::string& mark, uint64_t sequence);

 private:
  struct Live {
    std::string mark;
    uint64_t sequence = 0;  // 0: from an earlier run, older than any of this one
  };
  // The slot's commands that came live, read from the store at first use.
  std::deque<Live>& LiveOf(const std::string& slot);
  void SaveLive(const std::string& slot, const std::deque<Live>& live);

  const std::shared_ptr<TakenCommands> store_;
  std::map<std::string, std::deque<Live>> live_;  // oldest first
};
