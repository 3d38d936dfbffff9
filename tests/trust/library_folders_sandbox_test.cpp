// Which folders a library may name for its dependencies: each folder and link on the way, a
// folder not made yet trusted only where nobody but root could make it, and $ORIGIN the
// library's own folder. Another user's folders and links are made by a real second uid.
#include "trust/LibraryFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using trust::RunPathEntry;
using trust::Verdict;

constexpr char kRoot[] = "/var/lib/fchba-folders";

void AsOtherUser(const std::vector<std::string>& argv) {
  auto run = testsupport::RunAsOtherUser(argv);
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

class LibraryFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    // The sandbox's /var is a tmpfs open to all; here it is root's, and /var/tmp is shared.
    ASSERT_EQ(chmod("/var", 0755), 0);
    ASSERT_EQ(chmod("/var/tmp", 01777), 0);
    const std::string root = kRoot;
    testsupport::MakeDirs(root + "/lib");
    testsupport::MakeDirs(root + "/deps");
    testsupport::MakeDirs(root + "/open");
    ASSERT_EQ(chmod((root + "/open").c_str(), 0777), 0);
    ASSERT_EQ(chmod(root.c_str(), 01777), 0);  // she may add her own entries for a moment
    AsOtherUser({"mkdir", root + "/hers", "/var/tmp/hers"});
    AsOtherUser({"ln", "-s", "deps", root + "/her-link"});
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    std::filesystem::create_directory_symlink("deps", root + "/root-link");
  }
};

TEST_F(LibraryFolders, EveryFolderOnTheWayAndTheFolderItselfCount) {
  const std::string root = kRoot;
  const std::string writable = trust::kWritableByOthers, owned = trust::kOwnedByAnotherUser;
  const struct {
    std::string folder;
    Verdict expected;
  } cases[] = {
      {root + "/deps", {root + "/deps", ""}},
      {root + "/root-link", {root + "/deps", ""}},
      {root + "/not-yet/made", {root + "/not-yet/made", ""}},
      {"/var/tmp/not-yet", {"/var/tmp", writable}},
      {"/var/tmp/hers/lib", {"/var/tmp", writable}},
      {root + "/open/not-yet", {root + "/open", writable}},
      {root + "/hers", {root + "/hers", owned}},
      {root + "/hers/not-yet", {root + "/hers", owned}},
      {root + "/her-link", {root + "/her-link", trust::kLinkOfAnotherUser}},
      {"deps", {"deps", trust::kRelativeFolder}},
  };
  for (const auto& c : cases) {
    const Verdict verdict = trust::JudgeLibraryFolder(c.folder);
    EXPECT_EQ(verdict.path, c.expected.path) << c.folder;
    EXPECT_EQ(verdict.reason, c.expected.reason) << c.folder;
  }
}

TEST_F(LibraryFolders, RunPathEntriesAreJudgedWithOriginTheLibrarysFolder) {
  const std::string root = kRoot, library = root + "/lib/libx.so";
  const std::string origin = root + "/lib";
  const struct {
    std::vector<RunPathEntry> entries;
    Verdict expected;
  } cases[] = {
      {{{"RUNPATH", "$ORIGIN/../deps"}, {"RUNPATH", "${ORIGIN}"}, {"RPATH", root + "/deps"}},
       {library, ""}},
      {{{"RUNPATH", "$ORIGIN/../deps"}, {"RUNPATH", "$ORIGIN/../hers"}},
       {origin + "/../hers", "RUNPATH entry \"$ORIGIN/../hers\": owned by another user"}},
      {{{"RPATH", "/var/tmp/build/lib"}},
       {"/var/tmp", "RPATH entry \"/var/tmp/build/lib\": writable by group or others"}},
      {{{"RUNPATH", ""}}, {library, "RUNPATH entry \"\": a folder relative to the working folder"}},
      {{{"RUNPATH", "deps"}},
       {library, "RUNPATH entry \"deps\": a folder relative to the working folder"}},
      {{{"RUNPATH", "/usr/$LIB/vendor"}},
       {library,
        "RUNPATH entry \"/usr/$LIB/vendor\": a folder named by a variable other than "
        "$ORIGIN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries.back().folder);
    const Verdict verdict = trust::JudgeRunPaths(library, c.entries);
    EXPECT_EQ(verdict.path, c.expected.path);
    EXPECT_EQ(verdict.reason, c.expected.reason);
  }
}

}  // namespace
