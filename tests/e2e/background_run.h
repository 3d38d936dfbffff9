// A run of the program that goes on while the test acts on it: started in a process group of
// its own (so a signal to its group reaches nothing of the test's), with its console on files or
// on a pipe the test reads. Every wait is bounded; a run still going when the object dies is
// killed with its group, so a failing test leaves nothing behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace e2e {

enum class Console {
  Files,       // standard output and error collected in files
  Pipe,        // standard output on a pipe that ReadConsoleUntil reads
  ClosedPipe,  // standard output on a pipe whose reader has gone, as in "program | true"
};

// Polls a condition every 20 ms until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutSeconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& argv, const std::string& cwd,
                Console console = Console::Files) {
    int out[2] = {-1, -1};
    if (console != Console::Files && pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    const std::string outFile = files_ / "out";
    const std::string errFile = files_ / "err";
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setpgid(0, 0);
      const int in = open("/dev/null", O_RDONLY);
      const int o = console == Console::Files
                        ? open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                        : out[1];
      const int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0 || chdir(cwd.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      // A test process may ignore SIGPIPE; the program must not depend on that.
      signal(SIGPIPE, SIG_DFL);
      execv(args[0], args.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    if (console != Console::Files) {
      close(out[1]);
      if (console == Console::ClosedPipe) {
        close(out[0]);
      } else {
        pipe_ = out[0];
      }
    }
  }

  ~BackgroundRun() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0) close(pipe_);
  }

  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  pid_t Pid() const { return pid_; }

  // Reads the console pipe until it holds text or the time is up; what arrived so far.
  std::string ReadConsoleUntil(const std::string& text, int timeoutSeconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (console_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd fd{pipe_, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(pipe_, buffer, sizeof buffer);
      if (n <= 0) break;
      console_.append(buffer, static_cast<std::size_t>(n));
    }
    return console_;
  }

  // Waits for the run to end; a run that outlives the timeout is killed and reported as such.
  testsupport::ProcessResult Wait(int timeoutSeconds = 120) {
    testsupport::ProcessResult result;
    int status = 0;
    const bool ended =
        WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutSeconds);
    if (!ended) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      result.err = "the run did not end within " + std::to_string(timeoutSeconds) + " s\n";
    }
    pid_ = -1;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
    result.out = pipe_ >= 0 ? ReadConsoleUntil("\x01no such text", 5)
                            : testsupport::ReadFile(files_ / "out");
    result.err += testsupport::ReadFile(files_ / "err");
    return result;
  }

 private:
  testsupport::TempDir files_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  std::string console_;
};

}  // namespace e2e
