// Where a library named without a folder is looked up: the loader configuration's folders with
// its include lines, then the loader's own, and nothing else.
#include "trust/LibraryFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

TEST(SystemLibraryFolders, ConfigurationFoldersWithTheirIncludesComeBeforeTheDefaults) {
  testsupport::TempDir dir;
  // A relative include is taken from the including file's folder; files match in name order.
  testsupport::WriteFile(dir / "ld.so.conf",
                         "# system folders\n"
                         "include conf.d/*.conf\n"
                         "  /opt/vendor/lib/   # trailing slash and comment\n"
                         "hwcap 1 nosegneg\n"
                         "relative/lib\n"
                         "/usr/lib/libc5=libc5\n"
                         "include " +
                             dir.path() + "/missing/*.conf\n");
  // Including itself again ends; a folder listed twice counts once.
  testsupport::WriteFile(dir / "conf.d/b.conf", "/b/lib\n/usr/lib\ninclude ../ld.so.conf\n");
  testsupport::WriteFile(dir / "conf.d/a.conf", "/a/lib\n");
  testsupport::WriteFile(dir / "conf.d/a.conf.off", "/never/lib\n");

  EXPECT_EQ(trust::SystemLibraryFolders(dir / "ld.so.conf", {"/lib64", "/usr/lib", "/lib"}),
            (std::vector<std::string>{"/a/lib", "/b/lib", "/usr/lib", "/opt/vendor/lib",
                                      "/usr/lib/libc5", "/lib64", "/lib"}));
  EXPECT_EQ(trust::SystemLibraryFolders(dir / "none.conf", {"/lib64"}),
            std::vector<std::string>{"/lib64"});
}

TEST(FindLibrary, OnlyTheGivenFoldersAndOnlyAPlainName) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "one/libx.so", "");
  testsupport::WriteFile(dir / "three/libx.so", "");
  testsupport::WriteFile(dir / "libx.so", "");  // in the working folder, never searched
  testsupport::WorkingDirectory in(dir.path());
  const std::vector<std::string> folders{dir / "one", dir / "two", dir / "three"};

  EXPECT_EQ(trust::FindLibrary("libx.so", folders),
            (std::vector<std::string>{dir / "one/libx.so", dir / "three/libx.so"}));
  for (const char* name : {"", ".", "..", "one/libx.so", "libnone.so"})
    EXPECT_TRUE(trust::FindLibrary(name, folders).empty()) << name;
}

}  // namespace
