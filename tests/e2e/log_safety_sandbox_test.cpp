// The program runs as root: a log folder or log file that someone else could have planted is
// never written through, and a flash never starts without a log that records it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/background_run.h"
#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kZrk = paths::kLogDirectory;
const std::string kLogFailure = "ERROR : Unable to write to log file\n";
const std::string kNoFlash =
    "ERROR! : The component log /var/zrk/Component.log cannot be written, so no flash was "
    "started.\n";

int Mode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class LogSafety : public EmulexPackage {
 protected:
  void SetUp() override {
    EmulexPackage::SetUp();
    fs::remove_all(kZrk);
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    Prepare({kLpe12002}, kit);  // an upgrade is due: only the checks stand before a flash
  }

  // Nothing of the kit was unpacked or run.
  void ExpectKitUntouched() {
    EXPECT_EQ(KitCalls(), "");
    EXPECT_FALSE(fs::exists(package_ / fakes::kEmulexKitFolder));
  }
};

struct FolderCase {
  const char* what;
  std::function<void()> plant;  // makes /var/zrk and the file the attacker wants written
  const char* reason;
};

TEST_F(LogSafety, AnUnsafeLogFolderStopsTheRunBeforeAnythingIsWrittenOrRun) {
  const std::string victim = "/var/victim";
  const FolderCase cases[] = {
      {"a link to another folder",
       [&] {
         fs::create_directories(victim);
         fs::create_directory_symlink(victim, kZrk);
       },
       "a symbolic link"},
      {"group-writable",
       [&] {
         fs::create_directories(kZrk);
         chmod(kZrk.c_str(), 0775);
       },
       "writable by group or others"},
      {"world-writable with the sticky bit",
       [&] {
         fs::create_directories(kZrk);
         chmod(kZrk.c_str(), 01777);
       },
       "writable by group or others"},
      {"a file", [&] { testsupport::WriteFile(kZrk, "kept\n"); }, "not a folder"},
  };
  for (const FolderCase& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (silent ? ", silent" : ""));
      fs::remove_all(kZrk);
      fs::remove_all(victim);
      c.plant();
      const int modeBefore = Mode(kZrk);

      const auto run = silent ? Run({"/s"}) : Run();

      EXPECT_EQ(run.exitCode, 7);
      EXPECT_EQ(run.out, std::string("ERROR! : The log folder /var/zrk is unsafe (") + c.reason +
                             "), so nothing was done.\n");
      EXPECT_EQ(Mode(kZrk), modeBefore) << "the folder is left as it was";
      if (fs::is_directory(victim)) {
        EXPECT_TRUE(fs::is_empty(victim));
      }
      if (fs::is_directory(kZrk)) {
        EXPECT_TRUE(fs::is_empty(kZrk));
      } else if (fs::is_regular_file(kZrk)) {
        EXPECT_EQ(testsupport::ReadFile(kZrk), "kept\n");
      }
      ExpectKitUntouched();
    }
  }
}

TEST_F(LogSafety, ALogFolderOfAnotherUserStopsTheRun) {
  fs::create_directories(kZrk);
  if (chown(kZrk.c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "cannot give /var/zrk to another user here (no such user mapped)";

  const auto run = Run();

  EXPECT_EQ(run.exitCode, 7);
  const std::string owner = geteuid() == 0 ? "not owned by root" : "not owned by the user";
  EXPECT_EQ(run.out.rfind("ERROR! : The log folder /var/zrk is unsafe (" + owner, 0), 0u)
      << run.out;
  EXPECT_TRUE(fs::is_empty(kZrk));
  ExpectKitUntouched();
}

struct LogFileCase {
  const char* what;
  std::function<void()> plant;
  std::function<void()> expectUntouched;
};

// Discovery still runs and reports every failed write, as with any log that cannot be written;
// the flash is what it refuses. A FIFO without a reader no longer hangs the run.
TEST_F(LogSafety, ALogThatIsNotARegularFileIsNeverWrittenAndNoFlashStarts) {
  const std::string log = paths::kLogFile;
  const std::string victim = "/var/victim";
  const LogFileCase cases[] = {
      {"a link to a file",
       [&] {
         testsupport::WriteFile(victim, "secret\n", 0600);
         fs::create_symlink(victim, log);
       },
       [&] {
         EXPECT_EQ(testsupport::ReadFile(victim), "secret\n");
         EXPECT_EQ(Mode(victim), 0600);
       }},
      {"a link to nowhere", [&] { fs::create_symlink(victim, log); },
       [&] { EXPECT_FALSE(fs::exists(victim)); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
       [&] { EXPECT_TRUE(fs::is_fifo(log)); }},
      {"a folder", [&] { fs::create_directories(log); }, [&] { EXPECT_TRUE(fs::is_empty(log)); }},
  };
  std::string expected;
  for (const char* message :
       {testsupport::kRunSeparator.c_str(), "Loading references...", "done.\n",
        "Performing discovery...\n", "Preparing the Emulex Kit...", "done\n"})
    expected += message + kLogFailure;
  expected += kNoFlash;

  for (const LogFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(kZrk);
    fs::remove_all(victim);
    fs::create_directories(kZrk);
    c.plant();
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    fakes::WriteEmulexKitSettings(package_.path(), kit);

    BackgroundRun program({testsupport::ProgramPath()}, package_.path());
    const auto run = program.Wait(60);

    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(KitCalls(), "/q\n") << "queried, never flashed";
    c.expectUntouched();
  }
}

// The same when the log folder is a read-only file system: the lock is taken on the folder.
TEST_F(LogSafety, AReadOnlyLogFolderStartsNoFlash) {
  fs::create_directories(kZrk);
  auto mount =
      testsupport::RunProcess({"mount", "-t", "tmpfs", "-o", "ro,mode=0755", "fchba-ro", kZrk});
  ASSERT_EQ(mount.exitCode, 0) << mount.err;

  const auto run = Run({"/s"});

  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.out.substr(run.out.size() - kNoFlash.size()), kNoFlash);
  EXPECT_EQ(run.out.find("Flash Engine exit code"), std::string::npos);
  EXPECT_EQ(KitCalls(), "/q\n");
}

// A folder and log made by the program are writable by their owner only, whatever the umask.
TEST_F(LogSafety, TheCallersUmaskDoesNotOpenTheLogToOthers) {
  for (auto [mask, logMode] : {std::pair{0000, 0644}, std::pair{0077, 0600}}) {
    SCOPED_TRACE(mask);
    fs::remove_all(kZrk);
    fs::remove_all(package_ / fakes::kEmulexKitFolder);
    const mode_t previous = umask(static_cast<mode_t>(mask));
    const auto run = Run();
    umask(previous);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Mode(kZrk), 0755);
    EXPECT_EQ(Mode(paths::kLogFile), logMode);
    EXPECT_EQ(Mode(paths::kRunLockFile), 0600 & logMode);
  }
}

// A log our own user left open to others is closed to them and used; one of another user could
// have been wiped or forged by them, so it is not written and no flash starts.
TEST_F(LogSafety, ALogOthersCanWriteIsClosedToThemOrNotUsed) {
  const std::string log = paths::kLogFile;
  fs::create_directories(kZrk);
  testsupport::WriteFile(log, "an older run\n");
  ASSERT_EQ(chmod(log.c_str(), 0666), 0);

  const auto reused = Run();

  EXPECT_EQ(reused.exitCode, 1) << reused.out;
  EXPECT_EQ(Mode(log), 0644);
  EXPECT_EQ(testsupport::ReadFile(log).rfind("an older run\n", 0), 0u);

  fs::remove_all(package_ / fakes::kEmulexKitFolder);
  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  fakes::WriteEmulexKitSettings(package_.path(), kit);
  const std::string before = testsupport::ReadFile(log);
  if (chown(log.c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "cannot give the log to another user here (no such user mapped)";

  const auto refused = Run();

  EXPECT_EQ(refused.exitCode, 7);
  EXPECT_NE(refused.out.find(kLogFailure), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.substr(refused.out.size() - kNoFlash.size()), kNoFlash);
  EXPECT_EQ(KitCalls(), "/q\n") << "queried, never flashed";
  EXPECT_EQ(testsupport::ReadFile(log), before);
}

// A caller's soft file-size limit, with the log already near it, never kills the flash tool.
TEST_F(LogSafety, ACallersFileSizeLimitNeverKillsTheFlash) {
  fs::create_directories(kZrk);
  testsupport::WriteFile(paths::kLogFile, std::string(4000, '.') + "\n");
  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  kit.out = std::string(200, 'o') + "\n";
  kit.fd3 = "kit: at its end\n";
  fakes::WriteEmulexKitSettings(package_.path(), kit);

  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit low = previous;
  low.rlim_cur = 4 * 1024;  // ulimit -f 4
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const auto run = Run();
  setrlimit(RLIMIT_FSIZE, &previous);

  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find("Flash complete [1]\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Flash Engine exit code: 0\n"), std::string::npos) << run.out;
  EXPECT_NE(Log().find("kit: at its end\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e
