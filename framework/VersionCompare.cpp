// Version texts are compared part by part: numeric parts by value, all others as texts.
#include "framework/VersionCompare.h"

#include <climits>
#include <cwchar>

#include "regex/Matcher.h"
#include "regex/Pattern.h"

namespace framework {

namespace {

// Compiled once, by the engine's cache; each part is read in place.
bool IsNumericPart(const std::wstring& part) {
  return UPattern::compileCached(L"\\d+")->newMatcherOn(part)->matchWhole();
}

// Decimal value of a part of the digits 0-9; values beyond 32 bits saturate rather than
// wrap, so a huge part still counts as higher than any ordinary one.
long long PartValue(const std::wstring& part) {
  long long value = 0;
  for (wchar_t c : part) {
    value = value * 10 + (c - L'0');
    if (value >= INT_MAX) return INT_MAX;
  }
  return value;
}

// What a comparison of the package's version against the adapter's means, in the order in
// which the summary lets one word outweigh the others; any other word is no action.
struct Action {
  int comparison;
  const wchar_t* word;
  OverallActionCode code;
};
constexpr Action kActions[] = {
    {1, L"upgrade", kActionUpgrade},
    {-1, L"downgrade", kActionDowngrade},
    {0, L"rewrite", kActionRewrite},
};

}  // namespace

std::vector<std::wstring> SplitVersion(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (std::size_t p = text.find(separator, start); p != std::wstring::npos;
       p = text.find(separator, start)) {
    parts.push_back(text.substr(start, p - start));
    start = p + 1;
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  return parts;
}

int ComparePartLists(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i >= b.size()) return 1;
    if (IsNumericPart(a[i]) && IsNumericPart(b[i])) {
      const long long va = PartValue(a[i]);
      const long long vb = PartValue(b[i]);
      if (va < vb) return -1;
      if (va > vb) return 1;
      continue;
    }
    const int order = std::wcscmp(a[i].c_str(), b[i].c_str());
    if (order < 0) return -1;
    if (order > 0) return 1;
  }
  return b.size() > a.size() ? -1 : 0;
}

std::wstring ActionWord(int comparison) {
  for (const Action& action : kActions)
    if (action.comparison == comparison) return action.word;
  return L"unknown";
}

int CompareVersionTexts(const std::wstring& a, const std::wstring& b) {
  return ComparePartLists(SplitVersion(a, L'.'), SplitVersion(b, L'.'));
}

OverallActionCode SummarizeActions(const std::vector<AdapterEntry>& adapters) {
  int flags = 0;
  for (const AdapterEntry& adapter : adapters)
    for (const FirmwareItem& item : adapter.fw_items)
      for (const Action& action : kActions)
        if (item.action == action.word) flags |= action.code;
  for (const Action& action : kActions)
    if (flags & action.code) return action.code;
  return kActionNone;
}

}  // namespace framework
