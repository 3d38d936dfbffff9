// The program end to end: console, log file and exit code of runs that end in the command line,
// the reference check or the log, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "paths/SystemPaths.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::kRunSeparator;
using testsupport::kRunStarted;
using testsupport::kUsage;

// Runs the program in a sandbox and compares stdout, log and exit code for runs that stop at the
// options, at the reference file or at a log that cannot be written. The fixture clears the log
// folder before each test and gives it a temporary package folder, which is the working directory
// of the runs and the place for reference.xml. Tests then call UseReference, or leave the file out
// on purpose, before Run. The log lives outside the package folder and grows from run to run, so
// tests with several runs delete it, add up its text or skip the old part.
const std::string kLog = paths::kLogFile;
const std::string kParseError = "ERROR! : Failed to parse command line\n";
const std::string kReferenceFailed = kRunSeparator + "Loading references...FAILED!\n";
const std::string kLogFailure = "ERROR : Unable to write to log file\n";

std::string Fixture(const std::string& name) {
  return testsupport::ReadFile(testsupport::SourceDir() + "/tests/e2e/fixtures/foundation/" + name);
}

class FoundationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the steps below delete a system folder; a failed assertion here leaves
    // SetUp at once and also keeps the test body from running.
    ASSERT_TRUE(testsupport::InSandbox());
    ASSERT_TRUE(testsupport::FileExists(testsupport::ProgramPath()));
    // The program makes the log folder itself.
    std::error_code ignored;
    std::filesystem::remove_all("/var/zrk", ignored);
  }

  // The program's path goes first as argv[0], and the package folder becomes the working
  // directory.
  testsupport::ProcessResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{testsupport::ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProcess(argv, package_.path());
  }

  void UseReference(const std::string& content) {
    testsupport::WriteFile(package_ / "reference.xml", content);
  }

  // The line that names the folder searched for reference.xml when it is missing.
  std::string NoReference() const { return testsupport::NoReferenceAdvice(package_.path()); }

  testsupport::TempDir package_;  // the working directory of every run
};

TEST_F(FoundationTest, UsageEndsTheRunBeforeAnythingIsLogged) {
  // With a valid reference in place, exit code 3 can only come from the options.
  UseReference(Fixture("reference.xml"));
  // Usage wins over what surrounds it: /s does not hide it, /d before it writes no report, and a
  // /d without a path after it is not an error.
  const std::vector<std::vector<std::string>> cases = {
      {"/h"}, {"-h"}, {"/s", "/h"}, {"/d", "report.xml", "/h"}, {"/h", "/d"}};
  for (const auto& args : cases) {
    // Deleted for each case, so that a log found afterwards was made by this very run.
    std::filesystem::remove_all("/var/zrk");
    const auto run = Run(args);
    EXPECT_EQ(run.exitCode, 3) << args[0];
    EXPECT_EQ(run.out, kUsage) << args[0];
    EXPECT_EQ(run.err, "") << args[0];
    ASSERT_TRUE(testsupport::FileExists(kLog)) << "the log is made before the options are read";
    EXPECT_EQ(testsupport::ReadFile(kLog), "") << args[0];
    EXPECT_FALSE(testsupport::FileExists(package_ / "report.xml"));
  }
}

TEST_F(FoundationTest, DiscoveryWithoutAPathIsAnUnusableCommandLine) {
  UseReference(Fixture("reference.xml"));
  for (const auto& args : std::vector<std::vector<std::string>>{{"/d"}, {"/s", "-d"}}) {
    const auto run = Run(args);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, kUsage + kParseError) << "shown even when silent";
    // Not cleared between the two rounds, because neither may write to it.
    EXPECT_EQ(testsupport::ReadFile(kLog), "");
  }
}

TEST_F(FoundationTest, AReferenceFileThatCannotBeUsedFailsTheRun) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to plain function pointers, which also lets the loop below
    // tell the cases apart by comparing them.
    void (*prepare)(const testsupport::TempDir& package);
  };
  const Case cases[] = {
      {"missing", [](const testsupport::TempDir&) {}},
      {"empty",
       [](const testsupport::TempDir& p) { testsupport::WriteFile(p / "reference.xml", ""); }},
      {"malformed",
       [](const testsupport::TempDir& p) {
         testsupport::WriteFile(p / "reference.xml", Fixture("malformed.xml"));
       }},
      {"not a file",
       [](const testsupport::TempDir& p) { testsupport::MakeDirs(p / "reference.xml"); }},
      {"huge",
       [](const testsupport::TempDir& p) {
         // 20 << 20 is 20,971,520 newlines, or 20 MiB. White space after the root element is legal
         // XML, so it is the size that must get this file refused.
         testsupport::WriteFile(p / "reference.xml",
                                Fixture("reference.xml") + std::string(20 << 20, '\n'));
       }},
  };
  for (const Case& c : cases) {
    // remove_all because one case leaves a directory of that name, not a file.
    std::filesystem::remove_all(package_ / "reference.xml");
    c.prepare(package_);
    for (bool silent : {false, true}) {
      std::filesystem::remove_all("/var/zrk");
      const auto run = silent ? Run({"/s"}) : Run({});
      EXPECT_EQ(run.exitCode, 7) << c.what;
      EXPECT_EQ(run.termSignal, 0) << c.what;
      EXPECT_EQ(run.out, silent ? "" : kReferenceFailed) << c.what;
      // Only the missing file earns the line naming the searched folder, and it is expected in the
      // log but not on stdout.
      const std::string advice = c.prepare == cases[0].prepare ? NoReference() : "";
      EXPECT_EQ(testsupport::ReadFile(kLog), kReferenceFailed + advice) << c.what;
    }
  }
}

TEST_F(FoundationTest, RunsAppendToTheLog) {
  // No reference file is set up, so both runs fail in the same way and each adds its lines after
  // the existing text.
  testsupport::WriteFile(kLog, "kept from before\n");
  EXPECT_EQ(Run({}).exitCode, 7);
  EXPECT_EQ(Run({"/s"}).exitCode, 7);
  EXPECT_EQ(testsupport::ReadFile(kLog), "kept from before\n" + kReferenceFailed + NoReference() +
                                             kReferenceFailed + NoReference());
}

// A word of any length and bytes that is no option refuses the run, named as it was given but
// for its control characters, which show as "?" so that the word forges no line.
TEST_F(FoundationTest, ArgumentsOfAnyLengthAndBytesAreRefusedByName) {
  std::string bytes;
  // Starts at 1, since a zero byte would end the argument.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  // Byte b sits at index b - 1: the 31 control characters 1 to 31 fill indexes 0 to 30, and
  // substr(31) goes on with the space, byte 32.
  std::string shownBytes = std::string(31, '?') + bytes.substr(31);
  // DEL, at index 126, is the one control character above that range; bytes from 0x80 up are
  // expected unchanged.
  shownBytes[0x7F - 1] = '?';
  // 100000 characters stay below the 128 KiB that Linux usually allows for a single argument.
  const std::pair<std::string, std::string> words[] = {
      {bytes, shownBytes}, {std::string(100000, 'x'), std::string(100000, 'x')}, {"", ""}};
  for (const auto& [word, shown] : words) {
    const std::size_t logBefore = testsupport::ReadFile(kLog).size();
    const auto run = Run({word, "/s"});
    const std::string refusal = "ERROR! : The command line holds \"" + shown +
                                "\", which is no option, so nothing was done.\n";
    EXPECT_EQ(run.exitCode, 7);
    // Usage appears despite the /s after the word, while the refusal itself goes to stderr and the
    // log.
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, refusal);
    EXPECT_EQ(testsupport::ReadFile(kLog).substr(logBefore), refusal);
  }
}

TEST_F(FoundationTest, AGoodReferenceFileLeadsToDiscovery) {
  UseReference(Fixture("reference.xml"));
  const auto loud = Run({});
  // Only the opening is compared; what follows depends on discovery, which this test does not set
  // up.
  EXPECT_EQ(loud.out.substr(0, kRunStarted.size()), kRunStarted);
  EXPECT_EQ(testsupport::ReadFile(kLog).substr(0, kRunStarted.size()), kRunStarted);

  std::filesystem::remove_all("/var/zrk");
  const auto silent = Run({"/s"});
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(testsupport::ReadFile(kLog).substr(0, kRunStarted.size()), kRunStarted);
  // Compared with the first run and not with a fixed number: silence must not change the result.
  EXPECT_EQ(silent.exitCode, loud.exitCode);
}

TEST_F(FoundationTest, AnUnwritableLogIsReportedOnEveryWriteAndTheRunGoesOn) {
  // SetUp has removed the folder, and a mount needs an existing directory.
  std::filesystem::create_directories("/var/zrk");
  // 0755: a folder that others could write is refused before any write.
  auto mount = testsupport::RunProcess(
      {"mount", "-t", "tmpfs", "-o", "ro,mode=0755", "fchba-ro", "/var/zrk"});
  // Without the read-only mount the log would be writable and the checks below would mean nothing.
  ASSERT_EQ(mount.exitCode, 0) << mount.err;

  const auto loud = Run({});
  EXPECT_EQ(loud.exitCode, 7);
  // Each of the three pieces, separator, "Loading references..." and "FAILED!", is a write of its
  // own and so brings its own failure line.
  EXPECT_EQ(loud.out, kRunSeparator + kLogFailure + "Loading references..." + kLogFailure +
                          "FAILED!\n" + kLogFailure);
  const auto silent = Run({"/s"});
  EXPECT_EQ(silent.exitCode, 7);
  // Silence drops the program's normal text but not the three failure lines.
  EXPECT_EQ(silent.out, kLogFailure + kLogFailure + kLogFailure);
  const auto usage = Run({"/h"});
  EXPECT_EQ(usage.exitCode, 3);
  // Usage writes nothing to the log, so no failure line appears.
  EXPECT_EQ(usage.out, kUsage);

  UseReference(Fixture("reference.xml"));
  const auto started = Run({});
  // With a usable reference the run goes past four failed writes and on into discovery; what comes
  // after that is not compared.
  const std::string expected = kRunSeparator + kLogFailure + "Loading references..." + kLogFailure +
                               "done.\n" + kLogFailure + "Performing discovery...\n" + kLogFailure;
  EXPECT_EQ(started.out.substr(0, expected.size()), expected);
  EXPECT_FALSE(testsupport::FileExists(kLog));
}

}  // namespace
