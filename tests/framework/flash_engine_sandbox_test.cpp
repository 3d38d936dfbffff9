#include "framework/FlashEngine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "framework/ComponentLog.h"
#include "framework/RunLock.h"
#include "paths/SystemPaths.h"
#include "tests/support/TestSupport.h"

namespace {

class FlashEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    log_.consoleOff = true;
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

// The tool holds the run lock as long as it lives, also when the program was started without
// standard input (the lock must not land on descriptor 0, which the tool gets as /dev/null).
// Of all signals only SIGXFSZ is ignored in it: at a file-size limit its write fails instead of
// killing it mid-flash.
TEST_F(FlashEngineTest, TheToolInheritsTheRunLockAndTheDefaultSignals) {
  close(0);
  std::string reason;
  ASSERT_EQ(AcquireRunLock(reason), RunLockState::Held) << reason;
  EXPECT_GT(RunLockDescriptor(), 2);
  signal(SIGPIPE, SIG_IGN);
  const std::string fd = std::to_string(RunLockDescriptor());
  const std::string said =
      ToolSays("readlink /proc/$$/fd/" + fd + "; grep -E '^Sig(Ign|Blk):' /proc/$$/status");
  EXPECT_NE(said.find(paths::kRunLockFile), std::string::npos) << said;
  EXPECT_NE(said.find("SigIgn:\t0000000001000000"), std::string::npos) << said;
  EXPECT_NE(said.find("SigBlk:\t0000000000000000"), std::string::npos) << said;
  signal(SIGPIPE, SIG_DFL);
}

// A signal to the program while the tool runs is logged and waited out; afterwards the
// signals are back at their defaults.
TEST_F(FlashEngineTest, SignalsAreDeferredOnlyWhileTheToolRuns) {
  const std::string before = testsupport::ReadFile(paths::kLogFile);
  const auto result = RunFlashEngine(log_, "tool", "kill -TERM $PPID; sleep 0.2; exit 5");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(testsupport::ReadFile(paths::kLogFile).substr(before.size()),
            "Executing flash engine: tool\n"
            "Received SIGTERM, waiting for the flash tool to finish.\n"
            "Flash Engine exit code: 5\n");
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    struct sigaction now {};
    sigaction(s, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << s;
  }
}

}  // namespace
