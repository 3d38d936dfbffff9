/*
 * Checks how arguments become flags, a parse result, console text and finally an exit code. Parse
 * runs ParseCommandLine on a fresh component and copies the outcome into a Parsed, so the table
 * test can compare flags and output after the component is gone. The RunProgram test goes one
 * level higher and also compares the exit code and what was added to the log. Both capture the
 * standard streams, which makes the flushes around each capture part of the test. The tests need
 * the sandbox because a component writes its log to a fixed system path.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "framework/CBaseCmp.h"
#include "framework/CommandLine.h"
#include "framework/RunSequence.h"
#include "paths/SystemPaths.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/TestSupport.h"

using framework::CBaseCmp;
using framework::ParseCommandLine;
using framework::ParseResult;
using framework::PrintUsage;
using framework::RunProgram;

namespace {

using testsupport::kUsage;

using enum ParseResult;

// A snapshot of one parse: the result, the captured streams and the component's settings. It holds
// copies, so it outlives the component.
struct Parsed {
  ParseResult result = Unusable;
  std::string console, errors;
  bool silent = false, consoleOff = false, force = false, discovery = false;
  std::string path;
};

// The arguments are taken by value because argv needs pointers to writable characters. Those
// pointers lead into args, which therefore must not change until the parse is over.
Parsed Parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null follows the convention for argv and is not counted: argc is args.size(),
  // which is 0 for an empty list.
  argv.push_back(nullptr);
  CBaseCmp component;
  Parsed parsed;
  // Text still buffered from earlier would otherwise be written during the capture and be taken
  // for output of the parser.
  std::cout.flush();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  parsed.result = ParseCommandLine(component, static_cast<int>(args.size()), argv.data());
  // Pushes the parser's own text out before the capture ends; left in the buffer it would be
  // missing from the result.
  std::cout.flush();
  parsed.console = ::testing::internal::GetCapturedStdout();
  parsed.errors = ::testing::internal::GetCapturedStderr();
  parsed.silent = component.Silent();
  parsed.consoleOff = component.log.ConsoleOff();
  parsed.force = component.force;
  parsed.discovery = component.discovery;
  parsed.path = component.discoveryOutputPath;
  return parsed;
}

// Flags set before the parse stops are kept, whatever the result: "/s /h" prints the usage and
// still leaves silent set. The first word that ends the parse decides, so "/h --bogus" prints the
// usage while "--bogus /h" is refused.
TEST(ParseCommandLine, SetsFlagsAndResultsByTheOptionTable) {
  ASSERT_TRUE(testsupport::InSandbox());
  struct Case {
    std::vector<std::string> args;
    ParseResult result;
    bool usage, silent, force, discovery;
    std::string path;
  };
  // A word after /d serves twice only if it is an option itself. In "/d /s" the path becomes "/s"
  // and silent is set as well. In "/d /d" the second word is first the path and then an option
  // with no word after it, hence Unusable with the path "/d". A path such as "-report.xml" is not
  // refused in its own turn, but "r.xml" given once more after "/d r.xml" is.
  const Case cases[] = {
      // args                               result usage  silent force  disc   path
      {{"fchba-update"}, Proceed, false, false, false, false, ""},
      {{"fchba-update", "/s"}, Proceed, false, true, false, false, ""},
      {{"fchba-update", "-s"}, Proceed, false, true, false, false, ""},
      {{"fchba-update", "/f"}, Proceed, false, false, true, false, ""},
      {{"fchba-update", "-f"}, Proceed, false, false, true, false, ""},
      {{"fchba-update", "/e"}, Proceed, false, false, true, false, ""},
      {{"fchba-update", "-e"}, Proceed, false, false, true, false, ""},
      {{"fchba-update", "/g"}, Proceed, false, false, true, false, ""},
      {{"fchba-update", "-g"}, Proceed, false, false, true, false, ""},
      {{"fchba-update", "/h"}, UsagePrinted, true, false, false, false, ""},
      {{"fchba-update", "-h"}, UsagePrinted, true, false, false, false, ""},
      // /h returns at once: what follows it is not examined.
      {{"fchba-update", "/h", "/s", "/f"}, UsagePrinted, true, false, false, false, ""},
      {{"fchba-update", "/s", "/h"}, UsagePrinted, true, true, false, false, ""},
      {{"fchba-update", "/d"}, Unusable, true, false, false, true, ""},
      {{"fchba-update", "/f", "-d"}, Unusable, true, false, true, true, ""},
      {{"fchba-update", "/d", "out.xml"}, Proceed, false, false, false, true, "out.xml"},
      {{"fchba-update", "-d", "out.xml", "/f"}, Proceed, false, false, true, true, "out.xml"},
      // The path is examined again as an option in its own turn.
      {{"fchba-update", "/d", "/s"}, Proceed, false, true, false, true, "/s"},
      {{"fchba-update", "/d", "out.xml", "/h"}, UsagePrinted, true, false, false, true, "out.xml"},
      {{"fchba-update", "/d", "a.xml", "/d", "b.xml"}, Proceed, false, false, false, true, "b.xml"},
      {{"fchba-update", "/d", "/d"}, Unusable, true, false, false, true, "/d"},
      // argv[0] is an argument like any other.
      {{"/s"}, Proceed, false, true, false, false, ""},
      {{"/h"}, UsagePrinted, true, false, false, false, ""},
      // argv[0] is never refused.
      {{"./anything"}, Proceed, false, false, false, false, ""},
      // Exact, case-sensitive words only: any other word refuses the run, also after options.
      {{"fchba-update", "/S"}, Refused, true, false, false, false, ""},
      {{"fchba-update", "/s", "/f", "-help"}, Refused, true, true, true, false, ""},
      {{"fchba-update", "--help"}, UsagePrinted, true, false, false, false, ""},
      {{"fchba-update", "/h", "--bogus"}, UsagePrinted, true, false, false, false, ""},
      {{"fchba-update", "--bogus", "/h"}, Refused, true, false, false, false, ""},
      {{"fchba-update", "--version"}, VersionAsked, false, false, false, false, ""},
      {{"fchba-update", "-V", "--bogus"}, VersionAsked, false, false, false, false, ""},
      // The word after /d is the path, whatever it looks like.
      {{"fchba-update", "/d", "-report.xml"}, Proceed, false, false, false, true, "-report.xml"},
      {{"fchba-update", "/d", "-"}, Proceed, false, false, false, true, "-"},
      {{"fchba-update", "/d", "r.xml", "r.xml"}, Refused, true, false, false, true, "r.xml"},
      {{}, Proceed, false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    // Shows the arguments in brackets in a failure message, so that empty words and spaces can be
    // seen.
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.result, c.result) << shown;
    // A case without usage must leave standard output empty, except that the version cases are
    // also held to this: the parser reports the request and prints nothing itself.
    EXPECT_EQ(parsed.console, c.usage ? kUsage : "") << shown;
    // The refusal names the first word that is no option.
    EXPECT_EQ(parsed.errors.find("ERROR! : The command line holds \"") == 0, c.result == Refused)
        << shown << parsed.errors;
    EXPECT_EQ(parsed.silent, c.silent) << shown;
    // Silent and the log's console switch are compared with the same expected value, because /s
    // has to set both.
    EXPECT_EQ(parsed.consoleOff, c.silent) << shown;
    EXPECT_EQ(parsed.force, c.force) << shown;
    EXPECT_EQ(parsed.discovery, c.discovery) << shown;
    EXPECT_EQ(parsed.path, c.path) << shown;
  }
}

// Unknown words are refused whatever they contain, and a path is kept byte for byte.
TEST(ParseCommandLine, TakesArgumentsOfAnyLengthAndBytes) {
  ASSERT_TRUE(testsupport::InSandbox());
  std::string bytes;
  // Starts at 1 because a zero byte ends an argument and so cannot be part of one.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const std::string huge(1 << 20, 'x');
  // The empty string is a word as well: it is refused like the others and not skipped.
  for (const std::string& word : {bytes, huge, std::string()}) {
    const Parsed refused = Parse({"fchba-update", word});
    EXPECT_EQ(refused.result, Refused);
    EXPECT_FALSE(refused.silent || refused.force || refused.discovery);
  }
  // 255 bytes plus 1 MiB make a path of 1048831 bytes. Comparing the whole string shows any cut or
  // changed byte.
  const Parsed path = Parse({"fchba-update", "/d", bytes + huge});
  EXPECT_EQ(path.result, Proceed);
  EXPECT_EQ(path.path, bytes + huge);
}

TEST(PrintUsage, WritesTheSixLinesThenHelpAndWhereTheExitCodesAre) {
  ASSERT_TRUE(testsupport::InSandbox());
  std::cout.flush();
  ::testing::internal::CaptureStdout();
  PrintUsage();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kUsage);
}

// From the command line to the exit code without the binary: the command line alone decides
// until it is usable, then the run does (here it finds no reference file).
TEST(RunProgram, CommandLineDecidesBeforeTheRun) {
  ASSERT_TRUE(testsupport::InSandbox());
  const std::string parseFailure = "ERROR! : Failed to parse command line\n";
  // The expected start of a run that gets past the command line. It is used for the console and
  // the log, and the log gets more text added below.
  const std::string referenceFailure =
      testsupport::kRunSeparator + "Loading references...FAILED!\n";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string console{}, log{};
  };
  // Exit code 3 stands for usage or version shown, 7 for a failure. A parse failure appears on the
  // console even after /s and leaves the log unchanged, whereas the missing reference file is
  // logged and /s hides it from the console.
  Case cases[] = {
      {.args = {"fchba-update", "/d"}, .exitCode = 7, .console = kUsage + parseFailure},
      // Shown whatever /s said.
      {.args = {"fchba-update", "/s", "/d"}, .exitCode = 7, .console = kUsage + parseFailure},
      {.args = {"fchba-update", "/h"}, .exitCode = 3, .console = kUsage},
      {.args = {"fchba-update", "--help"}, .exitCode = 3, .console = kUsage},
      {.args = {"fchba-update", "--version"}, .exitCode = 3, .console = "fchba-update 1.0.0\n"},
      // Refused: the usage on the console, the word on standard error and in the log.
      {.args = {"fchba-update", "/s", "/D", "r.xml"},
       .exitCode = 7,
       .console = kUsage,
       .log = "ERROR! : The command line holds \"/D\", which is no option, so nothing was done.\n"},
      {.args = {"fchba-update"},
       .exitCode = 7,
       .console = referenceFailure,
       .log = referenceFailure},
      {.args = {"fchba-update", "/s"}, .exitCode = 7, .log = referenceFailure},
  };
  // The new folder holds no reference file, so a usable command line fails at loading the
  // references. package is declared before cwd so that the folder is removed only after the
  // working directory has been left.
  testsupport::TempDir package;
  testsupport::WorkingDirectory cwd(package.path());
  // The log also says where the reference file was looked for.
  for (Case& c : cases)
    if (c.log == referenceFailure) c.log += testsupport::NoReferenceAdvice(package.path());
  // Works on a copy because argv needs writable characters, and the pointers stay valid as long as
  // c does.
  for (Case c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    std::vector<char*> argv;
    for (std::string& a : c.args) argv.push_back(a.data());
    CBaseCmp component;
    // The log grows from case to case. Its length before the run marks where this case's text
    // begins, so only the new part is compared.
    const std::size_t logStart = testsupport::ReadFile(paths::kLogFile).size();
    std::cout.flush();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int exitCode = RunProgram(component, static_cast<int>(argv.size()), argv.data());
    std::cout.flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console) << shown;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Standard error is compared only for a refusal, where it must carry the same line as the log.
    if (c.log.starts_with("ERROR! : The command line")) {
      EXPECT_EQ(errors, c.log) << shown;
    }
    EXPECT_EQ(exitCode, c.exitCode) << shown;
    EXPECT_EQ(testsupport::ReadFile(paths::kLogFile).substr(logStart), c.log) << shown;
  }
}

}  // namespace
