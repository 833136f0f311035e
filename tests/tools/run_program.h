#pragma once
// Runs a program and collects what it prints. posix_spawn rather than fork,
// which the thread sanitizer does not survive in a threaded process.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // -1 when it could not be run or did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

struct ProgramInput {
  std::vector<std::string> args;  // after the program's name
  std::string input;              // standard input; small enough for a pipe's buffer
  // Changes to the environment: "NAME=VALUE" sets, a bare "NAME" removes.
  std::vector<std::string> environment;
  bool terminal = false;  // standard output is a terminal (a raw pseudo-terminal)
  // Instead of input: standard input opened from this path (a file or a
  // folder), or closed when the path is "-".
  std::string inputPath = {};
};

inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  auto nameOf = [](const std::string& s) { return s.substr(0, s.find('=')); };
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    bool changed = false;
    for (const std::string& c : changes) changed = changed || nameOf(*e) == nameOf(c);
    if (!changed) result.push_back(*e);
  }
  for (const std::string& c : changes) {
    if (c.find('=') != std::string::npos) result.push_back(c);
  }
  return result;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

inline ProgramRun RunProgram(const std::string& program, const ProgramInput& how) {
  ProgramRun run;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  if (how.terminal) {
    termios raw{};
    ::cfmakeraw(&raw);  // no LF to CR LF, so the output arrives as written
    if (::openpty(&out[0], &out[1], nullptr, &raw, nullptr) != 0) return run;
    ::fcntl(out[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(out[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(out, O_CLOEXEC) != 0) {
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (how.inputPath == "-") {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else if (!how.inputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, how.inputPath.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), how.args.begin(), how.args.end());
  std::vector<std::string> env = ChangedEnvironment(how.environment);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, Pointers(argv).data(),
                                    Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned == 0) {
    [[maybe_unused]] const ssize_t written = ::write(in[1], how.input.data(), how.input.size());
  }
  ::close(in[1]);
  // Both outputs at once, so that neither can fill up while the other is read.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {  // a terminal ends with EIO
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  return run;
}
