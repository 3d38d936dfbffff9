// CompareVersions and OverallAction on a real component (its construction creates the log).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CBaseCmp.h"
#include "tests/support/TestSupport.h"

using framework::AdapterEntry;
using framework::CBaseCmp;
using framework::FirmwareItem;
using framework::kActionDowngrade;
using framework::kActionNone;
using framework::kActionRewrite;
using framework::kActionUpgrade;
using framework::OverallActionCode;

namespace {

TEST(CompareVersionsTest, Table) {
  ASSERT_TRUE(testsupport::InSandbox());
  CBaseCmp component;
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {
      {L"2.0.1", L"2.0.1", 0},
      {L"2.0.10", L"2.0.9", 1},  // numeric parts compare by value
      {L"2.0.9", L"2.0.10", -1},
      {L"1.10", L"1.9", 1},
      {L"01", L"1", 0},
      {L"2.0", L"2.0.0", -1},  // more parts win, even zero parts
      {L"2.0.0", L"2.0", 1},
      {L"1.2", L"1.2.0", -1},
      {L"", L"", 0},
      {L"", L"1", -1},
      {L"1", L"", 1},
      {L"1.2.", L"1.2", 0},     // a trailing dot adds no part
      {L"1..2", L"1.0.2", -1},  // the empty part is a text and sorts first
      {L".5", L"0.5", -1},
      {L"7.10a", L"7.9", -1},  // "10a" is not numeric: text order, '1' before '9'
      {L"2a", L"10", 1},       // text order, '2' after '1'
      {L"10", L"2a", -1},
      {L"2.a", L"2.B", 1},  // case-sensitive code order
      {L"2.B", L"2.a", -1},
      {L"2.a", L"2.a", 0},
      {L"11.2.156.27", L"11.2.156.27", 0},
      {L"2.10A4", L"2.10A3", 1},
      {L"2147483648", L"2147483647", 0},  // saturates
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.a)) + " vs " +
                 testing::PrintToString(std::wstring(c.b)));
    EXPECT_EQ(component.CompareVersions(c.a, c.b), c.expected);
  }
}

// The table below names the codes; their values are held here once.
static_assert(kActionNone == 0 && kActionUpgrade == 1 && kActionRewrite == 2 &&
              kActionDowngrade == 4);

TEST(OverallActionTest, Table) {
  ASSERT_TRUE(testsupport::InSandbox());
  using Adapters = std::vector<std::vector<std::wstring>>;  // action words per adapter
  const struct {
    Adapters adapters;
    OverallActionCode expected;
  } cases[] = {
      {{}, kActionNone},
      {{{}}, kActionNone},  // an adapter without items
      {{{L"rewrite", L"downgrade"}}, kActionDowngrade},
      {{{L"rewrite", L"upgrade"}}, kActionUpgrade},
      {{{L"downgrade", L"upgrade", L"rewrite"}}, kActionUpgrade},
      {{{L"rewrite"}}, kActionRewrite},
      {{{L"downgrade"}}, kActionDowngrade},
      {{{L"unknown"}}, kActionNone},
      {{{L"Upgrade"}}, kActionNone},  // exact, case-sensitive
      {{{L"upgrade "}}, kActionNone},
      {{{L"no"}, {L""}}, kActionNone},
      {{{L"rewrite"}, {}, {L"upgrade"}}, kActionUpgrade},  // any adapter counts
      {{{L"unknown", L"rewrite"}, {L"downgrade"}}, kActionDowngrade},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.adapters));
    CBaseCmp component;
    for (const auto& words : c.adapters) {
      AdapterEntry adapter;
      for (const auto& word : words) {
        FirmwareItem item;
        item.action = word;
        item.shared = L"no";
        adapter.fw_items.push_back(item);
      }
      component.info.adapters.push_back(adapter);
    }
    EXPECT_EQ(component.OverallAction(), c.expected);
  }
}

}  // namespace
