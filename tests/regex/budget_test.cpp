// Inputs far beyond a line of tool output and patterns that backtrack without end: every
// operation answers (a match only where there is one) in bounded time, without a crash, and
// leaves the matcher ready for the next input. Lines of a few KB still match exactly.
#include <chrono>
#include <string>
#include <vector>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

constexpr size_t kMegabyte = 1 << 20;
// Far above what a bounded engine needs, even in a sanitizer build; it only catches hangs.
constexpr double kSecondsLimit = 20;

const char kKit[] =
    "HBA=(.+),.*PCI ID=(\\w{1,4}),.*VID=(\\w{1,4}),.*SSID=(\\w{1,4}),.*SVID=(\\w{1,4}),"
    ".*Firmware=(.+),.*Boot Code=([\\w\\.]+).*";

template <class C>
class Budget : public ::testing::Test {
 protected:
  using S = std::basic_string<C>;
  static S T(const std::string& s) { return Str<C>(s); }

  // Runs `op` and fails when it takes longer than the limit.
  template <class F>
  static auto Timed(const char* what, F&& op) {
    auto start = std::chrono::steady_clock::now();
    auto result = op();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), kSecondsLimit) << what;
    return result;
  }

  // After a failed operation no group holds a position.
  static void ExpectClean(const BasicMatcher<C>& m, int groups) {
    for (int g = 0; g < groups; ++g) {
      EXPECT_EQ(m.groupStart(g), -1) << "group " << g;
      EXPECT_EQ(m.groupEnd(g), -1) << "group " << g;
    }
  }

  // A kit line of about `bytes` bytes, padded with attributes inside the model text and after
  // the boot code; `reordered` swaps two fields so that it cannot match.
  static std::string KitLine(size_t bytes, bool reordered, std::string* model = nullptr) {
    std::string head = "HBA=LPe12002-M8, Port Type=FC, PCI Func=0";
    std::string ids = reordered ? ", PCI ID=F100, VID=10DF, SVID=103C, SSID=3281"
                                : ", PCI ID=F100, VID=10DF, SSID=3281, SVID=103C";
    std::string tail = ", Firmware=2.01A12, Boot Code=5.12a2";
    std::string inner, after;
    for (int i = 0; head.size() + inner.size() + ids.size() + tail.size() + after.size() < bytes;
         ++i)
      (i % 2 ? after : inner) += ", Attr" + std::to_string(i) + "=10:00:00:00:c9:a1:b2:c3";
    if (model) *model = head.substr(4) + inner;
    return head + inner + ids + tail + after;
  }
};

TYPED_TEST_SUITE(Budget, Instances);

TYPED_TEST(Budget, MegabyteWholeMatch) {
  auto p = MustCompile<TypeParam>(".*", Pattern::DotAll);
  ASSERT_TRUE(p);
  auto m = p->newMatcher(typename TestFixture::S(kMegabyte, TypeParam('x')));
  if (this->Timed("whole .*", [&] { return m->matchWhole(); })) {
    EXPECT_EQ(m->groupStart(0), 0);
    EXPECT_EQ(m->groupEnd(0), static_cast<int>(kMegabyte));
  } else {
    this->ExpectClean(*m, 1);
  }
}

// One nested call per iteration of a group loop: the depth must be bounded.
TYPED_TEST(Budget, MegabyteGroupLoop) {
  for (const char* pattern : {"(x)*", "((?:x|y))*z", "((x))+", "(x)*?y", "(x)*+"}) {
    SCOPED_TRACE(pattern);
    auto p = MustCompile<TypeParam>(pattern);
    ASSERT_TRUE(p);
    auto m = p->newMatcher(typename TestFixture::S(kMegabyte, TypeParam('x')));
    if (this->Timed(pattern, [&] { return m->matchWhole(); })) {
      EXPECT_EQ(m->groupEnd(0), static_cast<int>(kMegabyte));
    } else {
      this->ExpectClean(*m, static_cast<int>(m->groupTexts(true).size()));
    }
  }
}

TYPED_TEST(Budget, MegabyteSearchFindsOnlyRealMatches) {
  auto subject = typename TestFixture::S(kMegabyte, TypeParam('x')) + this->T("needle");
  for (const char* pattern : {"needle", "ne+dle", "(n)(e+)dle$", "[nN]eedle\\z"}) {
    SCOPED_TRACE(pattern);
    auto p = MustCompile<TypeParam>(pattern);
    ASSERT_TRUE(p);
    auto m = p->newMatcher(subject);
    if (this->Timed(pattern, [&] { return m->findFirst(); })) {
      EXPECT_EQ(m->groupStart(0), static_cast<int>(kMegabyte));
      EXPECT_EQ(m->groupEnd(0), static_cast<int>(kMegabyte) + 6);
    } else {
      this->ExpectClean(*m, static_cast<int>(m->groupTexts(true).size()));
    }
    EXPECT_FALSE(this->Timed("second search", [&] { return m->findNext(); }));
  }
}

TYPED_TEST(Budget, MegabyteOneCallOperations) {
  using P = BasicPattern<TypeParam>;
  auto subject = typename TestFixture::S(kMegabyte, TypeParam('a'));
  auto pieces =
      this->Timed("split", [&] { return P::split(this->T("(a)*b"), subject, false, 0, 0); });
  // Nothing matches, so the subject comes back whole; a budget may end the search early, which
  // gives the same answer.
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].size(), kMegabyte);
  auto replaced = this->Timed(
      "replaceAll", [&] { return P::replaceAll(this->T("(a)*b"), subject, this->T("-"), 0); });
  EXPECT_EQ(replaced, subject);
}

TYPED_TEST(Budget, CatastrophicPatternsAnswerNoMatch) {
  struct Case {
    const char* pattern;
    std::string subject;
  };
  const Case cases[] = {
      {"(a*)*b", std::string(5000, 'a')},
      {"(a*)*b", std::string(40, 'a')},
      {"(x+x+)+y", std::string(40, 'x')},
      // The required literal occurs, in the same run of the pattern's characters, but where it
      // cannot help.
      {"(a*)*b\\b", std::string(40, 'a') + "bba"},
      {"(x+x+)+y\\b", std::string(40, 'x') + "yy"},
      {"(x+x+)+y", std::string(5000, 'x')},
      {"(?:.*)*x", std::string(5000, 'y')},
      {".*.*.*.*.*.*.*.*=", std::string(5000, 'z')},
      {"(\\w+\\s?)+!", std::string(3000, 'w') + " " + std::string(3000, 'w')},
      {"(a|aa)(a|aa)(a|aa)(a|aa)(a|aa)(a|aa)(a|aa)(a|aa)(a|aa)(a|aa)\\d", std::string(60, 'a')},
      {kKit, this->KitLine(20480, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto p = MustCompile<TypeParam>(c.pattern, Pattern::DotAll);
    ASSERT_TRUE(p);
    auto m = p->newMatcher(this->T(c.subject));
    int groups = static_cast<int>(m->groupTexts(true).size());
    EXPECT_FALSE(this->Timed("matchWhole", [&] { return m->matchWhole(); }));
    this->ExpectClean(*m, groups);
    EXPECT_FALSE(this->Timed("findFirst", [&] { return m->findFirst(); }));
    this->ExpectClean(*m, groups);
  }
}

// A budget that ran out leaves nothing behind: the same matcher and the pattern's own matcher
// answer the next, ordinary input correctly.
TYPED_TEST(Budget, MatcherIsCleanAfterABudgetRanOut) {
  auto p = MustCompile<TypeParam>("(a*)*(b)");
  ASSERT_TRUE(p);
  auto m = p->newMatcher(this->T(std::string(5000, 'a')));
  EXPECT_FALSE(this->Timed("exhausting", [&] { return m->matchWhole(); }));
  m->assignInput(this->T("aab"));
  ASSERT_TRUE(m->matchWhole());
  EXPECT_EQ(Bytes(m->groupText(2)), "b");
  EXPECT_EQ(m->groupStart(2), 2);
  EXPECT_FALSE(
      this->Timed("own matcher", [&] { return p->matches(this->T(std::string(5000, 'a'))); }));
  EXPECT_TRUE(p->matches(this->T("ab")));
  EXPECT_EQ(p->findAll(this->T("ab-b")),
            (std::vector<typename TestFixture::S>{this->T("ab"), this->T("b")}));
}

// Tool lines match, with the groups the pattern defines, up to 2 MB within the default
// budgets: a run of "." costs one step however long, and every backtrack into a repetition
// passes over what is known to fail without scanning it again.
TYPED_TEST(Budget, LongKitLinesMatchExactly) {
  auto p = MustCompile<TypeParam>(kKit, Pattern::DotAll);
  ASSERT_TRUE(p);
  for (size_t bytes : {size_t{2048}, size_t{65536}, 200 * size_t{1024}, 2 * kMegabyte}) {
    SCOPED_TRACE(bytes);
    std::string model;
    auto m = p->newMatcher(this->T(this->KitLine(bytes, false, &model)));
    ASSERT_TRUE(this->Timed("kit line", [&] { return m->matchWhole(); }));
    EXPECT_FALSE(m->budgetExhausted());
    std::vector<std::string> groups;
    for (const auto& g : m->groupTexts(false)) groups.push_back(Bytes(g));
    EXPECT_EQ(groups, (std::vector<std::string>{model, "F100", "10DF", "3281", "103C", "2.01A12",
                                                "5.12a2"}));
    m->assignInput(this->T(this->KitLine(bytes, true)));
    EXPECT_FALSE(this->Timed("reordered kit line", [&] { return m->matchWhole(); }));
    EXPECT_FALSE(m->budgetExhausted()) << "a real non-match";
  }
}

TYPED_TEST(Budget, LongQueryToolLinesMatchExactly) {
  // Padding with colons, and with the ": " that ends a label only where named.
  std::string colons, labels;
  while (colons.size() < 2 * kMegabyte) colons += ", Attr=10:00:00:00:c9:a1:b2:c3";
  while (labels.size() < 2 * kMegabyte) labels += ", Attr: 10:00:00:00:c9:a1:b2:c3";
  struct Case {
    const char* pattern;
    std::string line, group;
  };
  const Case cases[] = {
      {"HBA Instance.*: (.+).*", "HBA Instance" + labels + ": 0 (QLE2562)", "0 (QLE2562)"},
      {"HBA Instance.*: (.+).*", "HBA Instance: 0" + colons, "0" + colons},
      {"Flash Image.*: (.+).*", "Flash Image Version: FCode: 3.15" + labels,
       "10:00:00:00:c9:a1:b2:c3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto p = MustCompile<TypeParam>(c.pattern, Pattern::DotAll);
    ASSERT_TRUE(p);
    auto m = p->newMatcher(this->T(c.line));
    ASSERT_TRUE(this->Timed("line", [&] { return m->matchWhole(); }));
    EXPECT_FALSE(m->budgetExhausted());
    EXPECT_TRUE(Bytes(m->groupText(1)) == c.group);
  }
}

// The matcher tells a budget that ran out from a real "no match", for the operation it ran
// last; the next operation that answers clears it.
TYPED_TEST(Budget, BudgetQueryTellsGivingUpFromNoMatch) {
  struct Case {
    const char* pattern;
    std::string subject;
    bool exhausted;
  };
  const Case cases[] = {
      {"(x+x+)+y\\b", std::string(40, 'x') + "yy", true},
      {"((?:x|y))*x", std::string(kMegabyte, 'x'), true},  // the stack budget
      {"(x+x+)+y", std::string(40, 'x'), false},  // no "y" at all: rejected without a search
      {"(x+x+)+y", std::string(40, 'x') + "y", false},
      {kKit, this->KitLine(20480, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto p = MustCompile<TypeParam>(c.pattern, Pattern::DotAll);
    ASSERT_TRUE(p);
    auto m = p->newMatcher(this->T(c.subject));
    EXPECT_FALSE(m->budgetExhausted()) << "before any operation";
    bool whole = this->Timed("matchWhole", [&] { return m->matchWhole(); });
    EXPECT_EQ(m->budgetExhausted(), c.exhausted) << "matchWhole";
    if (c.exhausted) {
      EXPECT_FALSE(whole);
    }
    (void)this->Timed("findFirst", [&] { return m->findFirst(); });
    EXPECT_EQ(m->budgetExhausted(), c.exhausted) << "findFirst";
    (void)this->Timed("findNext", [&] { return m->findNext(); });
    EXPECT_EQ(m->budgetExhausted(), c.exhausted) << "findNext after it";
    (void)this->Timed("collectMatches", [&] { return m->collectMatches(); });
    EXPECT_EQ(m->budgetExhausted(), c.exhausted) << "collectMatches";
    m->assignInput(this->T("xxy"));
    EXPECT_FALSE(m->budgetExhausted()) << "new input";
    (void)m->matchWhole();
    EXPECT_FALSE(m->budgetExhausted()) << "short input";
  }
}

// The compiler recurses per group, per alternative and per named reference; very deep or long
// patterns must compile or fail with a report, and run without a crash.
TYPED_TEST(Budget, DeepAndLongPatterns) {
  using P = BasicPattern<TypeParam>;
  const int depth = 20000;
  const int nesting = 5000;  // each failed level adds a report of the whole pattern
  struct Case {
    std::string pattern, subject;
    int group;  // a group whose text must be "a" when it matches, or -1
  };
  std::string alternatives;
  for (int i = 0; i < depth; ++i) alternatives += "b|";
  const Case cases[] = {
      {std::string(nesting, '(') + "a" + std::string(nesting, ')'), "a", nesting},
      {alternatives + "a", "a", -1},
      {std::string(100000, 'a'), std::string(100000, 'a'), -1},
      {std::string(nesting, '(') + "a", "a", -1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<P> p;
    std::string err = CaptureStderr([&] { p = P::compile(this->T(c.pattern)); });
    if (!p) {
      EXPECT_NE(err, "");
      continue;
    }
    auto m = p->newMatcher(this->T(c.subject));
    if (this->Timed("deep", [&] { return m->matchWhole(); }) && c.group >= 0) {
      EXPECT_EQ(Bytes(m->groupText(c.group)), "a");
    }
  }
}

}  // namespace
}  // namespace regextest
