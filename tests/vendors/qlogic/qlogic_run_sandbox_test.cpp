// The QLogic component driven through the program's own run sequence, with the simulated HBA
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
#include "vendors/qlogic/QLogicComponent.h"

using fakeflashtool::Script;
using fakeflashtool::Tool;
using fakeflashtool::ToolFolder;

namespace {

// A reference file with one device. The boot text is the version offered, which the run compares
// with the image from Query; the model and duration reappear in the discovery report.
std::string Reference(const std::string& deviceId, const std::string& boot) {
  return testsupport::ReferenceXml(
      {{.deviceId = deviceId, .model = "QLE2562", .duration = "90", .boot = boot}});
}

// Five lines for the one adapter the simulated library reports.
std::string Query(const std::string& image) {
  return "HBA Instance : 0\nFlash Image Version : " + image +
         "\nPort Name : 21-00-00-e0-8b-0a-0b-0c\nNode Name : 20-00-00-e0-8b-0a-0b-0c\n"
         "Model : QLE2562\n";
}

using Outcome = testsupport::RunOutcome;

// Each test writes reference.xml and installs a tool script, then makes one complete run through
// RunWith. It judges the run by exit code, console, log and the recorded tool calls.
class QLogicRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    fakehba::Adapter adapter;
    // The same port as in Query, which writes it with dashes. The parser turns both dashes and
    // case into the record's form, so the two must stay the same digits or the adapter gets no
    // image.
    adapter.ports = {fakehba::Port{"21:00:00:e0:8b:0a:0b:0c"}};
    // With the PCI ids below, these make the key 1077.2532.1077.0139 that the tests' reference
    // files carry or deliberately miss.
    adapter.subsystemVendor = 0x1077;
    adapter.subsystem = 0x0139;
    adapter.bus = 0x0b;
    adapter.function = 1;
    adapter.pciVendor = 0x1077;
    adapter.pciDevice = 0x2532;
    fakehba::InstallHbaLibrary(fakehba::Kind::Combined, "ql", "/usr/lib64/libqlsdm-x86_64.so",
                               {adapter});
    // Uses the same adapter object as the library, so the ids seen on either side agree.
    fakehba::WritePciFunction(adapter);
    folder = std::make_unique<ToolFolder>();
  }

  // A new component for each run, so records, references and the force setting start out empty.
  // The folder's files must be in place before the call.
  Outcome RunWith(std::vector<std::string> arguments) {
    QLogicComp::CComponent component;
    return testsupport::RunThroughSequence(component, std::move(arguments));
  }

  std::unique_ptr<ToolFolder> folder;
};

// The active 2.10 is below the offered 3.00, so the run goes on from discovery to the flash
// without /f.
TEST_F(QLogicRunTest, UpgradeFlashesAndReportsSuccess) {
  testsupport::WriteFile(*folder / "reference.xml", Reference("1077.2532.1077.0139", "3.00"));
  Script script;
  script.query = Query("2.10");
  script.writes = {{1, "Updating instance 0"}, {2, "no errors"}};
  folder->Install(Tool::QLogic, script);

  const Outcome out = RunWith({});

  EXPECT_EQ(out.exitCode, 1);
  const std::string before = testsupport::kRunSeparator +
                             "Loading references...done.\nPerforming discovery...\n"
                             "Performing flash -- DO NOT INTERRUPT!\n"
                             "Executing flash engine: ./qlafwupdate\n";
  // The first number is the tool's own exit code, the second the component's result: 0 is turned
  // into 1, which is also the exit code of the run.
  const std::string after = "Flash Engine exit code: 0\nFlash complete [1]\n";
  EXPECT_EQ(out.console, before + after);
  // The tool's output goes to the log alone; the console shows only the program's own lines around
  // it.
  EXPECT_EQ(out.log, before + "Updating instance 0\nno errors\n" + after);
  // The empty second entry is the flash itself, started without arguments.
  EXPECT_EQ(folder->Calls(Tool::QLogic), (std::vector<std::string>{"/q", ""}));
}

// Equal versions do not flash unless forced: the run ends with 2, and the query stays the only
// call to the tool.
TEST_F(QLogicRunTest, CurrentImageNeedsNoFlash) {
  testsupport::WriteFile(*folder / "reference.xml", Reference("1077.2532.1077.0139", "3.00"));
  Script script;
  script.query = Query("3.00");
  folder->Install(Tool::QLogic, script);

  const Outcome out = RunWith({});

  EXPECT_EQ(out.exitCode, 2);
  EXPECT_NE(out.log.find("NOTICE : No operation was done. Firmware is upto date or greater than "
                         "the available version\n"),
            std::string::npos)
      << out.log;
  EXPECT_EQ(folder->Calls(Tool::QLogic), std::vector<std::string>{"/q"});
}

// Here /f makes the run flash although 3.00 is already active, and /s keeps the console empty.
// Both switches are handed on to the tool. The signal gives 128 + 15 = 143, which must reach the
// exit code unchanged.
TEST_F(QLogicRunTest, ForcedSilentFlashKilledBySignalIsNoSuccess) {
  testsupport::WriteFile(*folder / "reference.xml", Reference("1077.2532.1077.0139", "3.00"));
  Script script;
  script.query = Query("3.00");
  script.signal = 15;
  folder->Install(Tool::QLogic, script);

  const Outcome out = RunWith({"/s", "/f"});

  EXPECT_EQ(out.exitCode, 143);
  EXPECT_EQ(out.console, "");
  // The shell may add its own word on the signal between the two lines.
  for (const char* expected : {"Executing flash engine: ./qlafwupdate /s /f\n",
                               "Flash Engine exit code: 143\nFlash complete [143]\n"})
    EXPECT_NE(out.log.find(expected), std::string::npos) << out.log;
  EXPECT_EQ(folder->Calls(Tool::QLogic), (std::vector<std::string>{"/q", "/s /f"}));
}

TEST_F(QLogicRunTest, DiscoveryReportNamesTheReferenceDevice) {
  // The key is part of the reference's device_id, which the report then carries.
  testsupport::WriteFile(*folder / "reference.xml",
                         Reference("QLE2562 1077.2532.1077.0139 &amp; kin", "3.00"));
  Script script;
  script.query = Query("2.10");
  folder->Install(Tool::QLogic, script);

  // With /d the run writes the report and ends with 3. It does not flash, although 2.10 is older
  // than 3.00.
  const Outcome out = RunWith({"/d", *folder / "report.xml"});

  EXPECT_EQ(out.exitCode, 3);
  EXPECT_NE(out.log.find("Generating self-discovery XML...done.\n"), std::string::npos) << out.log;
  const std::string report = testsupport::ReadFile(*folder / "report.xml");
  // The ampersand is read from the reference as one character and must be escaped again on
  // writing, or the report would not be well-formed XML.
  for (const char* expected :
       {"<type value=\"FC HBA\"/>", "<device_id value=\"QLE2562 1077.2532.1077.0139 &amp; kin\"/>",
        "<product_id value=\"QLE2562\"/>", "<type value=\"Multiboot Image\"/>",
        "<version value=\"3.00\"/>", "<active_version value=\"2.10\"/>",
        "<action value=\"upgrade\"/>", "<duration value=\"90\"/>", "<shared value=\"no\"/>"})
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  EXPECT_EQ(folder->Calls(Tool::QLogic), std::vector<std::string>{"/q"});
}

// The reference names device 2432 while the adapter is 2532, so neither equality nor containment
// finds it. The /f switch does not widen the match; the run ends with 4.
TEST_F(QLogicRunTest, AdapterOutsideThePackageIsNoSupportedHardware) {
  testsupport::WriteFile(*folder / "reference.xml", Reference("1077.2432.1077.0139", "3.00"));
  Script script;
  script.query = Query("2.10");
  folder->Install(Tool::QLogic, script);

  const Outcome out = RunWith({"/f"});

  EXPECT_EQ(out.exitCode, 4);
  EXPECT_NE(out.log.find("ERROR! : No supported hardware was found.\n"), std::string::npos)
      << out.log;
}

TEST_F(QLogicRunTest, QueryLineTheEngineCannotDecideFailsTheRun) {
  testsupport::WriteFile(*folder / "reference.xml", Reference("1077.2532.1077.0139", "3.00"));
  Script script;
  // Without its one port line the adapter would have no image and could read as up to date.
  script.query = "QLogic query\n" + Query("2.10");
  folder->Install(Tool::QLogic, script);

  // Must be alive while RunWith parses the query, so it is a named object and not a temporary.
  testsupport::MatchBudgetScope small(20);  // the banner fails at once, the instance line not
  const Outcome out = RunWith({});

  EXPECT_EQ(out.exitCode, 7);
  const std::string error =
      "ERROR! : Matching line 2 of the QLogic query tool's output ran out of the pattern "
      "engine's budget.\n";
  EXPECT_EQ(out.console, testsupport::kRunSeparator +
                             "Loading references...done.\nPerforming discovery...\n" + error);
  // The failure ends the run in discovery, so the query is not followed by a flash.
  EXPECT_EQ(folder->Calls(Tool::QLogic), std::vector<std::string>{"/q"});
}

// The release file is matched before the tool is queried. A match without a decision ends the run
// with 7 instead of the 3 of a finished discovery.
TEST_F(QLogicRunTest, ReleaseFileTheEngineCannotDecideFailsTheRun) {
  testsupport::WriteFile(paths::kRedHatRelease,
                         "Red Hat Enterprise Linux Server release 5.8 (Tikanga)\n");
  testsupport::WriteFile(*folder / "reference.xml", Reference("1077.2532.1077.0139", "3.00"));
  // An empty script is enough, because this run must fail before it calls the tool.
  folder->Install(Tool::QLogic, Script{});

  testsupport::MatchBudgetScope small(10);
  const Outcome out = RunWith({"/d", *folder / "report.xml"});

  EXPECT_EQ(out.exitCode, 7);
  EXPECT_EQ(out.console, testsupport::kRunSeparator +
                             "Loading references...done.\nPerforming discovery...\n"
                             "ERROR! : Matching the release file " +
                             paths::kRedHatRelease + " ran out of the pattern engine's budget.\n");
  EXPECT_TRUE(folder->Calls(Tool::QLogic).empty());
}

}  // namespace
