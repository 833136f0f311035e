/*
 * Lists this process's children through /proc at exit, kills those still running and waits for
 * each. The subreaper setting made beforehand is what brings orphaned descendants into that list.
 */
#include "tests/support/no_leftovers.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// This process's children, from each of its threads' lists.
std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return pids;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
    for (pid_t pid; list >> pid;) pids.push_back(pid);
  }
  ::closedir(tasks);
  return pids;
}

bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  // The name in parentheses may itself hold ")" or spaces, so the last ")" counts: "7 (a) b) Z 1"
  // yields ") Z", a zombie.
  const auto close = text.rfind(')');
  // An unreadable stat also counts as ended.
  return close == std::string::npos || text.compare(close, 3, ") Z") == 0;
}

std::string CommandLine(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
  std::string line{std::istreambuf_iterator<char>(f), {}};
  // Arguments in cmdline are separated by NUL bytes.
  for (char& c : line) c = c == '\0' ? ' ' : c;
  return line;
}

void EndWhatIsLeft() {
  // A killed child's own children come to this process next.
  for (int round = 0; round < 100; ++round) {
    const std::vector<pid_t> pids = Children();
    if (pids.empty()) return;
    for (const pid_t pid : pids) {
      // A zombie is only reaped, neither named nor killed.
      if (!Ended(pid)) {
        std::cerr << "killed what the test left running: " << pid << " " << CommandLine(pid) << "\n";
        ::kill(pid, SIGKILL);
      }
      ::waitpid(pid, nullptr, 0);
    }
  }
}

}  // namespace

void AdoptOrphansAndEndThemAtExit() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  // Exit handlers run in reverse order, so those registered later finish before this one.
  std::atexit(EndWhatIsLeft);
}
