/*
 * Checks how the Brocade component turns a flash tool's outcome into its result code: 1 when the
 * tool started and exited with 0, and 7 for the other outcomes in the table.
 */
#include <gtest/gtest.h>

#include "vendors/brocade/BrocadeComponent.h"

using framework::FlashToolResult;

TEST(BrocadeFlashResult, OnlyACleanExitIsSuccess) {
  struct Case {
    bool started;
    int exitCode;
    int result;
  };
  // The last row has exit code 0 without a start, so a check of the exit code alone would fail
  // here.
  const Case cases[] = {
      {.started = true, .exitCode = 0, .result = 1},
      {.started = true, .exitCode = 1, .result = 7},
      {.started = true, .exitCode = 201, .result = 7},
      {.started = true, .exitCode = 255, .result = 7},
      {.started = true, .exitCode = 137, .result = 7},   // ended by SIGKILL
      {.started = false, .exitCode = 255, .result = 7},  // never started
      {.started = false, .exitCode = 0, .result = 7},
  };
  for (const Case& c : cases) {
    FlashToolResult tool;
    tool.started = c.started;
    tool.exitCode = c.exitCode;
    EXPECT_EQ(BrocadeComp::CComponent::FlashResult(tool), c.result)
        << "started " << c.started << " exit code " << c.exitCode;
  }
}
