// Rules in which the narrow and the wide instance differ: ranges that wrap, \x with four digits,
// complements over 0..255, characters above 255.
#include <clocale>
#include <cwctype>
#include <string>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

template <class C>
struct Case {
  const C* pattern;
  unsigned long flags;
  std::basic_string<C> subject;
  bool matches;
};

template <class C>
void Expect(const Case<C>& c) {
  std::unique_ptr<BasicPattern<C>> p;
  std::string err = CaptureStderr([&] { p = BasicPattern<C>::compile(c.pattern, c.flags); });
  ASSERT_TRUE(p) << err;
  EXPECT_EQ(p->matches(c.subject), c.matches);
}

// Narrow ranges count upward and wrap from 0xFF to 0x00.
TEST(NarrowRules, ReversedRangeWraps) {
  std::unique_ptr<Pattern> p = MustCompile<char>("[z-a]");
  ASSERT_TRUE(p);
  int members = 0;
  for (int c = 0; c <= 255; ++c) {
    bool in = p->matches(std::string(1, static_cast<char>(c)));
    EXPECT_EQ(in, c >= 'z' || c <= 'a') << c;
    members += in;
  }
  EXPECT_EQ(members, 232);
}

TEST(NarrowRules, Table) {
  const Case<char> cases[] = {
      {"[\\xF0-\\x0F]", 0, "\xF5", true},
      {"[\\xF0-\\x0F]", 0, "\x05", true},
      {"[\\xF0-\\x0F]", 0, "\x10", false},
      {"\\x4142", 0, "A42", true},  // two digits only
      {"\\x4142", 0, "A", false},
      {"[\\x80-\\xFF]+", 0, "\x80\xE9\xFF", true},
      {"\\xE9", Pattern::IgnoreCase, "\xC9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Expect(c);
  }
}

TEST(WideRules, Table) {
  const Case<wchar_t> cases[] = {
      {L"\\x4142", 0, L"\u4142", true},  // four digits when four follow
      {L"\\x4142", 0, L"A42", false},
      {L"\\x414", 0, L"A4", true},  // otherwise two
      {L"\\x41g", 0, L"Ag", true},
      {L"\\x00e9", 0, L"\u00e9", true},
      {L"[\\x0100-\\x0102]+", 0, L"\u0100\u0101\u0102", true},
      {L"[\\x0100-\\x0102]", 0, L"\u00ff", false},
      {L"[\\x0100-\\x0102]", 0, L"\u0103", false},
      {L"[a-\\x0101]+", 0, L"a\u00ff\u0100\u0101", true},
      {L"[a-\\x0101]", 0, L"\u0102", false},
      // Complements cover 0..255 only; inverted escapes outside brackets take everything else.
      {L"[^a]", 0, L"\u0100", false},
      {L"[^a]", 0, L"\u00ff", true},
      {L"[\\W]", 0, L"\u4142", false},
      {L"\\W", 0, L"\u4142", true},
      {L"\\P{Alpha}", 0, L"\U0001F600", true},
      {L".", 0, L"\U0001F600", true},
      {L"\u4142+\U0001F600", 0, L"\u4142\u4142\U0001F600", true},
      {L"[\u4142\u4143]", 0, L"\u4143", true},
      // towlower in the default locale folds ASCII letters only.
      {L"\u0100", UPattern::IgnoreCase, L"\u0101", false},
      {L"a\u0100", UPattern::IgnoreCase, L"A\u0100", true},
      // A range too large to fold member by member keeps the members folded beside it.
      {L"[\\x0100\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"\u0100", true},
      {L"[\\x0100\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"\U0010FFFF", true},
      {L"[\\x0100\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"\uFFFF", false},
      {L"[a\\x0100-\\x0102\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"\u0101", true},
      {L"[a\\x0100-\\x0102\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"A", true},
      {L"[\U00010000-\U0010FFFF\\x0100]", UPattern::IgnoreCase, L"\u0100", true},
      {L"[\\x0100\\x0300\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"\u0300", true},
      {L"[\\x0100\\x0300\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"\u0200", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Bytes(std::wstring(c.pattern)));
    Expect(c);
  }
}

// The program keeps the default locale; a caller in a locale that folds more letters gets
// each class folded by that locale's rules, huge ranges included.
TEST(WideRules, ClassesFoldByTheLocaleInUse) {
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "C.UTF-8") || std::towlower(0x130) != L'i') {
    std::setlocale(LC_CTYPE, before.c_str());
    GTEST_SKIP() << "no C.UTF-8 locale that folds U+0130";
  }
  const Case<wchar_t> cases[] = {
      {L"[\\x0130-\U0010FFFF]", UPattern::IgnoreCase, L"\u0130", true},
      {L"[\\x0130-\U0010FFFF]", UPattern::IgnoreCase, L"I", true},
      {L"[\\x0130-\U0010FFFF]", UPattern::IgnoreCase, L"\u0141", true},
      {L"[\\x0130-\U0010FFFF]", UPattern::IgnoreCase, L"\u0101", false},
      {L"[\\x0100\U00010000-\U0010FFFF]", UPattern::IgnoreCase, L"\u0101", true},
      {L"[\\x0100-\\x0101]", UPattern::IgnoreCase, L"\u0102", false},
      {L"[\\x0130-\U0010FFFF]", 0, L"I", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Bytes(std::wstring(c.pattern)) + " " + std::to_string(c.subject[0]));
    Expect(c);
  }
  std::setlocale(LC_CTYPE, before.c_str());
}

TEST(WideRules, PositionsCountWideCharacters) {
  std::unique_ptr<UPattern> p = MustCompile<wchar_t>("b+");
  ASSERT_TRUE(p);
  std::unique_ptr<UMatcher> m = p->newMatcher(L"\u4142\U0001F600bb");
  ASSERT_TRUE(m->findFirst());
  EXPECT_EQ(m->groupStart(0), 2);
  EXPECT_EQ(m->groupEnd(0), 4);
}

}  // namespace
}  // namespace regextest
