// Reading one value out of a tool's line: group 1 of a pattern that must match the whole text.
#pragma once

#include <cstddef>
#include <string>

#include "regex/Pattern.h"

namespace framework {

enum class LineMatch {
  NoMatch,  // the text does not match (or there is no pattern, or it has no group)
  Matched,  // group 1 stored
  GaveUp,   // the engine ran out of its budget: no answer about the text
};

// Matches all of text, read in place (it is not copied); on Matched, group 1 is stored in
// group, which is otherwise left untouched.
template <class CharT>
LineMatch WholeMatchGroup(const BasicPattern<CharT>* pattern, const std::basic_string<CharT>& text,
                          std::basic_string<CharT>& group);

extern template LineMatch WholeMatchGroup(const Pattern*, const std::string&, std::string&);
extern template LineMatch WholeMatchGroup(const UPattern*, const std::wstring&, std::wstring&);

// The log line for a match that gave up: a give-up is no answer, so whatever read the text
// cannot go on as if it had not matched. what names the text, e.g. "line 3 of the QLogic query
// tool's output".
std::string GaveUpMessage(const std::string& what);

// "line N of the TOOL's output", N counted from 1.
std::string OutputLine(const std::string& tool, std::size_t number);

}  // namespace framework
