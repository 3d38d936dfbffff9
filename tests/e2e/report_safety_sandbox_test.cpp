// Where the self-discovery report may go when the program runs as root: a link planted at the
// report's name is replaced, never written through; the console through a link is written
// into; a dangling link is an unsaved report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

const std::string kReportDone = kRunStart + "Generating self-discovery XML...done.\n";

class ReportTarget : public EmulexPackage {
 protected:
  void SetUp() override {
    EmulexPackage::SetUp();
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    Prepare({kLpe12002}, kit);
  }

  testsupport::TempDir shared_;   // a folder others can write to, such as /tmp
  testsupport::TempDir outside_;  // where a planted link points
};

TEST_F(ReportTarget, PlantedLinkIsReplacedNotFollowed) {
  testsupport::WriteFile(outside_ / "victim", "precious\n", 0600);
  const std::string report = shared_ / "fchba-report.xml";
  std::filesystem::create_symlink(outside_ / "victim", report);
  const mode_t caller = umask(0);  // the caller's umask must not make the report writable

  auto run = Run({"/d", report});
  umask(caller);

  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, kReportDone);
  EXPECT_EQ(testsupport::ReadFile(outside_ / "victim"), "precious\n");
  struct stat st;
  ASSERT_EQ(lstat(report.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_NE(testsupport::ReadFile(report).find("<device_id value=\"10DF.F100.10DF.F100\"/>"),
            std::string::npos);
}

// The console stays the console: written into, never renamed over.
TEST_F(ReportTarget, ConsoleThroughALinkGetsTheReport) {
  std::filesystem::create_symlink("/dev/stdout", package_ / "console");

  auto run = Run({"/d", "console"});

  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.out.find("<device_id value=\"10DF.F100.10DF.F100\"/>"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Generating self-discovery XML..."), std::string::npos);
  EXPECT_EQ(run.out.find("FAILED!"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(package_ / "console"));
}

TEST_F(ReportTarget, DanglingLinkIsAnUnsavedReport) {
  const std::string report = shared_ / "fchba-report.xml";
  std::filesystem::create_symlink(outside_ / "created.xml", report);

  auto run = Run({"/d", report});

  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, kRunStart + "Generating self-discovery XML...FAILED!\ndone.\n");
  EXPECT_FALSE(testsupport::FileExists(outside_ / "created.xml"));
  EXPECT_TRUE(std::filesystem::is_symlink(report));
}

}  // namespace
}  // namespace e2e
