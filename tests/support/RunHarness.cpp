/*
 * Runs a component inside the test process, first through command-line parsing and then through
 * the run sequence, and returns its exit code, captured standard output and log text.
 */
#include "tests/support/RunHarness.h"

#include <gtest/gtest.h>

#include <iostream>

#include "framework/CBaseCmp.h"
#include "framework/CommandLine.h"
#include "framework/RunSequence.h"
#include "paths/SystemPaths.h"
#include "tests/support/TestSupport.h"

using framework::CBaseCmp;
using framework::ParseCommandLine;
using framework::ParseResult;
using framework::Run;

namespace testsupport {

RunOutcome RunThroughSequence(CBaseCmp& component, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "fchba-update");
  std::vector<char*> argv;
  // These pointers lead into the strings' own buffers, so arguments must not grow or change after
  // this loop.
  for (std::string& a : arguments) argv.push_back(a.data());
  WriteFile(paths::kLogFile, "");
  RunOutcome outcome;
  testing::internal::CaptureStdout();
  // An unexpected parse result fails the test but does not stop the run that follows.
  EXPECT_EQ(ParseCommandLine(component, static_cast<int>(argv.size()), argv.data()),
            ParseResult::Proceed);
  outcome.exitCode = Run(component);
  // Text still buffered in std::cout would otherwise miss the capture that ends on the next line.
  std::cout.flush();
  outcome.console = testing::internal::GetCapturedStdout();
  outcome.log = ReadFile(paths::kLogFile);
  return outcome;
}

}  // namespace testsupport
