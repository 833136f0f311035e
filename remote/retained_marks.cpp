/*
 * Recognises a command already taken by comparing its mark with two store entries per slot: the
 * mark known to be retained, and a list of those that came live. The list is loaded into live_ at
 * first use and written back when marks join or leave it; sequence numbers stay in memory only.
 */
#include "remote/retained_marks.h"

#include <algorithm>
#include <sstream>

namespace {

// Where a slot's live marks are kept in the store, beside the slot's own entry.
std::string LiveSlot(const std::string& slot) { return slot + "_live"; }

}  // namespace

std::deque<RetainedMarks::Live>& RetainedMarks::LiveOf(const std::string& slot) {
  const auto it = live_.find(slot);
  if (it != live_.end()) return it->second;
  std::deque<Live>& live = live_[slot];
  std::istringstream saved(store_->Mark(LiveSlot(slot)));
  // Marks are split at whitespace, so none may contain any.
  for (std::string mark; saved >> mark && live.size() < kMostLive;) live.push_back({mark, 0});
  return live;
}

void RetainedMarks::SaveLive(const std::string& slot, const std::deque<Live>& live) {
  std::string text;
  for (const Live& l : live) text += (text.empty() ? "" : " ") + l.mark;
  if (store_->Mark(LiveSlot(slot)) != text) store_->Remember(LiveSlot(slot), text);
}

bool RetainedMarks::Taken(const std::string& slot, const std::string& mark) {
  if (store_->Mark(slot) == mark) return true;
  const std::deque<Live>& live = LiveOf(slot);
  return std::any_of(live.begin(), live.end(), [&](const Live& l) { return l.mark == mark; });
}

void RetainedMarks::Retained(const std::string& slot, const std::string& mark, uint64_t sequence) {
  if (store_->Mark(slot) != mark) store_->Remember(slot, mark);
  std::deque<Live>& live = LiveOf(slot);
  const size_t before = live.size();
  // With marks numbered 0, 4 and 9, sequence 7 leaves only 9.
  live.erase(std::remove_if(live.begin(), live.end(), [&](const Live& l) { return l.sequence < sequence; }),
             live.end());
  if (live.size() != before) SaveLive(slot, live);
}

void RetainedMarks::MaybeRetained(const std::string& slot, const std::string& mark, uint64_t sequence) {
  std::deque<Live>& live = LiveOf(slot);
  const auto same = std::find_if(live.begin(), live.end(), [&](const Live& l) { return l.mark == mark; });
  // Seen before: newer now, and what is stored stays as it is.
  if (same != live.end()) {
    // Moving the mark to the back spares it from the next pop_front; the stored order lags until
    // the next save.
    live.erase(same);
    live.push_back({mark, sequence});
    return;
  }
  // A 33rd mark pushes out the oldest.
  if (live.size() >= kMostLive) live.pop_front();
  live.push_back({mark, sequence});
  SaveLive(slot, live);
}
