// Splitting and comparing version texts part by part.
#pragma once

#include <string>
#include <vector>

std::vector<std::wstring> SplitVersion(const std::wstring& text, wchar_t separator);
// -1 when a is lower, 0 when equal, 1 when a is higher.
int ComparePartLists(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b);
