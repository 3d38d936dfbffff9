// Reading one value out of a tool's line: group 1 of a pattern that must match the whole text.
#pragma once

#include <string>

#include "regex/Pattern.h"

namespace framework {

// True when the pattern matches all of text and has a group 1, which is then stored in group;
// false (group untouched) for no pattern, no whole match or a pattern without groups.
template <class CharT>
bool WholeMatchGroup(const BasicPattern<CharT>* pattern, const std::basic_string<CharT>& text,
                     std::basic_string<CharT>& group);

extern template bool WholeMatchGroup(const Pattern*, const std::string&, std::string&);
extern template bool WholeMatchGroup(const UPattern*, const std::wstring&, std::wstring&);

}  // namespace framework
