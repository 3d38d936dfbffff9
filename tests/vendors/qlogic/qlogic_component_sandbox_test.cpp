/*
 * Drives the QLogic component's adapter listing and flashing against a simulated flash tool in the
 * working folder. SetUp makes a new folder and component for every test. A test then installs a
 * tool script, fills the component's reference devices and HBA records directly, and calls
 * PrepareKit, BuildAdapterList or Flash. The results are checked through the adapter entries, the
 * log, the tool's mode bits and the arguments it was called with. The log file is shared by all
 * tests, so it is emptied in SetUp and again in loops that compare it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "paths/SystemPaths.h"
#include "tests/fakes/qlafwupdate/FakeFlashToolSetup.h"
#include "tests/support/RecordComparison.h"
#include "tests/support/TestSupport.h"
#include "vendors/qlogic/QLogicComponent.h"

using framework::AdapterEntry;
using framework::ReferenceDevice;

using hba::HbaAdapterRecord;

using fakeflashtool::Script;
using fakeflashtool::Tool;
using fakeflashtool::ToolFolder;

namespace {

// Prints five lines on purpose: the parser takes the number of lines divided by five as the number
// of instances. Two calls give 10 lines and so two instances; with one line less, 9 / 5 would
// count only one. The port goes in with dashes and lower case, while the records hold colons and
// upper case.
std::string Instance(int number, const std::string& image, const std::string& port) {
  return "HBA Instance : " + std::to_string(number) + "\nFlash Image Version : " + image +
         "\nPort Name : " + port + "\nNode Name : 20-00-00-e0-8b-00-00-00\nModel : QLE2462\n";
}

class QLogicComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first, since the steps after it write to the program's real log path. A fatal
    // failure in SetUp makes gtest skip the test body.
    ASSERT_TRUE(testsupport::InSandbox());
    folder = std::make_unique<ToolFolder>();
    component = std::make_unique<QLogicComp::CComponent>();
    // This also decides the tool's arguments: with the console off, Flash passes /s. Tests that
    // leave it alone therefore flash silently.
    component->log.SetConsoleOff(true);
    testsupport::WriteFile(paths::kLogFile, "");
  }
  void TearDown() override {
    // Reverse of the order in SetUp, so the folder still exists while the component is destroyed.
    // Both resets do nothing when SetUp stopped early and the pointers are null.
    component.reset();
    folder.reset();
  }

  // The ids are eight hex digits without dots, vendor before device; 10772432 with 1077013c is
  // looked up as 1077.2432.1077.013c. strcpy checks no length, so each text must fit its field
  // with the terminating null.
  void AddRecord(const char* pciId, const char* subsystemId, const char* portWwn) {
    auto record = std::make_unique<HbaAdapterRecord>();
    std::strcpy(record->pci_id, pciId);
    std::strcpy(record->subsystem_id, subsystemId);
    std::strcpy(record->port_wwn, portWwn);
    component->hbaRecords.push_back(std::move(record));
  }
  // The fixed model and duration come back in the built entry as product_id and duration, so
  // expected entries must use the same texts.
  void AddDevice(const std::wstring& deviceId, const std::wstring& boot) {
    ReferenceDevice device;
    device.device_id = deviceId;
    device.model = L"QLE2462";
    device.boot = boot;
    device.duration = L"120";
    component->reference.devices.push_back(device);
  }
  // Gives the permission bits with set-id and sticky bits, or -1 when nothing is there, which no
  // real mode can equal. stat follows links, so this would show a link target's mode.
  int ToolMode() const {
    struct stat st {};
    return stat((*folder / "qlafwupdate").c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777)
                                                             : -1;
  }
  static std::string Log() { return testsupport::ReadFile(paths::kLogFile); }

  std::unique_ptr<ToolFolder> folder;
  std::unique_ptr<QLogicComp::CComponent> component;
};

TEST_F(QLogicComponentTest, BuildsOneEntryPerKnownAdapterFromTheQuery) {
  Script script;
  script.query = Instance(0, "2.10", "21-00-00-e0-8b-aa-bb-01") +
                 Instance(1, "3.00", "21-00-00-e0-8b-aa-bb-02");
  folder->Install(Tool::QLogic, script);
  AddDevice(L"QLE2462 1077.2432.1077.013C", L"3.00");
  // A device without an identifier must not catch adapters whose identifiers are unknown.
  AddDevice(L"", L"9.99");
  // This port belongs to instance 1, whose image 3.00 equals the reference's boot version, so the
  // action is a rewrite.
  AddRecord("10772432", "1077013c", "21:00:00:E0:8B:AA:BB:02");
  AddRecord("N/A", "N/A", "21:00:00:E0:8B:AA:BB:01");            // identity unknown: skipped
  AddRecord("abcd0001", "abcd0002", "21:00:00:E0:8B:AA:BB:01");  // not in the package: skipped
  // This port belongs to instance 0, whose image 2.10 is below 3.00, so the action is an upgrade.
  AddRecord("10772432", "1077013c", "21:00:00:E0:8B:AA:BB:01");

  ASSERT_EQ(component->PrepareKit(), 0);
  component->BuildAdapterList();

  // One query serves all four records, and building the list starts no flash.
  EXPECT_EQ(folder->Calls(Tool::QLogic), std::vector<std::string>{"/q"});
  EXPECT_EQ(ToolMode(), 0755);
  auto entry = [](const wchar_t* active, const wchar_t* action) {
    // The reference file's own device_id, not the key built from the record.
    return AdapterEntry{.device_id = L"QLE2462 1077.2432.1077.013C",
                        .product_id = L"QLE2462",
                        .fw_items = {{.type = L"Multiboot Image",
                                      .version = L"3.00",
                                      .active_version = active,
                                      .action = action,
                                      .duration = L"120",
                                      .shared = L"no"}}};
  };
  // Entries keep the order of the records, not of the query: instance 1 comes first because its
  // record was added first.
  EXPECT_EQ(component->info.adapters,
            (std::vector<AdapterEntry>{entry(L"3.00", L"rewrite"), entry(L"2.10", L"upgrade")}));
  EXPECT_EQ(Log(), "");  // discovery writes nothing of its own
}

// No tool in the folder: the query could not run, so no image is known, and no adapter is
// listed against images it never reported.
TEST_F(QLogicComponentTest, AQueryThatCouldNotRunBuildsNoList) {
  AddDevice(L"1077.2432.1077.013C", L"3.00");
  AddRecord("10772432", "1077013c", "21:00:00:E0:8B:AA:BB:01");
  // PrepareKit is left out, so that the list building itself meets the missing tool. The shell
  // reports a command it cannot find as exit code 127.
  EXPECT_FALSE(component->BuildAdapterList());
  EXPECT_TRUE(component->info.adapters.empty());
  EXPECT_EQ(Log(),
            "ERROR! : The QLogic query tool could not run (exit code 127: not found, or its "
            "interpreter is missing).\n");
}

// The tool runs as root: anything but a regular file under its name (a link to a file
// elsewhere, above all) is neither made executable nor run, for the query or the flash.
TEST_F(QLogicComponentTest, ToolThatIsNoRegularFileIsNeitherChangedNorRun) {
  using Instead = ToolFolder::Instead;
  // The second member is the reason the component gives in its log line, so it must match that
  // text exactly.
  const std::pair<Instead, const char*> cases[] = {{Instead::LinkToTool, "a symbolic link"},
                                                   {Instead::Folder, "not a regular file"},
                                                   {Instead::Nothing, "missing"}};
  for (const auto& [what, reason] : cases) {
    SCOPED_TRACE(reason);
    // A new folder for each round, so a file planted for the link case cannot be found by the
    // later ones.
    testsupport::TempDir elsewhere;
    folder->PlantInstead(Tool::QLogic, what, elsewhere.path());
    testsupport::WriteFile(paths::kLogFile, "");

    // Both entry points check the tool on their own: each call adds the same line to the log,
    // which is why the text is expected twice.
    EXPECT_NE(component->PrepareKit(), 0);
    EXPECT_EQ(component->Flash(), 7);

    const std::string refused = std::string("ERROR! : ./qlafwupdate cannot be used (") + reason +
                                "), so nothing was done.\n";
    EXPECT_EQ(Log(), refused + refused);
    EXPECT_FALSE(testsupport::FileExists(elsewhere / "qlafwupdate.calls"));
    struct stat st {};
    // Only this case has a file behind the name. Its mode must still be 0644, which shows that no
    // chmod went through the link.
    if (what == Instead::LinkToTool) {
      ASSERT_EQ(stat((elsewhere / "qlafwupdate").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
  }
}

// The whole list is searched for an equal device_id before any is searched for one that contains
// the key. With a single pass, 1077.2432 would stop at entry 0 instead of entry 1. Containment
// goes one way only: the key must lie inside the device_id. Indexes follow the order of the
// AddDevice calls.
TEST_F(QLogicComponentTest, FindReferenceDeviceTriesEqualityThenContainment) {
  AddDevice(L"X-1077.2432-Y", L"");
  AddDevice(L"1077.2432", L"");
  AddDevice(L"abc.DEF", L"");
  AddDevice(L"", L"");
  struct Case {
    std::wstring key;
    int index;
  };
  const Case cases[] = {
      {L"1077.2432", 1},  // equal wins over an earlier entry that contains it
      {L"ABC.def", 2},    // equal ignoring case
      {L"def", 2},        // contained, ignoring case
      {L"2432-y", 0},
      {L"", -1},  // no identity: no device, not the first that "contains" the empty text
      {L"9999", -1},
      {L"1077.2432.1077.013c", -1},  // longer than every device_id
  };
  for (const Case& c : cases)
    EXPECT_EQ(component->FindReferenceDevice(c.key), c.index)
        << std::string(c.key.begin(), c.key.end());
}

// The text is cut at the first blank, then the first "v." is removed wherever it stands. So
// "v.2.10 beta" becomes "v.2.10" and then "2.10", and "2.0v.1" becomes "2.01". Only one "v." goes,
// so "v.v.3" keeps its second.
TEST_F(QLogicComponentTest, NormalizeVersionCutsAtBlankAndDropsVDot) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"v.2.10 beta", L"2.10"}, {L"1.2", L"1.2"},     {L"", L""},
      {L"abc v.1", L"abc"},      {L"2.0v.1", L"2.01"}, {L"v.v.3", L"v.3"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(component->NormalizeVersion(in), out);
}

TEST_F(QLogicComponentTest, FlashLogsTheCommandWithoutRedirections) {
  struct Case {
    bool silent, force;
    std::string arguments;
  };
  const Case cases[] = {
      {false, false, ""}, {true, false, " /s"}, {false, true, " /f"}, {true, true, " /s /f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Script script;
    script.writes = {{1, "tool says"}, {2, "tool warns"}, {3, "tool traces"}};
    folder->Install(Tool::QLogic, script);
    testsupport::WriteFile(paths::kLogFile, "");
    component->log.SetConsoleOff(c.silent);
    component->force = c.force;

    EXPECT_EQ(component->Flash(), 1);

    // The tool's output on all three descriptors lands in the log between the two lines.
    EXPECT_EQ(Log(), "Executing flash engine: ./qlafwupdate" + c.arguments +
                         "\ntool says\ntool warns\ntool traces\nFlash Engine exit code: 0\n");
    // The log line needs the leading blank, but the tool's record of its arguments has none. The
    // empty case is split off because substr(1) on an empty string throws.
    const std::string arguments = c.arguments.empty() ? "" : c.arguments.substr(1);
    EXPECT_EQ(folder->Calls(Tool::QLogic), std::vector<std::string>{arguments});
    EXPECT_EQ(ToolMode(), 0755);
  }
}

// Flash returns the mapped result while the log keeps the tool's own code: 16 is logged as 16 but
// returned as 7. For a signal both are 128 + 15 = 143.
TEST_F(QLogicComponentTest, FlashPassesTheToolsOutcomeOn) {
  struct Case {
    int exitCode, signal, result, logged;
  };
  const Case cases[] = {
      {201, 0, 1, 201}, {12, 0, 12, 12},   {16, 0, 7, 16},
      {1, 0, 2, 1},     {0, 15, 143, 143},  // a tool ended by SIGTERM: not the success that 0 would
                                            // read as
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitCode);
    Script script;
    script.exitCode = c.exitCode;
    script.signal = c.signal;
    folder->Install(Tool::QLogic, script);
    testsupport::WriteFile(paths::kLogFile, "");
    EXPECT_EQ(component->Flash(), c.result);
    // Searched for rather than compared whole, because the shell may add its own line when a
    // signal ends the tool.
    EXPECT_NE(Log().find("Flash Engine exit code: " + std::to_string(c.logged) + "\n"),
              std::string::npos)
        << Log();
  }
}

}  // namespace
