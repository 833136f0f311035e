/*
 * Keeps the started sources in a vector used as a stack, which is emptied once.
 */
#include "app/command_sources.h"

#include <utility>

#include "board/board.h"

CommandSources::~CommandSources() { Stop(); }

void CommandSources::Add(std::unique_ptr<CommandSource> source) {
  // After Stop() a late source is destroyed unstarted, as no second pass would stop it.
  if (!source || stopped_) return;
  source->Start();
  sources_.push_back(std::move(source));
}

void CommandSources::Stop() {
  if (stopped_) return;
  stopped_ = true;
  board_.StopWorkers();
  while (!sources_.empty()) {
    sources_.back()->Stop();
    sources_.pop_back();
  }
}
