// Escapes and bracket classes: the exact member set of each, found by matching every code from
// 0 to 255 (and, in the wide instance, a few codes above) as a one-character subject.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

// Runs a table of small patterns through the regex compiler and compares what each one accepts
// with a predicate written by hand in C++. One row of the table becomes one test, which hands its
// row to the same check for char and then for wchar_t. The check compiles the pattern once, tries
// the codes one at a time and gathers the ones that disagree, so a single failure shows the whole
// wrong set. The predicates know nothing of the engine, so the expected sets can't inherit a
// mistake from it.
constexpr unsigned long I = Pattern::IgnoreCase, S = Pattern::DotAll, D = Pattern::UnixLines;

// The predicates spell out ASCII ranges instead of calling the cctype functions, so the locale
// can't change an expected set: codes from 0x80 up are never letters here.
bool Lower(int c) {
  return c >= 'a' && c <= 'z';
}
bool Upper(int c) {
  return c >= 'A' && c <= 'Z';
}
bool Alpha(int c) {
  return Lower(c) || Upper(c);
}
bool Digit(int c) {
  return c >= '0' && c <= '9';
}
bool Word(int c) {
  return Alpha(c) || Digit(c) || c == '_';
}
// Vertical tab (11) is left out on purpose, because the row for \s expects it not to match. The
// row for \p{Space} accepts 9 to 13 with a predicate of its own, so adding 11 here would break the
// \s and \S rows.
bool Space(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
// The range stops short of the blank (0x20) and of 0x7F. The \p{Print} row uses it as well, so
// that class is expected to refuse a blank.
bool Graph(int c) {
  return c >= 0x21 && c <= 0x7E;
}
// Defined as what is left of Graph, so '_' (0x5F) belongs here and to Word at the same time.
bool Punct(int c) {
  return Graph(c) && !Alpha(c) && !Digit(c);
}
// Lower case is enough, since the one row that uses it also requires Lower.
bool Vowel(int c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

struct ClassCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  const char* pattern;
  unsigned long flags;
  // A plain function pointer, so a lambda in the table can convert to it only while it captures
  // nothing.
  bool (*member)(int);
  // One answer covers all the codes in kAbove; a pattern that takes some of them and refuses
  // others can't be described by a row.
  bool above255;  // whether codes above 255 match (wide instance)
};

// Backslashes are doubled for C++, so "\\x41" reaches the compiler as \x41. An octal escape has a
// leading zero: \0101 is 1*64 + 0*8 + 1 = 65, 'A'. Two differences are easy to get wrong when
// adding rows. Bracket classes expect no match above 255 even when negated, so \D takes 0x100 but
// [\D] and [^] don't. With IgnoreCase, \x41 alone stays exact, while [\x41] takes both 'A' and
// 'a'.
const ClassCase kCases[] = {
    // Class escapes outside brackets; the inverted ones take everything else, above 255 too.
    {"Digit", "\\d", 0, Digit, false},
    {"NotDigit", "\\D", 0, [](int c) { return !Digit(c); }, true},
    {"WordCharacter", "\\w", 0, Word, false},
    {"NotWordCharacter", "\\W", 0, [](int c) { return !Word(c); }, true},
    {"WhiteSpaceWithoutVerticalTab", "\\s", 0, Space, false},
    {"NotWhiteSpace", "\\S", 0, [](int c) { return !Space(c); }, true},
    {"NamedLower", "\\p{Lower}", 0, Lower, false},
    {"NamedUpper", "\\p{Upper}", 0, Upper, false},
    {"NamedAlpha", "\\p{Alpha}", 0, Alpha, false},
    {"NamedDigit", "\\p{Digit}", 0, Digit, false},
    {"NamedAlnum", "\\p{Alnum}", 0, [](int c) { return Alpha(c) || Digit(c); }, false},
    {"NamedPunct", "\\p{Punct}", 0, Punct, false},
    {"NamedGraph", "\\p{Graph}", 0, Graph, false},
    {"NamedPrintWithoutSpace", "\\p{Print}", 0, Graph, false},
    {"NamedBlank", "\\p{Blank}", 0, [](int c) { return c == ' ' || c == '\t'; }, false},
    {"NamedSpaceWithVerticalTab", "\\p{Space}", 0,
     [](int c) { return c == ' ' || (c >= 9 && c <= 13); }, false},
    {"NamedCntrl", "\\p{Cntrl}", 0, [](int c) { return c <= 0x1F || c == 0x7F; }, false},
    {"NamedAscii", "\\p{ASCII}", 0, [](int c) { return c <= 0x7F; }, false},
    {"NamedXDigit", "\\p{XDigit}", 0,
     [](int c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }, false},
    {"NamedInverted", "\\P{Alpha}", 0, [](int c) { return !Alpha(c); }, true},
    // Dot.
    {"Dot", ".", 0, [](int c) { return c != '\n' && c != '\r'; }, true},
    {"DotUnixLines", ".", D, [](int c) { return c != '\n'; }, true},
    {"DotAll", ".", S, [](int) { return true; }, true},
    {"DotIgnoresCaseFlag", ".", I, [](int c) { return c != '\n' && c != '\r'; }, true},
    // Single-character escapes.
    {"Tab", "\\t", 0, [](int c) { return c == 9; }, false},
    {"LineFeed", "\\n", 0, [](int c) { return c == 10; }, false},
    {"CarriageReturn", "\\r", 0, [](int c) { return c == 13; }, false},
    {"FormFeed", "\\f", 0, [](int c) { return c == 12; }, false},
    {"Bell", "\\a", 0, [](int c) { return c == 7; }, false},
    {"EscapeIsCarriageReturn", "\\e", 0, [](int c) { return c == 13; }, false},
    {"OctalThreeDigits", "\\0101", 0, [](int c) { return c == 'A'; }, false},
    {"OctalTwoDigits", "\\041", 0, [](int c) { return c == '!'; }, false},
    {"OctalHighest", "\\0377", 0, [](int c) { return c == 0xFF; }, false},
    {"OctalZero", "\\000", 0, [](int c) { return c == 0; }, false},
    {"Hex", "\\x41", 0, [](int c) { return c == 'A'; }, false},
    {"HexLowerCaseDigits", "\\xff", 0, [](int c) { return c == 0xFF; }, false},
    {"HexZero", "\\x00", 0, [](int c) { return c == 0; }, false},
    {"LetterWithoutEntry", "\\c", 0, [](int c) { return c == 'c'; }, false},
    {"VerticalTabLetter", "\\v", 0, [](int c) { return c == 'v'; }, false},
    {"EndOfQuoteOutsideQuote", "\\E", 0, [](int c) { return c == 'E'; }, false},
    {"EscapedDot", "\\.", 0, [](int c) { return c == '.'; }, false},
    {"EscapedBar", "\\|", 0, [](int c) { return c == '|'; }, false},
    // Bracket classes.
    {"EmptyClass", "[]", 0, [](int) { return false; }, false},
    {"NegatedEmptyClass", "[^]", 0, [](int) { return true; }, false},
    {"MinusFirst", "[-a]", 0, [](int c) { return c == '-' || c == 'a'; }, false},
    {"MinusAfterRange", "[a-c-e]", 0,
     [](int c) { return (c >= 'a' && c <= 'c') || c == '-' || c == 'e'; }, false},
    {"HexRange", "[\\x00-\\x1F]", 0, [](int c) { return c <= 0x1F; }, false},
    {"InvertedEscapeInClass", "[\\D]", 0, [](int c) { return !Digit(c); }, false},
    {"Intersection", "[a-z&&[^aeiou]]", 0, [](int c) { return Lower(c) && !Vowel(c); }, false},
    {"NestedUnion", "[a[bc]]", 0, [](int c) { return c >= 'a' && c <= 'c'; }, false},
    {"SingleAmpersand", "[a&b]", 0, [](int c) { return c == 'a' || c == '&' || c == 'b'; }, false},
    {"NegatedNestedNegation", "[^[^a]]", 0, [](int c) { return c == 'a'; }, false},
    {"WordWithoutDigits", "[\\w&&[^\\d]]", 0, [](int c) { return Alpha(c) || c == '_'; }, false},
    {"RangeOfEscapes", "[\\x41-\\x43]", 0, [](int c) { return c >= 'A' && c <= 'C'; }, false},
    {"RangeEndEscape", "[a-\\x63]", 0, [](int c) { return c >= 'a' && c <= 'c'; }, false},
    {"RangeStartEscape", "[\\t-\\r]", 0, [](int c) { return c >= 9 && c <= 13; }, false},
    {"MinusAfterSet", "[\\d-z]", 0, [](int c) { return Digit(c) || c == '-' || c == 'z'; }, false},
    {"EscapedClosingBracket", "[\\]]", 0, [](int c) { return c == ']'; }, false},
    {"EscapedBackslash", "[\\\\]", 0, [](int c) { return c == '\\'; }, false},
    {"SpaceInClass", "[\\s]", 0, Space, false},
    {"NotSpaceInClass", "[\\S]", 0, [](int c) { return !Space(c); }, false},
    {"NegatedSpace", "[^\\s]", 0, [](int c) { return !Space(c); }, false},
    {"NamedAndEscapeInClass", "[\\p{Alpha}\\d]", 0, [](int c) { return Alpha(c) || Digit(c); },
     false},
    {"InvertedNamedInClass", "[\\P{Alpha}]", 0, [](int c) { return !Alpha(c); }, false},
    {"MetaCharactersAreLiteral", "[.*+?{}()|$]", 0,
     [](int c) { return std::string(".*+?{}()|$").find(char(c)) != std::string::npos; }, false},
    {"CaretNotFirst", "[a^]", 0, [](int c) { return c == 'a' || c == '^'; }, false},
    {"AnchorEscapesArePlainInClass", "[\\b\\B\\A\\G\\Z\\z\\1]", 0,
     [](int c) { return std::string("bBAGZz1").find(char(c)) != std::string::npos; }, false},
    {"HighBytes", "[\\xE0-\\xEF]", 0, [](int c) { return c >= 0xE0 && c <= 0xEF; }, false},
    {"NegatedAscii", "[^\\x00-\\x7F]", 0, [](int c) { return c >= 0x80; }, false},
    {"MembersHeldOnce", "[aaa-ba]", 0, [](int c) { return c == 'a' || c == 'b'; }, false},
    // Case folding.
    {"IgnoreCaseLetter", "a", I, [](int c) { return c == 'a' || c == 'A'; }, false},
    {"IgnoreCaseHexIsExact", "\\x41", I, [](int c) { return c == 'A'; }, false},
    {"IgnoreCaseOctalIsExact", "\\0141", I, [](int c) { return c == 'a'; }, false},
    {"IgnoreCaseClassMember", "[\\x41]", I, [](int c) { return c == 'a' || c == 'A'; }, false},
    {"IgnoreCaseRange", "[A-C]", I,
     [](int c) { return (c >= 'a' && c <= 'c') || (c >= 'A' && c <= 'C'); }, false},
    {"IgnoreCaseNegatedTakesOutBothCases", "[^a]", I, [](int c) { return c != 'a' && c != 'A'; },
     false},
    {"IgnoreCaseNegatedUpper", "[^B]", I, [](int c) { return c != 'b' && c != 'B'; }, false},
    {"IgnoreCaseQuote", "\\Qa\\E", I, [](int c) { return c == 'a' || c == 'A'; }, false},
    {"IgnoreCaseDigitClass", "\\d", I, Digit, false},
    {"IgnoreCaseNamedClass", "\\p{Lower}", I, Alpha, false},
    {"IgnoreCaseInvertedNamedClass", "\\P{Lower}", I, [](int c) { return !Alpha(c); }, true},
    // An inverted escape in brackets loses the case partners of its letters, as [^...] does.
    {"IgnoreCaseInvertedNamedInClass", "[\\P{Lower}]", I, [](int c) { return !Alpha(c); }, false},
    {"IgnoreCaseInvertedNamedInClassUpper", "[\\P{Upper}]", I, [](int c) { return !Alpha(c); },
     false},
    {"IgnoreCaseInvertedWordInClass", "[\\W]", I, [](int c) { return !Word(c); }, false},
};

// Codes above 255 that the wide instance also tries.
const int kAbove[] = {0x100, 0x17F, 0x4142, 0xFFFF, 0x1F600};

// Returns void because ASSERT_TRUE leaves the function with a bare return.
template <class C>
void Check(const ClassCase& c) {
  std::unique_ptr<BasicPattern<C>> p = MustCompile<C>(c.pattern, c.flags);
  // Stops before the loops would dereference a null pattern.
  ASSERT_TRUE(p);
  std::vector<int> wrong;
  for (int code = 0; code <= 255; ++code) {
    // The count constructor keeps code 0 as a real character. In the narrow instance 0xE0 becomes
    // a char that is negative where char is signed, so rows such as [\xE0-\xEF] also cover
    // negative subject characters.
    std::basic_string<C> subject(1, static_cast<C>(static_cast<unsigned char>(code)));
    // Catches both directions: a member that is refused and a non-member that is accepted.
    if (p->matches(subject) != c.member(code)) wrong.push_back(code);
  }
  // Must stay out of the narrow instance: cast to an 8-bit char, 0x100 would become 0 and be held
  // against the wrong expectation.
  if constexpr (sizeof(C) > 1) {
    // Where wchar_t has 16 bits, 0x1F600 is cut to 0xF600, which is still above 255, so the
    // expectation holds there too.
    for (int code : kAbove)
      if (p->matches(std::basic_string<C>(1, static_cast<C>(code))) != c.above255)
        wrong.push_back(code);
  }
  std::string list;
  for (int code : wrong) {
    // The longest entry, " 0x1F600", needs 9 bytes with its terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, " 0x%02X", code);
    list += hex;
  }
  EXPECT_TRUE(wrong.empty()) << InstanceName<C>() << " " << c.pattern
                             << ": membership wrong for codes" << list;
}

class CharClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(CharClasses, NarrowAndWide) {
  // A failed assertion inside Check ends only that call, so the wide instance is still tried after
  // the narrow one fails.
  Check<char>(GetParam());
  Check<wchar_t>(GetParam());
}

// Test names come out as Cases/CharClasses.NarrowAndWide/Digit, so one row can be picked with a
// filter. The prefix also keeps these tests in a different suite from the plain CharClasses test
// below.
INSTANTIATE_TEST_SUITE_P(Cases, CharClasses, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The character 0x00 is a member like any other, in a subject of several characters too.
TEST(CharClasses, NulInsideSubject) {
  // The pattern spells the zero as an escape, so its own text holds no zero character and can be
  // passed as an ordinary C string.
  std::unique_ptr<Pattern> p = MustCompile<char>("a[\\x00]b");
  ASSERT_TRUE(p);
  // The length is needed: built from the pointer alone, the string would end at the zero and hold
  // just "a".
  EXPECT_TRUE(p->matches(std::string("a\0b", 3)));
  std::unique_ptr<UPattern> w = MustCompile<wchar_t>("a[\\x00]b");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->matches(std::wstring(L"a\0b", 3)));
}

}  // namespace
}  // namespace regextest
