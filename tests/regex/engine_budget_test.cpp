// The engine's budgets: a match that would recurse too deep or run too long ends as no match,
// leaves the matcher clean, and legitimate long lines still match exactly.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <string>

#include "regex/MatchState.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"

namespace {

const char kKitPattern[] =
    "HBA=(.+),.*PCI ID=(\\w{1,4}),.*VID=(\\w{1,4}),.*SSID=(\\w{1,4}),.*SVID=(\\w{1,4}),"
    ".*Firmware=(.+),.*Boot Code=([\\w\\.]+).*";

std::string KitLine(const std::string& model) {
  return "HBA=" + model +
         ", PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, Firmware=2.01A12, Boot Code=5.12a2, "
         "Status=Online";
}

// Restores the process-wide budgets after a test changed them.
class BudgetGuard {
 public:
  BudgetGuard() : saved_(matchBudget()) {}
  ~BudgetGuard() { matchBudget() = saved_; }

 private:
  MatchBudget saved_;
};

template <class F>
double Seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// After a budget ran out nothing of the aborted attempt is left, and the same matcher works
// normally for the next subject.
template <class M>
void ExpectClean(M& m) {
  EXPECT_EQ(m.groupStart(0), -1);
  EXPECT_EQ(m.groupEnd(0), -1);
  EXPECT_EQ(m.groupText(0), "");
}

TEST(EngineBudget, DeepRecursionOnAMegabyteEndsAsNoMatch) {
  // Every iteration of a quantified group nests the whole body, so a megabyte of iterations
  // would need far more stack than there is.
  auto p = Pattern::compile("(?:ab)+");
  ASSERT_TRUE(p);
  std::string subject;
  for (int i = 0; i < 512 * 1024; ++i) subject += "ab";
  auto m = p->newMatcher(subject);
  EXPECT_FALSE(m->matchWhole());
  ExpectClean(*m);
  EXPECT_FALSE(m->findFirst());
  ExpectClean(*m);
  m->assignInput("abab");
  EXPECT_TRUE(m->matchWhole());
  EXPECT_EQ(m->groupEnd(0), 4);
}

TEST(EngineBudget, CatastrophicBacktrackingStopsQuickly) {
  auto p = Pattern::compile("(x+x+)+y");
  ASSERT_TRUE(p);
  // The "y" is there, so only the search itself can tell that no match exists.
  auto m = p->newMatcher(std::string(40, 'x') + "zy");
  bool found = true;
  double s = Seconds([&] { found = m->findFirst(); });
  EXPECT_FALSE(found);
  EXPECT_LT(s, 30.0);  // the step budget, not the exponential search, ends it
  ExpectClean(*m);
  EXPECT_EQ(m->groupText(1), "");
  EXPECT_FALSE(m->matchWhole());
  ExpectClean(*m);
  m->assignInput("xxy");
  ASSERT_TRUE(m->findFirst());
  EXPECT_EQ(m->groupText(0), "xxy");
  EXPECT_EQ(m->groupText(1), "xx");
}

TEST(EngineBudget, StepBudgetIsPerOperation) {
  BudgetGuard guard;
  auto p = Pattern::compile("(a|b)(c|d)e");
  ASSERT_TRUE(p);
  auto m = p->newMatcher("ade");
  ASSERT_TRUE(m->matchWhole());
  matchBudget().steps = 3;  // fewer node visits than the match needs
  EXPECT_FALSE(m->matchWhole());
  ExpectClean(*m);
  EXPECT_EQ(m->groupStart(1), -1);
  EXPECT_EQ(m->groupStart(2), -1);
  matchBudget().steps = 1000;
  EXPECT_TRUE(m->matchWhole());
  EXPECT_EQ(m->groupText(2), "d");
}

TEST(EngineBudget, StackBudgetEndsTheOperationNotTheProgram) {
  BudgetGuard guard;
  matchBudget().stackBytes = 16 * 1024;
  auto p = UPattern::compile(L"((a))+");
  ASSERT_TRUE(p);
  auto m = p->newMatcher(std::wstring(5000, L'a'));
  EXPECT_FALSE(m->matchWhole());
  EXPECT_EQ(m->groupStart(1), -1);
  m->assignInput(L"aa");
  EXPECT_TRUE(m->matchWhole());
  EXPECT_EQ(m->groupText(1), L"a");
}

// Runs fn on a thread whose stack has the given size.
template <class F>
void OnThreadWithStack(std::size_t bytes, F fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t t;
  auto body = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, body, &fn), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(EngineBudget, SmallThreadStacksBoundTheDepth) {
  auto p = Pattern::compile("((a))+");
  ASSERT_TRUE(p);
  bool deep = true, shallow = false;
  OnThreadWithStack(256 * 1024, [&] {
    deep = p->newMatcher(std::string(200000, 'a'))->matchWhole();
    shallow = p->newMatcher("aaaa")->matchWhole();
  });
  EXPECT_FALSE(deep);
  EXPECT_TRUE(shallow);
}

TEST(EngineBudget, DeeplyNestedPatternsAreRefusedNotCrashed) {
  const std::string groups = std::string(5000, '(') + "a" + std::string(5000, ')');
  const std::string classes = std::string(5000, '[') + "a" + std::string(5000, ']');
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Pattern::compile(groups));
  EXPECT_FALSE(UPattern::compile(std::wstring(classes.begin(), classes.end())));
  // Within the nesting limit but deeper than a small thread stack holds.
  const std::string within = std::string(990, '(') + "a" + std::string(990, ')');
  bool compiled = true;
  OnThreadWithStack(128 * 1024, [&] { compiled = Pattern::compile(within) != nullptr; });
  EXPECT_FALSE(compiled);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Syntax Error near here."), std::string::npos);
  // Nesting that real patterns use still compiles on such a thread.
  OnThreadWithStack(256 * 1024, [&] {
    auto p = Pattern::compile(std::string(20, '(') + "a" + std::string(20, ')'));
    compiled = p && p->matches("a");
  });
  EXPECT_TRUE(compiled);
}

TEST(EngineBudget, LongToolLinesMatchExactly) {
  auto p = Pattern::compile(kKitPattern, Pattern::DotAll);
  ASSERT_TRUE(p);
  for (size_t n : {10u, 2000u, 20000u, 1000000u}) {
    std::string model = "LPe12002 " + std::string(n, 'm') + ", Port WWN=10:00:00:00:c9:12:34:56";
    auto m = p->newMatcher(KitLine(model));
    ASSERT_TRUE(m->matchWhole()) << n;
    auto g = m->groupTexts(false);
    ASSERT_EQ(g.size(), 7u);
    EXPECT_TRUE(g[0] == model) << n;  // too long to print
    EXPECT_EQ(g[1], "F100");
    EXPECT_EQ(g[2], "10DF");
    EXPECT_EQ(g[5], "2.01A12");
    EXPECT_EQ(g[6], "5.12a2");
  }
}

TEST(EngineBudget, NonMatchingLongLinesAreRejectedQuickly) {
  // The fields in another order: a plain backtracking search would try every split of the
  // line between the seven greedy runs.
  auto p = Pattern::compile(kKitPattern, Pattern::DotAll);
  ASSERT_TRUE(p);
  std::string line =
      "Boot Code=5.12a2, Firmware=2.01A12, SVID=10DF, SSID=F100, VID=10DF, PCI ID=F100, "
      "HBA=LPe12002";
  std::string big = line;
  while (big.size() < 20000) big += ", " + line;
  auto m = p->newMatcher(big);
  bool found = true;
  double s = Seconds([&] { found = m->matchWhole(); });
  EXPECT_FALSE(found);
  EXPECT_LT(s, 1.0);
}

TEST(EngineBudget, GreedyRunsOfAMegabyteNeedNoStack) {
  auto p = Pattern::compile(".*x(.+)y", Pattern::DotAll);
  ASSERT_TRUE(p);
  std::string subject = std::string(500000, 'a') + "x" + std::string(500000, 'b') + "y";
  auto m = p->newMatcher(subject);
  ASSERT_TRUE(m->matchWhole());
  EXPECT_EQ(m->groupStart(1), 500001);
  EXPECT_EQ(m->groupEnd(1), 1000001);
}

}  // namespace
