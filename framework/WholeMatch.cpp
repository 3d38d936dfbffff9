#include "framework/WholeMatch.h"

#include "regex/Matcher.h"

namespace framework {

template <class CharT>
LineMatch WholeMatchGroup(const BasicPattern<CharT>* pattern, const std::basic_string<CharT>& text,
                          std::basic_string<CharT>& group) {
  if (pattern == nullptr) return LineMatch::NoMatch;
  const auto matcher = pattern->newMatcherOn(text);
  if (!matcher->matchWhole())
    return matcher->budgetExhausted() ? LineMatch::GaveUp : LineMatch::NoMatch;
  // The texts of all groups only when group 1 is unset: they tell a pattern without groups
  // from a group that took no part.
  if (matcher->groupStart(1) < 0 && matcher->groupTexts(false).empty()) return LineMatch::NoMatch;
  group = matcher->groupText(1);
  return LineMatch::Matched;
}

template LineMatch WholeMatchGroup(const Pattern*, const std::string&, std::string&);
template LineMatch WholeMatchGroup(const UPattern*, const std::wstring&, std::wstring&);

std::string GaveUpMessage(const std::string& what) {
  return "ERROR! : Matching " + what + " ran out of the pattern engine's budget.\n";
}

std::string OutputLine(const std::string& tool, std::size_t number) {
  return "line " + std::to_string(number) + " of the " + tool + "'s output";
}

}  // namespace framework
