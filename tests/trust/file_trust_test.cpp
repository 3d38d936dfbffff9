// Which system files root may load: every folder and link on the way, and the file itself.
#include "trust/FileTrust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace {

// Each row spoils at most one part of the way, so the reason points at that part alone. Paths are
// relative to the temporary folder: a failing folder or link on the way is reported from "./" on,
// as "./planted", while a failing file keeps the path as it was asked for, as "lib/w.so".
TEST(JudgeSystemFile, EveryFolderAndLinkOnTheWayCounts) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  testsupport::TempDir dir;
  testsupport::WorkingDirectory in(dir.path());
  const uid_t other = testsupport::kOtherUser;
  testsupport::WriteFile("lib/x.so", "library\n", 0644);
  testsupport::WriteFile("lib/w.so", "library\n", 0666);
  testsupport::WriteFile("lib/o.so", "library\n", 0644);
  ASSERT_EQ(chown("lib/o.so", other, other), 0);
  testsupport::WriteFile("open/x.so", "library\n", 0644);
  // The x.so inside is root's own 0644 file, so only its folder can fail.
  ASSERT_EQ(chmod("open", 0777), 0);
  std::filesystem::create_directory("lib/folder");
  // A root's link on the way, as /lib64 or /usr/lib64 often are.
  std::filesystem::create_directory_symlink("lib", "merged");
  std::filesystem::create_directory_symlink("lib", "planted");
  // lchown changes the link itself; chown would follow it and give away lib, which the accepted
  // rows pass through too.
  ASSERT_EQ(lchown("planted", other, other), 0);
  // The target is the link's own name in lib, so resolving it fails with ELOOP.
  std::filesystem::create_symlink("loop", "lib/loop");

  struct Case {
    const char* path;
    const char* where;  // the part that failed
    std::string reason;
  };
  const Case cases[] = {
      {"lib/x.so", "lib/x.so", ""},
      {"merged/x.so", "merged/x.so", ""},
      {"./lib/../lib/x.so", "./lib/../lib/x.so", ""},
      {"planted/x.so", "./planted", trust::kLinkOfAnotherUser},
      {"open/x.so", "./open", trust::kWritableByOthers},
      {"lib/w.so", "lib/w.so", trust::kWritableByOthers},
      {"lib/o.so", "lib/o.so", trust::kOwnedByAnotherUser},
      {"lib/folder", "lib/folder", trust::kNotRegularFile},
      {"lib/missing.so", "lib/missing.so", trust::kMissing},
      {"lib/loop/x.so", "./lib/loop", std::string(trust::kCannotExamine) + std::strerror(ELOOP)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const trust::Verdict verdict = trust::JudgeSystemFile(c.path);
    EXPECT_EQ(verdict.reason, c.reason);
    // An accepted file is checked by its empty reason only, not by the path.
    if (!c.reason.empty()) {
      EXPECT_EQ(verdict.path, c.where);
    }
  }
}

}  // namespace
