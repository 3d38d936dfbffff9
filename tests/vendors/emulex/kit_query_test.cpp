// Decoding the kit's adapter list: which lines count, what the groups hold, hostile output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MatchBudgetScope.h"
#include "vendors/emulex/EmulexKitQuery.h"

using EmulexComp::DecodeKitQuery;
using EmulexComp::DeviceKey;
using EmulexComp::FourCharacterId;
using EmulexComp::KitQueryLine;

namespace {

// The WWPN after the boot code belongs to no field, so the line also shows that trailing text is
// allowed.
const std::string kLine =
    "HBA=LPe12002-M8, PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, Firmware=US2.01A12, "
    "Boot Code=UB5.12A0, WWPN=10:00:00:00:c9:00:00:01";

// In the order of the text line, not of DeviceKey. Index 0 is the model.
std::vector<std::string> Fields(const KitQueryLine& l) {
  return {l.model, l.pciId, l.vendorId, l.subsystemId, l.subsystemVendorId, l.firmware, l.bootCode};
}

}  // namespace

TEST(KitQuery, WholeLineGivesTheSevenFieldsInOrder) {
  auto lines = DecodeKitQuery(kLine + "\n").lines;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Fields(lines[0]), (std::vector<std::string>{"LPe12002-M8", "F100", "10DF", "F100",
                                                        "10DF", "US2.01A12", "UB5.12A0"}));
  EXPECT_EQ(DeviceKey(lines[0]), "10DF.F100.10DF.F100");
}

struct LineCase {
  const char* name;
  std::string line;
  std::vector<std::string> fields;  // empty: the line must not count
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class KitQueryLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(KitQueryLines, Decode) {
  auto lines = DecodeKitQuery(GetParam().line).lines;
  if (GetParam().fields.empty()) {
    EXPECT_TRUE(lines.empty());
  } else {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Fields(lines[0]), GetParam().fields);
  }
}

// The labels have to come in one order, and an identifier may have at most four characters. The
// model runs up to the comma before PCI ID, so extra fields become part of it, and the firmware
// takes in commas up to the one before Boot Code. The boot code stops at a character outside its
// set: 10.2.370-beta gives 10.2.370. Identifiers stay as printed here; DF is padded later, in
// DeviceKey.
INSTANTIATE_TEST_SUITE_P(
    Shapes, KitQueryLines,
    ::testing::Values(
        LineCase{"FieldsInAnotherOrder",
                 "HBA=LPe12002, VID=10DF, PCI ID=F100, SSID=F100, SVID=10DF, Firmware=2.01, "
                 "Boot Code=5.12",
                 {}},
        LineCase{"NoBootCode",
                 "HBA=LPe12002, PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, Firmware=2.01",
                 {}},
        LineCase{"IdentifierOfFiveCharacters",
                 "HBA=LPe12002, PCI ID=F1000, VID=10DF, SSID=F100, SVID=10DF, Firmware=2.01, "
                 "Boot Code=5.12",
                 {}},
        LineCase{"ModelTakesExtraCommaFields",
                 "HBA=LPe12002, Port=1, Slot=3, PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, "
                 "Firmware=2.01, Boot Code=5.12",
                 {"LPe12002, Port=1, Slot=3", "F100", "10DF", "F100", "10DF", "2.01", "5.12"}},
        LineCase{"FirmwareRunsToTheLastCommaBeforeBootCode",
                 "HBA=LPe12002, PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, Firmware=2.01, "
                 "rev B, Boot Code=5.12",
                 {"LPe12002", "F100", "10DF", "F100", "10DF", "2.01, rev B", "5.12"}},
        LineCase{"TwoCharacterIdentifiersAndLowerCase",
                 "HBA=LP11002, PCI ID=fd00, VID=DF, SSID=fd00, SVID=df, Firmware=2.72, "
                 "Boot Code=1.71",
                 {"LP11002", "fd00", "DF", "fd00", "df", "2.72", "1.71"}},
        LineCase{"BootCodeEndsAtItsFirstOtherCharacter",
                 "HBA=OCe11102, PCI ID=0714, VID=19A2, SSID=E722, SVID=10DF, Firmware=10.2, "
                 "Boot Code=10.2.370-beta\r",
                 {"OCe11102", "0714", "19A2", "E722", "10DF", "10.2", "10.2.370"}},
        LineCase{"NoCommaAfterModel",
                 "HBA=LPe12002 PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, Firmware=2.01, "
                 "Boot Code=5.12",
                 {}},
        LineCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four different digits show where each identifier goes: PCI ID 1, VID 2, SSID 3 and SVID 4 become
// 0002.0001.0004.0003.
TEST(KitQuery, VendorIsNotTakenFromSubsystemVendor) {
  // Only the first "VID=" lets the rest of the line match, so it is the vendor.
  auto lines =
      DecodeKitQuery("HBA=X, PCI ID=1, VID=2, SSID=3, SVID=4, Firmware=F, Boot Code=B").lines;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].vendorId, "2");
  EXPECT_EQ(lines[0].subsystemVendorId, "4");
  EXPECT_EQ(DeviceKey(lines[0]), "0002.0001.0004.0003");
}

TEST(KitQuery, LinesKeepTheirOrderAndTheLastNeedsNoNewline) {
  std::string second = kLine;
  // 11 is the length of "PCI ID=F100", so label and value are replaced as a whole and the equal
  // SSID stays F100.
  second.replace(second.find("PCI ID=F100"), 11, "PCI ID=F0A5");
  auto lines = DecodeKitQuery("Emulex kit 1.0\n" + kLine + "\n\n" + second).lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pciId, "F100");
  EXPECT_EQ(lines[1].pciId, "F0A5");
}

// Zeros are added on the left up to four characters. Longer text is neither cut nor rejected, and
// the case is kept.
TEST(KitQuery, FourCharacterIdentifiers) {
  EXPECT_EQ(FourCharacterId("DF"), "00DF");
  EXPECT_EQ(FourCharacterId("7"), "0007");
  EXPECT_EQ(FourCharacterId("f100"), "f100");
  EXPECT_EQ(FourCharacterId("12345"), "12345");
}

// Output that no kit should print: each bad line is skipped and the good line after it still
// counts, without a crash or a hang.
TEST(KitQuery, HostileOutputSkipsOnlyTheBadLines) {
  std::string backtracking = "HBA=";
  // Model and firmware may both contain commas, so each repeat is one more place where either
  // could end, and the engine has to try the combinations before it can reject the line.
  for (int i = 0; i < 300; ++i) backtracking += "a,PCI ID=1,VID=1,SSID=1,SVID=1,Firmware=1,";
  backtracking += "Boot Code=!";  // every literal is there, only the end fails
  std::string binary;
  // Sixteen rounds of the byte values, with 0 in place of the newline so that they stay on one
  // line.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i % 256 == '\n' ? 0 : i % 256);
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "HBA=noise " + std::to_string(i) + ", PCI ID=\n";

  const std::vector<std::pair<const char*, std::string>> hostile = {
      {"megabyte line", "HBA=" + std::string(1 << 20, 'x') + kLine.substr(4)},
      {"megabyte of commas", "HBA=" + std::string(1 << 20, ',')},
      {"backtracking", backtracking},
      {"binary bytes", binary},
      {"thousands of lines", many},
  };
  for (const auto& [name, text] : hostile) {
    SCOPED_TRACE(name);
    const auto query = DecodeKitQuery(text + "\n" + kLine);
    // Lines are numbered from 1, so 0 means that each line was decided.
    EXPECT_EQ(query.undecidedLine, 0u);
    const auto& lines = query.lines;
    ASSERT_FALSE(lines.empty());
    // The last entry is checked, not the count, since a hostile text may itself give an entry; the
    // good line comes last.
    EXPECT_EQ(Fields(lines.back())[0], "LPe12002-M8");
  }
}

TEST(KitQuery, LineTheEngineCannotDecideEndsTheDecoding) {
  // Every literal is there and only the end fails: thousands of steps, where kLine takes a few
  // hundred.
  std::string costly = "HBA=";
  for (int i = 0; i < 30; ++i) costly += "a,PCI ID=1,VID=1,SSID=1,SVID=1,Firmware=1,";
  costly += "Boot Code=!";
  const std::string text = "Emulex kit 1.0\n" + kLine + "\n" + costly + "\n" + kLine;
  const auto decided = DecodeKitQuery(text);
  EXPECT_EQ(decided.undecidedLine, 0u);
  // The costly line is decided as no match, which leaves the two copies of kLine.
  EXPECT_EQ(decided.lines.size(), 2u);

  testsupport::MatchBudgetScope small(1000);
  const auto query = DecodeKitQuery(text);
  EXPECT_EQ(query.undecidedLine, 3u);
  ASSERT_EQ(query.lines.size(), 1u);  // what came before it; the list is not whole
  EXPECT_EQ(query.lines[0].model, "LPe12002-M8");
}
