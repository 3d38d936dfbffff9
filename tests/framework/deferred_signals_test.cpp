#include "framework/DeferredSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

using framework::DeferredSignals;

namespace {

// Sent by another process a fault signal is only noted; raised by the kernel for a fault of the
// program itself it still ends the program, which would otherwise fault again and again.
TEST(DeferredSignals, ARealFaultStillEndsTheProgram) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A fault that only returned would spin here: the CPU limit ends it within seconds.
    const rlimit cpu{5, 5};
    setrlimit(RLIMIT_CPU, &cpu);
    DeferredSignals deferred;
    kill(getpid(), SIGILL);
    if (DeferredSignals::TakeNoted() != SIGILL) _exit(2);
    __builtin_trap();
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGILL);
}

}  // namespace
