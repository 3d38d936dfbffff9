// Matching behaviour of the automaton nodes other than repetition and group capture.
#include "regex/Nodes.h"

#include <algorithm>
#include <string_view>

// Decides where each kind of node matches and how control passes through the graph. An atom
// supplies step, which tests one condition; the shared match charges the budget, calls step and
// hands the new position to the successor, so the value returned is the end of the overall match,
// and -1 sends the caller to its next choice. run counts consecutive occurrences in a loop instead
// of by recursion. The start node uses its hints to skip hopeless starts, and the end node closes
// group 0.
const char* nodeClassName(NodeKind kind) {
  switch (kind) {
#define FCHBA_NODE(Name) \
  case NodeKind::Name:   \
    return "NFA" #Name "Node";
#include "regex/NodeKinds.def"
  }
  return "NFANode";
}

template <class CharT>
void BasicNFANode<CharT>::collectNodes(std::set<BasicNFANode*>& registry) {
  if (!registry.insert(this).second) return;
  if (next) next->collectNodes(registry);
}

template <class CharT>
int BasicNFANode<CharT>::run(State& m, int pos, int limit, int& w) const {
  int n = 0;
  w = 0;
  int t = limit > 0 ? advance(m, pos) : -1;
  // A zero-width atom counts as one occurrence of width 0, since it could repeat at the same
  // position without end. Otherwise the first occurrence fixes w: the text ab on "ababx" gives w 2
  // and a count of 2.
  if (t <= pos) return t == pos ? 1 : 0;
  w = t - pos;
  for (n = 1, pos = t; n < limit && advance(m, pos) == pos + w; ++n) pos += w;
  m.stepsLeft -= n;
  return n;
}

template <class CharT>
int BasicNFACharNode<CharT>::run(State& m, int pos, int limit, int& w) const {
  w = 1;
  // Compared by subtraction, because pos + limit could overflow when the limit is very large.
  int end = m.len - pos < limit ? m.len : pos + limit;
  int p = pos;
  while (p < end && m.input[p] == ch) ++p;
  m.stepsLeft -= p - pos;
  return p - pos;
}

template <class CharT>
BasicNFAClassNode<CharT>::BasicNFAClassNode(const String& members, bool inverted, NodeKind k)
    : BasicAtomNode<BasicNFAClassNode, CharT>(k), inv(inverted) {
  for (CharT c : members)
    vals.add(RegexTraits<CharT>::code(k == NodeKind::CIClass ? RegexTraits<CharT>::fold(c) : c));
}

template <class CharT>
BasicNFACIClassNode<CharT>::BasicNFACIClassNode(const String& members, bool inverted)
    : BasicNFAClassNode<CharT>(members, inverted, NodeKind::CIClass) {}

template <class CharT>
int BasicNFAClassNode<CharT>::run(State& m, int pos, int limit, int& w) const {
  w = 1;
  int end = m.len - pos < limit ? m.len : pos + limit;
  if (inv && vals.empty()) {  // "." with DotAll: every character, no scan
    --m.stepsLeft;
    return end - pos;
  }
  int p = pos;
  if (this->kind == NodeKind::CIClass) {
    while (p < end && vals.contains(RegexTraits<CharT>::fold(m.input[p])) != inv) ++p;
  } else {
    while (p < end && vals.contains(m.input[p]) != inv) ++p;
  }
  m.stepsLeft -= p - pos;
  return p - pos;
}

template <class CharT>
int BasicNFAQuoteNode<CharT>::step(State& m, int pos) const {
  int n = static_cast<int>(str.size());
  if (n > m.len - pos) return -1;
  const CharT* at = m.input + pos;
  bool same = this->kind == NodeKind::CIQuote ? foldedEqual(at, str.data(), str.size())
                                              : std::basic_string_view<CharT>(at, str.size()) ==
                                                    std::basic_string_view<CharT>(str);
  return same ? pos + n : -1;
}

template <class CharT>
int BasicNFAEndOfInputNode<CharT>::step(State& m, int pos) const {
  if (pos == m.len) return pos;
  if (!term) return -1;
  const CharT* in = m.input;
  // With term set, the position before one final line break also counts: in "a\r\n" positions 1
  // and 2 are accepted as well as the end at 3.
  if (pos == m.len - 1 && (in[pos] == '\r' || in[pos] == '\n')) return pos;
  if (pos == m.len - 2 && in[pos] == '\r' && in[pos + 1] == '\n') return pos;
  return -1;
}

namespace {
template <class CharT>
bool isAsciiLetter(CharT c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

template <class CharT>
int BasicNFAWordBoundaryNode<CharT>::step(State& m, int at) const {
  bool boundary = true;  // the end of the input always counts as a boundary
  if (at < m.len) {
    bool before = at > 0 && isAsciiLetter(m.input[at - 1]);
    // A boundary lies where exactly one neighbour is an ASCII letter, and at 0 the left side
    // counts as a non-letter. In "a1 b" the boundaries are 0, 1, 3 and, as the end, 4.
    boundary = before != isAsciiLetter(m.input[at]);
  }
  return boundary == pos ? at : -1;
}

template <class CharT>
int BasicNFAReferenceNode<CharT>::step(State& m, int pos) const {
  // A group that does not exist or did not take part matches the empty string.
  if (gi <= 0 || gi >= m.groupCount) return pos;
  int s = m.starts[gi], e = m.ends[gi];
  if (e < s || s < 0 || e == s) return pos;
  int n = e - s;
  if (n > m.len - pos) return -1;
  std::basic_string_view<CharT> want(m.input + s, n), have(m.input + pos, n);
  return want == have ? pos + n : -1;
}

template <class CharT>
int BasicNFALookBehindNode<CharT>::step(State& m, int at) const {
  int n = static_cast<int>(str.size());
  // With too little text before at, str cannot stand there, so the positive form fails and the
  // negative one succeeds.
  if (n > at) return pos ? -1 : at;
  bool same =
      std::basic_string_view<CharT>(m.input + at - n, n) == std::basic_string_view<CharT>(str);
  return same == pos ? at : -1;
}

template <class CharT>
bool BasicNFAStartNode<CharT>::requiredPresent(const State& m, int from) const {
  std::basic_string_view<CharT> in(m.input, m.len);
  std::size_t p = static_cast<std::size_t>(from);
  auto lit = required.begin();
  if (requiredAtStart && (m.flags & kWholeInputMode) && lit != required.end()) {
    // A whole-input match begins at 0, so the first literal must stand there.
    if (in.compare(0, lit->size(), *lit) != 0) return false;
    p = lit->size();
    ++lit;
  }
  if (requiredFromEnd) {
    // The last occurrence of each literal that ends where the next one found begins: they
    // stand in order after p exactly when they do from the left.
    std::size_t end = in.size();
    for (auto back = required.end(); back != lit;) {
      --back;
      // Checked before the subtraction below, which would wrap when the literal does not fit
      // between p and end.
      if (back->size() > end - p) return false;
      std::size_t at = in.rfind(*back, end - back->size());
      if (at == in.npos || at < p) return false;
      end = at;
    }
    return true;
  }
  for (; lit != required.end(); ++lit) {
    p = in.find(*lit, p);
    if (p == in.npos) return false;
    p += lit->size();
  }
  return true;
}

template <class CharT>
int BasicNFAStartNode<CharT>::spanEnd(const State& m, int p, bool& viable) const {
  int end = p;
  while (end < m.len && inSpan(m.input[end])) ++end;
  viable = end - p >= minLength;
  // Checked once per run, from its first candidate: later starts in it are not pruned.
  std::basic_string_view<CharT> run(m.input + p, static_cast<std::size_t>(end - p));
  std::size_t at = 0;
  for (auto lit = required.begin(); viable && lit != required.end(); ++lit) {
    at = run.find(*lit, at);
    viable = at != run.npos;
    at += lit->size();
  }
  return end;
}

template <class CharT>
int BasicNFAStartNode<CharT>::nextCandidate(const State& m, int p) const {
  if (hasFirst) return RegexTraits<CharT>::findFirst(m.input, p, m.len, first);
  const CharT* in = m.input;
  for (; p < m.len; ++p) {
    std::uint32_t u = RegexTraits<CharT>::code(in[p]);
    if (u < 256 ? firstSet[u] : firstHigh) return p;
  }
  return -1;
}

template <class CharT>
int BasicNFAStartNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  m.starts[0] = pos;
  int r = -1;
  if (m.flags & kWholeInputMode) {
    if (pos == 0 && (required.empty() || requiredPresent(m, 0))) r = this->proceed(m, 0);
  } else if (required.empty() || requiredPresent(m, pos)) {
    // Positions that cannot begin a match are skipped: no first character there, no first
    // required literal after them, or, when that literal begins every match, not there.
    std::basic_string_view<CharT> in(m.input, static_cast<std::size_t>(m.len));
    int literalAt = -1;
    int runEnd = -1;
    bool runViable = true;
    for (int p = pos;; ++p) {
      if (hasFirstSet && !requiredAtStart) {
        p = nextCandidate(m, p);
        if (p < 0) break;
      }
      if (!required.empty()) {
        // The last occurrence found is kept until p passes it, so the input is not searched again
        // for each start. When none is left, no later start can match either.
        if (literalAt < p) {
          std::size_t at = in.find(required.front(), static_cast<std::size_t>(p));
          if (at == in.npos) break;
          literalAt = static_cast<int>(at);
        }
        if (requiredAtStart) p = literalAt;
      }
      if (hasSpan) {
        if (p >= runEnd) runEnd = spanEnd(m, p, runViable);
        if (!runViable) {
          // The character at runEnd is outside the span: no match begins there either.
          if (runEnd >= m.len) break;
          // The loop's ++p then steps over this character as well: with digits as the span and a
          // minimum length of 3, "12 345" goes from 0 straight to 3.
          p = runEnd;
          continue;
        }
      }
      if (p != pos) {
        // The first attempt at pos needs neither step, as starts[0] already holds pos. On a retry
        // the clearing must come first, because it unsets starts[0] too.
        if (!cleanRetry) m.clearGroupState();
        m.starts[0] = p;
      }
      r = this->proceed(m, p);
      if (r >= 0 || m.aborted || p >= m.len) break;
      if (leadMemoSlot >= 0) {
        const int* memo = m.failMemo + 4 * leadMemoSlot;
        // The equality shows that the memo's run belongs to this attempt. If a leading repetition
        // of a with leadMin 1 fails from 0 on "aaaac", the run is 1 to 4; starts 1 to 3 would only
        // retry the continuation at those positions, so p becomes 3 and ++p goes on at 4.
        if (memo[2] == p + leadMin) p = std::max(p, memo[3] - leadMin);
        // A run that reached the end leaves no start after it.
        if (p >= m.len) break;
      }
    }
  }
  if (r < 0) m.starts[0] = -1;
  return r;
}

template <class CharT>
int BasicNFAEndNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  m.ends[0] = pos;
  // Refusing an end short of len sends the search back for another choice: a|ab on "ab" first ends
  // at 1, is refused, and then reaches 2 through the second branch.
  if ((m.flags & kWholeInputMode) && pos != m.len) {
    m.ends[0] = -1;
    return -1;
  }
  return pos;
}

template <class CharT>
void BasicNFAOrNode<CharT>::collectNodes(std::set<BasicNFANode<CharT>*>& registry) {
  if (registry.count(this)) return;
  if (one) one->collectNodes(registry);
  if (two) two->collectNodes(registry);
  BasicNFANode<CharT>::collectNodes(registry);
}

template <class CharT>
int BasicNFAOrNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  int r = one->match(m, pos);
  // After the budget ran out, -1 says nothing about the first branch, so the second is not tried.
  if (r < 0 && !m.aborted) r = two->match(m, pos);
  return r;
}

template <class CharT>
void BasicNFALookAheadNode<CharT>::collectNodes(std::set<BasicNFANode<CharT>*>& registry) {
  if (registry.count(this)) return;
  if (inner) inner->collectNodes(registry);
  BasicNFANode<CharT>::collectNodes(registry);
}

template <class CharT>
int BasicNFALookAheadNode<CharT>::match(State& m, int at) const {
  if (!m.enter()) return -1;
  int r = inner->match(m, at);
  // The abort is tested first, since its -1 would otherwise let a negative look-ahead succeed. The
  // body's end serves only as a yes or no; matching goes on from at, so nothing is consumed.
  if (m.aborted || (r >= 0) != pos) return -1;
  return this->proceed(m, at);
}

template class BasicNFANode<char>;
template class BasicNFANode<wchar_t>;
#define FCHBA_NODE(Name)                     \
  template class BasicNFA##Name##Node<char>; \
  template class BasicNFA##Name##Node<wchar_t>;
#define FCHBA_REPETITION_NODE(Name)
#include "regex/NodeKinds.def"
