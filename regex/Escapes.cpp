// Escape sequences and bracket classes: the character-level syntax read by the compiler.
#include "regex/Escapes.h"

#include <climits>
#include <cstring>

#include "regex/Pattern.h"

namespace {

template <class CharT>
CharSet<CharT> setOf(const char* members) {
  // The cast to unsigned char keeps codes above 127 from turning negative. The loop stops at the
  // terminating zero, so code 0 cannot be a member here.
  CharSet<CharT> s;
  for (; *members; ++members) s.add(static_cast<unsigned char>(*members));
  return s;
}

template <class CharT>
CharSet<CharT> rangeSet(std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
  CharSet<CharT> s;
  for (auto [lo, hi] : ranges) s.addRange(lo, hi);
  return s;
}

// The named classes of \p{Name}, matched with their braces, case included.
template <class CharT>
bool namedClass(const std::basic_string<CharT>& name, CharSet<CharT>& out) {
  struct Entry {
    const char* name;
    std::initializer_list<std::pair<unsigned, unsigned>> ranges;
  };
  static const Entry table[] = {
      {"{Lower}", {{'a', 'z'}}},
      {"{Upper}", {{'A', 'Z'}}},
      {"{Alpha}", {{'a', 'z'}, {'A', 'Z'}}},
      {"{Digit}", {{'0', '9'}}},
      {"{Alnum}", {{'a', 'z'}, {'A', 'Z'}, {'0', '9'}}},
      {"{Punct}", {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}}},
      {"{Graph}", {{0x21, 0x7E}}},
      {"{Print}", {{0x21, 0x7E}}},
      {"{Blank}", {{' ', ' '}, {'\t', '\t'}}},
      {"{Space}", {{0x20, 0x20}, {0x09, 0x0D}}},
      {"{Cntrl}", {{0x00, 0x1F}, {0x7F, 0x7F}}},
      {"{ASCII}", {{0x00, 0x7F}}},
      {"{XDigit}", {{'a', 'f'}, {'A', 'F'}, {'0', '9'}}},
  };
  for (const Entry& e : table) {
    std::size_t n = std::strlen(e.name);
    // The lengths must agree before the loop below indexes name by positions of e.name; this also
    // means a prefix such as "{Al}" never matches.
    if (name.size() != n) continue;
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i)
      same = name[i] == static_cast<CharT>(static_cast<unsigned char>(e.name[i]));
    if (same) {
      out = rangeSet<CharT>(e.ranges);
      return true;
    }
  }
  // An unknown name leaves out untouched, so the caller in readEscape goes on with its empty set
  // after reporting.
  return false;
}

// The value 0 to 15 of a hex digit in either case, or -1, which hexAt uses to give up on the whole
// group of digits.
template <class CharT>
int hexValue(CharT c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <class CharT>
bool isOctal(CharT c, char lo = '0', char hi = '7') {
  return c >= lo && c <= hi;
}

// The hexadecimal code of the next n characters, or -1 when they are not n hex digits.
template <class CharT>
long hexAt(const ParseState<CharT>& ps, int n) {
  if (ps.pos + n > ps.size()) return -1;
  long v = 0;
  for (int i = 0; i < n; ++i) {
    int d = hexValue(ps.text[static_cast<std::size_t>(ps.pos + i)]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Reads what follows \0: two octal digits, plus a third only when the first is 0 to 3, which keeps
// the code at or below 255 (octal 377). After \0, "101" gives 1*8+0 = 8, then 8*8+1 = 65, while
// "400" gives 4*8+0 = 32 and leaves the last 0 as ordinary text. A lone digit is an error.
template <class CharT>
CharT readOctal(ParseState<CharT>& ps) {
  int avail = ps.size() - ps.pos;
  // A missing character reads as code 0, which is no octal digit, so short text falls through to
  // the error below.
  CharT a = avail > 0 ? ps.text[static_cast<std::size_t>(ps.pos)] : CharT(0);
  CharT b = avail > 1 ? ps.text[static_cast<std::size_t>(ps.pos + 1)] : CharT(0);
  if (avail > 1 && isOctal(a, '0', '3') && isOctal(b)) {
    int code = (a - '0') * 8 + (b - '0');
    ps.pos += 2;
    if (!ps.atEnd() && isOctal(ps.peek())) code = code * 8 + (ps.take() - '0');
    return static_cast<CharT>(code);
  }
  if (avail > 1 && isOctal(a, '4', '7') && isOctal(b)) {
    ps.pos += 2;
    return static_cast<CharT>((a - '0') * 8 + (b - '0'));
  }
  // Steps over at most two characters, without passing the end of the text, and yields a space as
  // a placeholder.
  ps.pos += avail < 2 ? avail : 2;
  ps.report();
  return CharT(' ');
}

template <class CharT>
CharT readHex(ParseState<CharT>& ps) {
  // Where four digits are allowed they are tried first, so \x0041 is one character; \x41 followed
  // by a non-digit fails that try without moving pos and is read as two digits.
  if constexpr (RegexTraits<CharT>::hexDigits == 4) {
    long v = hexAt(ps, 4);
    if (v >= 0) {
      ps.pos += 4;
      return static_cast<CharT>(v);
    }
  }
  long v = hexAt(ps, 2);
  if (v >= 0) {
    ps.pos += 2;
    return static_cast<CharT>(v);
  }
  ps.report();  // \x needs its digits
  return CharT(' ');
}

// The complement over 0-255 of a negated class; ignoring case also takes out the other case
// of every ASCII letter in the set.
template <class CharT>
void negate(CharSet<CharT>& set, bool ignoreCase) {
  // The complement overwrites the set, so the original members are kept to find the case partners.
  // With case ignored, negating {a} first leaves A in the result; the loop then removes both A and
  // a.
  CharSet<CharT> before = set;
  set.complement256();
  if (!ignoreCase) return;
  for (std::uint32_t c = 'A'; c <= 'Z'; ++c)
    if (before.containsCode(c) || before.containsCode(c + 32)) {
      set.removeLow(c);
      set.removeLow(c + 32);
    }
}

// Members of a range: upward from lo to hi; the narrow instance wraps from 0xFF to 0x00.
template <class CharT>
bool addRange(CharSet<CharT>& set, CharT first, CharT last) {
  std::uint32_t lo = RegexTraits<CharT>::code(first), hi = RegexTraits<CharT>::code(last);
  if (lo <= hi) {
    set.addRange(lo, hi);
    return true;
  }
  // A reversed range wraps only when both ends fit in 0-255: 0xF0 to 0x10 becomes 0xF0-0xFF plus
  // 0x00-0x10. On false the set is unchanged and the caller reports.
  if (hi > 0xFF || lo > 0xFF) return false;  // a wide range reversed beyond 0xFF means nothing
  set.addRange(lo, 0xFF);
  set.addRange(0, hi);
  return true;
}

constexpr int kMaxClassDepth = 200;

}  // namespace

template <class CharT>
EscapeResult<CharT> readEscape(ParseState<CharT>& ps) {
  EscapeResult<CharT> r;
  // The letter is consumed before the switch, so readOctal, readHex and the brace search all start
  // at the character after it.
  CharT c = ps.take();
  auto set = [&r](CharSet<CharT> s, bool inv) {
    r.isSet = true;
    // Inversion is only flagged, not applied to the set; whoever uses the result must complement
    // it, as readBracketClass does through negate.
    r.inverted = inv;
    r.set = std::move(s);
  };
  switch (c) {
    case 'd':
    case 'D': {
      // Built once per character type; the lambda takes its set by value, so filling r copies the
      // shared one and leaves it intact.
      static const CharSet<CharT> digits = setOf<CharT>("0123456789");
      set(digits, c == 'D');
      break;
    }
    case 'w':
    case 'W': {
      static const CharSet<CharT> word =
          rangeSet<CharT>({{'a', 'z'}, {'A', 'Z'}, {'0', '9'}, {'_', '_'}});
      set(word, c == 'W');
      break;
    }
    case 's':
    case 'S': {
      static const CharSet<CharT> space = setOf<CharT>(" \t\r\n\f");
      set(space, c == 'S');
      break;
    }
    case 'p':
    case 'P': {
      CharSet<CharT> members;
      int close = -1;
      if (!ps.atEnd() && ps.peek() == '{') {
        auto at = ps.text.find(CharT('}'), static_cast<std::size_t>(ps.pos));
        if (at != std::basic_string<CharT>::npos) close = static_cast<int>(at);
      }
      if (close < 0) {
        ps.report();
      } else {
        // The name keeps both braces, as namedClass expects: in \p{Lower} pos is 2 and close is 8,
        // giving 7 characters.
        auto name = ps.text.substr(static_cast<std::size_t>(ps.pos),
                                   static_cast<std::size_t>(close - ps.pos + 1));
        ps.pos = close + 1;
        if (!namedClass(name, members)) ps.report();
      }
      set(std::move(members), c == 'P');
      break;
    }
    case 't':
      r.ch = '\t';
      break;
    case 'n':
      r.ch = '\n';
      break;
    case 'r':
      r.ch = '\r';
      break;
    case 'f':
      r.ch = '\f';
      break;
    case 'a':
      r.ch = '\a';
      break;
    case 'e':
      r.ch = '\r';
      break;  // the carriage return, as the system has always read it
    case '0':
      r.ch = readOctal(ps);
      break;
    case 'x':
      r.ch = readHex(ps);
      break;
    case 'Q':
      r.quote = true;
      break;
    default:
      // Any other character stands for itself, so an escaped bracket, hyphen or backslash comes
      // back as a plain character.
      r.ch = c;
      break;
  }
  return r;
}

// Members are gathered left to right into one set, with a recursive call for each nested bracket,
// which consumes its own "]". Negation comes last and so covers the whole class, intersections
// included.
template <class CharT>
CharSet<CharT> readBracketClass(ParseState<CharT>& ps, int depth) {
  CharSet<CharT> set;
  bool negated = false;
  if (depth > kMaxClassDepth) {  // deeper nesting than any real pattern: refuse, do not crash
    ps.report();
    ps.pos = ps.size();
    return set;
  }
  if (!ps.atEnd() && ps.peek() == '^') {
    negated = true;
    ++ps.pos;
  }
  // Moving pos to the end stops this loop and those of all enclosing calls, each of which then
  // finds no "]" and reports as well.
  auto skipRest = [&ps] {
    ps.report();
    ps.pos = ps.size();
  };
  // The escape after a backslash; false when the text ended there or \Q ended the class.
  auto classEscape = [&ps, &skipRest](EscapeResult<CharT>& e) {
    if (ps.atEnd()) {
      ps.report();
      return false;
    }
    e = readEscape(ps);
    if (e.quote) {
      skipRest();
      return false;
    }
    return true;
  };
  // A "]" directly after the opening closes the class, so [] is an empty set and a literal "]" has
  // to be escaped.
  while (!ps.atEnd() && ps.peek() != ']') {
    CharT c = ps.take();
    if (c == '[') {
      set.unite(readBracketClass(ps, depth + 1));
      continue;
    }
    if (c == '&' && !ps.atEnd() && ps.peek() == '&') {
      ++ps.pos;
      if (!ps.atEnd() && ps.peek() == '[') {
        ++ps.pos;
        // The intersection applies to what has been gathered so far, and later members are added
        // afterwards: [a-c&&[b]d] narrows a-c to b, then adds d. A single "&" is an ordinary
        // member.
        set.intersect(readBracketClass(ps, depth + 1));
      } else {
        skipRest();
      }
      continue;
    }
    if (c == '\\') {
      EscapeResult<CharT> e;
      if (!classEscape(e)) continue;
      if (e.isSet) {
        // An inverted escape is complemented as a negated class is, case partners included.
        if (e.inverted) negate(e.set, (ps.flags & BasicPattern<CharT>::IgnoreCase) != 0);
        set.unite(e.set);
        // A set cannot start a range, so a hyphen after it is read as a new member: [\d-z] holds
        // the digits, "-" and z.
        continue;
      }
      // An escaped character goes on to the range test below and may therefore begin a range.
      c = e.ch;
    }
    if (ps.atEnd() || ps.peek() != '-') {
      set.add(RegexTraits<CharT>::code(c));
      continue;
    }
    ++ps.pos;  // the range's "-"
    if (ps.atEnd()) {
      ps.report();
      continue;
    }
    CharT last = ps.take();
    if (last == '\\') {
      EscapeResult<CharT> e;
      if (!classEscape(e)) continue;
      if (e.isSet) {
        ps.report();
        continue;
      }
      last = e.ch;
    } else if (last == '[' || last == ']' || last == '-' || last == '&') {
      // These must be escaped to end a range. A hyphen just before the closing bracket is thus an
      // error, as in [a-], whereas a leading one, as in [-a], is a plain member.
      skipRest();
      continue;
    }
    if (!addRange(set, c, last)) ps.report();
  }
  if (!ps.atEnd() && ps.peek() == ']') {
    ++ps.pos;
  } else {
    ps.report();
    // An unclosed class drops its partial members; with "^" the negation below still runs on the
    // emptied set.
    set.clear();
  }
  if (negated) negate(set, (ps.flags & BasicPattern<CharT>::IgnoreCase) != 0);
  return set;
}

// The templates are defined in this source file, so other sources can link only against the
// character types instantiated here.
template EscapeResult<char> readEscape(ParseState<char>&);
template EscapeResult<wchar_t> readEscape(ParseState<wchar_t>&);
template CharSet<char> readBracketClass(ParseState<char>&, int);
template CharSet<wchar_t> readBracketClass(ParseState<wchar_t>&, int);
