#include "framework/ShellCommand.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using framework::CaptureCommand;
using framework::CapturedOutput;
using framework::CommandStatus;
using framework::RunCommand;

namespace {

TEST(RunCommand, ReturnsEverythingTheCommandPrinted) {
  EXPECT_EQ(RunCommand("true"), "");
  EXPECT_EQ(RunCommand("echo one; echo two"), "one\ntwo\n");
  EXPECT_EQ(RunCommand("printf 'no newline'"), "no newline");
}

TEST(RunCommand, KeepsLongLinesWhole) {
  const std::string line(300, 'x');
  EXPECT_EQ(RunCommand("printf '%0300d\\n' 0 | tr 0 x"), line + "\n");
  // Far beyond any buffer size, across many reads.
  EXPECT_EQ(RunCommand("head -c 1000000 /dev/zero | tr '\\0' y").size(), 1000000u);
}

TEST(RunCommand, KeepsNulBytes) {
  EXPECT_EQ(RunCommand("printf 'a\\000b\\n'"), std::string("a\0b\n", 4));
}

TEST(RunCommand, DoesNotCaptureStandardError) {
  EXPECT_EQ(RunCommand("echo problem >&2"), "");
  EXPECT_EQ(RunCommand("echo out; echo err >&2"), "out\n");
}

TEST(RunCommand, ACommandThatFailsYieldsWhatItPrinted) {
  EXPECT_EQ(RunCommand("echo partial; exit 3"), "partial\n");
  EXPECT_EQ(RunCommand("/nonexistent/tool 2>/dev/null"), "");
}

// No file descriptor left for the pipe: the command cannot be started. Run in a child, whose
// limit does not reach the test binary.
TEST(RunCommand, ACommandThatCannotBeStartedYieldsError) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit none{3, 3};
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) _exit(2);
    const bool error = RunCommand("echo started") == "ERROR";
    const std::string why = CaptureCommand("echo started").status.CouldNotRun();
    _exit(error && why == "no shell could be started: Too many open files" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The shell's status, read once for every caller: the exit code or 128 + the signal, and
// whether the command could run at all.
TEST(CaptureCommand, ReadsTheShellsStatus) {
  struct Case {
    const char* command;
    int exitCode;
    std::string couldNotRun;
  };
  const Case cases[] = {
      {"echo out", 0, ""},
      {"exit 3", 3, ""},
      {"exit 255", 255, ""},
      {"exit 126", 126, "exit code 126: found but not executable"},
      {"/nonexistent/tool 2>/dev/null", 127,
       "exit code 127: not found, or its interpreter is missing"},
      {"kill -s KILL $$", 137, "ended by signal 9 (SIGKILL)"},           // the shell itself
      {"sh -c 'kill -s USR1 $$'", 138, "ended by signal 10 (SIGUSR1)"},  // a command of the shell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const CapturedOutput captured = CaptureCommand(c.command);
    EXPECT_TRUE(captured.status.started);
    EXPECT_EQ(captured.status.ExitCode(), c.exitCode);
    EXPECT_EQ(captured.status.CouldNotRun(), c.couldNotRun);
  }
  EXPECT_EQ(CaptureCommand("echo out").text, "out\n");
  const CommandStatus notStarted;
  EXPECT_EQ(notStarted.ExitCode(), 255);
}

}  // namespace
