// Syntax errors: compile returns null and the report on the standard error stream is exact. The
// wide instance writes the same bytes.
#include <string>
#include <utility>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

struct ErrorCase {
  const char* name;
  const char* pattern;
  int caret;  // index of the character just read when the error was found
  bool meta;  // the meta-character message
  int reports;
};

const ErrorCase kExact[] = {
    {"SecondRepetition", "a**", 2, true, 1},
    {"StrayClosingParenthesis", "a)", 1, true, 1},
    {"GroupNotClosed", "(ab", 2, false, 2},
    {"RepeatedAlternation", "(a|b)+", 5, true, 1},
    {"RepeatedNonCapturingAlternation", "(?:a|b)*", 7, true, 1},
    {"NothingToRepeat", "*a", 0, true, 1},
    {"NothingToRepeatQuestion", "?", 0, true, 1},
    {"TrailingBackslash", "a\\", 1, false, 1},
    {"StrayClosingBracket", "a]", 1, true, 1},
    {"StrayClosingBrace", "a}", 1, true, 1},
    {"RepeatedInlineFlags", "(?i)*", 4, true, 1},
    {"RepeatedLookAhead", "(?=a)*", 5, true, 1},
    {"RepeatedLookBehind", "(?<=a)*", 6, true, 1},
    {"RepeatedIndependentGroup", "(?>a)+", 5, true, 1},
    {"ThirdRepetitionCharacter", "a+++", 3, true, 1},
    {"RepetitionAfterCount", "a{2}*", 4, true, 1},
    {"RepeatedAnchorTwice", "^**", 2, true, 1},
    {"StrayParenthesisAfterGroup", "(a))", 3, true, 1},
    // Each failed group body adds one report for the sequence around it.
    {"OuterGroupNotClosed", "((a)", 3, true, 2},
    {"TwoGroupsNotClosed", "((ab", 3, false, 3},
    {"ErrorInsideGroup", "(a**)", 3, true, 2},
    {"LookAheadNotClosed", "(?=a", 3, false, 2},
    {"FlagGroupNotClosed", "(?i:a", 4, false, 2},
    // A bracket class that skips the rest of the text reports the missing "]" as well.
    {"ClassNotClosed", "[abc", 3, false, 1},
    {"RangeEndIsBracket", "[a-]", 3, true, 2},
    {"RangeNotFinished", "[a-", 2, false, 2},
    {"BackslashEndsClass", "[\\", 1, false, 2},
    {"QuoteNotEnded", "\\Qab", 3, false, 1},
    {"RangeEndIsASet", "[a-\\d]", 4, false, 1},
    {"StrayBracketAfterEmptyClass", "[]a]", 3, true, 1},
    {"OctalAtEnd", "\\0", 1, false, 1},
};

template <class C>
std::string CompileFailing(const std::string& pattern, unsigned long flags = 0) {
  std::unique_ptr<BasicPattern<C>> p;
  std::string err = CaptureStderr([&] { p = BasicPattern<C>::compile(Str<C>(pattern), flags); });
  EXPECT_FALSE(p) << InstanceName<C>() << " compiled " << pattern;
  return err;
}

class ExactReports : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExactReports, NarrowAndWide) {
  const ErrorCase& c = GetParam();
  std::string expected;
  for (int i = 0; i < c.reports; ++i) expected += Report(c.pattern, c.caret, c.meta);
  EXPECT_EQ(CompileFailing<char>(c.pattern), expected) << "narrow";
  EXPECT_EQ(CompileFailing<wchar_t>(c.pattern), expected) << "wide";
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactReports, ::testing::ValuesIn(kExact),
                         [](const auto& info) { return std::string(info.param.name); });

// Errors where only the failure and the form of the report are fixed: the pattern, a caret line
// and one of the two messages, at least once.
struct LooseCase {
  const char* name;
  const char* pattern;
  unsigned long flags;
};

const LooseCase kLoose[] = {
    {"CountWithLetter", "x{1,a}", 0},
    {"CountWithoutClosingBrace", "a{2", 0},
    {"CountCommaThenLetter", "a{,b}", 0},
    {"UndefinedNamedReference", "x{abc}", 0},
    {"OneCharacterName", "{x}", 0},
    {"NameStartingWithDigit", "{1a}", 0},
    {"NamedReferenceNotClosed", "{ab", 0},
    {"OctalBadDigit", "\\08", 0},
    {"ClassNameWrongCase", "\\p{lower}", 0},
    {"ClassNameWithoutBraces", "\\pL", 0},
    {"InvertedClassNameUnknown", "\\P{Word}", 0},
    {"HexWithoutDigits", "\\x", 0},
    {"HexNotHexadecimal", "\\xg1", 0},
    {"HexOneDigit", "\\x4g", 0},
    {"HexInClassWithoutDigits", "[\\xq]", 0},
    {"LookBehindNotClosed", "(?<=ab", 0},
    {"LookBehindEndsWithBackslash", "(?<=a\\", 0},
    {"LessThanWithoutLookBehind", "(?<b)", 0},
    {"UnknownInlineFlag", "(?x)", 0},
    {"InlineFlagsNotEnded", "(?i", 0},
    {"SecondMinusInFlags", "(?i-m-s)", 0},
    {"IgnoreCaseDoesNotHide", "[a-]", Pattern::IgnoreCase},
};

class LooseReports : public ::testing::TestWithParam<LooseCase> {};

TEST_P(LooseReports, NarrowAndWide) {
  const LooseCase& c = GetParam();
  std::string narrow = CompileFailing<char>(c.pattern, c.flags);
  EXPECT_GE(CountReports(narrow, c.pattern), 1) << "narrow report:\n" << narrow;
  EXPECT_EQ(CompileFailing<wchar_t>(c.pattern, c.flags), narrow) << "wide differs";
}

INSTANTIATE_TEST_SUITE_P(Cases, LooseReports, ::testing::ValuesIn(kLoose),
                         [](const auto& info) { return std::string(info.param.name); });

// Errors in a bracket class whose rest is skipped: the error itself, then the missing "]" at the
// end of the text.
TEST(SyntaxErrorReport, SkippedClassRestReportsTheMissingBracket) {
  const std::pair<std::string, std::string> cases[] = {
      {"[a&&b]", Report("[a&&b]", 3, false) + Report("[a&&b]", 5, true)},
      {"[\\Q]", Report("[\\Q]", 2, false) + Report("[\\Q]", 3, true)},
      {"[a-&]", Report("[a-&]", 3, false) + Report("[a-&]", 4, true)},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(CompileFailing<char>(pattern), expected) << "narrow " << pattern;
    EXPECT_EQ(CompileFailing<wchar_t>(pattern), expected) << "wide " << pattern;
  }
}

// The narrow report shows the pattern as "%s" does, up to a NUL; the wide one shows it in full.
TEST(SyntaxErrorReport, PatternWithNul) {
  const std::string pattern("a\0)", 3);
  EXPECT_EQ(CompileFailing<char>(pattern), Report("a", 2, true));
  EXPECT_EQ(CompileFailing<wchar_t>(pattern), Report(pattern, 2, true));
}

// The caret stands under the character just read, also far into the pattern.
TEST(SyntaxErrorReport, CaretUnderLateCharacter) {
  const std::string pattern = "abcdefghij)";
  EXPECT_EQ(CompileFailing<char>(pattern), Report(pattern, 10, true));
}

// Wide reports reach the stream also after narrow output on it, and narrow ones after wide.
TEST(SyntaxErrorReport, InstancesShareTheStream) {
  std::string err = CaptureStderr([] {
    std::fprintf(stderr, "before\n");
    EXPECT_FALSE(UPattern::compile(L"a)"));
    EXPECT_FALSE(Pattern::compile("b)"));
    EXPECT_FALSE(UPattern::compile(L"c)"));
  });
  EXPECT_EQ(err,
            "before\n" + Report("a)", 1, true) + Report("b)", 1, true) + Report("c)", 1, true));
}

// One compile writes at most eight reports and then one line that counts the rest.
TEST(SyntaxErrorReport, EightReportsAndACount) {
  const struct {
    std::string pattern;
    int more;
  } cases[] = {{"(((((((ab", 0}, {"((((((((ab", 1}, {"(((((((((ab", 2}};
  for (const auto& c : cases) {
    std::string expected;
    for (int i = 0; i < 8; ++i)
      expected += Report(c.pattern, static_cast<int>(c.pattern.size()) - 1, false);
    if (c.more > 0)
      expected +=
          "Syntax Error reports not shown for this pattern: " + std::to_string(c.more) + "\n";
    EXPECT_EQ(CompileFailing<char>(c.pattern), expected) << "narrow " << c.pattern;
    EXPECT_EQ(CompileFailing<wchar_t>(c.pattern), expected) << "wide " << c.pattern;
  }
}

// A hostile pattern nested a hundred thousand levels deep writes no more than that either.
TEST(SyntaxErrorReport, DeepNestingWritesABoundedReport) {
  for (char open : {'(', '['}) {
    const std::string pattern = std::string(100000, open) + "a";
    for (const std::string& err :
         {CompileFailing<char>(pattern), CompileFailing<wchar_t>(pattern)}) {
      size_t line = err.rfind("Syntax Error reports not shown for this pattern: ");
      ASSERT_NE(line, std::string::npos) << open;
      EXPECT_EQ(CountReports(err.substr(0, line), pattern), 8) << open;
      EXPECT_LT(err.size(), 8 * (2 * pattern.size() + 64) + 100) << open;
      EXPECT_GT(std::stoi(err.substr(line + 50)), 0) << open;
    }
  }
}

// A syntax error leaves nothing that changes later compiles.
TEST(SyntaxErrorReport, NextCompileIsClean) {
  (void)CompileFailing<char>("(a");
  std::unique_ptr<Pattern> p = MustCompile<char>("(a)");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->matches("a"));
}

}  // namespace
}  // namespace regextest
