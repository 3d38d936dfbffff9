/*
 * Drives the whole run sequence with a scripted component and checks where it stops, which code it
 * returns and what the log and the console hold. A run loads the reference from the working
 * directory, identifies the system, calls Discover and then, depending on the action words, the
 * force flag and the discovery flag, ends with a message, writes a report or calls Flash. The
 * fixture prepares the folder, the reference and the release file beforehand. Tests that run
 * several cases delete the log folder before each one, because the log is compared from its first
 * character.
 */
#include "framework/RunSequence.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "framework/CBaseCmp.h"
#include "paths/SystemPaths.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/TestSupport.h"

using framework::AdapterEntry;
using framework::CBaseCmp;
using framework::FirmwareItem;
using framework::RunProgram;

namespace {

const std::string kLog = paths::kLogFile;
const std::string& kStart = testsupport::kRunStarted;
// Ends a run without force in which no image is due for an upgrade; the exit code is then 2.
const std::string kNotice =
    "NOTICE : No operation was done. Firmware is upto date or greater than the available "
    "version\n";
// A minimal reference that loads. It lists one device, and the check on reference.devices.size()
// relies on that number.
const char kReference[] =
    "<kovra_fchba_reference>\n"
    "  <devices><device><device_id value=\"10DF.F100\"/></device></devices>\n"
    "</kovra_fchba_reference>\n";

// A vendor whose discovery and flash are scripted by the test; it notes what the sequence asked
// of it and what the log held when discovery began.
class ScriptedComponent : public CBaseCmp {
 public:
  // Reads the log and the system name before doing anything else, so they show the state the
  // sequence had reached on entry. It appends to info.adapters, so a component used for a second
  // run would offer its adapters twice.
  bool Discover() override {
    calls.push_back("Discover");
    logAtDiscover = testsupport::ReadFile(kLog);
    osAtDiscover = info.os_name;
    for (const wchar_t* action : actions) {
      AdapterEntry adapter;
      FirmwareItem item;
      item.action = action;
      adapter.fw_items.push_back(item);
      info.adapters.push_back(adapter);
    }
    return discoverResult;
  }
  int Flash() override {
    calls.push_back("Flash");
    return flashCode;
  }

  bool discoverResult = true;
  // Only the pointers are kept; the tests pass string literals, which live as long as the program.
  std::vector<const wchar_t*> actions;  // one adapter with one item per action word
  int flashCode = 0;
  std::vector<std::string> calls;
  std::string logAtDiscover;
  std::wstring osAtDiscover;
};

class RunSequenceTest : public ::testing::Test {
 protected:
  // The sandbox check comes first because the next line deletes a folder under /var. When an
  // ASSERT fails here, googletest skips the test body. The release text is what makes the run see
  // the system as "rhel5".
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    std::filesystem::remove_all("/var/zrk");
    cwd_.emplace(dir_.path());
    testsupport::WriteFile(dir_ / "reference.xml", kReference);
    testsupport::WriteFile(paths::kRedHatRelease, "Red Hat Enterprise Linux Server release 5.8\n");
  }

  // Runs the sequence; the console must equal the log file, less the log's last line when that
  // one went to standard error instead (parser diagnostics on standard error are not logged),
  // and then the lines that only the console gets.
  int RunAndCapture(ScriptedComponent& component, std::string& log,
                    const std::string& consoleOnly = "") {
    // Empties the stream's buffer before the descriptor is redirected, so that earlier output is
    // not taken for the run's.
    std::cout.flush();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = framework::Run(component);
    std::cout.flush();
    const std::string console = ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    log = testsupport::ReadFile(kLog);
    std::string logged = log;
    // For a log of "a\nb\n" and an error text of "b\n", the size drops from 4 to 2 and the console
    // must show "a\n". If the error text is not the end of the log, the log is compared whole. The
    // caller's log keeps the error line either way.
    if (!errors.empty() && log.ends_with(errors)) logged.resize(log.size() - errors.size());
    EXPECT_EQ(console, component.Silent() ? "" : logged + consoleOnly);
    return code;
  }

  testsupport::TempDir dir_;
  // Declared after dir_ and therefore destroyed before it, so the working directory object is gone
  // before its folder is. It is optional because it may be set up only after the sandbox check.
  std::optional<testsupport::WorkingDirectory> cwd_;
};

TEST_F(RunSequenceTest, EndsAtEachDecisionWithItsMessageAndCode) {
  using Calls = std::vector<std::string>;
  // Pairs of cases show what force changes: with no adapter the code is 4 instead of 2, and a lone
  // rewrite is flashed instead of ending with the notice. Flash codes 0 and -1 are followed by the
  // advice text, 1 is not.
  struct Case {
    const char* what;
    bool discoverResult;
    std::vector<const wchar_t*> actions;
    bool force;
    int flashCode;
    std::string tail;  // what follows the start of the run
    int exitCode;
    Calls calls;
  };
  const Case cases[] = {
      {"discovery fails", false, {}, false, 0, "", 7, {"Discover"}},
      {"no adapter", true, {}, false, 0, kNotice, 2, {"Discover"}},
      {"no adapter, forced",
       true,
       {},
       true,
       0,
       "ERROR! : No supported hardware was found.\n",
       4,
       {"Discover"}},
      {"only rewrite and downgrade",
       true,
       {L"rewrite", L"downgrade"},
       false,
       0,
       kNotice,
       2,
       {"Discover"}},
      {"rewrite, forced",
       true,
       {L"rewrite"},
       true,
       1,
       "Performing flash -- DO NOT INTERRUPT!\nFlash complete [1]\n",
       1,
       {"Discover", "Flash"}},
      {"upgrade due",
       true,
       {L"rewrite", L"upgrade"},
       false,
       0,
       "Performing flash -- DO NOT INTERRUPT!\nFlash complete [0]\n" +
           testsupport::FlashFailedAdvice(0),
       0,
       {"Discover", "Flash"}},
      {"flash code passes through",
       true,
       {L"upgrade"},
       false,
       -1,
       "Performing flash -- DO NOT INTERRUPT!\nFlash complete [-1]\n" +
           testsupport::FlashFailedAdvice(-1),
       -1,
       {"Discover", "Flash"}},
  };
  for (const Case& c : cases) {
    // Has to happen before the component is built, since its construction creates the log. The
    // component is new in each round because its calls and adapters add up.
    std::filesystem::remove_all("/var/zrk");
    ScriptedComponent component;
    component.discoverResult = c.discoverResult;
    component.actions = c.actions;
    component.force = c.force;
    component.flashCode = c.flashCode;
    std::string log;
    EXPECT_EQ(RunAndCapture(component, log), c.exitCode) << c.what;
    EXPECT_EQ(log, kStart + c.tail) << c.what;
    EXPECT_EQ(component.calls, c.calls) << c.what;
    EXPECT_EQ(component.logAtDiscover, kStart) << c.what;
    EXPECT_EQ(component.osAtDiscover, L"rhel5") << c.what << ": the system is known first";
    // Holds for the failed discovery too: the reference is loaded before Discover is called.
    ASSERT_EQ(component.reference.devices.size(), 1u) << c.what;
  }
}

TEST_F(RunSequenceTest, SelfDiscoveryWritesTheReportAndNeverFlashes) {
  // The dry-run table of the one image, on the console only; a report not saved is a failure.
  const std::string table =
      "  - - -: installed -, package -, upgrade\n"
      "A flash run would update the images marked upgrade, and the machine would need a "
      "reboot.\n";
  for (bool writable : {true, false}) {
    std::filesystem::remove_all("/var/zrk");
    // The first round leaves a report behind; without this the second round's check that none
    // exists would fail.
    std::filesystem::remove(dir_ / "report.xml");
    ScriptedComponent component;
    component.discovery = true;
    // With force and an upgrade due, an ordinary run would flash. Both are set to show that
    // self-discovery takes precedence.
    component.force = true;
    // The item has nothing but its action word, which is why the table shows a dash for each other
    // field.
    component.actions = {L"upgrade"};
    component.discoveryOutputPath = writable ? dir_ / "report.xml" : dir_ / "missing/report.xml";
    std::string log;
    // A saved report ends with 3 and is followed by the table; a failed one ends with 7 and prints
    // no table.
    EXPECT_EQ(RunAndCapture(component, log, writable ? table : ""), writable ? 3 : 7);
    EXPECT_EQ(log, kStart + "Generating self-discovery XML..." +
                       (writable ? "done.\n"
                                 : "FAILED!\nERROR! : The report " + dir_ / "missing/report.xml" +
                                       " was not written: the folder " + dir_ / "missing" +
                                       " does not exist.\n"));
    EXPECT_EQ(component.calls, std::vector<std::string>{"Discover"});
    EXPECT_EQ(testsupport::FileExists(dir_ / "report.xml"), writable);
  }
}

TEST_F(RunSequenceTest, AMissingOrBadReferenceEndsBeforeDiscovery) {
  // Null stands for no file, "" for an empty one, and the last for an element that is never
  // closed. The cast is needed because a bare nullptr has a type of its own and the list's element
  // type could not be deduced.
  for (const char* content : {static_cast<const char*>(nullptr), "", "<kovra_fchba_reference>"}) {
    std::filesystem::remove(dir_ / "reference.xml");
    if (content != nullptr) testsupport::WriteFile(dir_ / "reference.xml", content);
    std::filesystem::remove_all("/var/zrk");
    ScriptedComponent component;
    std::string log;
    EXPECT_EQ(RunAndCapture(component, log), 7);
    // The log stops in the middle of the usual start text, and only the missing file gets advice;
    // the two unreadable ones end at FAILED.
    EXPECT_EQ(log, testsupport::kRunSeparator + "Loading references...FAILED!\n" +
                       (content == nullptr ? testsupport::NoReferenceAdvice(dir_.path()) : ""));
    EXPECT_TRUE(component.calls.empty());
  }
}

// Once the flash's result is logged it is the exit code: a signal that arrives afterwards, before
// the process has ended, changes nothing. The run goes on in a child, which signals itself at once
// after the run sequence has returned.
TEST_F(RunSequenceTest, ASignalAfterTheLoggedResultLeavesTheExitCode) {
  // By default each of these signals ends a process, so a run that left them at their defaults
  // would show up below as not having exited.
  for (const int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove_all("/var/zrk");
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ScriptedComponent component;
      component.actions = {L"upgrade"};
      component.flashCode = 1;
      char program[] = "fchba-update", silent[] = "/s";
      char* argv[] = {program, silent, nullptr};
      const int code = RunProgram(component, 2, argv);
      // A signal that a single-threaded process sends to itself is delivered before kill returns,
      // unless it is blocked, so it takes effect before the exit below.
      kill(getpid(), signal);
      // Leaves without running destructors or exit handlers; otherwise the child would clean up
      // the fixture's folder while the parent still uses it.
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(testsupport::ReadFile(kLog),
              kStart + "Performing flash -- DO NOT INTERRUPT!\nFlash complete [1]\n");
  }
}

// With no adapters the run ends with the notice and code 2. Since the component is silent,
// RunAndCapture expects an empty console, so the text must be found in the log alone.
TEST_F(RunSequenceTest, SilentRunsWriteOnlyTheLog) {
  ScriptedComponent component;
  component.SetSilent();
  std::string log;
  EXPECT_EQ(RunAndCapture(component, log), 2);
  EXPECT_EQ(log, kStart + kNotice);
}

}  // namespace
