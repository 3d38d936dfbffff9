// Who may own a vendor tool and the folders on its way: the user running the program or the
// owner of the package folder, never a third user, and nobody else may write to them.
#include "framework/PackageTool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

using framework::ToolCause;

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr uid_t kThirdUser = 65533;

class PackageToolOwners : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    std::filesystem::create_directories(package_ / "kit/lx");
    std::ofstream(package_ / "kit/lx/tool.sh") << "#!/bin/sh\n";
    chmod((package_ / "kit/lx/tool.sh").c_str(), 0644);
  }

  // Empty when the tool was made ready, else the line that names what failed.
  std::string Check() {
    testsupport::WorkingDirectory in(package_.path());
    return ToolCause("./kit/lx/tool.sh");
  }

  void Own(const std::string& name, uid_t user) {
    ASSERT_EQ(chown((package_ / name).c_str(), user, static_cast<gid_t>(-1)), 0);
  }

  testsupport::TempDir package_;
};

TEST_F(PackageToolOwners, TheProgramsOwnUserMayOwnEverything) {
  EXPECT_EQ(Check(), "");
  struct stat st;
  ASSERT_EQ(stat((package_ / "kit/lx/tool.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(PackageToolOwners, ThePackageOwnerMayOwnTheToolAndItsFolders) {
  Own(".", kOtherUser);
  Own("kit", kOtherUser);
  Own("kit/lx/tool.sh", kOtherUser);
  EXPECT_EQ(Check(), "");
}

TEST_F(PackageToolOwners, AThirdUserMayOwnNeitherTheToolNorAFolder) {
  Own(".", kOtherUser);
  Own("kit/lx/tool.sh", kThirdUser);
  EXPECT_EQ(Check(),
            "ERROR! : ./kit/lx/tool.sh cannot be used (owned by another user), so nothing was "
            "done.\n");
  Own("kit/lx/tool.sh", 0);
  Own("kit/lx", kThirdUser);
  EXPECT_EQ(Check(),
            "ERROR! : ./kit/lx cannot be used (owned by another user), so nothing was done.\n");
}

TEST_F(PackageToolOwners, NobodyElseMayWrite) {
  Own(".", kOtherUser);
  chmod((package_ / "kit").c_str(), 0775);
  EXPECT_EQ(Check(),
            "ERROR! : ./kit cannot be used (writable by group or others), so nothing was done.\n");
}

}  // namespace
