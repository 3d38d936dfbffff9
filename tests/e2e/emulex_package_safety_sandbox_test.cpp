// Packages that do not hold exactly one usable kit: the run ends as a failed discovery, with or
// without /f, the cause in the log, and no kit and no file outside the package is ever run or
// changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/background_run.h"
#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

std::string Unusable(const std::string& what, const std::string& reason) {
  return "ERROR! : " + what + " cannot be used (" + reason + "), so nothing was done.\n";
}
const std::string kKitScriptLinkRefused =
    Unusable("./elxflashStandalone-new/lx/elxflash.sh", "a symbolic link");

class EmulexBrokenPackage : public EmulexPackage {
 protected:
  void SetUp() override {
    EmulexPackage::SetUp();
    testsupport::WriteFile(package_ / "reference.xml", ReferenceXml({kLpe12002}));
    // A kit would flash the adapter, so a run that reads the package as "up to date" shows.
    kit_.query = kLpe12002Line;
  }

  // A file outside the package that a kit script might point to: set-user-ID, and it leaves a
  // mark when it runs.
  std::string PlantVictim(const std::string& path) {
    testsupport::WriteFile(path, "#!/bin/sh\necho ran >>" + outside_ / "ran" + "\n", 04755);
    EXPECT_EQ(chmod(path.c_str(), 04755), 0);
    return path;
  }

  // A kit archive packed from what the test put into stage_.
  void PackStage(const std::string& zipName) {
    fakes::WriteEmulexKitSettings(package_.path(), kit_);
    fakes::PackEmulexKit(stage_.path(), package_ / zipName);
  }

  // A run that hangs on the package is killed and fails the test instead of stalling it.
  testsupport::ProcessResult BoundedRun(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{testsupport::ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return BackgroundRun(argv, package_.path()).Wait(60);
  }

  // Both a plain and a forced run fail discovery with the cause, and the kit never runs.
  void ExpectFailedDiscovery(const std::string& cause) {
    const std::string expected =
        testsupport::kRunStarted + "Preparing the Emulex Kit...FAILED!\n" + cause;
    const std::size_t logBefore = Log().size();
    auto plain = BoundedRun();
    EXPECT_EQ(plain.exitCode, 7) << plain.err;
    EXPECT_EQ(plain.out, expected);
    auto forced = BoundedRun({"/f"});
    EXPECT_EQ(forced.exitCode, 7) << forced.err;
    EXPECT_EQ(forced.out, expected);
    EXPECT_EQ(Log().substr(logBefore), expected + expected);
    EXPECT_EQ(KitCalls(), "");
    EXPECT_FALSE(testsupport::FileExists(outside_ / "ran"));
  }

  fakes::EmulexKit kit_;
  testsupport::TempDir stage_;
  testsupport::TempDir outside_;
};

std::string KitSimSource() {
  return testsupport::SourceDir() + "/tests/fakes/emulex-kit/elxflash.sh";
}

TEST_F(EmulexBrokenPackage, NoKitArchive) {
  fakes::WriteEmulexKitSettings(package_.path(), kit_);
  ExpectFailedDiscovery(
      "ERROR! : No Emulex kit archive elxflashStandalone*.zip in the package folder.\n");
}

// unzip would read the second archive's name as a member to extract from the first.
TEST_F(EmulexBrokenPackage, TwoKitArchives) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  std::filesystem::copy_file(fakes::EmulexKitZip(), package_ / "elxflashStandalone-other.zip");
  ExpectFailedDiscovery(
      "ERROR! : More than one Emulex kit archive elxflashStandalone*.zip in the package folder.\n");
  EXPECT_FALSE(testsupport::FileExists(package_ / fakes::kEmulexKitFolder));
}

TEST_F(EmulexBrokenPackage, ArchiveThatIsNotAZip) {
  fakes::WriteEmulexKitSettings(package_.path(), kit_);
  testsupport::WriteFile(package_ / "elxflashStandalone-sim.zip", "not a zip archive\n");
  ExpectFailedDiscovery(
      "ERROR! : The Emulex kit archive could not be unpacked (unzip exit code 9).\n");
}

// An archive that someone else could rewrite would have its kit run as root; unzip would block
// opening a FIFO for as long as nobody writes to it, with the run lock held. Nothing of such an
// archive is unpacked.
TEST_F(EmulexBrokenPackage, ArchiveThatIsNotTheOwnersAloneIsNotUnpacked) {
  const std::string archive = package_ / "elxflashStandalone-sim.zip";
  ASSERT_EQ(chmod(package_.path().c_str(), 0755), 0);  // as a package folder usually is
  struct Case {
    const char* reason;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"writable by group or others",
       [&] {
         std::filesystem::copy_file(fakes::EmulexKitZip(), archive);
         ASSERT_EQ(chmod(archive.c_str(), 0666), 0);
         // As it was attacked: another user rewrites it (here, only touches it).
         auto touched = testsupport::RunAsOtherUser({"touch", archive});
         ASSERT_EQ(touched.exitCode, 0) << touched.err;
       }},
      {"owned by another user",
       [&] {
         std::filesystem::copy_file(fakes::EmulexKitZip(), archive);
         ASSERT_EQ(chown(archive.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
       }},
      {"a symbolic link",
       [&] {
         std::filesystem::copy_file(fakes::EmulexKitZip(), package_ / "kit.zip");
         std::filesystem::create_symlink("kit.zip", archive);
       }},
      {"not a regular file", [&] { ASSERT_EQ(mkfifo(archive.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::filesystem::remove(archive);
    std::filesystem::remove(package_ / "kit.zip");
    fakes::WriteEmulexKitSettings(package_.path(), kit_);
    c.plant();
    ExpectFailedDiscovery(Unusable("elxflashStandalone-sim.zip", c.reason));
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::symlink_status(package_ / fakes::kEmulexKitFolder)));
  }
}

// A kit archive that stores its folders or script as writable by others: another user could
// swap the script between its check and the run as root, or fill a refused kit for a later
// removal to follow. The modes are closed to them before the kit leaves the private folder, and
// the kit runs.
TEST_F(EmulexBrokenPackage, KitArchiveModesNeverOpenTheKitToOthers) {
  const char* const kit[] = {"elxflashStandalone-new", "elxflashStandalone-new/lx",
                             "elxflashStandalone-new/lx/elxflash.sh"};
  struct Case {
    const char* path;
    mode_t mode;
  };
  const Case cases[] = {{kit[0], 0777}, {kit[1], 0775}, {kit[2], 0666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testsupport::TempDir stage;
    std::filesystem::create_directories(stage / "elxflashStandalone-new/lx");
    std::filesystem::copy_file(KitSimSource(), stage / "elxflashStandalone-new/lx/elxflash.sh");
    testsupport::WriteFile(stage / "elxflashStandalone-new/lx/notes", "kept\n", 0666);
    // Everything else as a sound kit has it, whatever the test's umask.
    for (const char* path : kit) ASSERT_EQ(chmod((stage / path).c_str(), 0755), 0);
    ASSERT_EQ(chmod((stage / c.path).c_str(), c.mode), 0);
    std::filesystem::remove_all(package_ / "elxflashStandalone-new");
    std::filesystem::remove(package_ / "elxflashStandalone-new.zip");
    fakes::WriteEmulexKitSettings(package_.path(), kit_);
    fakes::PackEmulexKit(stage.path(), package_ / "elxflashStandalone-new.zip");
    // Unpacked as it was packed, the mode under test would be there.
    auto listed = testsupport::RunProcess({"zipinfo", package_ / "elxflashStandalone-new.zip"});
    ASSERT_NE(listed.out.find(c.mode == 0666 ? "-rw-rw-rw-" : "rwxrwx"), std::string::npos)
        << listed.out;

    auto run = BoundedRun();

    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(KitCalls(), "/q\n/update\n");
    for (const char* path : {kit[0], kit[1], kit[2], "elxflashStandalone-new/lx/notes"}) {
      struct stat st;
      ASSERT_EQ(lstat((package_ / path).c_str(), &st), 0) << path;
      EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << path;
    }
  }
}

// Root writes through any permission bits, so the folder is made read-only by a mount.
TEST_F(EmulexBrokenPackage, ReadOnlyPackageFolder) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  const std::string folder = package_.path();
  for (const std::vector<std::string>& mount :
       {std::vector<std::string>{"mount", "--bind", folder, folder},
        std::vector<std::string>{"mount", "-o", "remount,bind,ro", folder}}) {
    auto mounted = testsupport::RunProcess(mount);
    ASSERT_EQ(mounted.exitCode, 0) << mounted.err;
  }

  ExpectFailedDiscovery(
      "ERROR! : The Emulex kit archive could not be unpacked (Read-only file system).\n");

  EXPECT_FALSE(testsupport::FileExists(package_ / fakes::kEmulexKitFolder));
  // So that the folder can be removed.
  EXPECT_EQ(testsupport::RunProcess({"umount", folder}).exitCode, 0);
}

TEST_F(EmulexBrokenPackage, ArchiveWithoutKitScript) {
  kit_.script = fakes::KitScript::Missing;
  fakes::InstallEmulexKit(package_.path(), kit_);
  ExpectFailedDiscovery(
      "ERROR! : No Emulex kit script ./elxflashStandalone*/lx/elxflash.sh after unpacking.\n");
}

// A package unpacked straight into a folder open to all: another user who watches the log for
// the end of the kit preparation puts a kit of theirs beside it, and it runs as root. Such a
// folder, sticky or not, or one its group can write, is refused before anything is unpacked.
TEST_F(EmulexBrokenPackage, PackageFolderThatOthersCanWriteIsRefused) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  PlantVictim(outside_ / "planted");
  ASSERT_EQ(chmod(outside_.path().c_str(), 0755), 0);
  // The attack, at the moment it would come: as another user, during the kit's query.
  testsupport::WriteFile(package_ / "elxflash-sim/on-query",
                         "setpriv --reuid=" + std::to_string(testsupport::kOtherUser) +
                             " --regid=" + std::to_string(testsupport::kOtherUser) +
                             " --clear-groups -- sh -c 'mkdir -p elxflashStandalone-0/lx && cp " +
                             outside_ / "planted" + " elxflashStandalone-0/lx/elxflash.sh'\n");
  for (const mode_t mode : {01777, 0775}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(package_.path().c_str(), mode), 0);
    ExpectFailedDiscovery("ERROR! : The package folder " + package_.path() +
                          " cannot be used (writable by group or others), so nothing was done.\n");
    EXPECT_FALSE(testsupport::FileExists(package_ / "elxflashStandalone-0"));
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::symlink_status(package_ / fakes::kEmulexKitFolder)));
  }
}

// A second kit folder that appears beside the archive's while the kit runs (left over, or
// planted by whoever could write the folder): a wildcard in the commands would run its script,
// with the real one's path as its first argument. Only the unpacked folder is ever named.
TEST_F(EmulexBrokenPackage, OnlyTheUnpackedKitFolderRuns) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  // The kit's query is the moment: the folder is planted after the kit was unpacked and checked.
  testsupport::WriteFile(package_ / "elxflash-sim/on-query",
                         "mkdir -p elxflashStandalone-0/lx && cp '" + outside_ / "planted" +
                             "' elxflashStandalone-0/lx/elxflash.sh\n");
  PlantVictim(outside_ / "planted");

  auto run = BoundedRun();

  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_TRUE(testsupport::FileExists(package_ / "elxflashStandalone-0/lx/elxflash.sh"));
  EXPECT_FALSE(testsupport::FileExists(outside_ / "ran"));
  EXPECT_EQ(KitCalls(), "/q\n/update\n");
}

// A link as the kit script: chmod would follow it (and take the set-user-ID bit off its
// target), and the kit run would run the target as root.
TEST_F(EmulexBrokenPackage, KitScriptThatIsALink) {
  const std::string victim = PlantVictim(outside_ / "victim");
  std::filesystem::create_directories(stage_ / "elxflashStandalone-new/lx");
  std::filesystem::create_symlink(victim, stage_ / "elxflashStandalone-new/lx/elxflash.sh");
  PackStage("elxflashStandalone-new.zip");

  ExpectFailedDiscovery(kKitScriptLinkRefused);

  struct stat st;
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
  // Judged where it was unpacked, and removed there: a refused kit never reaches the package.
  for (const auto& entry : std::filesystem::directory_iterator(package_.path()))
    EXPECT_NE(entry.path().filename().string().rfind(".fchba-", 0), 0u) << entry.path();
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::symlink_status(package_ / "elxflashStandalone-new")));
}

// A kit folder that is a link to a folder elsewhere: its script is not inside the package.
TEST_F(EmulexBrokenPackage, KitFolderThatIsALink) {
  std::filesystem::create_directories(outside_ / "kit/lx");
  const std::string victim = PlantVictim(outside_ / "kit/lx/elxflash.sh");
  std::filesystem::create_directory_symlink(outside_ / "kit", stage_ / "elxflashStandalone-new");
  PackStage("elxflashStandalone-new.zip");

  ExpectFailedDiscovery(Unusable("elxflashStandalone-new", "a symbolic link"));

  struct stat st;
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
  // Unpacked where no one else can write, and not moved into the package folder.
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::symlink_status(package_ / "elxflashStandalone-new")));
}

// A link planted at the kit folder's name would take unzip's writes anywhere (into /etc, say):
// the kit is unpacked into a private folder, and the link is neither followed nor replaced.
TEST_F(EmulexBrokenPackage, LinkAtTheKitFolderNameTakesNoWrite) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  std::filesystem::remove_all(package_ / fakes::kEmulexKitFolder);
  std::filesystem::create_directory_symlink(outside_.path(), package_ / fakes::kEmulexKitFolder);

  ExpectFailedDiscovery(Unusable(std::string("./") + fakes::kEmulexKitFolder, "a symbolic link"));

  EXPECT_TRUE(std::filesystem::is_empty(outside_.path()));
  EXPECT_TRUE(std::filesystem::is_symlink(package_ / fakes::kEmulexKitFolder));
  for (const auto& entry : std::filesystem::directory_iterator(package_.path()))
    EXPECT_NE(entry.path().filename().string().rfind(".fchba-", 0), 0u) << entry.path();
}

// A folder of root's that only root can enter, full of files that the old kit folder's names
// would also reach.
std::vector<std::string> PlantRootOnlyFiles(const std::string& folder, const std::string& alike,
                                            int count) {
  std::vector<std::string> names;
  testsupport::MakeDirs(folder);
  testsupport::MakeDirs(alike);
  for (int i = 0; i < count; ++i) {
    names.push_back("f" + std::to_string(i));
    testsupport::WriteFile(folder + "/" + names.back(), "root's\n", 0600);
    testsupport::WriteFile(alike + "/" + names.back(), "old kit\n", 0666);
  }
  EXPECT_EQ(chmod(folder.c_str(), 0700), 0);
  return names;
}

std::size_t Remaining(const std::string& folder, const std::vector<std::string>& names) {
  std::size_t n = 0;
  for (const std::string& name : names) n += testsupport::FileExists(folder + "/" + name);
  return n;
}

// The kit folder of an earlier run, left open to others (by an older version, or unpacked so by
// hand), is removed when the new kit takes its place. Another user who keeps a process inside it
// swaps its sub-folder for a link to a root-only folder as soon as its files start to go: the
// removal, which works through descriptors, deletes nothing behind the link.
TEST_F(EmulexBrokenPackage, RemovingTheOldKitFollowsNoLinkSwappedIn) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  ASSERT_EQ(chmod(package_.path().c_str(), 0755), 0);
  const std::string old = package_ / fakes::kEmulexKitFolder;
  const std::string victim = outside_ / "root-only";
  const auto names = PlantRootOnlyFiles(victim, old + "/a", 5000);
  for (const std::string& folder : {old, old + "/a"}) ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const std::string swapper =
      "import os, sys, time\n"
      "first = len(os.listdir('a'))\n"
      "open('ready', 'w').close()\n"
      "end = time.time() + 60\n"
      "while time.time() < end:\n"
      "    try:\n"
      "        if len(os.listdir('a')) == first: continue\n"
      "        os.rename('a', 'a.gone'); os.symlink(sys.argv[1], 'a'); print('swapped')\n"
      "    except OSError as e:\n"
      "        print('refused:', e)\n"
      "    break\n";
  BackgroundRun other({"/usr/bin/setpriv", "--reuid=" + std::to_string(testsupport::kOtherUser),
                       "--regid=" + std::to_string(testsupport::kOtherUser), "--clear-groups", "--",
                       "/usr/bin/python3", "-c", swapper, victim},
                      old);
  ASSERT_TRUE(WaitUntil([&] { return testsupport::FileExists(old + "/ready"); }));

  auto run = BoundedRun();
  const auto swapped = other.Wait(60);

  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_EQ(Remaining(victim, names), names.size()) << swapped.out << swapped.err;
  EXPECT_FALSE(testsupport::FileExists(package_ / fakes::kEmulexKitFolder + "/a/f0"));
  for (const auto& entry : std::filesystem::directory_iterator(package_.path()))
    EXPECT_NE(entry.path().filename().string().rfind(".fchba-", 0), 0u) << entry.path();
}

// A run stopped while unzip ran leaves its private unpack folder. The next run removes it, and
// every link in it as a link; a folder of that name that another user made is not the program's
// and stays.
TEST_F(EmulexBrokenPackage, LeftoversOfAStoppedUnpackAreRemovedAsLinks) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  const std::string victim = outside_ / "root-only";
  const auto names = PlantRootOnlyFiles(victim, outside_ / "unused", 3);
  const std::string leftover = package_ / ".fchba-unpack.Ab12Cd";
  testsupport::WriteFile(leftover + "/elxflashStandalone-sim/lx/elxflash.s", "partly\n");
  std::filesystem::create_directory_symlink(victim, leftover + "/elxflashStandalone-sim/data");
  std::filesystem::create_symlink(victim + "/f0", leftover + "/f0");
  ASSERT_EQ(chmod(leftover.c_str(), 0700), 0);
  const std::string foreign = package_ / ".fchba-unpack.Zz99Yy";
  testsupport::MakeDirs(foreign);
  ASSERT_EQ(chown(foreign.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);

  auto run = BoundedRun();

  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(leftover)));
  EXPECT_TRUE(std::filesystem::is_directory(foreign));
  EXPECT_EQ(Remaining(victim, names), names.size());
}

// The kit unpacked earlier from the same archive is no second kit: it is unpacked over.
TEST_F(EmulexBrokenPackage, KitUnpackedBeforeFromTheSameArchiveStillRuns) {
  fakes::InstallEmulexKit(package_.path(), kit_);
  ASSERT_EQ(Run({"/d", "first.xml"}).exitCode, 3);
  auto run = Run();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(KitCalls(), "/q\n/q\n/update\n");
}

}  // namespace
}  // namespace e2e
