// Node graphs built by hand, for what the compiler never builds, and the match hints checked
// against the same patterns run without them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/MatchState.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"
#include "regex/PatternGraph.h"
#include "regex/RepetitionNodes.h"

// Reaches the internals of a pattern and its matcher.
struct PatternInspector {
  static void adopt(Pattern& p, NFANode* n) { BasicPatternGraph<char>::of(p).adopt(n); }
  static NFANode* head(Pattern& p) { return BasicPatternGraph<char>::of(p).head; }
  // Removes every match hint, leaving the graph as the compiler built it.
  static void dropHints(Pattern& p) { BasicPatternGraph<char>::of(p).clearMatchHints(); }
  static size_t nodeCount(const Pattern& p) { return BasicPatternGraph<char>::of(p).nodes.size(); }
};

namespace {

// A match state over a subject for running hand-built graphs.
struct Subject {
  explicit Subject(const std::string& s, int groups = 1, int nonCapturing = 0) : text(s) {
    state.init(groups, nonCapturing);
    state.clearGroupState();
    state.input = text.data();
    state.len = static_cast<int>(text.size());
    state.beginOperation();
  }
  std::string text;
  MatchState<char> state;
};

// Runs a hand-built graph from node n at pos over a subject.
int MatchAt(const NFANode* n, const std::string& text, int pos) {
  Subject s(text);
  return n->match(s.state, pos);
}

// Owns hand-built nodes through an empty pattern's registry.
class HandBuilt : public ::testing::Test {
 protected:
  template <class N, class... A>
  N* make(A&&... a) {
    N* n = new N(std::forward<A>(a)...);
    PatternInspector::adopt(*owner_, n);
    return n;
  }
  Pattern& owner() { return *owner_; }

 private:
  std::unique_ptr<Pattern> owner_ = Pattern::compile("");
};

TEST_F(HandBuilt, GreedyRepetitionOfABranchingBodyTakesItsFirstWayOnly) {
  // (a|ab)* followed by c: each repetition keeps the first result its body gives, so "ab" is
  // never tried as one repetition and abc does not match, while ac does.
  auto* a1 = make<NFACharNode>('a');
  auto* a2 = make<NFACharNode>('a');
  auto* b = make<NFACharNode>('b');
  a1->next = make<NFAAcceptNode>();
  a2->next = b;
  b->next = make<NFAAcceptNode>();
  auto* alt = make<NFAOrNode>(a1, a2);
  auto* star = make<NFAGreedyQuantifierNode>(owner(), alt, 0, 2147483647);
  auto* c = make<NFACharNode>('c');
  star->next = c;
  c->next = make<NFAAcceptNode>();
  EXPECT_EQ(MatchAt(star, "abc", 0), -1);
  EXPECT_EQ(MatchAt(star, "aac", 0), 3);
  Subject s("aac");
  EXPECT_EQ(star->repeatGreedy(s.state, 1, 0), 3);
}

TEST_F(HandBuilt, QuantifierStoresANegativeMinimumAsZero) {
  auto* a = make<NFACharNode>('a');
  auto* q = make<NFALazyQuantifierNode>(owner(), a, -5, 2);
  EXPECT_EQ(q->min, 0);
  EXPECT_EQ(q->max, 2);
  q->next = make<NFAAcceptNode>();
  EXPECT_EQ(MatchAt(q, "aa", 0), 0);  // lazy: no repetition needed
}

TEST_F(HandBuilt, GroupLoopOfUnknownTypeNeverMatches) {
  auto* head = make<NFAGroupHeadNode>(1);
  auto* a = make<NFACharNode>('a');
  auto* tail = make<NFAGroupTailNode>(1);
  auto* loop = make<NFAGroupLoopNode>(head, 0, 3, 1, static_cast<RepetitionType>(7));
  auto* prologue = make<NFAGroupLoopPrologueNode>(1);
  head->next = a;
  a->next = tail;
  tail->next = loop;
  prologue->next = loop;
  loop->next = make<NFAAcceptNode>();
  Subject r("aa", 2);
  EXPECT_EQ(prologue->match(r.state, 0), -1);
  // Every counter the prologue set is restored.
  EXPECT_EQ(r.state.loopCounts[1], -1);
  EXPECT_EQ(r.state.loopStarts[1], -1);
}

TEST_F(HandBuilt, BackReferenceWithInconsistentTableReadsNothing) {
  auto* ref = make<NFAReferenceNode>(1);
  ref->next = make<NFAAcceptNode>();
  Subject r("abc", 2);
  r.state.starts[1] = -1;  // an end without a start: matches the empty string
  r.state.ends[1] = 3;
  EXPECT_EQ(ref->match(r.state, 1), 1);
  r.state.starts[1] = 0;
  r.state.ends[1] = 2;
  EXPECT_EQ(ref->match(r.state, 1), -1);
  EXPECT_EQ(ref->match(r.state, 2), -1);  // "ab" does not fit into what is left
  auto* far = make<NFAReferenceNode>(9);  // no such group in the tables
  far->next = make<NFAAcceptNode>();
  EXPECT_EQ(far->match(r.state, 2), 2);
}

TEST_F(HandBuilt, CollectNodesReachesEverySubAutomaton) {
  auto p = Pattern::compile("a(?=b)((c|d))*x{2}(?>e)");
  ASSERT_TRUE(p);
  std::set<NFANode*> reached;
  PatternInspector::head(*p)->collectNodes(reached);
  EXPECT_EQ(reached.size(), PatternInspector::nodeCount(*p));
}

// A random pattern from a small grammar over the letters a, b and c. Besides the usual atoms
// it favours what the hints rely on most: leading runs, look-behinds after them, and
// back-references under repetition to groups whose width varies.
std::string RandomPattern(std::mt19937& rng, int depth = 0) {
  static const std::vector<std::string> atoms = {
      "a",      "b",      "c",         ".",      "[ab]",     "[^a]", "\\w",
      "\\d",    "^",      "$",         "\\b",    "\\Qab\\E", "\\1",  "(?=a)",
      "(?!b)",  "(?>a*)", "(?>(a)b?)", "(?i:b)", "[A-C1]",   "\\s",  "\\z",
      "(?<!a)", "(?<=b)", "(?<!ab)",   "(.|..)", "(a|ba)",   "\\1*", "\\2+"};
  static const std::vector<std::string> reps = {"",   "",   "",    "*",     "+",  "?", "*?",
                                                "+?", "*+", "{2}", "{1,3}", "??", "++"};
  std::string out;
  int n = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < n; ++i) {
    int kind = static_cast<int>(rng() % 10);
    if (kind < 7 || depth > 1) {
      out += atoms[rng() % atoms.size()] + reps[rng() % reps.size()];
    } else if (kind == 7) {
      out += "(" + RandomPattern(rng, depth + 1) + ")" + reps[rng() % reps.size()];
    } else if (kind == 8) {
      out += "(?:" + RandomPattern(rng, depth + 1) + ")" + reps[rng() % reps.size()];
    } else {
      out += "(" + RandomPattern(rng, depth + 1) + "|" + RandomPattern(rng, depth + 1) + ")";
    }
  }
  return out;
}

std::string RandomSubject(std::mt19937& rng) {
  static const char letters[] = "aabbc1 B-";
  std::string s;
  int n = static_cast<int>(rng() % 12);
  for (int i = 0; i < n; ++i) s += letters[rng() % (sizeof letters - 1)];
  return s;
}

// Everything a caller can see of one pattern over a subject: the whole match and every search
// with its groups, and what the search operations built on findNext return. Each position
// must lie inside the subject.
std::vector<int> Observe(Pattern& p, const std::string& subject) {
  std::vector<int> seen;
  const int len = static_cast<int>(subject.size());
  auto m = p.newMatcher(subject);
  auto groups = [&] {
    for (int g = 0; g < 4; ++g) {
      int s = m->groupStart(g), e = m->groupEnd(g);
      EXPECT_TRUE(s >= -1 && s <= len && e >= -1 && e <= len) << "group " << g;
      seen.insert(seen.end(), {s, e});
    }
  };
  seen.push_back(m->matchWhole());
  groups();
  for (int i = 0; i <= len && m->findNext(); ++i) groups();
  std::vector<std::string> all = p.findAll(subject);
  seen.push_back(static_cast<int>(all.size()));
  seen.push_back(static_cast<int>(p.replaceAll(subject, "<\\0>").size()));
  EXPECT_EQ(m->collectMatches(), all);
  return seen;
}
TEST(MatchHints, NeverChangeAResult) {
  std::mt19937 rng(20261218);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = RandomPattern(rng);
    unsigned long flags =
        (rng() % 2 ? Pattern::DotAll : 0UL) | (rng() % 4 ? 0UL : Pattern::IgnoreCase);
    testing::internal::CaptureStderr();
    auto hinted = Pattern::compile(text, flags);
    testing::internal::GetCapturedStderr();
    if (!hinted) continue;  // the grammar also makes a few invalid patterns, such as (a|b)*
    auto plain = Pattern::compile(text, flags);
    PatternInspector::dropHints(*plain);
    for (int k = 0; k < 8; ++k) {
      std::string subject = RandomSubject(rng);
      ASSERT_EQ(Observe(*hinted, subject), Observe(*plain, subject))
          << "pattern " << text << " subject \"" << subject << "\"";
      ++compared;
    }
  }
  EXPECT_GT(compared, 5000);
}

// What the hints of long lines rely on (a required literal far from the start, a leading run
// that takes the whole line, a literal that must begin the match) over long subjects, where a
// hint that looks in the wrong place shows. Either side running out of its budget leaves that
// subject out: a give-up is no answer to compare.
TEST(MatchHints, NeverChangeAResultOnLongSubjects) {
  const MatchBudget saved = matchBudget();
  matchBudget().steps = 200000;
  std::mt19937 rng(20261219);
  const std::vector<std::string> leads = {"", ".*", ".+", "(.*)", "[^,]*", "x=", "a.*", ".*?"};
  const std::vector<std::string> tails = {"", ".*", "(.+)", ",.*", "x=(\\w+).*", "(\\d+\\.\\d+)"};
  auto observe = [](Pattern& p, const std::string& subject, bool& gaveUp) {
    std::vector<int> seen;
    auto m = p.newMatcherOn(subject);
    auto groups = [&] {
      for (int g = 0; g < 4; ++g) seen.insert(seen.end(), {m->groupStart(g), m->groupEnd(g)});
    };
    seen.push_back(m->matchWhole());
    gaveUp = m->budgetExhausted();
    groups();
    for (int i = 0; i < 40 && m->findNext(); ++i) groups();
    gaveUp |= m->budgetExhausted();
    return seen;
  };
  int compared = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string text =
        leads[rng() % leads.size()] + RandomPattern(rng) + tails[rng() % tails.size()];
    unsigned long flags = rng() % 2 ? Pattern::DotAll : 0UL;
    testing::internal::CaptureStderr();
    auto hinted = Pattern::compile(text, flags);
    testing::internal::GetCapturedStderr();
    if (!hinted) continue;
    auto plain = Pattern::compile(text, flags);
    PatternInspector::dropHints(*plain);
    for (int k = 0; k < 3; ++k) {
      std::string subject;
      const size_t length = 200 + rng() % 4000;
      while (subject.size() < length) {
        static const std::vector<std::string> pieces = {"a", "b",  "c",  "1",     " ",   ",",
                                                        ".", "x=", "ab", "x=b1,", "1.2", "\n"};
        subject += pieces[rng() % pieces.size()];
      }
      bool hintedGaveUp = false, plainGaveUp = false;
      std::vector<int> a = observe(*hinted, subject, hintedGaveUp);
      std::vector<int> b = observe(*plain, subject, plainGaveUp);
      if (hintedGaveUp || plainGaveUp) continue;
      ASSERT_EQ(a, b) << "pattern " << text << " subject of " << subject.size() << " characters";
      ++compared;
    }
  }
  matchBudget() = saved;
  EXPECT_GT(compared, 1000);
}

// Every subject up to four characters over a, b and -, against the shapes in which the hints
// skip most: a run that leads the match or repeats a back-reference, followed by what
// looks around it or ends the input.
TEST(MatchHints, NeverChangeAResultOnLeadingRunsAndRepeatedReferences) {
  const std::vector<std::string> heads = {"", "(.)", "(.|..)", "(a|-b)"};
  const std::vector<std::string> runs = {"a*", "a+",   "[ab]*", "-*",
                                         ".?", "\\1*", "\\1+",  "\\1{0,2}"};
  const std::vector<std::string> tails = {"",  "(?<!a)", "(?<=b)", "(?<!-a)",
                                          "$", "\\b",    "\\1*",   "b"};
  std::vector<std::string> subjects = {""};
  for (size_t i = 0; i < subjects.size() && subjects[i].size() < 4; ++i)
    for (char c : std::string("ab-")) subjects.push_back(subjects[i] + c);
  int compared = 0;
  for (const auto& head : heads)
    for (const auto& run : runs)
      for (const auto& tail : tails) {
        std::string text = head + run + tail;
        auto hinted = Pattern::compile(text);
        auto plain = Pattern::compile(text);
        ASSERT_TRUE(hinted && plain) << text;
        PatternInspector::dropHints(*plain);
        for (const auto& subject : subjects) {
          ASSERT_EQ(Observe(*hinted, subject), Observe(*plain, subject))
              << "pattern " << text << " subject \"" << subject << "\"";
          ++compared;
        }
      }
  EXPECT_EQ(compared, 4 * 8 * 8 * 121);
}

// A search starts only in a run of the characters the pattern can consume that is long
// enough and holds the required literals: runs that would make the backtracker give up are
// passed over, and what lies after them is still found.
TEST(MatchHints, RunsThatCannotHoldAMatchAreSkipped) {
  struct Case {
    const char* pattern;
    std::string subject;
    int start;  // of the first match, -1 for none
  };
  const Case cases[] = {
      {"(a*)*b", std::string(40, 'a') + "cb", 41},
      {"(x+x+)+y", std::string(40, 'x') + "zy", -1},  // the run after z is too short
      {"(x+x+)+y", std::string(40, 'x') + "z" + "xxy", 41},
      {"[\\w.]+@\\w+", "word " + std::string(5000, 'w') + " a@b", 5006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto p = Pattern::compile(c.pattern);
    ASSERT_TRUE(p);
    auto m = p->newMatcherOn(c.subject);
    EXPECT_EQ(m->findFirst(), c.start >= 0);
    EXPECT_FALSE(m->budgetExhausted());
    EXPECT_EQ(m->groupStart(0), c.start);
  }
}

TEST(MatchHints, KitLineLiteralsOutOfOrderAreNoMatch) {
  auto p = Pattern::compile("A=(.+),.*B=(\\w+),.*", Pattern::DotAll);
  ASSERT_TRUE(p);
  auto m = p->newMatcher("B=1, A=2, x");
  EXPECT_FALSE(m->matchWhole());
  m->assignInput("A=2, B=1, x");
  ASSERT_TRUE(m->matchWhole());
  EXPECT_EQ(m->groupText(1), "2");
  EXPECT_EQ(m->groupText(2), "1");
}

}  // namespace
