// The compiler's reading position in a pattern text, shared by the sequence parser and the
// escape and bracket-class readers (Escapes.h), and its syntax-error report.
#pragma once

#include <string>

template <class CharT>
struct ParseState {
  using String = std::basic_string<CharT>;

  String text;  // during the expansion of a named reference: the named pattern's text
  unsigned long flags = 0;
  int pos = 0;  // index of the next character to read
  bool error = false;
  int reports = 0;  // syntax errors found so far, shown or not

  bool atEnd() const { return pos >= static_cast<int>(text.size()); }
  int size() const { return static_cast<int>(text.size()); }
  CharT peek() const { return text[static_cast<std::size_t>(pos)]; }
  CharT take() { return text[static_cast<std::size_t>(pos++)]; }

  // Writes the pattern, a caret under the character just read and the message to the
  // standard error stream, and marks the compile as failed. Only the first kShownReports of
  // one compile are written: a deeply nested pattern finds one error per level.
  void report();
  // After a failed compile: one line with the number of reports not written, if any.
  void reportOmitted() const;
  static constexpr int kShownReports = 8;
};

template <>
void ParseState<char>::report();
template <>
void ParseState<wchar_t>::report();
