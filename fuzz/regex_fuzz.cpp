// Compiles arbitrary patterns in both instances of the regular-expression engine and runs them
// over arbitrary subjects. Besides the sanitizers' findings it traps on broken invariants: group
// positions outside the subject, a search that does not move on, the search operations
// disagreeing with the matcher's own walk, replacing every match by itself not giving the
// subject back, the two instances disagreeing on plain ASCII input, a pattern answering
// differently without its match hints, and IgnoreCase changing an answer on a subject without
// letters.
//
// Input, as text: line 1 the compile flags in decimal, line 2 the pattern, line 3 a replacement
// template, the rest the subject (which may hold line ends). Missing parts are empty.
//
// Speed decides what the fuzzer reaches, so the budgets are small, patterns and subjects are
// capped, and the forms that only repeat a checked path (compiling again from the text, the
// cache, split, the printout) run on one input in eight.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "regex/MatchState.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"
#include "regex/PatternGraph.h"

// Reaches the engine's internals: a pattern without its match hints.
struct PatternInspector {
  template <class C>
  static void dropHints(BasicPattern<C>& p) {
    BasicPatternGraph<C>::of(p).clearMatchHints();
  }
};

namespace {

// Long enough for every construct and for runs that cross the engine's fast paths; a longer
// subject only makes a hostile pattern slower.
constexpr size_t kMaxPattern = 300, kMaxSubject = 600;

struct Input {
  unsigned long flags = 0;
  std::string pattern, templ, subject;
};

Input Parse(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  Input in;
  size_t pos = 0;
  auto line = [&]() {
    size_t nl = all.find('\n', pos);
    std::string s = all.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? all.size() : nl + 1;
    return s;
  };
  std::string flagText = line();
  for (char c : flagText)
    if (c >= '0' && c <= '9') in.flags = (in.flags * 10 + (c - '0')) & 0xFFFF;
  in.flags &= 31;
  in.pattern = line().substr(0, kMaxPattern);
  in.templ = line().substr(0, kMaxPattern);
  in.subject = all.substr(pos, kMaxSubject);
  return in;
}

// UTF-8 where it is valid, so that the wide instance sees characters above 255; any other byte
// stands for the code of the same value.
std::wstring Widen(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    unsigned long cp = c & (0x3F >> extra);
    bool ok = extra > 0 && i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char d = s[i + k];
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (ok && cp <= 0x10FFFF) {
      out.push_back(static_cast<wchar_t>(cp));
      i += extra + 1;
    } else {
      out.push_back(static_cast<wchar_t>(c));
      ++i;
    }
  }
  return out;
}

// Positions of every successful search of one findNext loop.
struct Found {
  int start, end;
  bool operator==(const Found& o) const { return start == o.start && end == o.end; }
};

// What a caller can see of one matcher: the whole match and every search, each with its
// groups; gaveUp when a budget ran out (hints save steps, so only answers are compared).
struct Seen {
  std::vector<int> positions;
  bool gaveUp = false;
  bool operator==(const Seen& o) const { return positions == o.positions; }
};

struct Outcome {
  bool compiled = false;
  bool whole = false;
  std::vector<Found> found;
  Seen seen;
};

template <class C>
void Record(const BasicMatcher<C>& m, Seen& seen) {
  for (int g = 0; g < static_cast<int>(m.groupTexts(true).size()); ++g)
    seen.positions.insert(seen.positions.end(), {m.groupStart(g), m.groupEnd(g)});
  seen.gaveUp |= m.budgetExhausted();
}

template <class C>
void CheckGroups(const BasicMatcher<C>& m, int len) {
  std::vector<std::basic_string<C>> texts = m.groupTexts(true);
  const std::basic_string<C>& input = m.inputText();
  for (int g = 0; g < static_cast<int>(texts.size()); ++g) {
    int s = m.groupStart(g), e = m.groupEnd(g);
    FUZZ_CHECK(s >= -1 && s <= len && e >= -1 && e <= len);
    if (s >= 0 && e >= s) FUZZ_CHECK(texts[g] == input.substr(s, e - s));
  }
  FUZZ_CHECK(m.groupStart(-1) == -1 && m.groupEnd(static_cast<int>(texts.size())) == -1);
  FUZZ_CHECK(m.groupText(static_cast<int>(texts.size())).empty());
}

template <class C>
Outcome Exercise(BasicPattern<C>* p, const std::basic_string<C>& pattern, unsigned long flags,
                 const std::basic_string<C>& templ, const std::basic_string<C>& subject, int n,
                 bool deep) {
  using P = BasicPattern<C>;
  using S = std::basic_string<C>;
  Outcome out;
  if (!p) {
    if (deep) {
      FUZZ_CHECK(!P::matches(pattern, subject, flags));
      FUZZ_CHECK(P::findAll(pattern, subject, flags).empty());
      FUZZ_CHECK(P::findOccurrence(pattern, subject, n, flags).start == -1);
    }
    return out;
  }
  P& pat = *p;
  out.compiled = true;
  const int len = static_cast<int>(subject.size());

  std::unique_ptr<BasicMatcher<C>> m = pat.newMatcher(subject);
  out.whole = m->matchWhole();
  FUZZ_CHECK(m->modeFlags() == 1);
  if (out.whole) FUZZ_CHECK(m->groupStart(0) == 0 && m->groupEnd(0) == len);
  CheckGroups(*m, len);
  out.seen.positions.push_back(out.whole);
  Record(*m, out.seen);
  if (out.whole) (void)m->expandTemplate(templ);

  std::vector<S> texts;
  int searchFrom = 0;
  for (int rounds = 0; m->findNext(); ++rounds) {
    FUZZ_CHECK(rounds <= len + 1);
    int s = m->groupStart(0), e = m->groupEnd(0);
    FUZZ_CHECK(s >= searchFrom && s <= e && e <= len);
    CheckGroups(*m, len);
    Record(*m, out.seen);
    (void)m->expandTemplate(templ);
    out.found.push_back({s, e});
    texts.push_back(m->groupText(0));
    searchFrom = e > s ? e : e + 1;
  }
  out.seen.gaveUp |= m->budgetExhausted();
  // The operations built on the search walk the input the same way, to its end. Each
  // operation has a budget of its own, so after a walk that gave up they would give up at the
  // same places again: only the sample repeats them then.
  if (out.seen.gaveUp && !deep) return out;
  const C whole[] = {C('\\'), C('0'), C(0)};
  FUZZ_CHECK(pat.replaceAll(subject, S(whole)) == subject);

  if (deep) {
    FUZZ_CHECK(pat.matches(subject) == out.whole);
    FUZZ_CHECK(pat.findAll(subject) == texts);
    (void)pat.replaceAll(subject, templ);
    FUZZ_CHECK(m->collectMatches() == texts);
    FUZZ_CHECK(P::matches(pattern, subject, flags) == out.whole);
    FUZZ_CHECK(P::findAll(pattern, subject, flags) == texts);
    typename P::Occurrence occ = P::findOccurrence(pattern, subject, n, flags);
    if (n < static_cast<int>(out.found.size()) && n >= 0)
      FUZZ_CHECK(occ.start == out.found[n].start);
    else
      FUZZ_CHECK(occ.start == -1 && occ.matchText.empty());
    (void)pat.split(subject, false, 0);
    (void)pat.split(subject, true, n % 4);
    (void)P::split(pattern, subject, n & 1, n % 3, flags);
    m->assignInput(templ);
    (void)m->findFirst();
    CheckGroups(*m, static_cast<int>(templ.size()));
    m->rewind();
    (void)m->findNext();
    P* cached = P::compileCached(pattern, flags);
    FUZZ_CHECK(cached != nullptr && cached == P::compileCached(pattern, 0));
    P::clearCache();
  }
  return out;
}

// Everything a caller can see of a pattern over a subject, as Exercise records it; through a
// matcher over the caller's string, so the comparisons check that form against the copying one.
template <class C>
Seen Observe(const BasicPattern<C>& p, const std::basic_string<C>& subject) {
  Seen seen;
  std::unique_ptr<BasicMatcher<C>> m = p.newMatcherOn(subject);
  seen.positions.push_back(m->matchWhole());
  Record(*m, seen);
  for (int rounds = 0; rounds <= static_cast<int>(subject.size()) && m->findNext(); ++rounds)
    Record(*m, seen);
  seen.gaveUp |= m->budgetExhausted();
  return seen;
}

// The same pattern without its match hints answers the same.
template <class C>
void CheckHintsChangeNothing(const Outcome& hinted, const std::basic_string<C>& pattern,
                             unsigned long flags, const std::basic_string<C>& subject) {
  if (hinted.seen.gaveUp) return;
  std::unique_ptr<BasicPattern<C>> plain = BasicPattern<C>::compile(pattern, flags);
  FUZZ_CHECK(plain != nullptr);
  PatternInspector::dropHints(*plain);
  Seen other = Observe(*plain, subject);
  FUZZ_CHECK(other.gaveUp || hinted.seen == other);
}

// Case folding touches the ASCII letters only, so on a subject without them the pattern
// answers the same with and without IgnoreCase.
template <class C>
void CheckFoldingChangesNothing(const Outcome& outcome, const std::basic_string<C>& pattern,
                                unsigned long flags, const std::basic_string<C>& subject) {
  if (outcome.seen.gaveUp) return;
  std::unique_ptr<BasicPattern<C>> other =
      BasicPattern<C>::compile(pattern, flags ^ BasicPattern<C>::IgnoreCase);
  if (!other) return;
  Seen seen = Observe(*other, subject);
  FUZZ_CHECK(seen.gaveUp || outcome.seen == seen);
}

bool HasLetter(const std::string& s) {
  for (unsigned char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

bool PlainAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The structure printout goes to standard output; keep it out of the fuzzer's log.
  (void)std::freopen("/dev/null", "w", stdout);
  // The default budgets cost seconds per exhausted operation under the sanitizers, and a
  // catastrophic input runs a dozen operations; small ones keep the fuzzer fast and reach the
  // budgets' exits more often. Every invariant holds for any budget.
  matchBudget().steps = 4000;
  matchBudget().stackBytes = 128 * 1024;
  Pattern::defineNamedPattern("num", "\\d+");
  Pattern::defineNamedPattern("word", "(\\w+)");
  Pattern::defineNamedPattern("ci", "ab", Pattern::IgnoreCase);
  UPattern::defineNamedPattern(L"num", L"\\d+");
  UPattern::defineNamedPattern(L"word", L"(\\w+)");
  UPattern::defineNamedPattern(L"ci", L"ab", UPattern::IgnoreCase);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in = Parse(data, size);
  const int n = static_cast<int>(in.subject.size() % 5) - 1;
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  const bool deep = hash % 8 == 0;

  std::unique_ptr<Pattern> narrowPattern = Pattern::compile(in.pattern, in.flags);
  Outcome narrow =
      Exercise<char>(narrowPattern.get(), in.pattern, in.flags, in.templ, in.subject, n, deep);
  const std::wstring widePatternText = Widen(in.pattern), wideSubject = Widen(in.subject);
  std::unique_ptr<UPattern> widePattern = UPattern::compile(widePatternText, in.flags);
  Outcome wide = Exercise<wchar_t>(widePattern.get(), widePatternText, in.flags, Widen(in.templ),
                                   wideSubject, n, deep);
  if (narrow.compiled) CheckHintsChangeNothing(narrow, in.pattern, in.flags, in.subject);
  if (wide.compiled) CheckHintsChangeNothing(wide, widePatternText, in.flags, wideSubject);
  if (!HasLetter(in.subject)) {
    if (narrow.compiled) CheckFoldingChangesNothing(narrow, in.pattern, in.flags, in.subject);
    if (wide.compiled) CheckFoldingChangesNothing(wide, widePatternText, in.flags, wideSubject);
  }

  // On ASCII the instances differ only in \x (four digits in the wide one) and in ranges whose
  // first character is above the last.
  if (PlainAscii(in.pattern) && PlainAscii(in.subject) && !narrow.seen.gaveUp &&
      !wide.seen.gaveUp && in.pattern.find("\\x") == std::string::npos &&
      in.pattern.find('-') == std::string::npos) {
    FUZZ_CHECK(narrow.compiled == wide.compiled);
    FUZZ_CHECK(narrow.whole == wide.whole);
    FUZZ_CHECK(narrow.found == wide.found);
  }

  if (deep) {
    size_t bars = 0;
    for (char c : in.pattern) bars += c == '|';
    // Each alternation prints the rest of the pattern twice, so many of them print for ever.
    if (narrowPattern && bars <= 6 && in.pattern.size() <= 256) narrowPattern->dump();
    std::bitset<256> members;
    for (unsigned char c : in.subject) members.set(c);
    (void)Pattern::classText(members, in.flags & 1, in.flags & 2);
    if (!in.subject.empty()) (void)Pattern::charText(static_cast<unsigned char>(in.subject[0]));
  }
  return 0;
}
