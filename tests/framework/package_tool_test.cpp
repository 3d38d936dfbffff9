// Who may own a vendor tool and the folders on its way: the user running the program or the
// owner of the package folder, never a third user, and nobody else may write to them.
#include "framework/PackageTool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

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

  bool Check() {
    testsupport::WorkingDirectory in(package_.path());
    return MakeToolExecutable("./kit/lx/tool.sh");
  }

  void Own(const std::string& name, uid_t user) {
    ASSERT_EQ(chown((package_ / name).c_str(), user, static_cast<gid_t>(-1)), 0);
  }

  testsupport::TempDir package_;
};

TEST_F(PackageToolOwners, TheProgramsOwnUserMayOwnEverything) {
  EXPECT_TRUE(Check());
}

TEST_F(PackageToolOwners, ThePackageOwnerMayOwnTheToolAndItsFolders) {
  Own(".", kOtherUser);
  Own("kit", kOtherUser);
  Own("kit/lx/tool.sh", kOtherUser);
  EXPECT_TRUE(Check());
}

TEST_F(PackageToolOwners, AThirdUserMayOwnNeitherTheToolNorAFolder) {
  Own(".", kOtherUser);
  Own("kit/lx/tool.sh", kThirdUser);
  EXPECT_FALSE(Check());
  Own("kit/lx/tool.sh", 0);
  Own("kit/lx", kThirdUser);
  EXPECT_FALSE(Check());
}

TEST_F(PackageToolOwners, NobodyElseMayWrite) {
  Own(".", kOtherUser);
  chmod((package_ / "kit").c_str(), 0775);
  EXPECT_FALSE(Check());
}

}  // namespace
