// Behaviour the engine settles where the rules leave it open or would fail unsoundly: a
// repetition after a named reference, wide ranges written backwards, huge counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "regex/Matcher.h"
#include "regex/Pattern.h"

namespace {

std::string CompileError(const std::string& pattern) {
  testing::internal::CaptureStderr();
  bool compiled = Pattern::compile(pattern) != nullptr;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(compiled) << pattern;
  return err;
}

class NamedReference : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Pattern::defineNamedPattern("ab", "x+")); }
  void TearDown() override { Pattern::clearNamedPatterns(); }
};

TEST_F(NamedReference, TakesNoRepetition) {
  // Wrapping the expansion's last node would link that node back to itself.
  EXPECT_EQ(CompileError("c{ab}*"),
            "c{ab}*\n     ^\nSyntax Error near here. Possible unescaped meta character.\n");
  EXPECT_NE(CompileError("c{ab}{2}"), "");
  auto p = Pattern::compile("c(?:{ab})*");  // a group around it repeats the whole expansion
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->matches("cxxxx"));
  EXPECT_TRUE(p->matches("c"));
}

TEST_F(NamedReference, ThatExpandsItselfIsASyntaxError) {
  ASSERT_TRUE(Pattern::defineNamedPattern("ab", "y{ab}"));  // checked against the old ab
  EXPECT_NE(CompileError("{ab}"), "");
}

TEST(WideRanges, BackwardsWrapWithinTheFirst256CodesOnly) {
  auto p = UPattern::compile(L"[z-a]");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->matches(L"\u00ff"));
  EXPECT_TRUE(p->matches(L"a"));
  EXPECT_FALSE(p->matches(L"m"));
  EXPECT_FALSE(p->matches(L"\u0100"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(UPattern::compile(L"[\u0400-a]"));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(Counts, BeyondTheIntegerRangeMeanTheLargest) {
  auto p = Pattern::compile("a{99999999999,}b");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->matches("aab"));
  auto q = Pattern::compile("a{0,99999999999}b");
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->matches("aaab"));
  // \1 and one more digit refer to group 19, which does not exist and matches nothing.
  auto r = Pattern::compile("(a)\\19");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->matches("a"));
}

TEST(SyntaxErrorStream, ReportsArriveOnAWideOrientedStream) {
  // In a child: once the stream is wide-oriented, narrow stdio output on it would be lost.
  EXPECT_EXIT(
      {
        std::fwide(stderr, 1);
        std::fwprintf(stderr, L"before\n");
        (void)Pattern::compile("a)");
        (void)UPattern::compile(L"b)");
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "before\na\\)\n \\^\nSyntax Error near here. Possible unescaped meta character.\n"
      "b\\)\n \\^\nSyntax Error near here. Possible unescaped meta character.\n");
}

}  // namespace
