// fchba-update-brocade on a package with the simulated bcu_bootupdate, over the simulated
// Brocade library and sysfs: console, log, report and exit code, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/hba_package.h"
#include "tests/e2e/report_document.h"

namespace e2e {
namespace {

// Runs the Brocade updater in a package folder and compares its exit code, console text, log and
// tool calls with fixed expectations. The fixture puts three simulated adapters in place before
// each test. A test then calls Prepare with reference entries and a tool script, and starts the
// program with Run or leaves that to a shared helper. What a run should do follows from the
// version in the entry set against the one in the adapter's option ROM text. The log grows across
// the runs of a test, so tests with several runs either compare the sum or cut off the earlier
// part.
constexpr char kLibrary[] = "/usr/lib/bfahbaapi.so";
constexpr char kCommand[] = "./bcu_bootupdate boot --update bfa_boot_fw -a";

// The index n is pasted into the WWNs as one hex digit after a fixed 0, so it must stay within 0
// to 9 for them to be well formed. Card 2 gets node WWN 20:00:00:05:1e:02:00:01, a port WWN that
// differs only in its leading 10, and bus 0x06.
fakehba::Adapter Card(const char* name, int n, const char* optionRom, std::uint16_t device,
                      std::uint16_t subsystem) {
  fakehba::Adapter a;
  a.name = name;
  a.nodeWwn = "20:00:00:05:1e:0" + std::to_string(n) + ":00:01";
  a.ports = {fakehba::Port{"10:00:00:05:1e:0" + std::to_string(n) + ":00:01"}};
  a.model = "Brocade-" + std::to_string(n);
  a.optionRomVersion = optionRom;
  a.pciVendor = 0x1657;
  a.pciDevice = device;
  a.subsystemVendor = 0x1657;
  a.subsystem = subsystem;
  a.bus = static_cast<std::uint8_t>(0x04 + n);
  return a;
}

// Three adapters; the package knows the first two. The option ROM texts carry more than the
// version, which the component cuts out.
const std::vector<fakehba::Adapter> kAdapters = {
    Card("brocade-0", 0, "BIOS 3.1.0.0", 0x0013, 0x0014),
    Card("brocade-1", 1, "v3.2.0.12 (boot)", 0x0022, 0x002a),
    Card("brocade-2", 2, "2.3.0.0", 0x0017, 0x0017)};

ReferenceEntry Br825(const std::string& bios) {
  return {.deviceId = "1657.0013.1657.0014",
          .model = "BR-825 8Gb Fibre Channel HBA",
          .bios = bios,
          .duration = "300",
          .type = "Brocade FC HBA"};
}
// In upper case: the lookup ignores case; the report carries the key as built.
const ReferenceEntry kBr1860{.deviceId = "1657.0022.1657.002A",
                             .model = "BR-1860 16Gb Fabric Adapter",
                             .bios = "3.2.0.12",
                             .duration = "360",
                             .type = "Brocade FC HBA"};

// The report on the two adapters that the package knows.
const std::string kTwoAdapterReport =
    e2e::Report("Brocade FC HBA",
                Device("1657.0013.1657.0014", "BR-825 8Gb Fibre Channel HBA",
                       Item("Boot BIOS ROM", "3.2.0.12", "3.1.0.0", "upgrade", "no", "300")) +
                    Device("1657.0022.1657.002a", "BR-1860 16Gb Fabric Adapter",
                           Item("Boot BIOS ROM", "3.2.0.12", "3.2.0.12", "rewrite", "no", "360")));

class BrocadePackage : public HbaPackage {
 protected:
  BrocadePackage() : HbaPackage(FCHBA_BROCADE_BINARY, Tool::Brocade) {}

  void SetUp() override {
    HbaPackage::SetUp();
    // The demo fixture below leaves this step out, so its adapters do not come from kAdapters.
    InstallAdapters("brocade", kLibrary, kAdapters);
  }
};

TEST_F(BrocadePackage, UpgradeRunsTheToolAndItsOutputLandsInTheLog) {
  Script script;
  // Each pair is a descriptor and a line written to it. All three must reach the log, and none the
  // console.
  script.writes = {{1, "bcu: boot image updated"}, {2, "bcu: warning"}, {3, "bcu: trace"}};
  Prepare({Br825("3.2.0.12"), kBr1860}, script);

  auto run = Run();

  const std::string flash = FlashLines(kCommand, 0, 1);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, testsupport::kRunStarted + flash);
  EXPECT_EQ(run.err, "");
  std::string log = testsupport::kRunStarted + flash;
  // The log is the console text plus the tool's lines, placed just before the exit code line. If
  // FlashLines lost that wording, find would return npos and insert would throw.
  log.insert(log.find("Flash Engine exit code"),
             "bcu: boot image updated\nbcu: warning\nbcu: trace\n");
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(ToolCalls(), std::vector<std::string>{"boot --update bfa_boot_fw -a"});
}

TEST_F(BrocadePackage, UpToDateAndDowngradeNeedNoFlash) {
  Prepare({Br825("3.1.0.0"), kBr1860}, Script{});
  auto same = Run();
  Prepare({Br825("3.0.9.9"), kBr1860}, Script{});
  auto older = Run();

  for (const auto& run : {same, older}) {
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, kUpToDate);
  }
  EXPECT_EQ(Log(), kUpToDate + kUpToDate);
  EXPECT_TRUE(ToolCalls().empty());
}

// The tool's command line is the same whatever the options; silent mode keeps the console
// empty.
TEST_F(BrocadePackage, ForcedRunFlashesCurrentImages) {
  // The element type is spelled out because a range-for cannot deduce it from nested braces.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/f"}, std::vector<std::string>{"/s", "-e"}}) {
    SCOPED_TRACE(args.size());
    Prepare({Br825("3.1.0.0"), kBr1860}, Script{});
    // The second pass appends to the same log, so only the text after this point belongs to the
    // current run.
    const std::size_t before = Log().size();

    auto run = Run(args);

    const std::string expected = testsupport::kRunStarted + FlashLines(kCommand, 0, 1);
    EXPECT_EQ(run.exitCode, 1);
    // The argument count tells the cases apart: one for /f, which prints, and two for the silent
    // run.
    EXPECT_EQ(run.out, args.size() == 1 ? expected : "");
    EXPECT_EQ(Log().substr(before), expected);
    // One call is expected in the second pass too, so calls from the first must no longer count by
    // then.
    EXPECT_EQ(ToolCalls(), std::vector<std::string>{"boot --update bfa_boot_fw -a"});
  }
}

TEST_F(BrocadePackage, ReportListsThePackagesAdaptersWithoutFlashing) {
  Prepare({Br825("3.2.0.12"), kBr1860}, Script{});

  // /f is given as well, to show that a report request wins over a forced flash: exit code 3 and
  // no tool call.
  auto run = Run({"/d", "report.xml", "/f"});

  EXPECT_EQ(run.exitCode, 3);
  const std::string logged = testsupport::kRunStarted + "Generating self-discovery XML...done.\n";
  EXPECT_EQ(Log(), logged);
  // The dry-run table follows, on the console only.
  EXPECT_EQ(run.out,
            logged +
                "  1657.0013.1657.0014 BR-825 8Gb Fibre Channel HBA Boot BIOS ROM: installed "
                "3.1.0.0, package 3.2.0.12, upgrade\n"
                "  1657.0022.1657.002a BR-1860 16Gb Fabric Adapter Boot BIOS ROM: installed "
                "3.2.0.12, package 3.2.0.12, rewrite\n"
                "A flash run would update the images marked upgrade, and the machine would need "
                "a reboot.\n");
  EXPECT_TRUE(ToolCalls().empty());
  EXPECT_EQ(Report(), kTwoAdapterReport);
}

// Inherits the three adapters from BrocadePackage, so each table row runs on the same machine.
class BrocadeToolExit : public BrocadePackage, public ::testing::WithParamInterface<ToolExit> {};

TEST_P(BrocadeToolExit, AnythingButZeroIsFailure) {
  ExpectToolExit(GetParam(), kCommand, {Br825("3.2.0.12")}, Script{});
}

// The row with signal 15 expects 143, which is 128 + 15, the shell's way of showing a death by
// signal. The program's own code is 7 in every row, whatever the tool returned.
INSTANTIATE_TEST_SUITE_P(Table, BrocadeToolExit,
                         ::testing::Values(ToolExit{"One", 1, 0, 1, 7},
                                           ToolExit{"Five", 5, 0, 5, 7},
                                           ToolExit{"Code201", 201, 0, 201, 7},
                                           ToolExit{"Code255", 255, 0, 255, 7},
                                           ToolExit{"Terminated", 0, 15, 143, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrocadePackage, NoLibraryInHbaConfFindsNothing) {
  // The entry would be an upgrade for brocade-0, so a run that found the adapter could not pass as
  // up to date.
  Prepare({Br825("3.2.0.12")}, Script{});
  ExpectNoAdaptersWithoutLibrary("brocade", kLibrary);
}

TEST_F(BrocadePackage, SecondRunDuringTheFlashIsRefused) {
  // The tool is held so that the first run is still flashing when the second starts.
  Prepare({Br825("3.2.0.12")}, HeldTool(Script{}));
  ExpectSecondRunRefused(0, kCommand);
}

TEST_F(BrocadePackage, TermToEveryProcessOfTheRunWaitsForTheTool) {
  Prepare({Br825("3.2.0.12")}, HeldTool(Script{}));
  ExpectTermWaitsForTheTool(0, kCommand);
}

TEST_F(BrocadePackage, AProcessTheToolLeftRunningKeepsNoLaterRunOut) {
  Script script;
  // Set before Prepare, which is handed the script.
  script.lingerUntil = folder_ / "release";
  Prepare({Br825("3.2.0.12")}, script);
  ExpectLeftBehindProcessKeepsNoRunOut(0);
}

TEST_F(BrocadePackage, LinkedToolIsNeitherMadeExecutableNorRun) {
  Prepare({Br825("3.2.0.12")}, Script{});
  ExpectLinkedToolRefused(
      testsupport::kRunStarted +
      "ERROR! : ./bcu_bootupdate cannot be used (a symbolic link), so nothing was done.\n");
}

// The image is what is flashed: one that another user could replace would put theirs on the
// adapter.
TEST_F(BrocadePackage, PackageThatOthersCanChangeIsNeitherQueriedNorFlashed) {
  std::vector<UnsafePackage> cases = UnsafeFolderAndTool();
  const std::string image = folder_ / "bfa_boot_fw";
  cases.push_back({"image that others can write",
                   [image] {
                     // The ASSERT macros return from the lambda alone, not from the test, and need
                     // it to return void.
                     ASSERT_EQ(chmod(image.c_str(), 0666), 0);
                     // Shows that the mode really lets another user change the file.
                     auto rewritten = testsupport::RunAsOtherUser({"touch", image});
                     ASSERT_EQ(rewritten.exitCode, 0) << rewritten.err;
                   },
                   "ERROR! : ./bfa_boot_fw cannot be used (writable by group or others), so "
                   "nothing was done.\n"});
  cases.push_back({"image of another user",
                   [image] { ASSERT_EQ(chown(image.c_str(), testsupport::kOtherUser, 0), 0); },
                   "ERROR! : ./bfa_boot_fw cannot be used (owned by another user), so nothing "
                   "was done.\n"});
  ExpectUnsafePackageRefused({Br825("3.2.0.12")}, cases);
}

TEST_F(BrocadePackage, LibraryThatOthersCanChangeIsNotLoaded) {
  Prepare({Br825("3.2.0.12")}, Script{});
  ExpectUnsafeLibraryNotLoaded("brocade", kLibrary, kAdapters);
}

class BrocadeDemo : public HbaPackage {
 protected:
  BrocadeDemo() : HbaPackage(FCHBA_BROCADE_BINARY, Tool::Brocade) {}
};

// The demo package and its simulated machine: the report, then the flash that one adapter
// is due.
TEST_F(BrocadeDemo, PackageRunsOnItsSimulatedMachine) {
  ExpectDemoRuns("brocade-package", kCommand, kTwoAdapterReport,
                 std::vector<std::string>{"boot --update bfa_boot_fw -a"});
}

}  // namespace
}  // namespace e2e
