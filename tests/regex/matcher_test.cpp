// The Matcher: whole-input matching, successive searches, groups, templates and its state
// between operations, in both instances.
#include <string>
#include <utility>
#include <vector>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

// Checks the state a matcher carries from one operation to the next, in each instance. Make
// compiles a pattern and returns a matcher over a subject; a test then chains searches or whole
// matches and checks the group positions. The steps of a chain depend on each other: findNext goes
// on from the previous match, while rewind, assignInput and matchWhole make it start over.
template <class C>
class MatcherTest : public ::testing::Test {
 protected:
  using S = std::basic_string<C>;
  static S T(const std::string& s) { return Str<C>(s); }

  // The pattern is stored in the fixture and so outlives the matcher, which the test body holds. A
  // pattern that does not compile gives null, hence the assertion after each call.
  std::unique_ptr<BasicMatcher<C>> Make(const std::string& pattern, const std::string& subject) {
    patterns_.push_back(MustCompile<C>(pattern));
    if (!patterns_.back()) return nullptr;
    return patterns_.back()->newMatcher(T(subject));
  }

  // Start and end of every match of one findNext loop.
  static std::vector<std::pair<int, int>> Searches(BasicMatcher<C>& m) {
    // The cap ends the loop should findNext keep succeeding at one place, so the test fails
    // instead of hanging.
    std::vector<std::pair<int, int>> found;
    while (m.findNext() && found.size() < 100) found.emplace_back(m.groupStart(0), m.groupEnd(0));
    return found;
  }

 private:
  std::vector<std::unique_ptr<BasicPattern<C>>> patterns_;
};

TYPED_TEST_SUITE(MatcherTest, Instances);

using Spans = std::vector<std::pair<int, int>>;

TYPED_TEST(MatcherTest, GroupsBeforeAnySearch) {
  auto m = this->Make("(a)(b)", "ab");
  ASSERT_TRUE(m);
  // A new matcher reports 0 here, not the -1 that a failed search or clearGroupState leaves.
  EXPECT_EQ(m->groupStart(1), 0);
  EXPECT_EQ(m->groupEnd(1), 0);
  EXPECT_EQ(m->groupText(1), this->T(""));
  EXPECT_EQ(m->groupStart(0), 0);
}

TYPED_TEST(MatcherTest, IndexesOutOfRange) {
  auto m = this->Make("(a)(?:b)", "ab");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->matchWhole());
  // (?:b) takes no number, so 1 is the last group and 2 the first index past it.
  for (int g : {-1, -2, 2, 99}) {
    EXPECT_EQ(m->groupStart(g), -1) << g;
    EXPECT_EQ(m->groupEnd(g), -1) << g;
    EXPECT_EQ(m->groupText(g), this->T("")) << g;
  }
  EXPECT_EQ(m->groupText(1), this->T("a"));
}

TYPED_TEST(MatcherTest, EmptyInputEmptyMatch) {
  auto m = this->Make("a*", "");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->findFirst());
  EXPECT_EQ(m->groupStart(0), 0);
  EXPECT_EQ(m->groupEnd(0), 0);
  // Goes on from the empty match at 0, already the end of the input; starting over would find it
  // again.
  EXPECT_FALSE(m->findNext());
}

TYPED_TEST(MatcherTest, SuccessiveSearchesAndEmptyMatches) {
  auto m = this->Make("a*", "baaac");
  ASSERT_TRUE(m);
  // After 1..4 the next search starts at 4; after the empty match at 4 it would start at 5, the
  // end of the input, so it stops.
  EXPECT_EQ(this->Searches(*m), (Spans{{0, 0}, {1, 4}, {4, 4}}));
  using S = std::basic_string<TypeParam>;
  // The loop above used up the input, yet all three matches return, so collectMatches starts at
  // the beginning.
  EXPECT_EQ(m->collectMatches(), (std::vector<S>{this->T(""), this->T("aaa"), this->T("")}));
}

TYPED_TEST(MatcherTest, FindNextStartsOverAfterRewindInputOrWholeMatch) {
  auto m = this->Make("a", "aXa");
  ASSERT_TRUE(m);
  EXPECT_EQ(this->Searches(*m), (Spans{{0, 1}, {2, 3}}));
  m->rewind();
  ASSERT_TRUE(m->findNext());
  EXPECT_EQ(m->groupStart(0), 0);
  ASSERT_TRUE(m->findNext());
  // Even a failed whole match resets the search: the next findNext gives 0 again, though the last
  // match was at 2.
  EXPECT_FALSE(m->matchWhole());
  ASSERT_TRUE(m->findNext());  // a fresh search after matchWhole
  EXPECT_EQ(m->groupStart(0), 0);
  m->assignInput(this->T("ba"));
  EXPECT_EQ(m->inputText(), this->T("ba"));
  ASSERT_TRUE(m->findNext());
  EXPECT_EQ(m->groupStart(0), 1);
  EXPECT_FALSE(m->findNext());
}

TYPED_TEST(MatcherTest, FindFirstAlwaysFromTheStart) {
  auto m = this->Make("a", "aa");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->findNext());
  // Moves to the second a, so that the 0 below can only come from starting over.
  ASSERT_TRUE(m->findNext());
  EXPECT_EQ(m->groupStart(0), 1);
  ASSERT_TRUE(m->findFirst());
  EXPECT_EQ(m->groupStart(0), 0);
}

TYPED_TEST(MatcherTest, WholeMatchIsNotASearch) {
  auto m = this->Make("a+", "aaab");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->matchWhole());
  ASSERT_TRUE(m->findFirst());
  EXPECT_EQ(m->groupText(0), this->T("aaa"));
}

TYPED_TEST(MatcherTest, ModeFlags) {
  auto m = this->Make("a", "a");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->modeFlags(), 0u);
  m->matchWhole();
  EXPECT_EQ(m->modeFlags(), 1u);
  m->findFirst();
  EXPECT_EQ(m->modeFlags(), 0u);
  // Brings the flag back to 1, so that the 0 below is the work of findNext.
  m->matchWhole();
  m->findNext();
  EXPECT_EQ(m->modeFlags(), 0u);
}

TYPED_TEST(MatcherTest, FailedSearchClearsGroupZero) {
  auto m = this->Make("(b)", "aba");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->findNext());
  EXPECT_FALSE(m->findNext());
  m->assignInput(this->T("xyz"));
  EXPECT_FALSE(m->findFirst());
  EXPECT_EQ(m->groupStart(0), -1);
  EXPECT_EQ(m->groupEnd(0), -1);
  EXPECT_EQ(m->groupStart(1), -1);
}

TYPED_TEST(MatcherTest, EndOfPreviousMatchAnchor) {
  auto m = this->Make("\\Gx", "xxaxx");
  ASSERT_TRUE(m);
  // \G holds at 0 for the first search, later at the end of the last match. The third search
  // begins at 2, where a stands; the x at 3 is not at that end, so the loop stops.
  EXPECT_EQ(this->Searches(*m), (Spans{{0, 1}, {1, 2}}));
  auto after = this->Make("\\Gb|a+", "aaaab");
  ASSERT_TRUE(after);
  // At 0 the first alternative needs b and fails, so a+ takes 0 to 4; then \G holds at 4 and b
  // matches.
  EXPECT_EQ(this->Searches(*after), (Spans{{0, 4}, {4, 5}}));
}

TYPED_TEST(MatcherTest, GroupTexts) {
  auto m = this->Make("(a)(b)?(c)", "ac");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->matchWhole());
  using S = std::basic_string<TypeParam>;
  EXPECT_EQ(m->groupTexts(false), (std::vector<S>{this->T("a"), this->T(""), this->T("c")}));
  EXPECT_EQ(m->groupTexts(true),
            (std::vector<S>{this->T("ac"), this->T("a"), this->T(""), this->T("c")}));
  // Group 2 took no part. Its text looks like an empty capture; the -1 tells them apart.
  EXPECT_EQ(m->groupStart(2), -1);
}

TYPED_TEST(MatcherTest, ExpandTemplate) {
  auto m = this->Make("(x)(y)", "xy");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->matchWhole());
  // The digits after a backslash form one group number: \12 means group 12, which is absent and
  // gives nothing, and \01 is group 1. A number too large for an int gives nothing too. A
  // backslash at the end stays.
  const std::pair<const char*, const char*> cases[] = {
      {"\\1-\\2", "x-y"},
      {"\\\\", "\\"},
      {"a\\", "a\\"},
      {"\\12", ""},
      {"\\q", "q"},
      {"$1", "$1"},
      {"\\0", "xy"},
      {"\\01", "x"},
      {"<\\2\\1>", "<yx>"},
      {"\\99999999999999999999", ""},
      {"", ""},
  };
  for (const auto& [templ, expected] : cases)
    EXPECT_EQ(m->expandTemplate(this->T(templ)), this->T(expected)) << templ;
}

TYPED_TEST(MatcherTest, MatchersOfOnePatternAreIndependent) {
  std::unique_ptr<BasicPattern<TypeParam>> p = MustCompile<TypeParam>("(\\d+)");
  ASSERT_TRUE(p);
  auto first = p->newMatcher(this->T("a12b345"));
  auto second = p->newMatcher(this->T("9"));
  ASSERT_TRUE(first->findNext());
  ASSERT_TRUE(second->matchWhole());
  EXPECT_TRUE(p->matches(this->T("77")));  // the pattern's own matcher
  // Continues after 12: the operations on second and on p must not have moved first.
  ASSERT_TRUE(first->findNext());
  EXPECT_EQ(first->groupText(1), this->T("345"));
  EXPECT_EQ(second->groupText(1), this->T("9"));
  EXPECT_EQ(first->inputText(), this->T("a12b345"));
}

// A matcher made by newMatcherOn reads the caller's string itself; assignInput gives it a copy
// of its own. A temporary subject does not compile.
TYPED_TEST(MatcherTest, MatcherOnTheCallersSubject) {
  using P = BasicPattern<TypeParam>;
  // A temporary would be destroyed at the end of the statement, leaving the matcher to read a dead
  // string.
  static_assert(!requires(const P& p) { p.newMatcherOn(std::basic_string<TypeParam>()); });
  std::unique_ptr<P> p = MustCompile<TypeParam>("(\\d+)-(\\w+)");
  ASSERT_TRUE(p);
  const auto line = this->T("x 12-ab 3-c");
  // line is declared before m and so is destroyed after it, as reading in place requires.
  auto m = p->newMatcherOn(line);
  EXPECT_EQ(&m->inputText(), &line);
  EXPECT_EQ(this->Searches(*m), (Spans{{2, 7}, {8, 11}}));
  ASSERT_TRUE(m->findFirst());
  auto copy = p->newMatcher(line);
  ASSERT_TRUE(copy->findFirst());
  EXPECT_EQ(m->groupTexts(true), copy->groupTexts(true));
  auto other = this->T("7-z");
  m->assignInput(other);
  // Changes the source after assignInput; group 1 below is still 7, not 8.
  other[0] = TypeParam('8');
  EXPECT_NE(&m->inputText(), &other);
  ASSERT_TRUE(m->matchWhole());
  EXPECT_EQ(m->groupText(1), this->T("7"));
}

TYPED_TEST(MatcherTest, ClearGroupState) {
  auto m = this->Make("(a)", "a");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->matchWhole());
  m->clearGroupState();
  EXPECT_EQ(m->groupStart(1), -1);
  EXPECT_EQ(m->groupEnd(1), -1);
  EXPECT_EQ(m->groupText(1), this->T(""));
  ASSERT_TRUE(m->findFirst());
  m->rewind();  // clears the groups as well and keeps the input
  EXPECT_EQ(m->groupStart(0), -1);
  EXPECT_EQ(m->groupEnd(1), -1);
  EXPECT_EQ(m->inputText(), this->T("a"));
}

}  // namespace
}  // namespace regextest
