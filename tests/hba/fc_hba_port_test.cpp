// Port texts, statistics and the copy from the library's port block; text tidying.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hba/FcHbaAdapter.h"
#include "hba/FcHbaPort.h"

using hba::FcHbaPort;
using hba::TidyText;

namespace {

// Checks the port object and TidyText without a library, by filling the library's blocks by hand.
// Port values come in by three ways: FillFromAttributes copies an attribute block,
// UpdateStatistics merges a counter block into what is already there, and FillSample sets fixed
// values. The texts are then derived from the stored codes, with "Unknown" for codes that have no
// entry.
TEST(FcHbaPort, SpeedTextTakesTheFirstBitInTableOrder) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x8000, "Not Negotiated"},
      {0x8001, "Not Negotiated"},
      {0x20, "16 GB"},
      {0x28, "16 GB"},
      {0x4, "10 GB"},
      {0x14, "10 GB"},
      {0x10, "8 GB"},
      {0x18, "8 GB"},
      {0x8, "4 GB"},
      {0x2, "2 GB"},
      {0x3, "2 GB"},
      {0x1, "1 GB"},
      {0x0, "Unknown"},
      {0x40, "Unknown"},
  };
  // Several bits may be set, and the table order decides, not the size of the bit: 0x14 holds 0x10
  // (8 GB) and 0x4 (10 GB) and gives "10 GB".
  for (const auto& [bits, text] : cases) EXPECT_EQ(FcHbaPort::SpeedText(bits), text) << bits;
}

// The braces zero the rest of the block, so its texts are empty and terminated when the port
// copies them.
hba::HBA_PORTATTRIBUTES Block(std::uint32_t type, std::uint32_t state) {
  hba::HBA_PORTATTRIBUTES block{};
  block.PortType = type;
  block.PortState = state;
  return block;
}

// Codes on both sides of each table and in its gaps are tried, such as types 4, 11 and 22. The
// code not under test is held at 1, so a mix-up of the two fields would show.
TEST(FcHbaPort, StateAndTypeTexts) {
  const std::pair<std::uint32_t, const char*> states[] = {
      {1, "Unknown"},   {2, "Online"}, {3, "Offline"},  {4, "Bypassed"}, {5, "Diagnostics Mode"},
      {6, "Link Down"}, {7, "Error"},  {8, "Loopback"}, {9, "Unknown"},  {0, "Unknown"}};
  for (const auto& [code, text] : states) {
    FcHbaPort port;
    port.FillFromAttributes(Block(1, code), 0);
    EXPECT_EQ(port.StateText(), text) << code;
  }
  const std::pair<std::uint32_t, const char*> types[] = {{1, "Unknown"},
                                                         {2, "Other"},
                                                         {3, "Not Present"},
                                                         {4, "Unknown"},
                                                         {5, "Fabric"},
                                                         {6, "Public Loop"},
                                                         {7, "FL Port"},
                                                         {8, "Fabric Port"},
                                                         {9, "Fabric expansion port"},
                                                         {10, "Generic Fabric Port"},
                                                         {11, "Unknown"},
                                                         {20, "Private Loop"},
                                                         {21, "Point to Point"},
                                                         {22, "Unknown"}};
  for (const auto& [code, text] : types) {
    FcHbaPort port;
    port.FillFromAttributes(Block(code, 1), 0);
    EXPECT_EQ(port.TypeText(), text) << code;
  }
  // A port that was never filled must already give usable texts.
  FcHbaPort fresh;
  EXPECT_EQ(fresh.TypeText(), "Unknown");
  EXPECT_EQ(fresh.StateText(), "Unknown");
  EXPECT_EQ(fresh.SymbolicName(), "Undefined");
}

TEST(FcHbaPort, FillFromAttributesCopiesTheBlockAndBoundsItsTexts) {
  hba::HBA_PORTATTRIBUTES block{};
  const std::uint8_t wwn[8] = {0x21, 0x00, 0x00, 0xe0, 0x8b, 0x0a, 0x0b, 0xfc};
  std::memcpy(block.PortWWN.wwn, wwn, 8);
  std::memset(block.FabricName.wwn, 0x10, 8);
  block.PortFcId = 0x010200;
  // Supported and current speed differ, as do the two FC-4 arrays below, so that swapped fields
  // cannot pass.
  block.PortSupportedSpeed = 0x1a;
  block.PortSpeed = 0x8;
  block.PortMaxFrameSize = 2048;
  block.PortActiveFc4Types.bits[2] = 1;
  block.PortSupportedFc4Types.bits[31] = 7;
  // All 256 bytes are used, so a copy that looked for a terminator would run on into the next
  // field. The port has to stop at the field size.
  std::memset(block.PortSymbolicName, 'S', sizeof block.PortSymbolicName);  // unterminated
  std::strcpy(block.OSDeviceName, "/dev/sg3");
  FcHbaPort port;
  port.FillFromAttributes(block, 3);
  EXPECT_EQ(port.PortWwnText(), "21:00:00:E0:8B:0A:0B:FC");
  EXPECT_EQ(port.FabricNameText(), "10:10:10:10:10:10:10:10");
  EXPECT_EQ(port.PortFcId(), 0x010200u);
  EXPECT_EQ(port.SupportedSpeed(), 0x1au);
  EXPECT_EQ(FcHbaPort::SpeedText(port.Speed()), "4 GB");
  EXPECT_EQ(port.MaxFrameSize(), 2048u);
  EXPECT_EQ(port.PortIndex(), 3u);
  EXPECT_EQ(port.ActiveFc4Types()[2], 1);
  EXPECT_EQ(port.SupportedFc4Types()[31], 7);
  EXPECT_EQ(port.SymbolicName(), std::string(256, 'S'));
  EXPECT_EQ(port.OsDeviceName(), "/dev/sg3");
}

TEST(FcHbaPort, UpdateStatisticsKeepsCountersTheLibraryDoesNotSupply) {
  FcHbaPort port;
  port.FillSample(0);  // counters 1..15
  hba::HBA_PORTSTATISTICS block;
  // Treats the block as a plain array of 64-bit counters, which holds only while it consists of
  // nothing but those counters, in order.
  auto* counters = reinterpret_cast<std::int64_t*>(&block);
  // Odd slots get -1, the mark for a counter that is not supplied. Slot 3 therefore keeps its
  // sample value 4, while slot 4 changes from 5 to 104.
  for (int i = 0; i < hba::kPortStatisticsCount; ++i) counters[i] = i % 2 ? -1 : 100 + i;
  port.UpdateStatistics(block);
  for (int i = 0; i < hba::kPortStatisticsCount; ++i)
    EXPECT_EQ(port.Statistics()[i], i % 2 ? i + 1 : 100 + i) << i;
  // Ties the array view to the named fields: slot 14 was set to 100 + 14, and it must be this
  // member.
  EXPECT_EQ(block.InvalidCRCCount, 114);
  EXPECT_EQ(port.Statistics()[14], 114);  // the last counter is the CRC count
}

TEST(FcHbaPort, FillSampleGivesTheFixedValues) {
  FcHbaPort port;
  // The argument comes back only as the port index; the other values checked here do not depend on
  // it.
  port.FillSample(2);
  EXPECT_EQ(port.PortWwnText(), "FA:FA:FA:FA:FA:FA:FA:FA");
  EXPECT_EQ(port.FabricNameText(), "FB:FB:FB:FB:FB:FB:FB:FB");
  EXPECT_EQ(port.PortFcId(), 99u);
  EXPECT_EQ(port.TypeText(), "Fabric");
  EXPECT_EQ(port.StateText(), "Online");
  EXPECT_EQ(port.SymbolicName(), "ACME FC Port");
  EXPECT_EQ(port.OsDeviceName(), "ACME OS Device");
  EXPECT_EQ(FcHbaPort::SpeedText(port.Speed()), "10 GB");
  EXPECT_EQ(port.SupportedSpeed(), 4u);
  EXPECT_EQ(port.MaxFrameSize(), 1024u);
  EXPECT_EQ(port.PortIndex(), 2u);
  for (int i = 0; i < hba::kPortStatisticsCount; ++i) EXPECT_EQ(port.Statistics()[i], i + 1);
}

// Trimming at the end removes blanks, control bytes, "~" and everything above it, but keeps "!"
// and "}". Folding shortens runs of blanks only, so in "a \t  b" the tab parts two runs: the
// single blank stays and the pair becomes one.
TEST(TidyText, DropsTrailingNonPrintablesAndFoldsBlanks) {
  const std::pair<std::string, std::string> cases[] = {
      {"ACME  Corp   ", "ACME Corp"},
      {" ", " "},  // the first character always stays
      {"", ""},
      {"~", "~"},
      {"v1.0~~\x7f\x80\t\r\n ", "v1.0"},
      {"a\x01 b", "a\x01 b"},  // inner control bytes stay; only trailing ones go
      {"x}", "x}"},
      {"x!", "x!"},
      {"   lead", " lead"},
      {"a \t  b", "a \t b"},  // only runs of blanks fold
      {std::string("\xff\xfe", 2), "\xff"},
  };
  for (auto [input, expected] : cases) {
    // TidyText works in place, so input is kept unchanged for the failure message.
    std::string text = input;
    TidyText(text);
    EXPECT_EQ(text, expected) << input;
  }
}

}  // namespace
