// Group 1 of a whole match, as the vendors read a value out of a tool's line.
#include "framework/WholeMatch.h"

#include <gtest/gtest.h>

#include <string>

#include "regex/MatchState.h"

using framework::LineMatch;
using framework::WholeMatchGroup;

namespace {

// Checks the three answers of WholeMatchGroup, namely Matched, NoMatch and GaveUp, on narrow and
// wide text. The caller's string may change only on Matched, so each test seeds it with "kept",
// where an unwanted write would show.
TEST(WholeMatchGroup, GroupOneOfAWholeMatchOnly) {
  const auto pattern = Pattern::compile("Port Name.*: (.+).*", Pattern::DotAll);
  std::string group = "kept";
  // The leading "x " alone rules this out, because the pattern has to cover the text from its
  // first character.
  EXPECT_EQ(WholeMatchGroup(pattern.get(), std::string("x Port Name: a"), group),
            LineMatch::NoMatch);
  EXPECT_EQ(WholeMatchGroup(pattern.get(), std::string("Port Name:"), group), LineMatch::NoMatch);
  EXPECT_EQ(group, "kept");
  ASSERT_EQ(WholeMatchGroup(pattern.get(), std::string("Port Name : a: 21-00"), group),
            LineMatch::Matched);
  EXPECT_EQ(group, "21-00");  // after the last ": "
}

TEST(WholeMatchGroup, NoPatternOrNoGroupIsNoMatch) {
  std::wstring group = L"kept";
  EXPECT_EQ(WholeMatchGroup<wchar_t>(nullptr, L"abc", group), LineMatch::NoMatch);
  const auto withoutGroup = UPattern::compile(L"a.c", 0);
  EXPECT_EQ(WholeMatchGroup(withoutGroup.get(), std::wstring(L"abc"), group), LineMatch::NoMatch);
  EXPECT_EQ(group, L"kept");
  const auto wide = UPattern::compile(L".*(\\d+\\.\\d+).*", UPattern::DotAll);
  // DotAll lets the last .* take the newline; without it the pattern could not reach the end of
  // the text.
  ASSERT_EQ(WholeMatchGroup(wide.get(), std::wstring(L"v12.3\n"), group), LineMatch::Matched);
  EXPECT_EQ(group, L"2.3");  // the greedy part takes what it can
  const auto optional = UPattern::compile(L"a(x)?c", 0);
  ASSERT_EQ(WholeMatchGroup(optional.get(), std::wstring(L"ac"), group), LineMatch::Matched);
  EXPECT_EQ(group, L"");  // a group that took no part is empty
}

TEST(WholeMatchGroup, BudgetThatRunsOutIsNoAnswer) {
  const MatchBudget saved = matchBudget();
  const auto pattern = Pattern::compile("Port Name.*: (.+).*", Pattern::DotAll);
  std::string group = "kept";
  // Two steps are too few for this text, which must be told apart from a real mismatch.
  matchBudget().steps = 2;
  EXPECT_EQ(WholeMatchGroup(pattern.get(), std::string("Port Name : 21-00"), group),
            LineMatch::GaveUp);
  // The budget is shared state, so it is restored before the last call, which shows that the same
  // input matches.
  matchBudget() = saved;
  EXPECT_EQ(group, "kept");
  EXPECT_EQ(WholeMatchGroup(pattern.get(), std::string("Port Name : 21-00"), group),
            LineMatch::Matched);
}

}  // namespace
