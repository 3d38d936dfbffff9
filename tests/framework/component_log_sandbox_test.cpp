/*
 * Checks ComponentLog, which sends each piece of text to the console and to a log file at a fixed
 * path. The fixture starts every test without the log folder, and its Console helper returns what
 * a group of writes put on standard output, so both destinations can be compared. Mixing wide and
 * narrow text needs a fresh C stream and is therefore tried in a child process. The remaining
 * tests cover the silent mode, other programs writing to the same file, and a file that cannot be
 * used.
 */
#include "framework/ComponentLog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "framework/TextConversion.h"
#include "tests/support/TestSupport.h"

using framework::ComponentLog;
using framework::LogRedirections;
using framework::WidenBytes;

namespace {

const std::string kLog = "/var/zrk/Component.log";
const std::string kFailure = "ERROR : Unable to write to log file\n";

class ComponentLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops before the removal when the test does not run in the sandbox, where /var/zrk could be
    // a real folder.
    ASSERT_TRUE(testsupport::InSandbox());
    std::filesystem::remove_all("/var/zrk");
  }

  // What the writes put on the console.
  template <class Writes>
  std::string Console(Writes writes) {
    // Empties the buffer on both sides of the writes: the first flush keeps earlier text out of
    // the capture, the second gets the last text into it.
    std::cout.flush();
    ::testing::internal::CaptureStdout();
    writes();
    std::cout.flush();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(ComponentLogTest, ConstructionCreatesTheDirectoryAndFileAndKeepsOldContent) {
  { ComponentLog log; }
  EXPECT_TRUE(std::filesystem::is_directory("/var/zrk"));
  EXPECT_TRUE(testsupport::FileExists(kLog));
  EXPECT_EQ(testsupport::ReadFile(kLog), "");
  // Content from an earlier run has to survive the next construction, so the file must not be
  // truncated on opening.
  testsupport::WriteFile(kLog, "earlier run\n");
  ComponentLog log;
  EXPECT_EQ(log.Path(), kLog);
  EXPECT_FALSE(log.ConsoleOff());
  EXPECT_EQ(testsupport::ReadFile(kLog), "earlier run\n");
}

TEST_F(ComponentLogTest, WritesChainAndReachConsoleAndFileAlike) {
  ComponentLog log;
  const std::string console = Console([&] {
    log.Write("Loading references...").Write("done.\n");
    // Numbers go out as plain decimal text with nothing added. -1 and 2147483647 check the sign
    // and the largest 32-bit value.
    log.Write("Flash complete [").Write(static_cast<std::int32_t>(-1)).Write("]\n");
    log.Write(L"wide after narrow\n").Write(static_cast<std::int32_t>(2147483647));
  });
  const std::string expected =
      "Loading references...done.\nFlash complete [-1]\nwide after narrow\n2147483647";
  EXPECT_EQ(console, expected);
  EXPECT_EQ(testsupport::ReadFile(kLog), expected);
}

// A C stream takes the orientation of its first output; wide output first would swallow every
// narrow write after it. The child starts with a console of no orientation yet.
TEST_F(ComponentLogTest, WideAndNarrowWritesMixWithoutLoss) {
  testsupport::TempDir dir;
  const std::string console = dir / "console";
  // fork copies unwritten buffers, so text left in them could come out of both the parent and the
  // child.
  std::cout.flush();
  std::fflush(stdout);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Reopening stdout clears its orientation, so the wide text below really is the first output
    // on the stream.
    if (std::freopen(console.c_str(), "w", stdout) == nullptr) _exit(2);
    ComponentLog log;
    log.Write(L"wide ").Write("narrow ").Write(static_cast<std::int32_t>(5)).Write(L" wide\n");
    // _exit does not flush buffers, so the text has to be pushed out here. It is used so that the
    // child does not run the parent's exit handlers or go on with the tests.
    std::cout.flush();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(testsupport::ReadFile(console), "wide narrow 5 wide\n");
  EXPECT_EQ(testsupport::ReadFile(kLog), "wide narrow 5 wide\n");
}

TEST_F(ComponentLogTest, WideTextKeepsBytesThatWereWidened) {
  ComponentLog log;
  // The two bytes above 0x7f must arrive as the same two bytes in both places, independent of the
  // locale.
  const std::string bytes = "model caf\xc3\xa9\n";
  const std::string console = Console([&] { log.Write(WidenBytes(bytes)); });
  EXPECT_EQ(console, bytes);
  EXPECT_EQ(testsupport::ReadFile(kLog), bytes);
}

TEST_F(ComponentLogTest, ConsoleOffSilencesOnlyTheConsole) {
  ComponentLog log;
  log.SetConsoleOff(true);
  const std::string console = Console([&] {
    log.Write("narrow ").Write(L"wide ").Write(static_cast<std::int32_t>(7)).Write("\n");
  });
  EXPECT_EQ(console, "");
  EXPECT_EQ(testsupport::ReadFile(kLog), "narrow wide 7\n");
}

TEST_F(ComponentLogTest, EachWriteOpensTheFileAnewSoOtherWritersLandBetween) {
  ComponentLog log;
  log.SetConsoleOff(true);
  log.Write("before\n");
  // The shell appends through a descriptor of its own. A log that went on from its old position
  // would overwrite "tool output" with "after".
  ASSERT_EQ(std::system(("echo tool output >> " + kLog).c_str()), 0);
  log.Write("after\n");
  EXPECT_EQ(testsupport::ReadFile(kLog), "before\ntool output\nafter\n");
}

TEST_F(ComponentLogTest, EveryFailingWriteIsReportedEvenWhenSilent) {
  struct Case {
    const char* what;
    void (*breakLog)();
  };
  // A folder in place of the file makes the opening fail. /dev/full can be opened but refuses the
  // data, so that error shows up only when the text is written out.
  const Case cases[] = {
      {"cannot be opened", [] { std::filesystem::create_directories(kLog); }},
      {"cannot be written", [] { std::filesystem::create_symlink("/dev/full", kLog); }},
  };
  for (const Case& c : cases) {
    // Clears the obstacle of the previous case; of the link to /dev/full only the link itself is
    // removed.
    std::filesystem::remove_all("/var/zrk");
    std::filesystem::create_directories("/var/zrk");
    c.breakLog();
    ComponentLog log;
    // Three failing writes give three reports, one directly after the text of each write, so a
    // failure does not stop the writes that follow.
    EXPECT_EQ(
        Console([&] { log.Write("one ").Write(L"two ").Write(static_cast<std::int32_t>(3)); }),
        "one " + kFailure + "two " + kFailure + "3" + kFailure)
        << c.what;
    // With the console off the text disappears but the two reports remain.
    log.SetConsoleOff(true);
    EXPECT_EQ(Console([&] { log.Write("quiet\n").Write(L"quiet\n"); }), kFailure + kFailure)
        << c.what;
  }
}

TEST(LogRedirections, AppendsAllThreeDescriptorsToTheComponentLog) {
  // The string begins with a space so that it can be added directly to a command. ">>" keeps the
  // existing log and lets three separately opened descriptors share the file.
  EXPECT_EQ(LogRedirections(),
            " 1>> /var/zrk/Component.log 2>> /var/zrk/Component.log 3>> /var/zrk/Component.log");
}

}  // namespace
