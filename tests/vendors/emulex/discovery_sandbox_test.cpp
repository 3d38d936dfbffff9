// Discovery with the simulated kit in a package folder: the adapter entries and their items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paths/SystemPaths.h"
#include "tests/fakes/emulex-kit/EmulexKit.h"
#include "tests/support/MatchBudgetScope.h"
#include "tests/support/RecordComparison.h"
#include "tests/support/TestSupport.h"
#include "vendors/emulex/EmulexComponent.h"

using framework::AdapterEntry;
using framework::ReferenceDevice;

namespace {

using fakes::KitLine;

const std::string kLpe12002Ids = "PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF";
// The kit prints the device before its vendor, while the key puts the vendor first: VID, PCI ID,
// SVID, SSID. Both pairs are the same here, so a swap of the pairs would not show with this
// adapter.
const std::wstring kLpe12002Key = L"10DF.F100.10DF.F100";

// A test usually fills the reference list with AddDevice, then calls Discover, which installs the
// simulated kit and runs discovery, and afterwards looks at Adapters, the kit's recorded calls and
// the log.
class EmulexDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    // The kit is looked up by relative paths such as ./elxflashStandalone*, so the package folder
    // has to be the working directory.
    cwd_.emplace(package_.path());
    component_ = std::make_unique<EmulexComp::CComponent>();
    // The log has a fixed path and may already hold text, so its size now marks where this test's
    // own output begins.
    logStart_ = testsupport::ReadFile(paths::kLogFile).size();
  }
  void TearDown() override {
    component_.reset();
    cwd_.reset();
  }

  // The returned reference points into the component's vector: use it before the next AddDevice,
  // which may move the elements, and before component_ is replaced.
  ReferenceDevice& AddDevice(const std::wstring& id, const std::wstring& firmware,
                             const std::wstring& bios) {
    ReferenceDevice device;
    device.type = L"Emulex FC HBA";
    device.device_id = id;
    device.model = L"Model of " + id;
    device.firmware = firmware;
    device.bios = bios;
    device.duration = L"180";
    // An empty version stands for a package without a boot image, and discovery then gives no boot
    // item.
    device.bios_present = bios.empty() ? 0 : 2;
    component_->reference.devices.push_back(device);
    return component_->reference.devices.back();
  }

  // Installs the kit on every call, so a test that needs a folder without one has to call
  // component_->Discover() itself.
  bool Discover(const std::string& query, fakes::KitScript script = fakes::KitScript::Packed) {
    fakes::EmulexKit kit;
    kit.query = query;
    kit.script = script;
    fakes::InstallEmulexKit(package_.path(), kit);
    return component_->Discover();
  }

  // What this test wrote to the component log.
  std::string LogWritten() const {
    // substr throws if the log is shorter than logStart_, so nothing in a test may truncate it.
    return testsupport::ReadFile(paths::kLogFile).substr(logStart_);
  }

  const std::vector<AdapterEntry>& Adapters() const { return component_->info.adapters; }

  testsupport::TempDir package_;
  std::optional<testsupport::WorkingDirectory> cwd_;
  std::unique_ptr<EmulexComp::CComponent> component_;

 private:
  std::size_t logStart_ = 0;
};

// The kit's US and UB prefixes are dropped: US2.01A12 becomes 2.01A12. The product name comes from
// the reference device, not from the kit's LPe12002-M8, and both items take its duration.
TEST_F(EmulexDiscovery, MatchedLineGivesEntryWithFirmwareAndBootItems) {
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2").model = L"LPe12002 8Gb Fibre Channel";
  ASSERT_TRUE(Discover(KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0")));

  EXPECT_EQ(Adapters(), (std::vector<AdapterEntry>{{
                            .device_id = kLpe12002Key,
                            .product_id = L"LPe12002 8Gb Fibre Channel",
                            .fw_items = {{.type = L"Firmware",
                                          .version = L"2.02A1",
                                          .active_version = L"2.01A12",
                                          .action = L"upgrade",
                                          .duration = L"180",
                                          .shared = L"no"},
                                         {.type = L"Boot BIOS ROM",
                                          .version = L"5.12A2",
                                          .active_version = L"5.12A0",
                                          .action = L"upgrade",
                                          .duration = L"180"}},
                        }}));
}

TEST_F(EmulexDiscovery, PreparesTheKitAndQueriesIt) {
  ASSERT_TRUE(Discover(""));
  // Unpacked from the archive and made executable, but writable by its owner only.
  EXPECT_EQ(fakes::EmulexKitScriptMode(package_.path()), 0755);
  EXPECT_EQ(fakes::EmulexKitCalls(package_.path()), "/q\n");
  EXPECT_EQ(LogWritten(), "Preparing the Emulex Kit...done\n");
  EXPECT_TRUE(Adapters().empty());
}

TEST_F(EmulexDiscovery, LineTheEngineCannotDecideFailsTheDiscovery) {
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  // The banner line is rejected at once; the adapter line needs more steps than this.
  testsupport::MatchBudgetScope small(20);
  EXPECT_FALSE(
      Discover("Emulex kit 1.0\n" + KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0")));
  EXPECT_EQ(LogWritten(),
            "Preparing the Emulex Kit...done\n"
            "ERROR! : Matching line 2 of the Emulex kit query's output ran out of the pattern "
            "engine's budget.\n");
  EXPECT_TRUE(Adapters().empty());
}

// One image: what the kit reports, what the package carries, and the item that results.
struct ImageCase {
  std::string kit;
  std::wstring reference;
  std::wstring available;  // firmware only: the boot item's version is the reference's
  // The kit text without its letter prefix. Firmware also loses its dots when the reference has
  // none: with 201A12 as reference, US2.01A12 is shown as 201A12.
  std::wstring installed;
  // Upgrade when the installed version counts as older than the available one, downgrade when
  // newer, rewrite when the comparison finds them equal.
  std::wstring action;
};

struct ActionCase {
  const char* name;
  std::string model;
  ImageCase firmware;
  ImageCase boot;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << c.name;
}

// The base fixture already derives from Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EmulexDiscoveryActions : public EmulexDiscovery,
                               public ::testing::WithParamInterface<ActionCase> {};

// Every row uses the same identifiers and reference model, so the model text in the kit line is
// what selects the comparison. With 202 installed and 201 available, LPe11002 compares split texts
// and gives rewrite, while LP9802 compares whole texts and gives downgrade.
TEST_P(EmulexDiscoveryActions, ItemsCompareAsTheModelFamilySays) {
  const ActionCase& c = GetParam();
  AddDevice(kLpe12002Key, c.firmware.reference, c.boot.reference);
  ASSERT_TRUE(Discover(KitLine(c.model, kLpe12002Ids, c.firmware.kit, c.boot.kit)));
  ASSERT_EQ(Adapters().size(), 1u);
  const auto& items = Adapters()[0].fw_items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].version, c.firmware.available);
  EXPECT_EQ(items[0].active_version, c.firmware.installed);
  EXPECT_EQ(items[0].action, c.firmware.action);
  EXPECT_EQ(items[1].version, c.boot.reference);
  EXPECT_EQ(items[1].active_version, c.boot.installed);
  EXPECT_EQ(items[1].action, c.boot.action);
}

// Rows: kit text, reference version, item version (firmware only), item's installed version,
// action.
INSTANTIATE_TEST_SUITE_P(
    Families, EmulexDiscoveryActions,
    ::testing::Values(
        ActionCase{.name = "SplitWithDots",
                   .model = "LPe12002-M8",
                   .firmware = {"US2.01A12", L"2.02A1", L"2.02A1", L"2.01A12", L"upgrade"},
                   .boot = {"UB5.12A0", L"5.12A0", L"", L"5.12A0", L"rewrite"}},
        ActionCase{.name = "SplitWithoutDotsInReference",
                   .model = "LPe12002-M8",
                   .firmware = {"US2.01A12", L"201A12", L"201A12", L"201A12", L"rewrite"},
                   .boot = {"UB5.12A0", L"5.10A0", L"", L"5.12A0", L"downgrade"}},
        // Texts of digits only have no head or tail, so the split comparison finds them equal.
        ActionCase{.name = "SplitDigitsOnly",
                   .model = "LPe11002",
                   .firmware = {"ZS202", L"201", L"201", L"202", L"rewrite"},
                   .boot = {"UB510", L"512", L"", L"510", L"rewrite"}},
        ActionCase{.name = "WholeTextsOtherwise",
                   .model = "LP9802",
                   .firmware = {"ZS202", L"201", L"201", L"202", L"downgrade"},
                   .boot = {"UB1.71", L"1.81", L"", L"1.71", L"upgrade"}},
        // The split comparison leaves the separators out; the whole comparison would see them.
        ActionCase{.name = "SplitIgnoresTheSeparator",
                   .model = "LPe12002-M8",
                   .firmware = {"US2x01", L"2.01", L"2.01", L"2x01", L"rewrite"},
                   .boot = {"UB5A12", L"5.12", L"", L"5A12", L"rewrite"}},
        ActionCase{.name = "BootSplitForEveryModel",
                   .model = "LP9802",
                   .firmware = {"HS1x91", L"1.91", L"1.91", L"1x91", L"downgrade"},
                   .boot = {"UB1A50", L"1.50", L"", L"1A50", L"rewrite"}},
        ActionCase{.name = "KitFirmwareFamily",
                   .model = "LPe16002B-M6",
                   .firmware = {"11.2.156.27", L"99.0", L"14.4.731.21", L"11.2.156.27", L"upgrade"},
                   .boot = {"UB11.4.204.20", L"11.4.204.20", L"", L"11.4.204.20", L"rewrite"}},
        ActionCase{
            .name = "OCeTextsWhole",
            .model = "OCe11102-FM",
            .firmware = {"10.2.370.19", L"10.2.370.19", L"10.2.370.19", L"10.2.370.19", L"rewrite"},
            .boot = {"10.2.370.19", L"10.2.370.20", L"", L"10.2.370.19", L"upgrade"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The identifier df is padded to 00df for the lookup, which ignores case. The entry keeps the
// kit's lower case rather than taking the reference's spelling.
TEST_F(EmulexDiscovery, LowerCaseKeyFindsUpperCaseReferenceAndKeepsItsCase) {
  AddDevice(L"00DF.F100.00DF.F100", L"2.02A1", L"5.12A2");
  ASSERT_TRUE(Discover(
      KitLine("LPe12002", "PCI ID=f100, VID=df, SSID=f100, SVID=df", "US2.01A12", "UB5.12A0")));
  ASSERT_EQ(Adapters().size(), 1u);
  EXPECT_EQ(Adapters()[0].device_id, L"00df.f100.00df.f100");
}

TEST_F(EmulexDiscovery, NoBootImageInThePackageGivesFirmwareItemOnly) {
  AddDevice(kLpe12002Key, L"2.02A1", L"");
  ASSERT_TRUE(Discover(KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0")));
  ASSERT_EQ(Adapters().size(), 1u);
  ASSERT_EQ(Adapters()[0].fw_items.size(), 1u);
  EXPECT_EQ(Adapters()[0].fw_items[0].type, L"Firmware");
}

// The OCe11102 comes first because the kit lists it first, although its reference was added
// second. LPe1150 has no reference and is left out, and the repeated LPe12002 line gives a second
// entry, so four adapter lines give three.
TEST_F(EmulexDiscovery, EntriesFollowTheKitLinesAndSkipUnknownAdapters) {
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  AddDevice(L"19A2.0714.10DF.E722", L"10.2.370.19", L"");
  const std::string lpe = KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0");
  ASSERT_TRUE(Discover(
      "Emulex simulated kit, 4 adapters\n" +
      KitLine("OCe11102", "PCI ID=0714, VID=19A2, SSID=E722, SVID=10DF", "10.2.370.19", "1") + lpe +
      KitLine("LPe1150", "PCI ID=F0A5, VID=10DF, SSID=F0A5, SVID=10DF", "ZS2.82", "UB1") + lpe));
  ASSERT_EQ(Adapters().size(), 3u);
  EXPECT_EQ(Adapters()[0].device_id, L"19A2.0714.10DF.E722");
  EXPECT_EQ(Adapters()[1].device_id, kLpe12002Key);
  EXPECT_EQ(Adapters()[2].device_id, kLpe12002Key);
}

struct UnusableKitCase {
  fakes::KitScript script;
  std::string log;
};

class EmulexDiscoveryUnusableKit : public EmulexDiscovery,
                                   public ::testing::WithParamInterface<UnusableKitCase> {};

// A package without a kit script fails discovery, and so does a script that is there but cannot
// run: it has listed nothing, which is no sign of a machine without adapters.
TEST_P(EmulexDiscoveryUnusableKit, FailsTheDiscovery) {
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  // The kit's text holds a known adapter, so the empty result comes from the script and not from
  // an empty list.
  EXPECT_FALSE(
      Discover(KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0"), GetParam().script));
  EXPECT_TRUE(Adapters().empty());
  EXPECT_EQ(LogWritten(), GetParam().log);
}

// A broken script is still found, so preparation reports done and the failure comes later, at the
// query, with exit code 127.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EmulexDiscoveryUnusableKit,
    ::testing::Values(
        UnusableKitCase{fakes::KitScript::Missing,
                        "Preparing the Emulex Kit...FAILED!\n"
                        "ERROR! : No Emulex kit script ./elxflashStandalone*/lx/elxflash.sh "
                        "after unpacking.\n"},
        UnusableKitCase{fakes::KitScript::Broken,
                        "Preparing the Emulex Kit...done\n"
                        "ERROR! : The Emulex kit query could not run (exit code 127: not found, "
                        "or its interpreter is missing).\n"}),
    [](const auto& info) {
      // Another script kind needs its own name here: two rows named Broken would clash, and
      // GoogleTest rejects duplicate names.
      return info.param.script == fakes::KitScript::Missing ? "Missing" : "Broken";
    });

// A kit that is unpacked but reported as not ready is not queried.
class KitNotReady : public EmulexComp::CComponent {
 public:
  // The real preparation runs and its result is dropped, so the kit is usable on disk and the
  // returned 1 is the sole reason to stop.
  int PrepareKit() override {
    EmulexComp::CComponent::PrepareKit();
    return 1;
  }
};

TEST_F(EmulexDiscovery, KitNotReadyEndsDiscoveryBeforeTheQuery) {
  // Has to come before AddDevice, because the reference list belongs to the component that is
  // replaced.
  component_ = std::make_unique<KitNotReady>();
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  EXPECT_FALSE(Discover(KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0")));
  // Shows that the preparation did run, so the empty call list below is not due to a kit left
  // unpacked.
  EXPECT_EQ(fakes::EmulexKitScriptMode(package_.path()), 0755);
  EXPECT_EQ(fakes::EmulexKitCalls(package_.path()), "");
  EXPECT_TRUE(Adapters().empty());
}

// A lookup that answers with an index the reference list does not have finds no device.
class LookupPastTheEnd : public EmulexComp::CComponent {
 public:
  // The size is the first index outside the list: with one device it is 1, while 0 is the last
  // valid index.
  int FindReferenceDevice(const std::wstring&) override {
    return static_cast<int>(reference.devices.size());
  }
};

TEST_F(EmulexDiscovery, IndexPastTheReferenceListIsSkipped) {
  component_ = std::make_unique<LookupPastTheEnd>();
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  EXPECT_TRUE(Discover(KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0")));
  EXPECT_EQ(fakes::EmulexKitCalls(package_.path()), "/q\n");
  EXPECT_TRUE(Adapters().empty());
}

// The archive is unpacked over a kit left from an earlier package, without asking.
TEST_F(EmulexDiscovery, ArchiveReplacesAnUnpackedKit) {
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  // This script records no call, so the /q found below must come from the one in the archive.
  testsupport::WriteFile(package_ / fakes::kEmulexKitScript, "#!/bin/sh\nexit 0\n", 0755);
  ASSERT_TRUE(Discover(KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0")));
  EXPECT_EQ(fakes::EmulexKitCalls(package_.path()), "/q\n");
  EXPECT_EQ(Adapters().size(), 1u);
}

TEST_F(EmulexDiscovery, NoKitAtAllFailsDiscovery) {
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  EXPECT_FALSE(component_->Discover());
  EXPECT_TRUE(Adapters().empty());
  EXPECT_EQ(LogWritten(),
            "Preparing the Emulex Kit...FAILED!\n"
            "ERROR! : No Emulex kit archive elxflashStandalone*.zip in the package folder.\n");
}

TEST_F(EmulexDiscovery, HostileKitOutputSkipsOnlyTheBadLines) {
  AddDevice(kLpe12002Key, L"2.02A1", L"5.12A2");
  std::string backtracking = "HBA=";
  // The repeats offer many places where the model and the firmware could end, so a backtracking
  // engine tries a great many splits before it gives up.
  for (int i = 0; i < 300; ++i) backtracking += "a,PCI ID=1,VID=1,SSID=1,SVID=1,Firmware=1,";
  backtracking += "Boot Code=!";  // every literal is there, only the end fails
  std::string binary;
  for (int c = 1; c < 256; ++c) binary += static_cast<char>(c == '\n' ? 0 : c);
  ASSERT_TRUE(Discover(std::string(1 << 20, 'x') + "\n" + backtracking + "\n" + binary + "\n" +
                       KitLine("LPe12002-M8", kLpe12002Ids, "US2.01A12", "UB5.12A0") +
                       "HBA=no newline at the end"));
  // The one entry is from the complete line. The last line, cut off without a newline, lacks the
  // other fields and adds nothing.
  ASSERT_EQ(Adapters().size(), 1u);
  EXPECT_EQ(Adapters()[0].device_id, kLpe12002Key);
}

TEST_F(EmulexDiscovery, NormalizeVersionKeepsTextBeforeTheFirstBlank) {
  EXPECT_EQ(component_->NormalizeVersion(L"2.01A12 (ZS2.01A12) beta"), L"2.01A12");
  EXPECT_EQ(component_->NormalizeVersion(L"2.01A12"), L"2.01A12");
  // The first character is already a blank, so nothing stands before it.
  EXPECT_EQ(component_->NormalizeVersion(L" 2.01"), L"");
}

}  // namespace
