// Runs started together in one package would unpack the kit over each other and flash the same
// adapters twice: only one run at a time gets past its start, whatever happens to the lock file's
// name, and a flash tool keeps the others out for as long as it runs, even when the run that
// started it was killed. A run that ends normally leaves the lock to nothing the kit left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/background_run.h"
#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// True once no process holds the run lock any more, neither the folder's nor the file's.
bool LockIsFree() {
  for (const char* path : {paths::kRunLockFolder, paths::kRunLockFile}) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    if (!free) return false;
  }
  return true;
}

// Whether the process has the file open.
bool HasOpen(pid_t pid, const std::string& path) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    if (std::error_code error; std::filesystem::read_symlink(fd.path(), error) == path) return true;
  return false;
}

// The program as a deployment tool starts it, with no descriptor open above 2 (the test's own
// would push the lock to where no redirection of the kit's command reaches).
std::vector<std::string> OnlyStandardDescriptors() {
  return {"/bin/bash", "-c",
          "for fd in $(ls /proc/$$/fd); do [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; done; "
          "exec \"$0\"",
          testsupport::ProgramPath()};
}

class OneRunAtATime : public EmulexPackage {
 protected:
  void SetUp() override {
    EmulexPackage::SetUp();
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    kit.out = "kit: flashing\n";
    kit.sleepSeconds = 3;
    Prepare({kLpe12002}, kit);
  }

  // The kit as set up, but holding its flash, or leaving a process behind, until released.
  void ScriptKit(bool hold, bool linger) {
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    kit.out = "kit: flashing\n";
    kit.hold = hold;
    kit.linger = linger;
    fakes::WriteEmulexKitSettings(package_.path(), kit);
  }
  void TearDown() override { fakes::ReleaseEmulexKit(package_.path()); }
  std::string Setting(const std::string& name) const {
    return testsupport::ReadFile(package_ / fakes::kEmulexKitSettings + "/" + name);
  }
};

TEST_F(OneRunAtATime, OfEightRunsStartedTogetherOneFlashesAndSevenStopAtOnce) {
  std::vector<std::unique_ptr<BackgroundRun>> runs;
  for (int i = 0; i < 8; ++i)
    runs.push_back(std::make_unique<BackgroundRun>(
        std::vector<std::string>{testsupport::ProgramPath()}, package_.path()));

  int flashed = 0, refused = 0;
  for (auto& run : runs) {
    const auto result = run->Wait();
    if (result.exitCode == 1) {
      ++flashed;
      EXPECT_NE(result.out.find("Flash complete [1]\n"), std::string::npos);
    } else {
      EXPECT_EQ(result.exitCode, 7) << result.out << result.err;
      EXPECT_EQ(result.out, testsupport::kRunBusy) << "nothing unpacked, queried or flashed";
      ++refused;
    }
  }
  EXPECT_EQ(flashed, 1);
  EXPECT_EQ(refused, 7);
  EXPECT_EQ(KitCalls(), "/q\n/update\n");
  const std::string log = Log();
  EXPECT_EQ(Count(log, testsupport::kRunBusy), 7u);
  EXPECT_EQ(Count(log, testsupport::kRunSeparator), 1u);
}

// Killed with the program: nothing, or also the shell the kit runs in, so that only the kit itself
// can still hold the lock.
TEST_F(OneRunAtATime, AFlashToolWhoseRunWasKilledKeepsTheNextRunOut) {
  for (const bool killShell : {false, true}) {
    SCOPED_TRACE(killShell ? "program and the kit's shell killed" : "program killed");
    const std::string parentFile = package_ / fakes::kEmulexKitSettings + "/parent";
    std::filesystem::remove(parentFile);
    const std::string callsBefore = KitCalls();
    {
      BackgroundRun first(OnlyStandardDescriptors(), package_.path());
      ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(parentFile); }));
      ASSERT_EQ(kill(first.Pid(), SIGKILL), 0);
      EXPECT_EQ(first.Wait().termSignal, SIGKILL);
      const std::string fds = Setting("fds");
      EXPECT_NE(fds.find(std::string(" -> ") + paths::kRunLockFolder + "\n"), std::string::npos)
          << "the kit itself holds the folder's lock";
      EXPECT_NE(fds.find(paths::kRunLockFile), std::string::npos) << "and the file's";
      const pid_t shell = std::stoi(testsupport::ReadFile(parentFile));
      if (killShell && shell != first.Pid()) {
        ASSERT_EQ(kill(shell, SIGKILL), 0);
      }
    }

    const auto second = Run();
    EXPECT_EQ(second.exitCode, 7);
    EXPECT_EQ(second.out, testsupport::kRunBusy);
    EXPECT_EQ(KitCalls(), callsBefore + "/q\n/update\n");

    // The orphaned kit goes on to its end, and then the lock is free for the next run.
    ASSERT_TRUE(WaitUntil(LockIsFree));
    EXPECT_NE(Log().find("kit: flashing\n"), std::string::npos);
    const auto third = Run();
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_EQ(KitCalls(), callsBefore + "/q\n/update\n/q\n/update\n");
  }
}

// Both while the first run's kit flashes: the lock file or the lock folder removed (the file is
// made anew by the second run) or renamed (left where it went); none lets the second run flash,
// as the other part of the lock still keeps it out.
TEST_F(OneRunAtATime, RemovingOrRenamingEitherPartOfTheLockLetsNoSecondRunIn) {
  for (const char* lock : {paths::kRunLockFile, paths::kRunLockFolder}) {
    for (const bool rename : {false, true}) {
      SCOPED_TRACE(std::string(lock) + (rename ? " renamed" : " removed"));
      ScriptKit(true, false);
      BackgroundRun first({testsupport::ProgramPath()}, package_.path());
      ASSERT_TRUE(WaitUntil([&] { return fakes::HeldEmulexKit(package_.path()) != 0; }));
      const std::string moved = std::string(paths::kLogDirectory) + "/moved.lock";
      if (rename) {
        ASSERT_EQ(std::rename(lock, moved.c_str()), 0);
      } else {
        ASSERT_TRUE(std::filesystem::remove(lock));
      }

      const auto second = Run();
      fakes::ReleaseEmulexKit(package_.path());
      const auto firstRun = first.Wait();

      EXPECT_EQ(second.exitCode, 7);
      EXPECT_EQ(second.out, testsupport::kRunBusy);
      EXPECT_EQ(firstRun.exitCode, 1);
      EXPECT_EQ(KitCalls(), "/q\n/update\n") << "one flash";
      std::filesystem::remove(moved);
    }
  }
}

// A lock needs no more than the right to read, so another local user could hold whatever a run
// locks that they can open, and every run would stop "in progress" with no run going on. Each
// attacker here holds their lock, taken as a real second user, while a run starts: the run locks
// only what no one else can open, replaces a lock it finds open to others before it uses it, and
// flashes.
TEST_F(OneRunAtATime, NoOtherUserCanHoldTheLock) {
  ScriptKit(false, false);
  testsupport::TempDir attacker;
  ASSERT_EQ(chown(attacker.path().c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
  struct Case {
    const char* what;
    const char* path;  // what the attacker locks
    bool folder;       // made as a folder, else a file (the log folder is there already)
    uid_t owner;
    mode_t mode;
  };
  const uid_t other = testsupport::kOtherUser;
  const Case cases[] = {
      {"the log folder, which others can read", paths::kLogDirectory, true, 0, 0},
      {"a lock file left readable", paths::kRunLockFile, false, 0, 0644},
      {"a lock file of another user", paths::kRunLockFile, false, other, 0600},
      {"a lock folder left readable", paths::kRunLockFolder, true, 0, 0755},
      {"a lock folder of another user", paths::kRunLockFolder, true, other, 0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(paths::kRunLockFile);
    std::filesystem::remove_all(paths::kRunLockFolder);
    if (c.mode != 0) {
      if (c.folder) {
        ASSERT_EQ(mkdir(c.path, c.mode), 0);
      } else {
        testsupport::WriteFile(c.path, "", c.mode);
      }
      ASSERT_EQ(chmod(c.path, c.mode), 0);
      ASSERT_EQ(chown(c.path, c.owner, c.owner), 0);
    }
    const std::string ready = attacker / "ready";
    std::filesystem::remove(ready);
    BackgroundRun holder(
        {"/usr/bin/setpriv", "--reuid=" + std::to_string(other), "--regid=" + std::to_string(other),
         "--clear-groups", "--", "flock", "-n", c.path, "sh", "-c", ": >ready; exec sleep 120"},
        attacker.path());
    ASSERT_TRUE(WaitUntil([&] { return testsupport::FileExists(ready); }))
        << "the attacker holds the lock";
    const std::string callsBefore = KitCalls();

    const auto run = Run();

    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.out.find(testsupport::kRunBusy), std::string::npos) << run.out;
    EXPECT_EQ(KitCalls(), callsBefore + "/q\n/update\n");
    for (const auto& [lock, mode] : {std::pair{paths::kRunLockFile, S_IFREG | 0600},
                                     std::pair{paths::kRunLockFolder, S_IFDIR | 0700}}) {
      struct stat st;
      ASSERT_EQ(lstat(lock, &st), 0) << lock;
      EXPECT_EQ(st.st_uid, 0u) << lock;
      EXPECT_EQ(st.st_mode & (S_IFMT | 07777), static_cast<mode_t>(mode)) << lock;
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(paths::kLogDirectory))
    EXPECT_NE(entry.path().filename().string().rfind(".fchba-", 0), 0u) << "replaced, not left";
}

// A run whose lock file was removed mid-flash still holds the lock folder: the log rotation and
// the package's removal, as packaged, see the run and leave the log and the lock alone.
TEST_F(OneRunAtATime, RotationAndPurgeSeeARunWhoseLockFileWasRemoved) {
  if (!testsupport::FileExists("/usr/sbin/logrotate")) GTEST_SKIP() << "no logrotate";
  ScriptKit(true, false);
  BackgroundRun first({testsupport::ProgramPath()}, package_.path());
  ASSERT_TRUE(WaitUntil([&] { return fakes::HeldEmulexKit(package_.path()) != 0; }));
  ASSERT_TRUE(std::filesystem::remove(paths::kRunLockFile));
  testsupport::TempDir state;

  const auto rotated = testsupport::RunProcess({"logrotate", "-f", "-s", state / "status",
                                                testsupport::SourceDir() + "/packaging/logrotate"});
  const auto purged =
      testsupport::RunProcess({"sh", testsupport::SourceDir() + "/packaging/postrm", "purge"});
  const bool folderKept = std::filesystem::is_directory(paths::kRunLockFolder);
  fakes::ReleaseEmulexKit(package_.path());
  EXPECT_EQ(first.Wait().exitCode, 1);

  EXPECT_NE(rotated.exitCode, 0);
  EXPECT_NE(rotated.err.find(std::string("fchba-update: a run holds ") + paths::kRunLockFolder +
                             ", so " + paths::kLogFile + " is rotated another day"),
            std::string::npos)
      << rotated.err;
  EXPECT_FALSE(testsupport::FileExists(std::string(paths::kLogFile) + ".1"));
  EXPECT_EQ(purged.exitCode, 0);
  EXPECT_EQ(purged.err,
            std::string("fchba-update: a run holds ") + paths::kRunLockFolder + "; it stays\n");
  EXPECT_TRUE(folderKept);
  EXPECT_NE(Log().find("Flash complete [1]\n"), std::string::npos) << "the log stayed in place";
}

TEST_F(OneRunAtATime, AProcessTheKitLeftRunningKeepsNoLaterRunOut) {
  ScriptKit(false, true);
  const auto first = Run();
  ASSERT_EQ(first.exitCode, 1) << first.out;
  const std::string lingering = Setting("lingering");
  ASSERT_FALSE(lingering.empty());
  const pid_t left = std::stoi(lingering);
  ASSERT_EQ(kill(left, 0), 0) << "still running";
  // It has the lock's open descriptions, but no longer the lock.
  EXPECT_TRUE(HasOpen(left, paths::kRunLockFolder));
  EXPECT_TRUE(HasOpen(left, paths::kRunLockFile));
  EXPECT_TRUE(LockIsFree());

  const auto second = Run();
  EXPECT_EQ(second.exitCode, 1) << second.out;
  EXPECT_EQ(KitCalls(), "/q\n/update\n/q\n/update\n");
}

}  // namespace
}  // namespace e2e
