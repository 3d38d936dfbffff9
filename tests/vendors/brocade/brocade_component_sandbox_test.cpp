/*
 * Drives one Brocade component against a fake bcu_bootupdate and checks what it returns, what it
 * logs and how the tool was called. The list tests fill the component's adapter records and
 * reference devices by hand, call BuildAdapterList and compare the resulting entries. The flash
 * tests put a scripted tool, or something else under its name, in the tool folder before calling
 * Flash. The tests share the log at its fixed path, so they run in the sandbox only, and a loop
 * that compares the log empties it before each case.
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
#include "vendors/brocade/BrocadeComponent.h"

using framework::AdapterEntry;
using framework::ReferenceDevice;

using hba::HbaAdapterRecord;

using fakeflashtool::Script;
using fakeflashtool::Tool;
using fakeflashtool::ToolFolder;

namespace {

// Every test gets a new tool folder, a new component and an empty log, so records, devices and
// flags set by one test do not reach the next.
class BrocadeComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first, since the log below is written at a fixed path. When it fails, both
    // pointers stay null, gtest skips the test body and still runs TearDown, where reset on a null
    // pointer does nothing.
    ASSERT_TRUE(testsupport::InSandbox());
    folder = std::make_unique<ToolFolder>();
    component = std::make_unique<BrocadeComp::CComponent>();
    component->log.SetConsoleOff(true);
    testsupport::WriteFile(paths::kLogFile, "");
  }
  void TearDown() override {
    // The component goes first, so the tool folder outlives it.
    component.reset();
    folder.reset();
  }

  // The two ids are copied without a bound and must fit their fields with the NUL. The option ROM
  // text may be longer: it is cut one short of the field, whose last byte is left as the new
  // record had it.
  void AddRecord(const char* pciId, const char* subsystemId, const std::string& optionRom) {
    auto record = std::make_unique<HbaAdapterRecord>();
    std::strcpy(record->pci_id, pciId);
    std::strcpy(record->subsystem_id, subsystemId);
    std::strncpy(record->option_rom_version, optionRom.c_str(),
                 sizeof record->option_rom_version - 1);
    component->hbaRecords.push_back(std::move(record));
  }
  void AddDevice(const std::wstring& deviceId, const std::wstring& bios, int biosPresent = 2) {
    ReferenceDevice device;
    device.device_id = deviceId;
    device.model = L"BR-825";
    device.bios = bios;
    device.bios_present = biosPresent;
    device.duration = L"300";
    component->reference.devices.push_back(device);
  }
  static std::string Log() { return testsupport::ReadFile(paths::kLogFile); }

  std::unique_ptr<ToolFolder> folder;
  std::unique_ptr<BrocadeComp::CComponent> component;
};

TEST_F(BrocadeComponentTest, BuildsABootItemPerKnownAdapter) {
  AddDevice(L"1657.0013.1657.001A", L"3.2.0.12");
  AddDevice(L"1657.0017.1657.0014", L"", 0);  // the package's bios is empty
  AddDevice(L"X1657.0021.1657.0014X", L"9.9.9.9");
  AddRecord("1657001a", "N/A", "");  // key 1657.001a: not in the package
  AddRecord("16570013", "1657001a", "BIOS v3.2.0.12 (2012)");
  AddRecord("16570013", "1657001a", "12.3.4.5");
  AddRecord("16570017", "16570014", "3.2.0.12");
  AddRecord("16570021", "16570014", "1.0.0.0");  // contained in a device_id, but not equal

  component->BuildAdapterList();

  // Only these four values differ between the expected entries; the rest comes from AddDevice or
  // is the same for every boot item.
  auto entry = [](const wchar_t* deviceId, const wchar_t* version, const wchar_t* active,
                  const wchar_t* action) {
    return AdapterEntry{.device_id = deviceId,
                        .product_id = L"BR-825",
                        .fw_items = {{.type = L"Boot BIOS ROM",
                                      .version = version,
                                      .active_version = active,
                                      .action = action,
                                      .duration = L"300",
                                      .shared = L"no"}}};
  };
  // The key built from the record, not the reference's text.
  EXPECT_EQ(component->info.adapters,
            (std::vector<AdapterEntry>{
                entry(L"1657.0013.1657.001a", L"3.2.0.12", L"3.2.0.12", L"rewrite"),
                entry(L"1657.0013.1657.001a", L"3.2.0.12", L"2.3.4.5", L"upgrade"),
                entry(L"1657.0017.1657.0014", L"", L"3.2.0.12", L"downgrade"),
            }));
  // Records without a matching device are passed over without a log line.
  EXPECT_EQ(Log(), "");
}

TEST_F(BrocadeComponentTest, NormalizeVersionPicksTheLastFourNumberRun) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"12.3.4.5", L"2.3.4.5"},  // the greedy prefix takes all digits it can
      {L"3.2.0.12", L"3.2.0.12"},
      {L"v1.2.3.4 and 5.6.7.8 beta", L"5.6.7.8"},
      {L"1.2.3", L"1.2.3"},  // no four numbers: unchanged
      {L"", L""},
      {L"a.b.c.d", L"a.b.c.d"},
      {L"line1\n3.0.1.2\n", L"3.0.1.2"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(component->NormalizeVersion(in), out) << std::string(in.begin(), in.end());
}

TEST_F(BrocadeComponentTest, NormalizeVersionSurvivesHostileText) {
  // Long runs of digits and dots make the greedy pattern backtrack a lot; the answer may be
  // either the picked run or the text itself, but it must come back.
  std::wstring dots;
  // 40000 characters in which nearly every position could start a run of four numbers.
  for (int i = 0; i < 20000; ++i) dots += L"1.";
  const std::wstring digits(100000, L'9');
  for (const std::wstring& text : {dots, digits + L".1.1.1", std::wstring(255, L'.')}) {
    const std::wstring result = component->NormalizeVersion(text);
    EXPECT_NE(text.find(result), std::wstring::npos);  // the text or a part of it
  }
  // At this length the exact answer is required: the prefix takes 199 of the 200 nines and leaves
  // one.
  EXPECT_EQ(component->NormalizeVersion(std::wstring(200, L'9') + L".1.1.1"), L"9.1.1.1");
}

// Flash returns 1 on success. Neither the force flag nor the console setting may change the
// command, the log or the number of calls, so both passes expect the same texts.
TEST_F(BrocadeComponentTest, FlashRunsTheFixedCommandWhateverTheFlags) {
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag);
    Script script;
    script.writes = {{1, "updating"}, {2, "warning"}, {3, "trace"}};
    folder->Install(Tool::Brocade, script);
    // The whole log is compared below, so lines left from the first pass would fail the second.
    testsupport::WriteFile(paths::kLogFile, "");
    component->log.SetConsoleOff(flag);
    component->force = flag;

    EXPECT_EQ(component->Flash(), 1);

    EXPECT_EQ(Log(),
              "Executing flash engine: ./bcu_bootupdate boot --update bfa_boot_fw -a\n"
              "updating\nwarning\ntrace\nFlash Engine exit code: 0\n");
    // One element: the tool ran once in this pass, with exactly these arguments.
    EXPECT_EQ(folder->Calls(Tool::Brocade),
              std::vector<std::string>{"boot --update bfa_boot_fw -a"});
    struct stat st {};
    ASSERT_EQ(stat((*folder / "bcu_bootupdate").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);  // executable, but writable by its owner only
  }
}

// Every failure gives the same return value, 7; the tool's own status is found only in the log.
TEST_F(BrocadeComponentTest, FlashFailsUnlessTheToolExitsCleanly) {
  struct Case {
    int exitCode, signal, logged;
  };
  // A tool ended by a signal is logged as 128 plus the signal, as shells do: signal 9 gives 137.
  const Case cases[] = {{3, 0, 3}, {201, 0, 201}, {0, 9, 137}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    Script script;
    script.exitCode = c.exitCode;
    script.signal = c.signal;
    folder->Install(Tool::Brocade, script);
    testsupport::WriteFile(paths::kLogFile, "");
    EXPECT_EQ(component->Flash(), 7);
    // The newline belongs to the searched text, so that a logged 31 would not pass for 3.
    EXPECT_NE(Log().find("Flash Engine exit code: " + std::to_string(c.logged) + "\n"),
              std::string::npos)
        << Log();
  }
}

// The tool runs as root: anything but a regular file under its name (a link to a file
// elsewhere, above all) is neither made executable nor run.
TEST_F(BrocadeComponentTest, ToolThatIsNoRegularFileIsNeitherChangedNorRun) {
  using Instead = ToolFolder::Instead;
  const std::pair<Instead, const char*> cases[] = {{Instead::LinkToTool, "a symbolic link"},
                                                   {Instead::Folder, "not a regular file"},
                                                   {Instead::Nothing, "missing"}};
  for (const auto& [what, reason] : cases) {
    SCOPED_TRACE(reason);
    testsupport::TempDir elsewhere;
    folder->PlantInstead(Tool::Brocade, what, elsewhere.path());
    testsupport::WriteFile(paths::kLogFile, "");

    // Both calls refuse on their own: Flash examines the tool again instead of relying on
    // PrepareKit's result, which is why the same line is expected twice in the log.
    EXPECT_NE(component->PrepareKit(), 0);
    EXPECT_EQ(component->Flash(), 7);

    const std::string refused = std::string("ERROR! : ./bcu_bootupdate cannot be used (") + reason +
                                "), so nothing was done.\n";
    EXPECT_EQ(Log(), refused + refused);
    // A tool run through the link would have left its record of calls beside the real file.
    EXPECT_FALSE(testsupport::FileExists(elsewhere / "bcu_bootupdate.calls"));
    struct stat st {};
    // Only this case has a file behind the name. Its mode must still be 0644, because a chmod that
    // followed the link would have changed it.
    if (what == Instead::LinkToTool) {
      ASSERT_EQ(stat((elsewhere / "bcu_bootupdate").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
  }
}

TEST_F(BrocadeComponentTest, KernelReleaseCheck) {
  struct Case {
    std::string release;
    bool supported;
    std::string logged;
  };
  const Case cases[] = {
      {"2.6.31", false, "Kernel : 2  major : 6  minor : 31\n"},
      {"2.4.37", false, "Kernel : 2  major : 4  minor : 37\n"},
      {"2.6.32", true, "Kernel : 2  major : 6  minor : 32\n"},
      {"2.7.0", true, "Kernel : 2  major : 7  minor : 0\n"},
      {"3.0.0", true, "Kernel : 3  major : 0  minor : 0\n"},
      {"2.6.32-431.el6.x86_64", true, "Kernel : 2  major : 6  minor : 32\n"},
      {"1.99.99", false, "Kernel : 1  major : 99  minor : 99\n"},
      {"6.1.0-18-amd64", true, "Kernel : 6  major : 1  minor : 0\n"},
      {"linux", false, "uname -r: linux is not in a proper format.\n"},
      {"2.6", false, "uname -r: 2.6 is not in a proper format.\n"},
      {"", false, "uname -r:  is not in a proper format.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    testsupport::WriteFile(paths::kLogFile, "");
    EXPECT_EQ(component->IsKernelReleaseSupported(c.release), c.supported);
    EXPECT_EQ(Log(), c.logged);
  }
}

TEST_F(BrocadeComponentTest, RunningKernelIsRead) {
  // Any kernel that can make the sandbox's namespaces is newer than 2.6.32.
  EXPECT_TRUE(component->IsKernelSupported());
  // rfind from position 0 asks whether the log starts with this text; the numbers after it depend
  // on the host.
  EXPECT_EQ(Log().rfind("Kernel : ", 0), 0u) << Log();
}

}  // namespace
