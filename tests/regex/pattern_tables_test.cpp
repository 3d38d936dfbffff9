// The process-wide tables of each instance: the compiled-pattern cache and the named patterns.
#include <string>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

// Exercises two tables that outlive a single test: compileCached looks up patterns by their text,
// and defineNamedPattern stores texts that later patterns insert with {name}. The fixture
// therefore empties both before and after each test. Matches and CompileError compile afresh on
// each call and so see the names as defined at that moment. The reports on stderr show whether a
// compile took place.
template <class C>
class PatternTables : public ::testing::Test {
 protected:
  using P = BasicPattern<C>;
  using S = std::basic_string<C>;
  static S T(const std::string& s) { return Str<C>(s); }
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    P::clearCache();
    P::clearNamedPatterns();
  }
  // False means either no match or a text that did not compile, for which MustCompile gives null.
  static bool Matches(const std::string& pattern, const std::string& subject) {
    std::unique_ptr<P> p = MustCompile<C>(pattern);
    return p && p->matches(T(subject));
  }
  // p lives outside the lambda, so the result can be checked after the capture has ended.
  static std::string CompileError(const std::string& pattern) {
    std::unique_ptr<P> p;
    std::string err = CaptureStderr([&] { p = P::compile(T(pattern)); });
    EXPECT_FALSE(p) << pattern;
    return err;
  }
};

TYPED_TEST_SUITE(PatternTables, Instances);

TYPED_TEST(PatternTables, CacheKeyIsTheTextAlone) {
  using P = BasicPattern<TypeParam>;
  // The cache owns the pattern behind this plain pointer, so the test does not delete it.
  P* first = P::compileCached(this->T("a"), P::IgnoreCase);
  ASSERT_TRUE(first);
  EXPECT_EQ(P::compileCached(this->T("a")), first);
  // Other flags make no second entry; they are ignored and the same pointer comes back.
  EXPECT_EQ(P::compileCached(this->T("a"), P::DotAll), first);
  EXPECT_TRUE(first->matches(this->T("A")));  // the flags of the first call hold
  P* other = P::compileCached(this->T("b"));
  ASSERT_TRUE(other);
  EXPECT_NE(other, first);
}

TYPED_TEST(PatternTables, CachedSyntaxErrorReportedOnce) {
  using P = BasicPattern<TypeParam>;
  std::string first = CaptureStderr([&] { EXPECT_EQ(P::compileCached(this->T("a)")), nullptr); });
  EXPECT_EQ(first, Report("a)", 1, true));
  // The failure is cached as well: null comes back without another compile, so stderr stays empty.
  std::string again = CaptureStderr([&] { EXPECT_EQ(P::compileCached(this->T("a)")), nullptr); });
  EXPECT_EQ(again, "");
}

TYPED_TEST(PatternTables, ClearCacheCompilesAfresh) {
  using P = BasicPattern<TypeParam>;
  ASSERT_TRUE(P::compileCached(this->T("a"), P::IgnoreCase));
  P::clearCache();
  // With the old entry gone the flags given here take effect, so A no longer matches.
  P* p = P::compileCached(this->T("a"), 0);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->matches(this->T("A")));
  std::string err = CaptureStderr([&] {
    EXPECT_EQ(P::compileCached(this->T("(")), nullptr);
    P::clearCache();  // a cached failure is released too
    EXPECT_EQ(P::compileCached(this->T("(")), nullptr);
  });
  // Two compiles with two reports each make 4; a failure still in the cache would leave 2.
  EXPECT_EQ(CountReports(err, "("), 4) << err;
}

TYPED_TEST(PatternTables, NamedPatternExpandsInPlace) {
  using P = BasicPattern<TypeParam>;
  ASSERT_TRUE(P::defineNamedPattern(this->T("ab"), this->T("x+")));
  EXPECT_TRUE(this->Matches("c{ab}", "cxx"));
  // The text stands for c followed by x+, which needs at least one x.
  EXPECT_FALSE(this->Matches("c{ab}", "c"));
  ASSERT_TRUE(P::defineNamedPattern(this->T("ab"), this->T("y")));  // replaces
  EXPECT_TRUE(this->Matches("c{ab}", "cy"));
  EXPECT_FALSE(this->Matches("c{ab}", "cxx"));
  P::clearNamedPatterns();
  EXPECT_GE(CountReports(this->CompileError("c{ab}"), "c{ab}"), 1);
}

TYPED_TEST(PatternTables, NamedPatternGroupsTakeTheNextNumbers) {
  using P = BasicPattern<TypeParam>;
  ASSERT_TRUE(P::defineNamedPattern(this->T("num"), this->T("(\\d+)")));
  // Group 1 is (a), the inserted (\d+) is 2 and (b) moves on to 3.
  std::unique_ptr<P> p = MustCompile<TypeParam>("(a){num}(b)");
  ASSERT_TRUE(p);
  auto m = p->newMatcher(this->T("a12b"));
  ASSERT_TRUE(m->matchWhole());
  using S = std::basic_string<TypeParam>;
  EXPECT_EQ(m->groupTexts(false), (std::vector<S>{this->T("a"), this->T("12"), this->T("b")}));
}

TYPED_TEST(PatternTables, NamedPatternKeepsItsFlags) {
  using P = BasicPattern<TypeParam>;
  ASSERT_TRUE(P::defineNamedPattern(this->T("ci"), this->T("ab"), P::IgnoreCase));
  EXPECT_TRUE(this->Matches("x{ci}y", "xABy"));
  EXPECT_FALSE(this->Matches("x{ci}y", "XABy"));  // the enclosing flags return after it
  EXPECT_FALSE(this->Matches("x{ci}y", "xABY"));
}

TYPED_TEST(PatternTables, NamedPatternAfterAtomIsNotACount) {
  using P = BasicPattern<TypeParam>;
  ASSERT_TRUE(P::defineNamedPattern(this->T("ab"), this->T("y")));
  // After x the braces could open a count as in x{2}; as a defined name they insert y.
  EXPECT_TRUE(this->Matches("x{ab}", "xy"));
}

TYPED_TEST(PatternTables, BadDefinitionIsRejectedAndChangesNothing) {
  using P = BasicPattern<TypeParam>;
  ASSERT_TRUE(P::defineNamedPattern(this->T("ab"), this->T("x")));
  std::string err = CaptureStderr([&] {
    EXPECT_FALSE(P::defineNamedPattern(this->T("ab"), this->T("(x")));
    // cd had no earlier meaning, so the refusal must leave it undefined, while ab keeps x.
    EXPECT_FALSE(P::defineNamedPattern(this->T("cd"), this->T("*")));
  });
  EXPECT_EQ(err, Report("(x", 1, false) + Report("(x", 1, false) + Report("*", 0, true));
  EXPECT_TRUE(this->Matches("{ab}", "x"));
  EXPECT_GE(CountReports(this->CompileError("{cd}"), "{cd}"), 1);
}

// Names that refer to each other in a circle end in a syntax error, not in a recursion without
// end; the error is reported against the named text in which the circle closes.
TYPED_TEST(PatternTables, CircularNamedPatternsFail) {
  using P = BasicPattern<TypeParam>;
  // The order matters: {one} must exist before two can use it, and one is changed last to close
  // the circle.
  ASSERT_TRUE(P::defineNamedPattern(this->T("one"), this->T("a")));
  ASSERT_TRUE(P::defineNamedPattern(this->T("two"), this->T("{one}b")));
  // Checked while one is still a, so the definition is accepted.
  ASSERT_TRUE(P::defineNamedPattern(this->T("one"), this->T("{two}")));
  // x{two} opens {one}b, and that opens {two}, where two is already being expanded. 4 is the index
  // of the closing brace there.
  EXPECT_EQ(this->CompileError("x{two}"), Report("{two}", 4, true));
  // Entered through one, the circle closes in the text of two instead.
  EXPECT_EQ(this->CompileError("x{one}"), Report("{one}b", 4, true));
}

TEST(PatternTablesOfInstances, AreSeparate) {
  ASSERT_TRUE(Pattern::defineNamedPattern("nm", "q"));
  std::unique_ptr<UPattern> w;
  std::string err = CaptureStderr([&] { w = UPattern::compile(L"{nm}"); });
  EXPECT_FALSE(w) << "the wide instance saw a narrow name";
  // No fixture clears the tables for this test, so it does so itself.
  Pattern::clearNamedPatterns();
  UPattern::clearNamedPatterns();
}

}  // namespace
}  // namespace regextest
