#include "framework/ProcessSetup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/ShellCommand.h"
#include "paths/SystemPaths.h"
#include "tests/support/TestSupport.h"

using framework::PrepareProcess;
using framework::RunCommand;

namespace {

// The mask of a disposition line of /proc/PID/status ("SigIgn:\t0000000000001000").
unsigned long long Mask(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":\t");
  if (at == std::string::npos) return ~0ull;
  return std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}

unsigned long long Bit(int signal) {
  return 1ull << (signal - 1);
}

// Even when the program's caller ignored them, a command the program starts gets SIGPIPE and
// SIGXFSZ back at their defaults, finds its tools on the fixed PATH, and its exit code can be
// waited for.
TEST(PrepareProcess, CommandsGetDefaultSignalsAndTheFixedPath) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGCHLD, SIG_IGN);
  setenv("PATH", "/nonexistent:/usr/bin:/bin", 1);

  PrepareProcess();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(3);
  int exited = 0;
  ASSERT_EQ(waitpid(child, &exited, 0), child) << "an ignored SIGCHLD reaps children unseen";
  EXPECT_EQ(WEXITSTATUS(exited), 3);

  EXPECT_EQ(std::string(std::getenv("PATH")), paths::kCommandPath);
  const std::string status = RunCommand("cat /proc/self/status");
  EXPECT_EQ(Mask(status, "SigIgn") & (Bit(SIGPIPE) | Bit(SIGXFSZ)), 0u) << status;
  EXPECT_EQ(RunCommand("echo $PATH"), std::string(paths::kCommandPath) + "\n");
}

// The program itself outlives what would have ended it: without the set-up, either signal
// ends this test process.
TEST(PrepareProcess, TheProgramOutlivesAClosedPipeAndAFileSizeLimit) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  PrepareProcess();
  EXPECT_EQ(raise(SIGPIPE), 0);
  EXPECT_EQ(raise(SIGXFSZ), 0);
}

// A caller's soft file-size limit would kill a flash tool writing into the log.
TEST(PrepareProcess, RaisesTheSoftFileSizeLimitToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit low = before;
  low.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);

  PrepareProcess();

  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
  setrlimit(RLIMIT_FSIZE, &before);
}

// Under a caller's umask 000 an archive without folder entries would unpack into folders anyone
// can write, where the kit script could be swapped between its check and its run.
TEST(PrepareProcess, CommandsMakeNothingWritableByOthers) {
  const testsupport::TempDir dir;
  const std::string zip = dir / "kit.zip";
  const auto packed =
      testsupport::RunProcess({"/usr/bin/python3", "-c",
                               "import sys, zipfile\n"
                               "info = zipfile.ZipInfo('elxflashStandalone-n/lx/elxflash.sh')\n"
                               "info.external_attr = 0o100755 << 16\n"
                               "zipfile.ZipFile(sys.argv[1], 'w').writestr(info, '#!/bin/sh\\n')\n",
                               zip});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  const mode_t previous = umask(0);
  PrepareProcess();
  const auto unpacked = RunCommand("cd " + dir.path() + " && unzip -q kit.zip && echo done");
  umask(previous);

  EXPECT_EQ(unpacked, "done\n");
  for (const char* folder : {"elxflashStandalone-n", "elxflashStandalone-n/lx"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir / folder).c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
  }
}

}  // namespace
