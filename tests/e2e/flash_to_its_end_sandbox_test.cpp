// A flash once started is seen to its end and recorded: the signals that would end the program
// are logged and waited out, a stop sent to every process of the run never reaches the flash
// tool, and the console the caller gave (a pipe, perhaps closed, and its PATH) changes nothing of
// the result. The kit holds its flash until the test releases it, so that every signal arrives
// while it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
    kit.hold = true;
    Prepare({kLpe12002}, kit);
  }
  void TearDown() override { Release(); }

  // The held kit's process id, once it waits.
  pid_t HeldKit() const {
    pid_t kit = 0;
    WaitUntil([&] { return (kit = fakes::HeldEmulexKit(package_.path())) != 0; });
    return kit;
  }
  void Release() const { fakes::ReleaseEmulexKit(package_.path()); }
};

// Whether the process has ended, without reaping it.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

enum class Target {
  Program,
  ProgramGroup,  // the program's whole process group, as Ctrl-C does
  EveryProcess,  // the program's group and the flash tool's, as a service manager's stop does
};

struct SignalCase {
  int signal;
  Target target;
  std::string name;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalDuringFlash : public FlashToItsEnd, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringFlash, IsLoggedAndTheFlashEndsAndIsRecorded) {
  const SignalCase& c = GetParam();
  BackgroundRun program({testsupport::ProgramPath()}, package_.path());
  const pid_t kit = HeldKit();
  ASSERT_NE(kit, 0);
  const pid_t toolGroup = getpgid(kit);
  ASSERT_GT(toolGroup, 0);
  ASSERT_NE(toolGroup, program.Pid());
  ASSERT_EQ(kill(c.target == Target::Program ? program.Pid() : -program.Pid(), c.signal), 0);
  if (c.target == Target::EveryProcess) {
    ASSERT_EQ(kill(-toolGroup, c.signal), 0);
  }
  // Released once the program has logged the signal, so that the kit's output follows it.
  const std::string received = "Received " + c.name + ", waiting for the flash tool to finish.\n";
  WaitUntil([&] { return Log().find(received) != std::string::npos || Ended(program.Pid()); });
  Release();

  const auto run = program.Wait();

  EXPECT_EQ(run.termSignal, 0);
  EXPECT_EQ(run.exitCode, 1);
  const std::string flash = kWarning + kExecuting + received;
  EXPECT_EQ(run.out, kRunStart + flash + kResult);
  EXPECT_EQ(Log(), kRunStart + flash + kKitOutput + kResult) << "the kit ran to its end";
}

// SIGTERM, SIGHUP, SIGQUIT and SIGINT reach every process of the run, as a stop sends them: the
// kit starts with them ignored. The others would end the program too; they reach it alone.
INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringFlash,
                         ::testing::Values(SignalCase{SIGTERM, Target::EveryProcess, "SIGTERM"},
                                           SignalCase{SIGHUP, Target::EveryProcess, "SIGHUP"},
                                           SignalCase{SIGQUIT, Target::EveryProcess, "SIGQUIT"},
                                           SignalCase{SIGINT, Target::EveryProcess, "SIGINT"},
                                           SignalCase{SIGINT, Target::ProgramGroup, "SIGINT"},
                                           SignalCase{SIGUSR1, Target::Program, "SIGUSR1"},
                                           SignalCase{SIGUSR2, Target::Program, "SIGUSR2"},
                                           SignalCase{SIGALRM, Target::Program, "SIGALRM"},
                                           SignalCase{SIGPWR, Target::Program, "SIGPWR"},
                                           SignalCase{SIGVTALRM, Target::Program, "SIGVTALRM"},
                                           SignalCase{SIGPROF, Target::Program, "SIGPROF"},
                                           SignalCase{SIGRTMIN + 1, Target::Program, "SIGRTMIN+1"}),
                         [](const auto& info) {
                           std::string name = info.param.name.substr(3);  // without "SIG"
                           std::erase(name, '+');
                           if (info.param.target == Target::EveryProcess) name += "ToEveryProcess";
                           if (info.param.target == Target::ProgramGroup) name += "ToGroup";
                           return name;
                         });

TEST_F(FlashToItsEnd, APipedConsoleShowsTheWarningWhileTheKitRuns) {
  BackgroundRun program({testsupport::ProgramPath()}, package_.path(), Console::Pipe);
  ASSERT_NE(HeldKit(), 0);

  // Written before the kit started, so it is in the pipe already unless it was held back.
  const std::string shown = program.ReadConsoleUntil(kExecuting, 10);

  EXPECT_EQ(shown, kRunStart + kWarning + kExecuting);
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, program.Pid(), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(ended.si_pid, 0) << "the kit is still running";
  Release();
  const auto run = program.Wait();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, kRunStart + kWarning + kExecuting + kResult);
}

TEST_F(FlashToItsEnd, AConsoleNobodyReadsDoesNotChangeTheResult) {
  BackgroundRun program({testsupport::ProgramPath()}, package_.path(), Console::ClosedPipe);
  Release();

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
  Release();

  const auto run = program.Wait();

  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_EQ(testsupport::ReadFile(marker), "");
  EXPECT_EQ(KitCalls(), "/q\n/update\n");
}

}  // namespace
}  // namespace e2e
