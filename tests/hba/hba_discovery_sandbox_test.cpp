// The discovery driver over simulated libraries and sysfs: one record per adapter in library
// order, the record fields at their offsets, failed adapters kept; the base Discover on top.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "framework/CBaseCmp.h"
#include "framework/RunSequence.h"
#include "hba/HbaDiscovery.h"
#include "paths/SystemPaths.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/hba/HbaSandbox.h"

using framework::CBaseCmp;
using framework::ReferenceDevice;

using hba::DiscoverHbaAdapters;
using hba::HbaAdapterRecord;
using hba::HbaRecordList;

using fakehba::Adapter;
using fakehba::Kind;
using fakehba::Port;

namespace {

// Drives discovery from simulated vendor libraries and sysfs entries to the finished adapter
// records. Card builds an adapter whose values all carry its number, so a record shows which
// adapter it came from, and the record tests compare fields by name and by byte offset. The
// component tests then run the same discovery through the base class, once with four adapters and
// once with no library, where the run's result and log are checked. Sysfs supplies the PCI id and
// the library the rest, so either can be absent on its own.
constexpr char kQLogicLibrary[] = "/usr/lib64/libqlsdm-x86_64.so";
constexpr char kBrocadeLibrary[] = "/usr/lib/bfahbaapi.so";

Adapter Card(const std::string& name, int n, std::uint16_t vendor, std::uint16_t device) {
  Adapter a;
  a.name = name;
  // Only one digit fits behind the last "0", so n has to stay between 0 and 9 for a valid WWN.
  a.nodeWwn = "20:00:00:00:c9:00:00:0" + std::to_string(n);
  // The second port keeps its default name, so a record that took the wrong port would show.
  a.ports = {Port{"10:00:00:00:c9:00:00:0" + std::to_string(n)}, Port{}};
  a.model = "model-" + std::to_string(n);
  a.firmwareVersion = "fw-" + std::to_string(n);
  a.optionRomVersion = "rom-" + std::to_string(n);
  a.driverVersion = "drv-" + std::to_string(n);
  a.subsystemVendor = vendor;
  a.subsystem = static_cast<std::uint16_t>(0x0100 + n);
  // A bus of its own for each n keeps the sysfs entries apart: adapter 1 sits on 0x11 and adapter
  // 4 on 0x14.
  a.bus = static_cast<std::uint8_t>(0x10 + n);
  a.function = static_cast<std::uint8_t>(n % 2);
  a.pciVendor = vendor;
  a.pciDevice = device;
  return a;
}

// Two libraries with two adapters each, every adapter visible in sysfs.
void InstallFourAdapters() {
  const std::vector<Adapter> qlogic = {Card("qlogic-a", 1, 0x1077, 0x2532),
                                       Card("qlogic-b", 2, 0x1077, 0x2031)};
  const std::vector<Adapter> brocade = {Card("brocade-a", 3, 0x1657, 0x0013),
                                        Card("brocade-b", 4, 0x1657, 0x0017)};
  fakehba::InstallHbaLibrary(Kind::Combined, "ql", kQLogicLibrary, qlogic);
  fakehba::InstallHbaLibrary(Kind::Combined, "bfa", kBrocadeLibrary, brocade);
  for (const auto* list : {&qlogic, &brocade})
    for (const auto& a : *list) fakehba::WritePciFunction(a);
}

// Reads the text at a raw byte offset, so the tests notice a moved field even if its name stays.
// The text there must be terminated.
std::string At(const HbaAdapterRecord& record, std::size_t offset) {
  return reinterpret_cast<const char*>(&record) + offset;
}

class HbaDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::InSandbox()); }
};

TEST_F(HbaDiscoveryTest, TwoLibrariesOfTwoAdaptersGiveFourRecordsInOrder) {
  InstallFourAdapters();
  HbaRecordList records;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(DiscoverHbaAdapters(records));
  // A run without failures prints nothing; the next test shows the message that a failed adapter
  // causes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(records.size(), 4u);
  const char* models[] = {"model-1", "model-2", "model-3", "model-4"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(records[i]->model, models[i]);

  // The third record is the first adapter of the second library, n = 3: vendor 1657 and device
  // 0013 give "16570013", and subsystem 0x0100 + 3 gives "16570103".
  const HbaAdapterRecord& r = *records[2];
  EXPECT_EQ(At(r, 0), "20:00:00:00:C9:00:00:03");
  EXPECT_EQ(At(r, 256), "10:00:00:00:C9:00:00:03");  // the first port's
  EXPECT_EQ(At(r, 512), "16570013");
  EXPECT_EQ(At(r, 768), "16570103");
  EXPECT_EQ(At(r, 1024), "drv-3");
  EXPECT_EQ(At(r, 1536), "fw-3");
  EXPECT_EQ(At(r, 1792), "rom-3");
  EXPECT_EQ(At(r, 2304), "model-3");
  const char zeros[256] = {};
  EXPECT_EQ(std::memcmp(r.reserved, zeros, sizeof zeros), 0);
  EXPECT_STREQ(records[0]->pci_id, "10772532");
  EXPECT_STREQ(records[1]->subsystem_id, "10770102");
  // Every library is unloaded afterwards.
  EXPECT_FALSE(hbatest::Mapped(kQLogicLibrary));
  EXPECT_FALSE(hbatest::Mapped(kBrocadeLibrary));
}

TEST_F(HbaDiscoveryTest, FailedAdaptersStayAndUnusualOnesAreBounded) {
  Adapter broken = Card("qlogic-broken", 1, 0x1077, 0x2532);
  broken.extra = "fail attributes";
  Adapter portless = Card("qlogic-portless", 2, 0x1077, 0x2532);
  portless.ports.clear();
  Adapter hidden = Card("qlogic-hidden", 3, 0x1077, 0x2532);  // not in sysfs
  Adapter wordy = Card("qlogic-wordy", 4, 0x1077, 0x2532);
  wordy.model = std::string(300, 'm');
  wordy.extra = "driver_version " + std::string(256, 'd');
  fakehba::InstallHbaLibrary(Kind::Combined, "ql", kQLogicLibrary,
                             {broken, portless, hidden, wordy});
  // Only this adapter gets a sysfs entry, so the other three have no PCI id to find.
  fakehba::WritePciFunction(portless);
  HbaRecordList records;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(DiscoverHbaAdapters(records));
  // The message appears once, for the adapter whose attributes failed. Having no ports or no sysfs
  // entry does not count as a failed read.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "MRA get returned failed status!\n");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_STREQ(records[0]->model, "Undefined");
  EXPECT_STREQ(records[0]->node_wwn, "00:00:00:00:00:00:00:00");
  // Empty rather than zeros: the node WWN belongs to the adapter object and has a zero start
  // value, but with no port read there is nothing to copy here.
  EXPECT_STREQ(records[0]->port_wwn, "");
  EXPECT_STREQ(records[0]->pci_id, "N/A");
  EXPECT_STREQ(records[0]->subsystem_id, "00000000");
  EXPECT_STREQ(records[1]->port_wwn, "");
  EXPECT_STREQ(records[1]->pci_id, "10772532");
  EXPECT_STREQ(records[2]->pci_id, "N/A");
  // The subsystem id comes from the library's attributes, so it is known even without sysfs.
  EXPECT_STREQ(records[2]->subsystem_id, "10770103");
  // The 300 characters are cut to 255, which leaves room for the terminator. The driver version
  // keeps all 256 because its field is wider, reaching from offset 1024 to 1536.
  EXPECT_EQ(std::string(records[3]->model), std::string(255, 'm'));
  EXPECT_EQ(std::string(records[3]->driver_version), std::string(256, 'd'));
}

TEST_F(HbaDiscoveryTest, NoAdapterLeavesTheListEmptyAndNothingLoaded) {
  HbaRecordList records;
  // Finding nothing is still a success, so callers have to look at the list to learn whether there
  // are adapters.
  EXPECT_TRUE(DiscoverHbaAdapters(records));
  EXPECT_TRUE(records.empty());
  // A library without adapters is unloaded as well.
  fakehba::InstallHbaLibrary(Kind::Combined, "ql", kQLogicLibrary, {});
  EXPECT_TRUE(DiscoverHbaAdapters(records));
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(hbatest::Mapped(kQLogicLibrary));
}

// Stands in for a vendor component and counts the calls to its hook, which shows whether Discover
// got as far as building the adapter list: once with adapters, not at all without.
class CountingComponent : public CBaseCmp {
 public:
  bool BuildAdapterList() override {
    ++builds;
    return true;
  }
  int builds = 0;
};

TEST_F(HbaDiscoveryTest, BaseDiscoverRunsTheDiscoveryAndKeepsTheOrder) {
  InstallFourAdapters();
  CountingComponent component;
  component.log.SetConsoleOff(true);
  ReferenceDevice device;
  // Discover takes the component's type from the reference device, as the check of info.type below
  // shows.
  device.type = L"FC HBA";
  component.reference.devices = {device};
  EXPECT_TRUE(component.Discover());
  EXPECT_EQ(component.builds, 1);
  EXPECT_EQ(component.info.type, L"FC HBA");
  ASSERT_EQ(component.hbaRecords.size(), 4u);
  EXPECT_STREQ(component.hbaRecords[0]->model, "model-1");
  EXPECT_STREQ(component.hbaRecords[3]->model, "model-4");
  // The index counts from 0, so 2 is adapter 3; its PCI id and subsystem id are each split into
  // groups of four digits and joined with dots.
  EXPECT_EQ(component.FormatDeviceId(2), L"1657.0013.1657.0103");
}

TEST_F(HbaDiscoveryTest, BaseDiscoverWithoutLibrariesWarnsAndTheRunEndsWithSeven) {
  testsupport::TempDir package;
  testsupport::WriteFile(package / paths::kReferenceFile,
                         "<?xml version=\"1.0\"?>\n<kovra_fchba_reference><devices><device>"
                         "<type value=\"FC HBA\"/><device_id value=\"1077.2532\"/></device>"
                         "</devices></kovra_fchba_reference>\n");
  // The run looks for its reference file in the current directory, so the test has to move into
  // the package first.
  ASSERT_EQ(chdir(package.path().c_str()), 0);
  {
    // The inner block destroys the component, and the log object it holds, before the log file is
    // read back.
    CountingComponent component;
    component.log.SetConsoleOff(true);
    testsupport::WriteFile(paths::kLogFile, "");
    EXPECT_EQ(framework::Run(component), 7);
    EXPECT_EQ(component.builds, 0);
    EXPECT_TRUE(component.hbaRecords.empty());
  }
  const std::string log = testsupport::ReadFile(paths::kLogFile);
  const std::string warning =
      "WARNING! : No supported adapters found.\n"
      "WARNING! : There is no /etc/hba.conf, so no HBA library was loaded.\n";
  // Without this check the subtraction below would wrap around for a log shorter than the warning.
  // Only the end of the log is compared, so earlier lines do not matter.
  ASSERT_GE(log.size(), warning.size());
  EXPECT_EQ(log.substr(log.size() - warning.size()), warning);
  // Leaves the package directory before the TempDir object is destroyed at the end of the test.
  EXPECT_EQ(chdir("/"), 0);
}

}  // namespace
