// A flash once started is seen to its end and recorded: the signals that would end the program
// are logged and waited out, Ctrl-C to the caller's group never reaches the flash tool, and the
// console the caller gave (a pipe, perhaps closed, and its PATH) changes nothing of the result.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/background_run.h"
#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

const std::string kWarning = "Performing flash -- DO NOT INTERRUPT!\n";
const std::string kExecuting = "Executing flash engine: " + FlashCommand("/update") + "\n";
const std::string kKitOutput = "kit: flashing\n";
const std::string kResult =
    "Flash Engine exit code: 0\n"
    "All updates were successful.  Reboot needed.\n"
    "Flash complete [1]\n";

class FlashToItsEnd : public EmulexPackage {
 protected:
  void SetUp() override {
    EmulexPackage::SetUp();
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    kit.out = kKitOutput;
    kit.sleepSeconds = 3;
    Prepare({kLpe12002}, kit);
  }

  // The kit notes its call before it sleeps.
  bool KitFlashing() const { return KitCalls().find("/update") != std::string::npos; }
};

struct SignalCase {
  int signal;
  bool toGroup;  // to the program's whole process group, as Ctrl-C does
  const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name << (c.toGroup ? " to the group" : "");
}

class SignalDuringFlash : public FlashToItsEnd, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringFlash, IsLoggedAndTheFlashEndsAndIsRecorded) {
  const SignalCase& c = GetParam();
  BackgroundRun program({testsupport::ProgramPath()}, package_.path());
  ASSERT_TRUE(WaitUntil([&] { return KitFlashing(); }));
  ASSERT_EQ(kill(c.toGroup ? -program.Pid() : program.Pid(), c.signal), 0);

  const auto run = program.Wait();

  EXPECT_EQ(run.termSignal, 0);
  EXPECT_EQ(run.exitCode, 1);
  const std::string received =
      std::string("Received ") + c.name + ", waiting for the flash tool to finish.\n";
  const std::string flash = kWarning + kExecuting + received;
  EXPECT_EQ(run.out, kRunStart + flash + kResult);
  EXPECT_EQ(Log(), kRunStart + flash + kKitOutput + kResult) << "the kit ran to its end";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringFlash,
    ::testing::Values(SignalCase{SIGTERM, false, "SIGTERM"}, SignalCase{SIGHUP, false, "SIGHUP"},
                      SignalCase{SIGQUIT, false, "SIGQUIT"}, SignalCase{SIGINT, true, "SIGINT"}),
    [](const auto& info) {
      return std::string(info.param.name) + (info.param.toGroup ? "ToGroup" : "");
    });

TEST_F(FlashToItsEnd, APipedConsoleShowsTheWarningWhileTheKitRuns) {
  BackgroundRun program({testsupport::ProgramPath()}, package_.path(), Console::Pipe);
  ASSERT_TRUE(WaitUntil([&] { return KitFlashing(); }));

  // Written before the kit started, so it is in the pipe already unless it was held back.
  const std::string shown = program.ReadConsoleUntil(kExecuting, 10);

  EXPECT_EQ(shown, kRunStart + kWarning + kExecuting);
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, program.Pid(), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(ended.si_pid, 0) << "the kit is still running";
  const auto run = program.Wait();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, kRunStart + kWarning + kExecuting + kResult);
}

TEST_F(FlashToItsEnd, AConsoleNobodyReadsDoesNotChangeTheResult) {
  BackgroundRun program({testsupport::ProgramPath()}, package_.path(), Console::ClosedPipe);

  const auto run = program.Wait();

  EXPECT_EQ(run.termSignal, 0);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Log(), kRunStart + kWarning + kExecuting + kKitOutput + kResult);
}

// The caller's PATH does not choose the tools: stand-ins for them that fail are never run.
TEST_F(FlashToItsEnd, TheCallersPathChoosesNoTool) {
  testsupport::TempDir bin;
  const std::string marker = bin / "ran";
  for (const char* tool : {"unzip", "chmod", "mkdir", "touch", "cat", "sh", "grep", "sleep"})
    testsupport::WriteFile(
        bin / tool, "#!/bin/sh\necho " + std::string(tool) + " >> " + marker + "\nexit 1\n", 0755);
  const std::string callerPath = bin.path() + ":" + std::getenv("PATH");
  const std::string ownPath = std::getenv("PATH");
  setenv("PATH", callerPath.c_str(), 1);
  BackgroundRun program({testsupport::ProgramPath()}, package_.path());
  setenv("PATH", ownPath.c_str(), 1);

  const auto run = program.Wait();

  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_EQ(testsupport::ReadFile(marker), "");
  EXPECT_EQ(KitCalls(), "/q\n/update\n");
}

}  // namespace
}  // namespace e2e
