// Group 1 of a whole match, as the vendors read a value out of a tool's line.
#include "framework/WholeMatch.h"

#include <gtest/gtest.h>

#include <string>

using framework::WholeMatchGroup;

namespace {

TEST(WholeMatchGroup, GroupOneOfAWholeMatchOnly) {
  const auto pattern = Pattern::compile("Port Name.*: (.+).*", Pattern::DotAll);
  std::string group = "kept";
  EXPECT_FALSE(WholeMatchGroup(pattern.get(), std::string("x Port Name: a"), group));
  EXPECT_FALSE(WholeMatchGroup(pattern.get(), std::string("Port Name:"), group));
  EXPECT_EQ(group, "kept");
  ASSERT_TRUE(WholeMatchGroup(pattern.get(), std::string("Port Name : a: 21-00"), group));
  EXPECT_EQ(group, "21-00");  // after the last ": "
}

TEST(WholeMatchGroup, NoPatternOrNoGroupIsNoMatch) {
  std::wstring group = L"kept";
  EXPECT_FALSE(WholeMatchGroup<wchar_t>(nullptr, L"abc", group));
  const auto withoutGroup = UPattern::compile(L"a.c", 0);
  EXPECT_FALSE(WholeMatchGroup(withoutGroup.get(), std::wstring(L"abc"), group));
  EXPECT_EQ(group, L"kept");
  const auto wide = UPattern::compile(L".*(\\d+\\.\\d+).*", UPattern::DotAll);
  ASSERT_TRUE(WholeMatchGroup(wide.get(), std::wstring(L"v12.3\n"), group));
  EXPECT_EQ(group, L"2.3");  // the greedy part takes what it can
}

}  // namespace
