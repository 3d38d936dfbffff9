#include "framework/WholeMatch.h"

#include <vector>

#include "regex/Matcher.h"

namespace framework {

template <class CharT>
bool WholeMatchGroup(const BasicPattern<CharT>* pattern, const std::basic_string<CharT>& text,
                     std::basic_string<CharT>& group) {
  if (pattern == nullptr) return false;
  const auto matcher = pattern->newMatcher(text);
  if (!matcher || !matcher->matchWhole()) return false;
  const std::vector<std::basic_string<CharT>> groups = matcher->groupTexts(false);
  if (groups.empty()) return false;
  group = groups.front();
  return true;
}

template bool WholeMatchGroup(const Pattern*, const std::string&, std::string&);
template bool WholeMatchGroup(const UPattern*, const std::wstring&, std::wstring&);

}  // namespace framework
