#include "framework/FlashEngine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "framework/ComponentLog.h"
#include "framework/RunLock.h"
#include "paths/SystemPaths.h"
#include "tests/support/TestSupport.h"

using framework::AcquireRunLock;
using framework::ComponentLog;
using framework::RunFlashEngine;
using framework::RunLockDescriptors;
using framework::RunLockState;

namespace {

class FlashEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    log_.SetConsoleOff(true);
  }

  // What the tool, run through the flash runner, wrote to a file: the runner's own log lines
  // are not what these tests look at.
  std::string ToolSays(const std::string& script) {
    const std::string out = dir_ / "tool";
    RunFlashEngine(log_, "tool", "(" + script + ") > " + out + " 2>&1");
    return testsupport::ReadFile(out);
  }

  ComponentLog log_;
  testsupport::TempDir dir_;
};

// Its own process group keeps Ctrl-C to ours away from it; it has no terminal input to wait on.
TEST_F(FlashEngineTest, TheToolRunsInAProcessGroupOfItsOwnWithNoInput) {
  const std::string said = ToolSays(
      "set -- $(cut -d' ' -f5 /proc/$$/stat) $$; echo \"$1 $2\"; cat; readlink /proc/$$/fd/0");
  const std::string ourGroup = std::to_string(getpgrp());
  const auto blank = said.find(' ');
  ASSERT_NE(blank, std::string::npos) << said;
  const std::string group = said.substr(0, blank);
  const std::string shell = said.substr(blank + 1, said.find('\n') - blank - 1);
  EXPECT_NE(group, ourGroup);
  EXPECT_EQ(group, shell) << "the shell leads the tool's group";
  EXPECT_NE(said.find("/dev/null"), std::string::npos) << said;
}

// The tool holds the run lock (the folder's and the file's) as long as it lives, also when the
// program was started without standard input (the lock must not land on descriptor 0, which the
// tool gets as /dev/null). It starts with SIGHUP, SIGINT, SIGQUIT and SIGTERM ignored, so that
// a stop sent to every process of the run lets it finish, and SIGXFSZ, so that at a file-size
// limit its write fails instead of killing it mid-flash; a signal the caller ignored (USR1) stays
// ignored, SIGPIPE is at its default whatever the caller did, and nothing is blocked.
TEST_F(FlashEngineTest, TheToolInheritsTheRunLockAndStartsWithStopsIgnored) {
  close(0);
  std::string reason;
  ASSERT_EQ(AcquireRunLock(reason), RunLockState::Held) << reason;
  const auto locks = RunLockDescriptors();
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_GT(locks[0], 2);
  EXPECT_GT(locks[1], 2);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGUSR1, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  const std::string said =
      ToolSays("readlink /proc/$$/fd/" + std::to_string(locks[0]) + " /proc/$$/fd/" +
               std::to_string(locks[1]) + "; grep -E '^Sig(Ign|Blk):' /proc/$$/status");
  sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
  signal(SIGUSR1, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  EXPECT_NE(said.find(std::string(paths::kRunLockFolder) + "\n" + paths::kRunLockFile + "\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("SigIgn:\t0000000001004207"), std::string::npos) << said;
  EXPECT_NE(said.find("SigBlk:\t0000000000000000"), std::string::npos) << said;
}

// Every signal whose default would end the program, sent while the tool runs, is logged and
// waited out; a SIGSEGV sent by another process too. Afterwards each does what it did before
// (its default, or a sanitizer's handler).
TEST_F(FlashEngineTest, SignalsAreDeferredOnlyWhileTheToolRuns) {
  const int realTime = SIGRTMIN + 2;
  const std::pair<int, std::string> signals[] = {
      {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},    {SIGALRM, "SIGALRM"},
      {SIGPWR, "SIGPWR"},   {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},    {SIGSEGV, "SIGSEGV"},
      {SIGABRT, "SIGABRT"}, {SIGIO, "SIGPOLL"},       {realTime, "SIGRTMIN+2"}};
  for (const auto& [number, name] : signals) {
    SCOPED_TRACE(name);
    struct sigaction previous {};
    sigaction(number, nullptr, &previous);
    const std::string before = testsupport::ReadFile(paths::kLogFile);
    const auto result =
        RunFlashEngine(log_, "tool", "kill -s " + std::to_string(number) + " $PPID; exit 5");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(testsupport::ReadFile(paths::kLogFile).substr(before.size()),
              "Executing flash engine: tool\n"
              "Received " +
                  name +
                  ", waiting for the flash tool to finish.\n"
                  "Flash Engine exit code: 5\n");
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    EXPECT_EQ(now.sa_handler, previous.sa_handler);
  }
}

}  // namespace
