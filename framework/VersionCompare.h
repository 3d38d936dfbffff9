// Splitting and comparing version texts part by part.
#pragma once

#include <string>
#include <vector>

std::vector<std::wstring> SplitVersion(const std::wstring& text, wchar_t separator);
// -1 when a is lower, 0 when equal, 1 when a is higher.
int ComparePartLists(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b);

// The action word of a comparison of the package's version against the adapter's:
// 0 "rewrite", 1 "upgrade", -1 "downgrade", anything else "unknown".
std::wstring ActionWord(int comparison);
