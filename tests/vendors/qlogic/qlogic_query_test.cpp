#include <gtest/gtest.h>

#include <string>

#include "tests/support/MatchBudgetScope.h"
#include "vendors/qlogic/QLogicQuery.h"

using QLogicComp::kMaxInstances;
using QLogicComp::ParseQueryOutput;
using QLogicComp::QueryTables;

namespace {

// Five lines per instance, as the tool prints them.
std::string Instance(int number, const std::string& image, const std::string& port) {
  return "HBA Instance : " + std::to_string(number) + "\n" + "Flash Image Version : " + image +
         "\n" + "Port Name : " + port + "\n" + "Node Name : 20-00-00-e0-8b-00-00-00\n" +
         "Model : QLE2462\n";
}

}  // namespace

TEST(QLogicQuery, FillsTablesPerInstance) {
  QueryTables t = ParseQueryOutput(Instance(0, "2.10", "21-00-00-e0-8b-aa-bb-01") +
                                   Instance(1, "v.3.00 beta", "21-00-00-e0-8b-aa-bb-02"));
  EXPECT_EQ(t.instanceCount, 2);
  EXPECT_EQ(t.images[0], L"2.10");
  EXPECT_EQ(t.ports[0], "21:00:00:E0:8B:AA:BB:01");
  EXPECT_EQ(t.images[1], L"v.3.00 beta");
  EXPECT_EQ(t.ports[1], "21:00:00:E0:8B:AA:BB:02");
  EXPECT_EQ(t.ActiveImageFor("21:00:00:E0:8B:AA:BB:02"), L"v.3.00 beta");
  // Matching is exact: the record's own form only.
  EXPECT_EQ(t.ActiveImageFor("21-00-00-e0-8b-aa-bb-02"), L"");
  EXPECT_EQ(t.ActiveImageFor("21:00:00:E0:8B:AA:BB:03"), L"");
}

TEST(QLogicQuery, GroupIsTextAfterLastColonBlank) {
  QueryTables t = ParseQueryOutput(
      "HBA Instance: 3\nFlash Image Version : BIOS : 1.26\nPort Name:: 21-00\nx\nx\n");
  EXPECT_EQ(t.images[3], L"1.26");
  EXPECT_EQ(t.ports[3], "21:00");
}

TEST(QLogicQuery, InstanceNumberReadLikeAtoi) {
  // Leading blanks and a sign are read, trailing text stops the number, no digits give 0.
  QueryTables t = ParseQueryOutput(
      "HBA Instance : +5 (port 1)\nFlash Image : A\n"
      "HBA Instance : none\nFlash Image : B\n");
  EXPECT_EQ(t.images[5], L"A");
  EXPECT_EQ(t.images[0], L"B");
}

TEST(QLogicQuery, InstanceCountIsLinesDividedByFive) {
  // Twelve lines: two instances are counted, so the third one's port finds nothing.
  std::string text =
      Instance(0, "1.0", "aa") + Instance(1, "1.1", "bb") + "HBA Instance : 2\nPort Name : cc\n";
  QueryTables t = ParseQueryOutput(text);
  EXPECT_EQ(t.instanceCount, 2);
  EXPECT_EQ(t.ports[2], "CC");
  EXPECT_EQ(t.ActiveImageFor("BB"), L"1.1");
  EXPECT_EQ(t.ActiveImageFor("CC"), L"");
}

TEST(QLogicQuery, LastEqualPortWins) {
  QueryTables t = ParseQueryOutput(Instance(0, "1.0", "aa") + Instance(1, "2.0", "AA"));
  EXPECT_EQ(t.ActiveImageFor("AA"), L"2.0");
}

TEST(QLogicQuery, LinesOutsideTheTablesAreIgnored) {
  QueryTables t = ParseQueryOutput(
      "Flash Image : early\nPort Name : early\n"  // before any instance
      "HBA Instance : 64\nFlash Image : big\nPort Name : big\n"
      "HBA Instance : -1\nFlash Image : neg\n"
      "HBA Instance : 99999999999999999999\nFlash Image : huge\n"
      "HBA Instance : 63\nFlash Image : last\nPort Name : p63\n");
  for (int k = 0; k < 63; ++k) {
    EXPECT_EQ(t.images[k], L"") << k;
    EXPECT_EQ(t.ports[k], "") << k;
  }
  EXPECT_EQ(t.images[63], L"last");
  EXPECT_EQ(t.ports[63], "P63");
}

TEST(QLogicQuery, InstanceCountIsCapped) {
  std::string text;
  for (int k = 0; k < 100; ++k) text += Instance(k % kMaxInstances, "9." + std::to_string(k), "p");
  QueryTables t = ParseQueryOutput(text);
  EXPECT_EQ(t.instanceCount, kMaxInstances);
  EXPECT_EQ(t.images[63], L"9.63");
  EXPECT_EQ(t.images[0], L"9.64");
}

TEST(QLogicQuery, AdapterWithoutPortNameMatchesNothing) {
  // Instance 0 has an image but no port line; an adapter that reported no port must not take it.
  QueryTables t = ParseQueryOutput("HBA Instance : 0\nFlash Image : 7.0\nx\nx\nx\n");
  EXPECT_EQ(t.instanceCount, 1);
  EXPECT_EQ(t.ActiveImageFor(""), L"");
}

TEST(QLogicQuery, OutputOfAnyShapeGivesAResult) {
  EXPECT_EQ(ParseQueryOutput("").instanceCount, 0);
  EXPECT_EQ(ParseQueryOutput("ERROR").instanceCount, 0);

  std::string many;
  for (int i = 0; i < 10000; ++i) many += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(ParseQueryOutput(many).instanceCount, kMaxInstances);

  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 37 % 256);
  ParseQueryOutput(binary);

  // A megabyte line on every pattern; the engine may give up on it, but must come back.
  const std::string filler(1 << 20, 'x');
  QueryTables t =
      ParseQueryOutput("HBA Instance : 2\nPort Name " + filler + " : p\nFlash Image : " + filler +
                       "\nHBA Instance " + filler + "\n");
  EXPECT_EQ(t.instanceCount, 0);
}

TEST(QLogicQuery, LineTheEngineCannotDecideEndsTheParse) {
  // The ordinary lines take a few dozen steps; this one, thousands.
  const std::string costly = "HBA Instance : " + std::string(2000, ':') + "\n";
  const std::string text =
      Instance(0, "2.10", "21-00") + costly + Instance(1, "3.00", "21-01") + costly;
  EXPECT_EQ(ParseQueryOutput(text).undecidedLine, 0u);

  testsupport::MatchBudgetScope small(500);
  const QueryTables t = ParseQueryOutput(text);
  EXPECT_EQ(t.undecidedLine, 6u);  // the first of them
  EXPECT_EQ(t.images[1], L"");     // nothing after it was read
}
