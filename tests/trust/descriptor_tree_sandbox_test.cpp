// A mount inside a tree that root removes or closes is another file system, perhaps a bind of
// something that matters: neither walk goes into it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TestSupport.h"
#include "trust/DescriptorTree.h"

namespace {

TEST(DescriptorTreeMount, NeitherWalkEntersAMount) {
  ASSERT_TRUE(testsupport::InSandbox());
  testsupport::TempDir tree;
  const std::string mounted = tree / "kit/mounted";
  testsupport::MakeDirs(mounted);
  ASSERT_EQ(mount("fchba-tree", mounted.c_str(), "tmpfs", 0, "mode=0777"), 0);
  testsupport::WriteFile(mounted + "/file", "kept\n", 0666);
  testsupport::WriteFile(tree / "kit/other", "goes\n", 0666);

  EXPECT_FALSE(trust::CloseTreeToOthers(AT_FDCWD, tree / "kit"));
  EXPECT_FALSE(trust::RemoveTree(AT_FDCWD, tree / "kit"));

  struct stat st;
  ASSERT_EQ(stat((mounted + "/file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  ASSERT_EQ(stat(mounted.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_FALSE(testsupport::FileExists(tree / "kit/other"));
  EXPECT_EQ(umount(mounted.c_str()), 0);
}

}  // namespace
