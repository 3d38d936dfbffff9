// A compiled pattern: construction through the compiler, its node registry, its factory and
// the one-call operations that run its own matcher.
#include "regex/Pattern.h"

#include <climits>

#include "regex/Compiler.h"
#include "regex/Matcher.h"
#include "regex/Nodes.h"
#include "regex/PatternGraph.h"

// Turns a pattern text into a matchable object and runs whole operations over a subject. Compiling
// stores text and flags in the graph, lets the compiler build the nodes, then adds the hints and
// the pattern's matcher. Matching, splitting and replacing rebind that matcher with assignInput,
// which has to come before the first find.
template <class CharT>
BasicPattern<CharT>::BasicPattern() : graph_(new BasicPatternGraph<CharT>()) {}

// Defaulted here, where the graph type is complete; Pattern.h only declares it, and unique_ptr
// cannot delete an incomplete type.
template <class CharT>
BasicPattern<CharT>::~BasicPattern() = default;

template <class CharT>
auto BasicPattern<CharT>::compile(const String& text, unsigned long flags)
    -> std::unique_ptr<BasicPattern> {
  std::unique_ptr<BasicPattern> p(new BasicPattern());
  BasicPatternGraph<CharT>& g = *p->graph_;
  g.text = text;
  g.flags = flags;
  BasicCompiler<CharT> compiler(*p);
  if (!compiler.build()) return nullptr;
  // The hints need the finished graph, and the matcher comes last because its tables are sized
  // from the graph's counters.
  g.computeMatchHints();
  g.ownMatcher.reset(new BasicMatcher<CharT>(p.get(), String()));
  return p;
}

template <class CharT>
auto BasicPattern<CharT>::newMatcher(const String& subject) const
    -> std::unique_ptr<BasicMatcher<CharT>> {
  return std::unique_ptr<BasicMatcher<CharT>>(new BasicMatcher<CharT>(this, subject));
}

template <class CharT>
auto BasicPattern<CharT>::newMatcherOn(const String& subject) const
    -> std::unique_ptr<BasicMatcher<CharT>> {
  return std::unique_ptr<BasicMatcher<CharT>>(new BasicMatcher<CharT>(this, &subject));
}

template <class CharT>
bool BasicPattern<CharT>::matches(const String& subject) {
  graph_->ownMatcher->assignInput(subject);
  return graph_->ownMatcher->matchWhole();
}

template <class CharT>
auto BasicPattern<CharT>::findAll(const String& subject) -> std::vector<String> {
  graph_->ownMatcher->assignInput(subject);
  return graph_->ownMatcher->collectMatches();
}

template <class CharT>
auto BasicPattern<CharT>::split(const String& subject, bool keepEmpty, int limit)
    -> std::vector<String> {
  if (limit == 0) limit = INT_MAX;
  BasicMatcher<CharT>& m = *graph_->ownMatcher;
  m.assignInput(subject);
  std::vector<String> out;
  int last = 0;
  // The limit counts the pieces cut off before the rest: "a,b,c" on a comma with limit 1 gives "a"
  // and "b,c". A negative limit cuts nothing and returns a non-empty subject whole.
  while (m.findNext() && static_cast<long>(out.size()) < limit) {
    int s = m.groupStart(0), e = m.groupEnd(0);
    if (s == 0 && keepEmpty) out.emplace_back();
    if (s == e && !keepEmpty) continue;
    // s equals last when two matches touch, so without keepEmpty "a,,b" on a comma gives "a" and
    // "b".
    if (s != last || keepEmpty) out.push_back(subject.substr(last, s - last));
    last = e;
  }
  if (last < static_cast<int>(subject.size())) out.push_back(subject.substr(last));
  return out;
}

template <class CharT>
auto BasicPattern<CharT>::replaceAll(const String& subject, const String& replacement) -> String {
  BasicMatcher<CharT>& m = *graph_->ownMatcher;
  m.assignInput(subject);
  String out;
  int last = 0;
  while (m.findNext()) {
    int s = m.groupStart(0);
    out.append(subject, last, s - last);
    // The template reads the groups of the current match, so it is expanded before the next
    // findNext.
    out += m.expandTemplate(replacement);
    last = m.groupEnd(0);
  }
  out.append(subject, last, String::npos);
  return out;
}

template class BasicPattern<char>;
template class BasicPattern<wchar_t>;
template struct BasicPatternGraph<char>;
template struct BasicPatternGraph<wchar_t>;
