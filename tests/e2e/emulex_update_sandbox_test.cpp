// The whole update path of the program with the simulated Emulex kit: console, log and exit code.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

// Drives the program through whole update runs with a simulated kit and checks what reaches the
// console, the log and the caller's exit code. A test writes the reference file and installs the
// kit, runs the program, then compares the outputs with text built by FlashLines and with the
// kit's own record of its calls. The log outlives a single run, so tests with several runs either
// add up the expected text or cut off what was there before. Parameterized suites cover kit exit
// codes, empty adapter lists and queries that fail.
constexpr char kCnaNotice[] =
    "For RV880ZT or DM3200W CNAs, please use the \"Firmware image for offline update\" "
    "(OneConnect ISO) tool available on http://www.emulex.com\n";

// Builds the console text of one flash. kitExit is what the kit returned and result what the
// program returns, and the two often differ: kit exit 2 gives "Flash Engine exit code: 2" but
// "Flash complete [7]". messages goes in unchanged, so it has to bring its own final newline.
std::string FlashLines(const char* option, int kitExit, const std::string& messages, int result) {
  return std::string("Performing flash -- DO NOT INTERRUPT!\n") +
         "Executing flash engine: " + FlashCommand(option) +
         "\nFlash Engine exit code: " + std::to_string(kitExit) + "\n" + messages +
         "Flash complete [" + std::to_string(result) + "]\n";
}

using EmulexUpdate = EmulexPackage;

TEST_F(EmulexUpdate, UpgradeRunsTheKitAndItsOutputLandsInTheLog) {
  fakes::EmulexKit kit;
  kit.query = "Emulex simulated kit\n" + kLpe12002Line;
  // One distinct line for each of the kit's three descriptors, so that the log check shows whether
  // one was lost or came out of order.
  kit.out = "kit: updating LPe12002-M8 firmware\n";
  kit.err = "kit: warning on descriptor 2\n";
  kit.fd3 = "kit: trace on descriptor 3\n";
  Prepare({kLpe12002}, kit);

  auto run = Run();

  const std::string executing = "Executing flash engine: " + FlashCommand("/update") + "\n";
  const std::string before = std::string(kRunStart) + "Performing flash -- DO NOT INTERRUPT!\n";
  const std::string after =
      "Flash Engine exit code: 0\n"
      "All updates were successful.  Reboot needed.\n"
      "Flash complete [1]\n";
  EXPECT_EQ(run.exitCode, 1);
  // The kit's output is absent here: the console gets only the program's own lines, while the log
  // below also has the kit's, between the command and the exit code.
  EXPECT_EQ(run.out, before + executing + after);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Log(), before + executing + kit.out + kit.err + kit.fd3 + after);
  EXPECT_EQ(KitCalls(), "/q\n/update\n");
}

// Silent mode keeps the console empty and the log whole; the kit is called as without it.
TEST_F(EmulexUpdate, SilentRunWritesOnlyTheLog) {
  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  kit.out = "kit: updating\n";
  Prepare({kLpe12002}, kit);

  auto run = Run({"/s"});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::string flash =
      FlashLines("/update", 0, "All updates were successful.  Reboot needed.\n", 1);
  const std::string executed = "Executing flash engine: " + FlashCommand("/update") + "\n";
  std::string expected = kRunStart + flash;
  // FlashLines describes the console, which lacks kit output, so the kit's line is inserted right
  // after the command line, where the log has it. The search text comes from the same FlashCommand
  // call, which keeps the position valid.
  expected.insert(expected.find(executed) + executed.size(), kit.out);
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(KitCalls(), "/q\n/update\n");
}

// One row of the exit code table: what the kit returns, the text the program prints for it, and
// the program's own exit code.
struct ExitCase {
  int kitExit;
  std::string messages;
  int result;
};

// GoogleTest finds this overload by argument type and uses it to name the parameter in failure
// output.
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << "kit exit " << c.kitExit;
}

// WithParamInterface adds GetParam to a fixture that is also used without parameters.
class EmulexKitExitCodes : public EmulexPackage, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(EmulexKitExitCodes, MapToMessagesAndResult) {
  const ExitCase& c = GetParam();
  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  kit.exitCode = c.kitExit;
  Prepare({kLpe12002}, kit);

  auto run = Run();

  EXPECT_EQ(run.exitCode, c.result);
  const std::string expected = kRunStart + FlashLines("/update", c.kitExit, c.messages, c.result);
  EXPECT_EQ(run.out, expected);
  // The advice goes to stderr, not stdout, and ends up in the log after the flash lines. For
  // result 1 it has to be empty, since the upgrade test above expects nothing on stderr.
  EXPECT_EQ(run.err, testsupport::FlashFailedAdvice(c.result));
  EXPECT_EQ(Log(), expected + testsupport::FlashFailedAdvice(c.result));
}

// The messages about skipped adapters are followed by the notice that points to the other tool.
std::string Skipped(const char* message) {
  return std::string(message) + kCnaNotice;
}

// Kit exit 0 becomes 1 and kit exit 1 becomes 3. Codes 2 to 6 and 11 to 16 all become 7, even 11,
// whose message speaks of success. The remaining rows, such as 8, 17 and 255, pass through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, EmulexKitExitCodes,
    ::testing::Values(
        ExitCase{0, "All updates were successful.  Reboot needed.\n", 1},
        ExitCase{1, "No operation performed.  No updates needed or discovery command executed.\n",
                 3},
        ExitCase{2, "All updates failed.\n", 7}, ExitCase{3, "All updates failed.\n", 7},
        ExitCase{4, "All updates failed.\n", 7}, ExitCase{5, "All updates failed.\n", 7},
        ExitCase{6, "All updates failed.\n", 7}, ExitCase{7, "", 7}, ExitCase{8, "", 8},
        ExitCase{9, "", 9}, ExitCase{10, "", 10},
        ExitCase{
            11, Skipped("All updates were successful.  Skipped any RV880ZT or DM3200W CNAs.\n"), 7},
        ExitCase{12, Skipped("No updates needed.  Skipped any RV880ZT or DM3200W CNAs.\n"), 7},
        ExitCase{13, Skipped("All updates failed.  Skipped any RV880ZT or DM3200W CNAs.\n"), 7},
        ExitCase{14, Skipped("Some updates failed.  Skipped any RV880ZT or DM3200W CNAs.\n"), 7},
        ExitCase{
            15, Skipped("No supported hardware found.  Skipped any RV880ZT or DM3200W CNAs.\n"), 7},
        ExitCase{16, Skipped("No updates available.  Skipped any RV880ZT or DM3200W CNAs.\n"), 7},
        ExitCase{17, "", 17}, ExitCase{200, "", 200}, ExitCase{255, "", 255}),
    [](const auto& info) { return "Exit" + std::to_string(info.param.kitExit); });

// A kit ended by a signal did not succeed: its code reads as the shell's 128 + signal number
// and passes through, never as the success of exit code 0.
TEST_F(EmulexUpdate, KitKilledBySignalIsNotSuccess) {
  // Not TERM: the kit starts with it ignored.
  for (auto [signal, code] : {std::pair{"KILL", 137}, std::pair{"USR1", 138}}) {
    SCOPED_TRACE(signal);
    // Each signal gets a fresh package folder, so the files are written and the program started by
    // hand here instead of through the fixture's package_.
    testsupport::TempDir package;
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    kit.out = "kit: writing flash\n";
    kit.signal = signal;
    testsupport::WriteFile(package / "reference.xml", ReferenceXml({kLpe12002}));
    fakes::InstallEmulexKit(package.path(), kit);
    // The log is shared by both rounds; its length now marks where this run's part begins.
    std::string logBefore = Log();

    auto run = testsupport::RunProcess({testsupport::ProgramPath()}, package.path());

    // KILL is signal 9, so 128 + 9 = 137; USR1 is 10, which gives 138.
    EXPECT_EQ(run.exitCode, code);
    EXPECT_EQ(run.out, kRunStart + FlashLines("/update", code, "", code));
    // The shell may add its own note of the signal (such as "Killed") on the kit's stderr.
    const std::string log = Log().substr(logBefore.size());
    const std::string head = kRunStart + std::string("Performing flash -- DO NOT INTERRUPT!\n") +
                             "Executing flash engine: " + FlashCommand("/update") + "\n" + kit.out;
    const std::string tail = "Flash Engine exit code: " + std::to_string(code) +
                             "\nFlash complete [" + std::to_string(code) + "]\n" +
                             testsupport::FlashFailedAdvice(code);
    // Only the beginning and the end are compared, which leaves room between them for a note from
    // the shell.
    EXPECT_EQ(log.substr(0, head.size()), head);
    // Must stop the test on failure: with a log shorter than the tail, the unsigned subtraction
    // below would wrap and substr would throw. Counting the head as well keeps the two compared
    // parts from overlapping.
    ASSERT_GE(log.size(), head.size() + tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  }
}

TEST_F(EmulexUpdate, SlowKitIsWaitedFor) {
  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  // The delay gives a program that does not wait time to write its closing lines too early.
  kit.sleepSeconds = 2;
  kit.out = "kit: done after a while\n";
  Prepare({kLpe12002}, kit);

  auto run = Run();

  EXPECT_EQ(run.exitCode, 1);
  const std::string log = Log();
  auto output = log.find(kit.out);
  // The position is compared with others below, which means nothing if the text was not found.
  ASSERT_NE(output, std::string::npos);
  EXPECT_LT(log.find("Executing flash engine: "), output);
  EXPECT_GT(log.find("Flash Engine exit code: 0\n"), output);
}

// Rewrite-only: nothing to do unless forced, and every spelling of the force option makes the
// kit run in force mode.
TEST_F(EmulexUpdate, RewriteOnlyNeedsForce) {
  // The same versions the kit reports as installed, so neither image is an upgrade.
  const PackageDevice same{"10DF.F100.10DF.F100", "LPe12002-M8", "2.01A12", "5.12A0"};
  for (const char* option : {"", "/f", "-f", "/e", "-e", "/g", "-g"}) {
    SCOPED_TRACE(option);
    testsupport::TempDir package;
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    testsupport::WriteFile(package / "reference.xml", ReferenceXml({same}));
    fakes::InstallEmulexKit(package.path(), kit);
    std::string logBefore = Log();
    std::vector<std::string> args{testsupport::ProgramPath()};
    // The empty entry stands for a run without options. It must not be passed on, as an empty
    // argument is itself refused as an unknown option.
    if (*option != '\0') args.push_back(option);

    auto run = testsupport::RunProcess(args, package.path());

    std::string expected = kRunStart;
    if (*option == '\0') {
      expected +=
          "NOTICE : No operation was done. Firmware is upto date or greater than the "
          "available version\n";
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(fakes::EmulexKitCalls(package.path()), "/q\n");
    } else {
      // Whichever spelling the caller used, the kit is called with /f in place of /update.
      expected += FlashLines("/f", 0, "All updates were successful.  Reboot needed.\n", 1);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(fakes::EmulexKitCalls(package.path()), "/q\n/f\n");
    }
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(Log().substr(logBefore.size()), expected);
  }
}

// A way for the usable adapter list to end up empty: the kind of kit script and the text its query
// prints.
struct EmptyCase {
  const char* name;
  fakes::KitScript script;
  std::string query;
};

void PrintTo(const EmptyCase& c, std::ostream* os) {
  *os << c.name;
}

class EmulexNoAdapters : public EmulexPackage, public ::testing::WithParamInterface<EmptyCase> {};

// However the list ends up empty, a run without /f ends with the notice and one with /f with
// the missing-hardware error; the kit never flashes.
TEST_P(EmulexNoAdapters, NoticeOrNoHardware) {
  const EmptyCase& c = GetParam();
  testsupport::WriteFile(package_ / "reference.xml", ReferenceXml({kLpe12002}));
  fakes::EmulexKit kit;
  kit.query = c.query;
  kit.script = c.script;
  fakes::InstallEmulexKit(package_.path(), kit);

  // Both runs use the same package folder and the same log, so the log is checked once at the end,
  // with the notice first and the error second.
  auto plain = Run();
  EXPECT_EQ(plain.exitCode, 2);
  const std::string notice = std::string(kRunStart) +
                             "NOTICE : No operation was done. Firmware is upto date or greater "
                             "than the available version\n";
  EXPECT_EQ(plain.out, notice);

  auto forced = Run({"/f"});
  EXPECT_EQ(forced.exitCode, 4);
  const std::string noHardware =
      std::string(kRunStart) + "ERROR! : No supported hardware was found.\n";
  EXPECT_EQ(forced.out, noHardware);
  EXPECT_EQ(Log(), notice + noHardware);
  // Both runs may query the kit, but even the forced one must not pass /f on to it.
  EXPECT_EQ(KitCalls().find("/f"), std::string::npos);
}

// The second row lists a real adapter that the reference file, which holds only the LPe12002, does
// not name.
INSTANTIATE_TEST_SUITE_P(
    Lists, EmulexNoAdapters,
    ::testing::Values(EmptyCase{"EmptyKitOutput", fakes::KitScript::Packed, ""},
                      EmptyCase{"UnknownAdapterOnly", fakes::KitScript::Packed,
                                KitLine("LPe11002", "PCI ID=FD00, VID=10DF, SSID=FD00, SVID=10DF",
                                        "ZS2.72", "UB1.71")}),
    [](const auto& info) { return std::string(info.param.name); });

// One way for the query to fail. why is the text the program is expected to put in parentheses in
// its error line.
struct QueryCase {
  const char* name;
  fakes::KitScript script;
  std::string querySignal;
  bool noexec;  // the package folder on a file system mounted noexec
  std::string why;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << c.name;
}

class EmulexQueryCouldNotRun : public EmulexPackage,
                               public ::testing::WithParamInterface<QueryCase> {};

// A kit query that could not run has listed nothing: not an up-to-date or empty machine, but a
// failed discovery, with or without /f and /d; nothing is flashed and no report is written.
TEST_P(EmulexQueryCouldNotRun, IsAFailedDiscovery) {
  const QueryCase& c = GetParam();
  // Declared outside the condition so that the mount object lasts through all four runs and not
  // just to the end of the if block.
  std::optional<testsupport::NoexecMount> noexec;
  if (c.noexec) {
    // Has to come before Prepare, so that the reference file and the kit are written into the
    // folder as mounted.
    noexec.emplace(package_.path());
    ASSERT_EQ(noexec->error(), "");
  }
  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  kit.script = c.script;
  kit.querySignal = c.querySignal;
  Prepare({kLpe12002}, kit);

  const std::string expected =
      kRunStart + "ERROR! : The Emulex kit query could not run (" + c.why + ").\n";
  std::string log;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/f"}, {"/d", "report.xml"}, {"/d", "report.xml", "/f"}}) {
    // front and back are undefined on an empty vector, hence the separate name for the run without
    // options.
    SCOPED_TRACE(args.empty() ? "plain" : args.front() + " " + args.back());
    auto run = Run(args);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, expected);
    log += expected;
  }
  // Four runs append to one log, so the same error line is expected four times over.
  EXPECT_EQ(Log(), log);
  EXPECT_FALSE(testsupport::FileExists(package_ / "report.xml"));
  // A kit ended by a signal has already recorded its /q, once for each of the four runs. With a
  // missing interpreter or a noexec mount the script never starts, so nothing is recorded.
  const bool kitRan = c.script == fakes::KitScript::Packed && !c.noexec;
  EXPECT_EQ(KitCalls(), kitRan ? "/q\n/q\n/q\n/q\n" : "") << "only ever queried";
}

// 126 and 127 are the shell's codes for a command that cannot be executed and one that is not
// found. A signal is reported by number and name instead of as 128 + number.
INSTANTIATE_TEST_SUITE_P(
    Kits, EmulexQueryCouldNotRun,
    ::testing::Values(QueryCase{"InterpreterMissing", fakes::KitScript::Broken, "", false,
                                "exit code 127: not found, or its interpreter is missing"},
                      QueryCase{"NoexecMount", fakes::KitScript::Packed, "", true,
                                "exit code 126: found but not executable"},
                      QueryCase{"KilledBySignal", fakes::KitScript::Packed, "KILL", false,
                                "ended by signal 9 (SIGKILL)"},
                      QueryCase{"EndedBySegv", fakes::KitScript::Packed, "SEGV", false,
                                "ended by signal 11 (SIGSEGV)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
