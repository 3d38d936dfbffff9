// The model rules: which firmware a model is offered, and how its version texts are read.
#include <gtest/gtest.h>

#include <string>

#include "vendors/emulex/EmulexModelRules.h"

using EmulexComp::FirmwareVersionsFor;
using EmulexComp::InstalledBootCode;
using EmulexComp::UsesSplitComparison;

namespace {

struct RuleCase {
  const char* model;
  const char* kitFirmware;
  const wchar_t* referenceFirmware;
  const wchar_t* available;
  const wchar_t* installed;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.model << " " << c.kitFirmware;
}

class ModelRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ModelRules, FirmwareVersions) {
  const RuleCase& c = GetParam();
  auto versions = FirmwareVersionsFor(c.model, c.kitFirmware, c.referenceFirmware);
  EXPECT_EQ(versions.available, c.available);
  EXPECT_EQ(versions.installed, c.installed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModelRules,
    ::testing::Values(
        // The kit's own firmware families: the text whole, the kit's version, dots kept even
        // when the reference firmware has none.
        RuleCase{"LPe16002B-M6", "11.2.156.27", L"1", L"14.4.731.21", L"11.2.156.27"},
        RuleCase{"LPe32002-M2", "12.0.193.13", L"9.9", L"14.4.731.21", L"12.0.193.13"},
        RuleCase{"LPe31002-M6", "12.0.193.13", L"9.9", L"14.4.731.21", L"12.0.193.13"},
        RuleCase{"LPe35002-M2", "14.0.326.12", L"9.9", L"14.4.731.21", L"14.0.326.12"},
        RuleCase{"LPe36002-M64", "14.0.326.12", L"9.9", L"14.4.731.21", L"14.0.326.12"},
        RuleCase{"LPe37102", "a.b", L"9.9", L"14.4.731.21", L"a.b"},
        RuleCase{"LPm37102", "a.b", L"9.9", L"14.4.731.21", L"a.b"},
        RuleCase{"LPe38102", "a.b", L"9.9", L"14.4.731.21", L"a.b"},
        // OCe: the text whole, the reference firmware; its dots go when the reference has none.
        RuleCase{"OCe11102-FM", "10.2.370.19", L"10.2.370.19", L"10.2.370.19", L"10.2.370.19"},
        RuleCase{"OCe11102-FM", "10.2.370.19", L"10237019", L"10237019", L"10237019"},
        // Everything else loses the first two characters.
        RuleCase{"LPe12002-M8", "US2.01A12", L"2.02A1", L"2.02A1", L"2.01A12"},
        RuleCase{"LPe12002-M8", "US2.01A12", L"202A1", L"202A1", L"201A12"},
        RuleCase{"LP11002", "x", L"2.72", L"2.72", L""},
        RuleCase{"LP11002", "", L"2.72", L"2.72", L""},
        // The first row that holds decides, and the tests are case-sensitive.
        RuleCase{"OCe-LPe16002", "ab1.2", L"9", L"14.4.731.21", L"ab1.2"},
        RuleCase{"lpe16002", "ab1.2", L"9.9", L"9.9", L"1.2"}));

TEST(ModelRules, BootCodeIsWholeOnlyForOCe) {
  EXPECT_EQ(InstalledBootCode("OCe14102", "10.2.370.19"), L"10.2.370.19");
  EXPECT_EQ(InstalledBootCode("LPe16002", "UB11.4.204.20"), L"11.4.204.20");
  EXPECT_EQ(InstalledBootCode("LPe12002", "UB5.12A0"), L"5.12A0");
  EXPECT_EQ(InstalledBootCode("LPe12002", "5"), L"");
  // Not decided by the first family that holds, as the firmware is.
  EXPECT_EQ(InstalledBootCode("LPe16002-OCe", "10.2.370.19"), L"10.2.370.19");
}

TEST(ModelRules, SplitComparisonFamilies) {
  EXPECT_TRUE(UsesSplitComparison("LPe12002-M8"));
  EXPECT_TRUE(UsesSplitComparison("LPe11002"));
  EXPECT_FALSE(UsesSplitComparison("LPe16002"));
  EXPECT_FALSE(UsesSplitComparison("OCe11102"));
  EXPECT_FALSE(UsesSplitComparison("lpe12002"));
  EXPECT_TRUE(UsesSplitComparison("OCe-LPe12002"));
  EXPECT_TRUE(UsesSplitComparison("LPe16002-LPe11002"));
}

}  // namespace
