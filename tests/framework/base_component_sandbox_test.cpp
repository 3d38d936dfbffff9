/*
 * Checks the behaviour that CBaseCmp gives a vendor class before anything is overridden: its
 * initial state, its default hooks, the discovery and the handling of device ids.
 * RecordingComponent overrides the adapter-list hook to count calls and to choose its result,
 * which shows whether Discover reached it. Adapter records are put straight into the component
 * with AddRecord, so no HBA library is needed. The fixture clears the log folder before each test,
 * which lets tests compare the log's whole content.
 */
#include "framework/CBaseCmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/TestSupport.h"

using framework::CBaseCmp;
using framework::ReferenceDevice;

using hba::HbaAdapterRecord;

namespace {

const std::string kLog = "/var/zrk/Component.log";

// A vendor class that keeps every base behaviour and only notes the adapter-list call.
class RecordingComponent : public CBaseCmp {
 public:
  // The call is counted before the result is returned, so a failing build counts too.
  bool BuildAdapterList() override {
    ++buildCalls;
    return buildSucceeds;
  }
  int buildCalls = 0;
  bool buildSucceeds = true;
};

// The record is zeroed and at most size - 1 characters are copied, so both ids end in a null
// character whatever the length of the argument.
void AddRecord(CBaseCmp& component, const char* pciId, const char* subsystemId) {
  auto record = std::make_unique<HbaAdapterRecord>();
  std::memset(record.get(), 0, sizeof(HbaAdapterRecord));
  std::strncpy(record->pci_id, pciId, sizeof record->pci_id - 1);
  std::strncpy(record->subsystem_id, subsystemId, sizeof record->subsystem_id - 1);
  component.hbaRecords.push_back(std::move(record));
}

ReferenceDevice Device(const std::wstring& deviceId, const std::wstring& type = L"") {
  ReferenceDevice device;
  device.device_id = deviceId;
  device.type = type;
  return device;
}

class BaseComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: a failed ASSERT leaves SetUp before the removals below, so a run outside
    // the sandbox deletes nothing from the real system.
    ASSERT_TRUE(testsupport::InSandbox());
    std::filesystem::remove_all("/var/zrk");
    std::filesystem::remove("/etc/hba.conf");  // no HBA library to find
  }
};

TEST_F(BaseComponentTest, StartsEmptyWithTheLogInPlace) {
  CBaseCmp component;
  EXPECT_FALSE(component.Silent() || component.discovery || component.force);
  EXPECT_TRUE(component.hbaRecords.empty());
  EXPECT_TRUE(component.reference.devices.empty());
  EXPECT_TRUE(component.info.adapters.empty());
  EXPECT_EQ(component.discoveryOutputPath, "");
  EXPECT_TRUE(testsupport::FileExists(kLog));
  EXPECT_FALSE(component.HasAdapters());
}

// The version comes back with its outer spaces, and BuildAdapterList reports success although it
// adds no adapter. The empty log shows that none of these calls writes a message.
TEST_F(BaseComponentTest, BaseSlotsDoNothingOfTheirOwn) {
  CBaseCmp component;
  EXPECT_EQ(component.NormalizeVersion(L" 2.01a12 "), L" 2.01a12 ");
  EXPECT_EQ(component.PrepareKit(), 0);
  EXPECT_EQ(component.Flash(), 0);
  EXPECT_TRUE(component.BuildAdapterList());
  EXPECT_TRUE(component.info.adapters.empty());
  EXPECT_EQ(testsupport::ReadFile(kLog), "");
}

TEST_F(BaseComponentTest, DiscoverWithoutAnyAdapterWarnsAndFails) {
  RecordingComponent component;
  component.log.SetConsoleOff(true);
  EXPECT_FALSE(component.Discover());
  // With no records the discovery fails before it reaches the vendor hook.
  EXPECT_EQ(component.buildCalls, 0);
  EXPECT_EQ(testsupport::ReadFile(kLog),
            "WARNING! : No supported adapters found.\n"
            "WARNING! : There is no /etc/hba.conf, so no HBA library was loaded.\n");
}

TEST_F(BaseComponentTest, DiscoverWithRecordsFillsTheReportRootAndBuildsTheList) {
  // The type is taken from the first reference device. The second round has no devices, so it must
  // end with an empty type and must not read a first element.
  for (bool withDevices : {true, false}) {
    RecordingComponent component;
    AddRecord(component, "10df f100", "10dff100");
    if (withDevices) {
      component.reference.devices = {Device(L"A", L"first-type"), Device(L"B", L"second-type")};
    }
    // Old values are planted so that the empty strings expected below prove that Discover resets
    // these fields, not merely that they started empty.
    component.info.alt_name = L"stale";
    component.info.version = L"stale";
    component.info.takes_effect = L"stale";
    EXPECT_TRUE(component.Discover());
    EXPECT_EQ(component.info.type, withDevices ? L"first-type" : L"");
    EXPECT_EQ(component.info.alt_name, L"");
    EXPECT_EQ(component.info.version, L"");
    EXPECT_EQ(component.info.takes_effect, L"");
    EXPECT_EQ(component.buildCalls, 1);
    // Records alone are not adapters: only the vendor's list counts.
    EXPECT_FALSE(component.HasAdapters());
    component.info.adapters.emplace_back();
    EXPECT_TRUE(component.HasAdapters());
  }
}

// A vendor query that could not run fails the discovery, whatever the records say.
TEST_F(BaseComponentTest, DiscoverFailsWhenTheAdapterListCannotBeBuilt) {
  RecordingComponent component;
  AddRecord(component, "10df f100", "10dff100");
  component.buildSucceeds = false;
  EXPECT_FALSE(component.Discover());
  EXPECT_EQ(component.buildCalls, 1);
}

TEST_F(BaseComponentTest, FindReferenceDeviceIgnoresCaseAndTakesTheFirst) {
  // An empty device list gives -1, the same answer as an id that is not found.
  CBaseCmp component;
  EXPECT_EQ(component.FindReferenceDevice(L"10DF.F100"), -1);
  component.reference.devices = {Device(L"1077.2532"), Device(L"10df.f100"), Device(L"10DF.F100"),
                                 Device(L"")};
  // Entries 1 and 2 both match without regard to case, and the lower index wins.
  EXPECT_EQ(component.FindReferenceDevice(L"10DF.F100"), 1);
  EXPECT_EQ(component.FindReferenceDevice(L"1077.2532"), 0);
  EXPECT_EQ(component.FindReferenceDevice(L""), 3);
  // The whole id has to match: neither a shorter prefix nor a trailing space is accepted, while an
  // empty id matches the empty entry at index 3.
  EXPECT_EQ(component.FindReferenceDevice(L"10DF.F10"), -1);
  EXPECT_EQ(component.FindReferenceDevice(L"10DF.F100 "), -1);
}

// The digits of both fields form one id, cut into groups of four. "N/A" in either case counts as
// no digits, a short last group stays short ("10dfF" gives "10df.F"), no dot is left at the end,
// and the letters keep their case.
TEST_F(BaseComponentTest, FormatDeviceIdJoinsGroupsOfFourWithDots) {
  struct Case {
    const char* pciId;
    const char* subsystemId;
    std::wstring expected;
  };
  const Case cases[] = {
      {"AAAABBBB", "CCCCDDDD", L"AAAA.BBBB.CCCC.DDDD"},
      {"N/A", "CCCCDDDD", L"CCCC.DDDD"},
      {"n/a", "CCCCDDDD", L"CCCC.DDDD"},
      {"AAAABBBB", "N/A", L"AAAA.BBBB"},
      {"N/A", "n/A", L""},
      {"10df", "", L"10df"},
      {"10dfF", "", L"10df.F"},
      {"", "", L""},
  };
  CBaseCmp component;
  for (const Case& c : cases) AddRecord(component, c.pciId, c.subsystemId);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(component.FormatDeviceId(i), cases[i].expected) << cases[i].pciId;
  // The records have indexes 0 to 7, so index 8 is one past the end and must give an empty id.
  EXPECT_EQ(component.FormatDeviceId(std::size(cases)), L"") << "no such record";
}

TEST_F(BaseComponentTest, FormatDeviceIdStopsAtTheEndOfAFullField) {
  CBaseCmp component;
  AddRecord(component, "", "CCCCDDDD");
  // Overwrites the terminating null as well, so only the size of the field can stop the reading.
  // 264 digits make 66 groups and therefore 65 dots. The 11 characters at the end show that the
  // subsystem id still follows correctly.
  std::memset(component.hbaRecords[0]->pci_id, 'A', sizeof component.hbaRecords[0]->pci_id);
  const std::wstring id = component.FormatDeviceId(0);
  // 256 + 8 digits, with a dot after every four but the last group.
  EXPECT_EQ(id.size(), 264u + 65u);
  EXPECT_EQ(id.substr(id.size() - 11), L"A.CCCC.DDDD");
}

TEST_F(BaseComponentTest, ToUpperUpperCasesEveryCharacter) {
  EXPECT_EQ(CBaseCmp::ToUpper(L""), L"");
  // Digits, dashes, dots and spaces have no upper case and stay as they are.
  EXPECT_EQ(CBaseCmp::ToUpper(L"lpe12000-m8 a.b"), L"LPE12000-M8 A.B");
}

}  // namespace
