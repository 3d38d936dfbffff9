#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "framework/CBaseCmp.h"
#include "framework/RunSequence.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::kUsage;

struct Parsed {
  int result = -1;
  std::string console;
  bool silent = false, consoleOff = false, force = false, discovery = false;
  std::string path;
};

Parsed Parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  CBaseCmp component;
  Parsed parsed;
  std::cout.flush();
  ::testing::internal::CaptureStdout();
  parsed.result = ParseCommandLine(component, static_cast<int>(args.size()), argv.data());
  std::cout.flush();
  parsed.console = ::testing::internal::GetCapturedStdout();
  parsed.silent = component.silent;
  parsed.consoleOff = component.log.consoleOff;
  parsed.force = component.force;
  parsed.discovery = component.discovery;
  parsed.path = component.discoveryOutputPath;
  return parsed;
}

TEST(ParseCommandLine, SetsFlagsAndResultsByTheOptionTable) {
  ASSERT_TRUE(testsupport::InSandbox());
  struct Case {
    std::vector<std::string> args;
    int result;
    bool usage, silent, force, discovery;
    std::string path;
  };
  const Case cases[] = {
      // args                               result usage  silent force  disc   path
      {{"fchba-update"}, 1, false, false, false, false, ""},
      {{"fchba-update", "/s"}, 1, false, true, false, false, ""},
      {{"fchba-update", "-s"}, 1, false, true, false, false, ""},
      {{"fchba-update", "/f"}, 1, false, false, true, false, ""},
      {{"fchba-update", "-f"}, 1, false, false, true, false, ""},
      {{"fchba-update", "/e"}, 1, false, false, true, false, ""},
      {{"fchba-update", "-e"}, 1, false, false, true, false, ""},
      {{"fchba-update", "/g"}, 1, false, false, true, false, ""},
      {{"fchba-update", "-g"}, 1, false, false, true, false, ""},
      {{"fchba-update", "/h"}, 2, true, false, false, false, ""},
      {{"fchba-update", "-h"}, 2, true, false, false, false, ""},
      // /h returns at once: what follows it is not examined.
      {{"fchba-update", "/h", "/s", "/f"}, 2, true, false, false, false, ""},
      {{"fchba-update", "/s", "/h"}, 2, true, true, false, false, ""},
      {{"fchba-update", "/d"}, 0, true, false, false, true, ""},
      {{"fchba-update", "/f", "-d"}, 0, true, false, true, true, ""},
      {{"fchba-update", "/d", "out.xml"}, 1, false, false, false, true, "out.xml"},
      {{"fchba-update", "-d", "out.xml", "/f"}, 1, false, false, true, true, "out.xml"},
      // The path is examined again as an option in its own turn.
      {{"fchba-update", "/d", "/s"}, 1, false, true, false, true, "/s"},
      {{"fchba-update", "/d", "out.xml", "/h"}, 2, true, false, false, true, "out.xml"},
      {{"fchba-update", "/d", "a.xml", "/d", "b.xml"}, 1, false, false, false, true, "b.xml"},
      {{"fchba-update", "/d", "/d"}, 0, true, false, false, true, "/d"},
      // argv[0] is an argument like any other.
      {{"/s"}, 1, false, true, false, false, ""},
      {{"/h"}, 2, true, false, false, false, ""},
      // Exact, case-sensitive words only.
      {{"fchba-update", "/S", "/F", "/H", "/D", "--help", "-help", "/fs", " /f", "s"},
       1,
       false,
       false,
       false,
       false,
       ""},
      {{}, 1, false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.result, c.result) << shown;
    EXPECT_EQ(parsed.console, c.usage ? kUsage : "") << shown;
    EXPECT_EQ(parsed.silent, c.silent) << shown;
    EXPECT_EQ(parsed.consoleOff, c.silent) << shown;
    EXPECT_EQ(parsed.force, c.force) << shown;
    EXPECT_EQ(parsed.discovery, c.discovery) << shown;
    EXPECT_EQ(parsed.path, c.path) << shown;
  }
}

TEST(ParseCommandLine, TakesArgumentsOfAnyLengthAndBytes) {
  ASSERT_TRUE(testsupport::InSandbox());
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const std::string huge(1 << 20, 'x');
  const Parsed ignored = Parse({"fchba-update", bytes, huge, ""});
  EXPECT_EQ(ignored.result, 1);
  EXPECT_FALSE(ignored.silent || ignored.force || ignored.discovery);
  const Parsed path = Parse({"fchba-update", "/d", bytes + huge});
  EXPECT_EQ(path.result, 1);
  EXPECT_EQ(path.path, bytes + huge);
}

TEST(PrintUsage, WritesTheSixLines) {
  ASSERT_TRUE(testsupport::InSandbox());
  std::cout.flush();
  ::testing::internal::CaptureStdout();
  PrintUsage();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kUsage);
}

}  // namespace
