// A reference file that is not what a package carries ends the run before the kit is touched:
// one that declares entities, and one that is a link to a secret, whose text must not show.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

const std::string kReferenceFailed = testsupport::kRunSeparator + "Loading references...FAILED!\n";

class UnsafeReference : public EmulexPackage {
 protected:
  void SetUp() override {
    EmulexPackage::SetUp();
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    fakes::InstallEmulexKit(package_.path(), kit);
  }

  void ExpectRefused(const testsupport::ProcessResult& run) {
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, kReferenceFailed);
    EXPECT_EQ(Log(), kReferenceFailed);
    EXPECT_EQ(KitCalls(), "");
    EXPECT_FALSE(testsupport::FileExists(package_ / fakes::kEmulexKitFolder));
  }
};

// About 180 KB: an entity of 100 KB used in 90 attributes kept the parser busy for half a
// minute and took gigabytes; it is refused at its declaration instead.
TEST_F(UnsafeReference, EntityDeclarationsAreRefusedBeforeExpansion) {
  std::string content =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE kovra_fchba_reference [\n<!ENTITY big \"" +
      std::string(100 * 1024, 'x') + "\">\n]>\n<kovra_fchba_reference><devices>\n";
  for (int i = 0; i < 90; ++i)
    content += "<device><device_id value=\"10DF.F100.10DF.F100\"/><model value=\"" +
               std::string(800, ' ') + "&big;\"/></device>\n";
  content += "</devices></kovra_fchba_reference>\n";
  testsupport::WriteFile(package_ / "reference.xml", content);

  const auto start = std::chrono::steady_clock::now();
  auto run = Run();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);

  ExpectRefused(run);
  EXPECT_EQ(run.err, "reference.xml:3: entity declarations are not accepted\n");
  EXPECT_LT(seconds.count(), 10.0);
}

TEST_F(UnsafeReference, LinkToASecretShowsNoneOfIt) {
  testsupport::TempDir outside;
  testsupport::WriteFile(outside / "shadow", "root:$y$j9T$SECRET-HASH:19000:0:99999:7:::\n", 0600);
  std::filesystem::create_symlink(outside / "shadow", package_ / "reference.xml");

  auto run = Run();

  ExpectRefused(run);
  EXPECT_EQ(run.err, "reference.xml:1: Start tag expected, '<' not found\n");
}

}  // namespace
}  // namespace e2e
