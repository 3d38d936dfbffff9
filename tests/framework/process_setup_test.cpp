#include "framework/ProcessSetup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/ShellCommand.h"
#include "paths/SystemPaths.h"

namespace {

// The mask of a disposition line of /proc/PID/status ("SigIgn:\t0000000000001000").
unsigned long long Mask(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":\t");
  if (at == std::string::npos) return ~0ull;
  return std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}

unsigned long long Bit(int signal) {
  return 1ull << (signal - 1);
}

// Even when the program's caller ignored them, a command the program starts gets SIGPIPE and
// SIGXFSZ back at their defaults, finds its tools on the fixed PATH, and its exit code can be
// waited for.
TEST(PrepareProcess, CommandsGetDefaultSignalsAndTheFixedPath) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGCHLD, SIG_IGN);
  setenv("PATH", "/nonexistent:/usr/bin:/bin", 1);

  PrepareProcess();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(3);
  int exited = 0;
  ASSERT_EQ(waitpid(child, &exited, 0), child) << "an ignored SIGCHLD reaps children unseen";
  EXPECT_EQ(WEXITSTATUS(exited), 3);

  EXPECT_EQ(std::string(std::getenv("PATH")), paths::kCommandPath);
  const std::string status = RunCommand("cat /proc/self/status");
  EXPECT_EQ(Mask(status, "SigIgn") & (Bit(SIGPIPE) | Bit(SIGXFSZ)), 0u) << status;
  EXPECT_EQ(RunCommand("echo $PATH"), std::string(paths::kCommandPath) + "\n");
}

// The program itself outlives what would have ended it: without the set-up, either signal
// ends this test process.
TEST(PrepareProcess, TheProgramOutlivesAClosedPipeAndAFileSizeLimit) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  PrepareProcess();
  EXPECT_EQ(raise(SIGPIPE), 0);
  EXPECT_EQ(raise(SIGXFSZ), 0);
}

}  // namespace
