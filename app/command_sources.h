#pragma once
// The board's command sources, owned in one place: each is started as it is
// added, and all are stopped together, in the one order that cannot hang: the
// board's workers first, so that every hand-off a source waits in is refused,
// then the sources, the last added first.

#include <memory>
#include <vector>

#include "board/command_source.h"

class CBoard;

class CommandSources {
 public:
  // board must outlive this object: make it first.
  explicit CommandSources(CBoard& board) : board_(board) {}
  // Stops first.
  ~CommandSources();
  CommandSources(const CommandSources&) = delete;
  CommandSources& operator=(const CommandSources&) = delete;

  // Starts source and keeps it; a null source is left out.
  void Add(std::unique_ptr<CommandSource> source);
  // Stops the board's workers, then every source. A second call does nothing more.
  void Stop();

 private:
  CBoard& board_;
  std::vector<std::unique_ptr<CommandSource>> sources_;
  bool stopped_ = false;
};
