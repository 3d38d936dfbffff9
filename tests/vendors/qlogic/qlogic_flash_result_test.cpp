/*
 * Checks how FlashResult maps the flash tool's outcome to the component's result, without running
 * a tool.
 */
#include <gtest/gtest.h>

#include "vendors/qlogic/QLogicComponent.h"

using framework::FlashToolResult;

TEST(QLogicFlashResult, MapsToolExitCodes) {
  struct Case {
    int exitCode;
    int result;
  };
  // Codes not remapped pass through unchanged, even next to a success code: 201 gives 1, but 200
  // and 202 stay.
  const Case cases[] = {{0, 1},   {201, 1}, {255, 1}, {1, 2},     {2, 7},     {5, 7},
                        {10, 7},  {14, 7},  {16, 7},  {17, 7},    {11, 11},   {12, 12},
                        {13, 13}, {15, 15}, {18, 18}, {200, 200}, {202, 202}, {254, 254}};
  for (const Case& c : cases) {
    FlashToolResult tool;
    tool.started = true;
    tool.exitCode = c.exitCode;
    EXPECT_EQ(QLogicComp::CComponent::FlashResult(tool), c.result) << "exit code " << c.exitCode;
  }
}

// The started flag has to outrank the exit code: 255 from a tool that ran means success, so the
// code alone would report a flash that never happened.
TEST(QLogicFlashResult, ToolThatNeverRanIsAFailure) {
  FlashToolResult tool;  // not started; its exit code reads 255
  tool.started = false;
  EXPECT_EQ(QLogicComp::CComponent::FlashResult(tool), 7);
}

TEST(QLogicFlashResult, SignalIsNeverSuccess) {
  // 128 + the signal number: SIGKILL, SIGSEGV, SIGTERM.
  for (int code : {137, 139, 143}) {
    FlashToolResult tool;
    tool.started = true;
    tool.exitCode = code;
    EXPECT_EQ(QLogicComp::CComponent::FlashResult(tool), code);
  }
}
