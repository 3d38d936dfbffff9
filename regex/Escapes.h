// The escape sequences and bracket classes of the pattern syntax, read for the compiler.
#pragma once

#include "regex/CharSet.h"
#include "regex/ParseState.h"

// What an escape sequence stands for: one character or a set.
template <class CharT>
struct EscapeResult {
  bool isSet = false;
  bool inverted = false;
  bool quote = false;  // \Q: quoted text follows
  CharT ch = 0;
  CharSet<CharT> set;
};

// Reads the escape at pos (just after the backslash; the caller has checked it exists).
template <class CharT>
EscapeResult<CharT> readEscape(ParseState<CharT>& ps);

// Reads a bracket class with pos just after "["; negation is already applied to the result.
template <class CharT>
CharSet<CharT> readBracketClass(ParseState<CharT>& ps, int depth = 0);
