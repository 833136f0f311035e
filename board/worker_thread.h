#pragma once
// A worker thread started by the board. The board keeps ownership so that it can
// join every worker before its state goes.

#include <atomic>
#include <thread>

struct WorkerThread {
  std::thread thread;
  std::atomic<bool> finished{false};  // set by the thread as its last act
};
