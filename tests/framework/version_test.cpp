// Splitting version texts, the action words, and comparisons of awkward version shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/VersionCompare.h"

using framework::ActionWord;
using framework::ComparePartLists;
using framework::SplitVersion;

namespace {

using Parts = std::vector<std::wstring>;

int Compare(const std::wstring& a, const std::wstring& b) {
  return ComparePartLists(SplitVersion(a, L'.'), SplitVersion(b, L'.'));
}

TEST(SplitVersionTest, KeepsInnerEmptyPartsAndDropsATrailingSeparator) {
  const struct {
    std::wstring text;
    Parts parts;
  } cases[] = {
      {L"", {}},
      {L"7", {L"7"}},
      {L"2.0.1", {L"2", L"0", L"1"}},
      {L"1..2", {L"1", L"", L"2"}},
      {L".5", {L"", L"5"}},
      {L"1.2.", {L"1", L"2"}},
      {L".", {L""}},
      {L"..", {L"", L""}},
      {L"1.2..", {L"1", L"2", L""}},
      {L"a b.c-d", {L"a b", L"c-d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(SplitVersion(c.text, L'.'), c.parts);
  }
}

TEST(SplitVersionTest, UsesTheGivenSeparatorOnly) {
  EXPECT_EQ(SplitVersion(L"1.2-3", L'-'), (Parts{L"1.2", L"3"}));
  EXPECT_EQ(SplitVersion(L"1.2", L'-'), (Parts{L"1.2"}));
}

TEST(ActionWordTest, MapsEachComparisonResult) {
  EXPECT_EQ(ActionWord(1), L"upgrade");
  EXPECT_EQ(ActionWord(-1), L"downgrade");
  EXPECT_EQ(ActionWord(0), L"rewrite");
  EXPECT_EQ(ActionWord(2), L"unknown");
  EXPECT_EQ(ActionWord(-7), L"unknown");
}

TEST(ComparePartListsTest, ComparesListsWithoutSplitting) {
  EXPECT_EQ(ComparePartLists({}, {}), 0);
  EXPECT_EQ(ComparePartLists({L"1", L"2"}, {L"1"}), 1);
  EXPECT_EQ(ComparePartLists({L"1"}, {L"1", L"2"}), -1);
  // A dot inside a part is just a character; "1.5" is not numeric.
  EXPECT_EQ(ComparePartLists({L"1.5"}, {L"1.10"}), 1);
}

// Numbers beyond 32 bits saturate: they never wrap around into small or negative values.
TEST(ComparePartListsTest, HugeNumbersSaturateAtTheLargest32BitValue) {
  EXPECT_EQ(Compare(L"2147483647", L"2147483648"), 0);
  EXPECT_EQ(Compare(L"99999999999999999999", L"2147483647"), 0);
  EXPECT_EQ(Compare(L"4294967297", L"2"), 1);  // would wrap to 1
  EXPECT_EQ(Compare(L"2147483648", L"5"), 1);  // would wrap negative
  EXPECT_EQ(Compare(L"2147483646", L"2147483647"), -1);
  EXPECT_EQ(Compare(L"0000000000000000000001", L"1"), 0);

  const std::wstring tenThousandDigits(10000, L'9');
  EXPECT_EQ(Compare(tenThousandDigits, L"1"), 1);
  EXPECT_EQ(Compare(L"1." + tenThousandDigits, L"1." + tenThousandDigits + L"9"), 0);
}

TEST(ComparePartListsTest, LongAndOddVersionsCompareWithoutTrouble) {
  std::wstring hundred, hundredHigher;
  for (int i = 0; i < 100; ++i) {
    hundred += (i ? L"." : L"") + std::to_wstring(i);
    hundredHigher += (i ? L"." : L"") + std::to_wstring(i == 99 ? 100 : i);
  }
  EXPECT_EQ(Compare(hundred, hundred), 0);
  EXPECT_EQ(Compare(hundred, hundredHigher), -1);
  EXPECT_EQ(Compare(hundredHigher, hundred), 1);

  const std::wstring dots(1000, L'.');
  EXPECT_EQ(Compare(dots, dots), 0);
  EXPECT_EQ(Compare(dots, L"1"), -1);  // an empty part sorts before any text
  // Characters beyond the byte range and a negative-looking part are plain texts.
  EXPECT_EQ(Compare(L"1.\u00e9", L"1.e"), 1);
  EXPECT_EQ(Compare(L"-1", L"1"), -1);  // '-' sorts before '1'
}

}  // namespace
