// The one-call operations, on a compiled pattern and from a pattern text, in both instances.
#include <string>
#include <vector>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

// Checks the operations that need no matcher in the caller's hands: matching, collecting,
// splitting, replacing and finding the nth match. They run as static calls that take a pattern
// text and flags, and all but findOccurrence also on a compiled pattern. Many expected values rest
// on how empty matches count: in these subjects one is found at 0 or between characters, but none
// at the end.
template <class C>
class OneCallTest : public ::testing::Test {
 protected:
  using S = std::basic_string<C>;
  using P = BasicPattern<C>;
  static S T(const std::string& s) { return Str<C>(s); }
  static std::vector<S> List(std::initializer_list<const char*> items) {
    std::vector<S> out;
    for (const char* i : items) out.push_back(T(i));
    return out;
  }
  // Fixes the flags at 0, so the cases vary just the texts, the empty pieces and the limit.
  static std::vector<S> Split(const char* pattern, const char* subject, bool keepEmpty, int limit) {
    return P::split(T(pattern), T(subject), keepEmpty, limit, 0);
  }
};

TYPED_TEST_SUITE(OneCallTest, Instances);

TYPED_TEST(OneCallTest, MatchesWholeSubject) {
  using P = BasicPattern<TypeParam>;
  EXPECT_TRUE(P::matches(this->T("\\d+"), this->T("123"), 0));
  EXPECT_FALSE(P::matches(this->T("\\d+"), this->T("12a"), 0));
  EXPECT_FALSE(P::matches(this->T("\\d+"), this->T(""), 0));
  // Needs both flags: IgnoreCase for the letters, DotAll for the dot to match a newline.
  EXPECT_TRUE(P::matches(this->T("A.C"), this->T("a\nc"), P::IgnoreCase | P::DotAll));
  auto p = MustCompile<TypeParam>("\\d+");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->matches(this->T("123")));
  EXPECT_FALSE(p->matches(this->T("12a")));
}

TYPED_TEST(OneCallTest, FindAll) {
  using P = BasicPattern<TypeParam>;
  // a* matches empty at 0, aaa from 1 to 4 and empty at 4, before c.
  EXPECT_EQ(P::findAll(this->T("a*"), this->T("baaac"), 0), this->List({"", "aaa", ""}));
  EXPECT_EQ(P::findAll(this->T("\\d+"), this->T("v14.4.731"), 0), this->List({"14", "4", "731"}));
  EXPECT_EQ(P::findAll(this->T("x"), this->T("abc"), 0), this->List({}));
  auto p = MustCompile<TypeParam>("[ab]");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->findAll(this->T("cab")), this->List({"a", "b"}));
  EXPECT_EQ(p->findAll(this->T("b")), this->List({"b"}));  // earlier state forgotten
}

TYPED_TEST(OneCallTest, SplitDropsOrKeepsEmptyPieces) {
  EXPECT_EQ(this->Split(",", ",a,,b", false, 0), this->List({"a", "b"}));
  // The comma at 0 gives two empty pieces; then come a, the gap between the adjacent commas, and
  // b.
  EXPECT_EQ(this->Split(",", ",a,,b", true, 0), this->List({"", "", "a", "", "b"}));
  // The empty rest after the last comma is left out even when empty pieces are kept.
  EXPECT_EQ(this->Split(",", "a,", true, 0), this->List({"a"}));
  EXPECT_EQ(this->Split(",", "a,b", false, 0), this->List({"a", "b"}));
  EXPECT_EQ(this->Split(",", "", false, 0), this->List({}));
  // With empty pieces dropped, the empty matches do not cut the text.
  EXPECT_EQ(this->Split("x*", "ab", false, 0), this->List({"ab"}));
  // Kept, an empty match at 0 gives two empty pieces and one later on splits there.
  EXPECT_EQ(this->Split("x*", "ab", true, 0), this->List({"", "", "a", "b"}));
  EXPECT_EQ(this->Split("\\s+", "  one two  three ", false, 0),
            this->List({"one", "two", "three"}));
}

TYPED_TEST(OneCallTest, SplitLimitStopsTheSearchOnly) {
  // The limit counts separators used, not pieces: two cuts leave c,d whole as a third piece.
  EXPECT_EQ(this->Split(",", "a,b,c,d", false, 2), this->List({"a", "b", "c,d"}));
  // The one separator allowed, at 0, already gives two empty pieces, so three come out.
  EXPECT_EQ(this->Split(",", ",a,b", true, 1), this->List({"", "", "a,b"}));
  EXPECT_EQ(this->Split(",", "a,b,c,d", false, 0), this->List({"a", "b", "c", "d"}));
}

TYPED_TEST(OneCallTest, SplitMember) {
  auto p = MustCompile<TypeParam>(";");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->split(this->T("a;;b")), this->List({"a", "b"}));
  EXPECT_EQ(p->split(this->T("a;;b"), true), this->List({"a", "", "b"}));
  EXPECT_EQ(p->split(this->T("a;b;c"), false, 1), this->List({"a", "b;c"}));
}

TYPED_TEST(OneCallTest, ReplaceAll) {
  using P = BasicPattern<TypeParam>;
  EXPECT_EQ(P::replaceAll(this->T("a"), this->T("banana"), this->T("<\\0>"), 0),
            this->T("b<a>n<a>n<a>"));
  EXPECT_EQ(
      P::replaceAll(this->T("(\\w+)@(\\w+)"), this->T("joe@host, ann@box"), this->T("\\2:\\1"), 0),
      this->T("host:joe, box:ann"));
  // The empty matches at 0 and 1 each put a dash before a character.
  EXPECT_EQ(P::replaceAll(this->T("x*"), this->T("ab"), this->T("-"), 0), this->T("-a-b"));
  EXPECT_EQ(P::replaceAll(this->T("z"), this->T("ab"), this->T("-"), 0), this->T("ab"));
  EXPECT_EQ(P::replaceAll(this->T("-"), this->T("21-00-1b"), this->T(":"), 0), this->T("21:00:1b"));
  auto p = MustCompile<TypeParam>("\\d");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->replaceAll(this->T("a1b2"), this->T("#")), this->T("a#b#"));
}

TYPED_TEST(OneCallTest, FindOccurrence) {
  using P = BasicPattern<TypeParam>;
  // n counts from 0: matches 0, 1 and 2 start at 1, 3 and 5. Past the last one, or below 0, start
  // is -1.
  auto at = [&](int n) { return P::findOccurrence(this->T("a"), this->T("banana"), n, 0); };
  EXPECT_EQ(at(0).matchText, this->T("a"));
  EXPECT_EQ(at(0).start, 1);
  EXPECT_EQ(at(1).matchText, this->T("a"));
  EXPECT_EQ(at(1).start, 3);
  EXPECT_EQ(at(2).start, 5);
  EXPECT_EQ(at(3).matchText, this->T(""));
  EXPECT_EQ(at(3).start, -1);
  EXPECT_EQ(at(-1).start, -1);
  // A found empty match and a missing one have the same text, so start must tell them apart.
  auto empty = P::findOccurrence(this->T("x*"), this->T("ab"), 1, 0);
  EXPECT_EQ(empty.start, 1);
  EXPECT_EQ(empty.matchText, this->T(""));
}

// A pattern text with a syntax error is reported and gives every operation its empty result.
TYPED_TEST(OneCallTest, SyntaxErrorGivesEmptyResults) {
  using P = BasicPattern<TypeParam>;
  const auto bad = this->T("(a");
  const auto subject = this->T("aaa");
  std::string err = CaptureStderr([&] {
    EXPECT_FALSE(P::matches(bad, subject, 0));
    EXPECT_TRUE(P::findAll(bad, subject, 0).empty());
    EXPECT_TRUE(P::split(bad, subject, true, 0, 0).empty());
    // The result is empty, unlike a valid pattern without a match, which gives the subject back.
    EXPECT_EQ(P::replaceAll(bad, subject, this->T("x"), 0), this->T(""));
    auto occ = P::findOccurrence(bad, subject, 0, 0);
    EXPECT_EQ(occ.start, -1);
    EXPECT_EQ(occ.matchText, this->T(""));
  });
  // Five operations each compile the text again: 5 * 2 = 10.
  EXPECT_EQ(CountReports(err, "(a"), 10) << err;  // two reports per compile
}

}  // namespace
}  // namespace regextest
