// Comparing version texts part by part, and summing the action words of a discovery up into
// the update decision.
#pragma once

#include <string>
#include <vector>

#include "framework/Records.h"

namespace framework {

std::vector<std::wstring> SplitVersion(const std::wstring& text, wchar_t separator);
// -1 when a is lower, 0 when equal, 1 when a is higher.
int ComparePartLists(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b);

// The action word of a comparison of the package's version against the adapter's:
// 0 "rewrite", 1 "upgrade", -1 "downgrade", anything else "unknown".
std::wstring ActionWord(int comparison);

// The package's version first: 1 when a is newer than b, 0 equal, -1 older.
int CompareVersionTexts(const std::wstring& a, const std::wstring& b);

// The summary of all action words; a flash is due on kActionUpgrade, or when forced.
enum OverallActionCode : int {
  kActionNone = 0,       // no "upgrade", "downgrade" or "rewrite" at all
  kActionUpgrade = 1,    // at least one "upgrade"
  kActionRewrite = 2,    // only "rewrite" besides words that are no action
  kActionDowngrade = 4,  // no "upgrade", at least one "downgrade"
};
OverallActionCode SummarizeActions(const std::vector<AdapterEntry>& adapters);

}  // namespace framework
