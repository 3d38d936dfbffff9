// Trees that root removes or closes: a link anywhere in them is handled as the link, and what it
// points to is never touched.
#include "trust/DescriptorTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

mode_t Mode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Outside the tree: a folder with a file, which links inside the tree point to.
class DescriptorTree : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(outside_ / "kept/file", "outside\n", 0666);
    ASSERT_EQ(chmod((outside_ / "kept").c_str(), 0777), 0);
    testsupport::WriteFile(tree_ / "kit/lx/elxflash.sh", "#!/bin/sh\n", 0777);
    testsupport::WriteFile(tree_ / "kit/notes", "notes\n", 0666);
    ASSERT_EQ(chmod((tree_ / "kit/lx").c_str(), 0777), 0);
    fs::create_directory_symlink(outside_ / "kept", tree_ / "kit/lx/folder-link");
    fs::create_symlink(outside_ / "kept/file", tree_ / "kit/file-link");
    fs::create_symlink("missing", tree_ / "kit/dangling");
  }
  void ExpectOutsideUntouched() {
    EXPECT_EQ(testsupport::ReadFile(outside_ / "kept/file"), "outside\n");
    EXPECT_EQ(Mode(outside_ / "kept"), 0777u);
    EXPECT_EQ(Mode(outside_ / "kept/file"), 0666u);
  }

  testsupport::TempDir outside_;
  testsupport::TempDir tree_;
};

TEST_F(DescriptorTree, RemovalTakesLinksAsLinks) {
  const int folder = open(tree_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_TRUE(trust::RemoveTree(folder, "kit"));
  EXPECT_TRUE(fs::is_empty(tree_.path()));
  // A link as the tree itself, and a name that is not there.
  fs::create_directory_symlink(outside_ / "kept", tree_ / "top-link");
  EXPECT_TRUE(trust::RemoveTree(folder, "top-link"));
  EXPECT_TRUE(trust::RemoveTree(folder, "missing"));
  close(folder);
  EXPECT_TRUE(fs::is_empty(tree_.path()));
  ExpectOutsideUntouched();
}

TEST_F(DescriptorTree, ClosingTakesOthersWritesOffAndLeavesLinkTargets) {
  EXPECT_TRUE(trust::CloseTreeToOthers(AT_FDCWD, tree_ / "kit"));
  EXPECT_EQ(Mode(tree_ / "kit/lx"), 0755u);
  EXPECT_EQ(Mode(tree_ / "kit/lx/elxflash.sh"), 0755u);
  EXPECT_EQ(Mode(tree_ / "kit/notes"), 0644u);
  EXPECT_TRUE(fs::is_symlink(tree_ / "kit/lx/folder-link"));
  ExpectOutsideUntouched();
}

}  // namespace
