// The Brocade component driven through the program's own run sequence, with the simulated HBA
// library in place of the vendor's and the simulated flash tool in the working folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paths/SystemPaths.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/fakes/qlafwupdate/FakeFlashToolSetup.h"
#include "tests/support/MatchBudgetScope.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/ReferenceXml.h"
#include "tests/support/RunHarness.h"
#include "tests/support/TestSupport.h"
#include "vendors/brocade/BrocadeComponent.h"

using fakeflashtool::Script;
using fakeflashtool::Tool;
using fakeflashtool::ToolFolder;

namespace {

// Vendor, device, subsystem vendor and subsystem, as four hexadecimal digits each. It has to agree
// with the numbers in InstallAdapter, or the reference entry would not belong to the simulated
// adapter.
const char kKey[] = "1657.0013.1657.0014";

std::string Reference(const std::string& bios) {
  return testsupport::ReferenceXml(
      {{.deviceId = kKey, .model = "BR-825", .bios = bios, .duration = "300"}});
}

using Outcome = testsupport::RunOutcome;

class BrocadeRunTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so nothing is installed under /usr/lib
  // outside the sandbox.
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    folder = std::make_unique<ToolFolder>();
  }

  // The library and the PCI function are built from one adapter record, so the two sources agree
  // on the identifiers. Call it before RunWith, because the run looks for the adapter while it
  // performs discovery.
  void InstallAdapter(const std::string& optionRom) {
    fakehba::Adapter adapter;
    adapter.name = "brocade-0";
    adapter.model = "825";
    adapter.optionRomVersion = optionRom;
    adapter.subsystemVendor = 0x1657;
    adapter.subsystem = 0x0014;
    adapter.bus = 0x04;
    adapter.pciVendor = 0x1657;
    adapter.pciDevice = 0x0013;
    fakehba::InstallHbaLibrary(fakehba::Kind::Combined, "bfa", "/usr/lib/bfahbaapi.so", {adapter});
    fakehba::WritePciFunction(adapter);
  }

  // Each run gets a new component, so no references or adapters are left over from an earlier one.
  Outcome RunWith(std::vector<std::string> arguments) {
    BrocadeComp::CComponent component;
    return testsupport::RunThroughSequence(component, std::move(arguments));
  }

  std::unique_ptr<ToolFolder> folder;
};

TEST_F(BrocadeRunTest, OlderOptionRomIsFlashed) {
  InstallAdapter("BIOS 3.1.0.0");
  testsupport::WriteFile(*folder / "reference.xml", Reference("3.2.0.12"));
  Script script;
  script.writes = {{1, "boot image updated"}};
  folder->Install(Tool::Brocade, script);

  const Outcome out = RunWith({});

  EXPECT_EQ(out.exitCode, 1);
  const std::string before = testsupport::kRunSeparator +
                             "Loading references...done.\nPerforming discovery...\n"
                             "Performing flash -- DO NOT INTERRUPT!\n"
                             "Executing flash engine: ./bcu_bootupdate boot --update bfa_boot_fw "
                             "-a\n";
  const std::string after = "Flash Engine exit code: 0\nFlash complete [1]\n";
  // The tool's own output goes to the log alone, between the command line and the exit code. The
  // console has the two halves joined without it.
  EXPECT_EQ(out.console, before + after);
  EXPECT_EQ(out.log, before + "boot image updated\n" + after);
  EXPECT_EQ(folder->Calls(Tool::Brocade), std::vector<std::string>{"boot --update bfa_boot_fw -a"});
}

// The tool's code 5 is not passed on: the run ends with 7, and 5 appears in the log line. With /s
// the console stays empty while the log is still written.
TEST_F(BrocadeRunTest, FailingToolGivesSeven) {
  InstallAdapter("3.1.0.0");
  testsupport::WriteFile(*folder / "reference.xml", Reference("3.2.0.12"));
  Script script;
  script.exitCode = 5;
  folder->Install(Tool::Brocade, script);

  const Outcome out = RunWith({"/s"});

  EXPECT_EQ(out.exitCode, 7);
  EXPECT_EQ(out.console, "");
  EXPECT_NE(out.log.find("Flash Engine exit code: 5\nFlash complete [7]\n"), std::string::npos)
      << out.log;
}

TEST_F(BrocadeRunTest, SameOptionRomNeedsNoFlash) {
  InstallAdapter("3.2.0.12");
  testsupport::WriteFile(*folder / "reference.xml", Reference("3.2.0.12"));
  folder->Install(Tool::Brocade, Script{});

  const Outcome out = RunWith({});

  // 2 tells the caller that nothing had to be done, which differs from 1 for a finished flash.
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_TRUE(folder->Calls(Tool::Brocade).empty());
}

TEST_F(BrocadeRunTest, DiscoveryReportCarriesTheBuiltKey) {
  InstallAdapter("12.3.4.5");
  testsupport::WriteFile(*folder / "reference.xml", Reference("3.2.0.12"));
  folder->Install(Tool::Brocade, Script{});

  const Outcome out = RunWith({"/d", *folder / "report.xml", "/f"});

  EXPECT_EQ(out.exitCode, 3);
  const std::string report = testsupport::ReadFile(*folder / "report.xml");
  for (const std::string& expected : {std::string("<device_id value=\"") + kKey + "\"/>",
                                      std::string("<product_id value=\"BR-825\"/>"),
                                      std::string("<type value=\"Boot BIOS ROM\"/>"),
                                      std::string("<version value=\"3.2.0.12\"/>"),
                                      std::string("<active_version value=\"2.3.4.5\"/>"),
                                      std::string("<action value=\"upgrade\"/>")})
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  EXPECT_TRUE(folder->Calls(Tool::Brocade).empty());  // no flash in discovery mode
}

TEST_F(BrocadeRunTest, OptionRomTheEngineCannotDecideFailsTheRun) {
  InstallAdapter("BIOS 3.1.0.0");
  testsupport::WriteFile(*folder / "reference.xml", Reference("3.2.0.12"));
  folder->Install(Tool::Brocade, Script{});

  // Has to exist before the run and stay in scope until it ends, since the matching happens inside
  // RunWith.
  testsupport::MatchBudgetScope small(20);  // the version needs a few dozen steps
  const Outcome out = RunWith({});

  // Compared unchanged, "BIOS 3.1.0.0" would be no version at all.
  EXPECT_EQ(out.exitCode, 7);
  // The text ends with the error, without a flash line: an undecided version stops the run during
  // discovery instead of counting as an old or missing one.
  EXPECT_EQ(out.console, testsupport::kRunSeparator +
                             "Loading references...done.\nPerforming discovery...\n"
                             "ERROR! : Matching the option ROM version that the HBA library "
                             "gave for adapter 1 ran out of the pattern engine's budget.\n");
  EXPECT_TRUE(folder->Calls(Tool::Brocade).empty());
}

}  // namespace
