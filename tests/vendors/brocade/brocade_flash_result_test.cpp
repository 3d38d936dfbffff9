#include <gtest/gtest.h>

#include "vendors/brocade/BrocadeComponent.h"

TEST(BrocadeFlashResult, OnlyACleanExitIsSuccess) {
  struct Case {
    bool started;
    int exitCode;
    int result;
  };
  const Case cases[] = {
      {true, 0, 1},    {true, 1, 7},   {true, 201, 7},
      {true, 255, 7},  {true, 137, 7},  // ended by SIGKILL
      {false, 255, 7}, {false, 0, 7},   // never started
  };
  for (const Case& c : cases) {
    FlashToolResult tool;
    tool.started = c.started;
    tool.exitCode = c.exitCode;
    EXPECT_EQ(BrocadeComp::CComponent::FlashResult(tool), c.result)
        << "started " << c.started << " exit code " << c.exitCode;
  }
}
