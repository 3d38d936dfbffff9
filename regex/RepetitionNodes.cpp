// Matching behaviour of the repetition and group-capture nodes.
#include "regex/RepetitionNodes.h"

#include <algorithm>

#include "regex/PatternGraph.h"

// Matches repetitions and group captures by backtracking: a node takes its own part of the input,
// hands the position reached to proceed, and returns -1 when nothing after it fits. A quantifier
// takes its minimum first, then further repetitions in the order of its kind, with the filter
// sparing hopeless calls to proceed. A quantified group instead passes through the prologue, which
// resets its loop slots, and the loop node, which the body comes back to after each iteration.
// Captures and loop counts live in State tables indexed by gi and are put back when an attempt
// fails without an abort.
template <class CharT>
BasicNFAQuantifierNode<CharT>::BasicNFAQuantifierNode(NodeKind k, BasicPattern<CharT>& pattern,
                                                      Node* body, int minimum, int maximum)
    : BasicNFAQuantifierNode(k, body, minimum, maximum) {
  auto* accept = new BasicNFAAcceptNode<CharT>();
  BasicPatternGraph<CharT>::of(pattern).adopt(accept);
  body->next = accept;
}

// A negative minimum becomes 0, but the maximum is kept as given. It may be below the minimum, and
// the matching code then takes the minimum and nothing more.
template <class CharT>
BasicNFAQuantifierNode<CharT>::BasicNFAQuantifierNode(NodeKind k, Node* body, int minimum,
                                                      int maximum)
    : BasicNFANode<CharT>(k), min(minimum < 0 ? 0 : minimum), max(maximum), inner(body) {}

template <class CharT>
void BasicNFAQuantifierNode<CharT>::collectNodes(std::set<Node*>& registry) {
  if (registry.count(this)) return;
  if (inner) inner->collectNodes(registry);
  BasicNFANode<CharT>::collectNodes(registry);
}

// Returns the position after the required repetitions, or -1. With min 3, width 2 and pos 4, a run
// of 3 gives 4 + 3 * 2 = 10, while a run of 2 fails.
template <class CharT>
int BasicNFAQuantifierNode<CharT>::matchMinimum(State& m, int pos) const {
  if (min <= 0) return pos;
  if (inner->fixedWidth()) {
    int w = 0;
    int n = inner->run(m, pos, min, w);
    if (n > 0 && w == 0) return pos;  // an empty repetition satisfies the rest
    return n < min ? -1 : pos + n * w;
  }
  int cur = pos;
  for (int i = 0; i < min; ++i) {
    int t = inner->match(m, cur);
    if (t < 0) return -1;
    // An empty repetition could be repeated forever at this position, so it stands for all that
    // are still owed.
    if (t == cur) return cur;
    cur = t;
  }
  return cur;
}

template <class CharT>
int BasicNFAGreedyQuantifierNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  const NodeKind k = this->inner->kind;
  if (this->min > 0 && (k == NodeKind::Char || k == NodeKind::Class || k == NodeKind::CIClass)) {
    // One character per repetition: the minimum and the rest are one scan, and the memo is
    // consulted where the minimum would have ended.
    if (this->min > m.len - pos) return -1;
    const int after = pos + this->min;
    // Failing before the scan is sound even if the minimum itself would not match here, since both
    // cases give -1.
    if (knownToFail(m, after, this->min)) return -1;
    int w = 0;
    // x{3,1} takes exactly its minimum.
    const int n = this->inner->run(m, pos, std::max(this->min, this->max), w);
    // For x{2,5} at 0 in "xxxx", after is 2 and n is 4, so two optional repetitions remain and the
    // ends 4, 3 and 2 are candidates.
    return n < this->min ? -1 : tryAfterRun(m, after, this->min, n - this->min, 1);
  }
  int r = this->matchMinimum(m, pos);
  return r < 0 ? -1 : repeatGreedy(m, r, this->min);
}

// Holds when a run from pos would reach the end of the recorded run before using up the maximum.
// With a recorded run 3 to 8, pos 5 and 10 repetitions left, 8 - 5 is below 10, so the answer is
// yes.
template <class CharT>
bool BasicNFAGreedyQuantifierNode<CharT>::knownToFail(const State& m, int pos, int done) const {
  if (this->memoSlot < 0) return false;
  const int* memo = m.failMemo + 4 * this->memoSlot;
  return memo[2] <= pos && pos <= memo[3] && memo[3] - pos < this->max - done;
}

template <class CharT>
int BasicNFAGreedyQuantifierNode<CharT>::repeatGreedy(State& m, int pos, int done) const {
  const Node* in = this->inner;
  if (in->fixedWidth()) {
    // An atom has no choices of its own, so its repetitions are counted in one pass and the
    // continuation is tried after the longest run first, then one repetition fewer at a time.
    // Inside the last uncut run, a run from pos ends where that one ended, and every position
    // it could leave to is known to fail.
    if (knownToFail(m, pos, done)) return -1;
    int k = 0, w = 0;
    if (done < this->max) {
      k = in->run(m, pos, this->max - done, w);
      // Repetitions of width 0 all end at pos, so one try of the continuation covers them.
      if (w == 0) k = 0;
    }
    return tryAfterRun(m, pos, done, k, w);
  }
  // Variable-width repetitions recurse, so the deepest one tries the continuation first and each
  // return falls back to one repetition fewer. An empty repetition is not followed, which keeps
  // the recursion finite.
  if (done < this->max) {
    int t = in->match(m, pos);
    if (t >= 0 && t != pos) {
      int x = repeatGreedy(m, t, done + 1);
      if (x >= 0 || m.aborted) return x;
    }
    if (m.aborted) return -1;
  }
  return this->mayContinueAt(m, pos) ? this->proceed(m, pos) : -1;
}

template <class CharT>
int BasicNFAGreedyQuantifierNode<CharT>::tryAfterRun(State& m, int pos, int done, int k,
                                                     int w) const {
  // Only width 1 makes the tried ends contiguous, as a range in the memo requires; wider steps
  // would mark positions nobody tried.
  int* memo = this->memoSlot >= 0 ? m.failMemo + 4 * this->memoSlot : nullptr;
  // Positions where the continuation is known to fail in this operation are passed over.
  int* known = w == 1 ? memo : nullptr;
  for (int j = k; j >= 0; --j) {
    int q = pos + j * w;
    // The memo first: the filter's reverse scan would otherwise cross the whole known range
    // again on every backtrack into this repetition.
    if (known && q >= known[0] && q <= known[1]) {
      // The loop's own decrement then lands just below the range. With pos 2, known range 4 to 7
      // and q 6, j becomes 2, then 1, and the next q is 3.
      j = known[0] - pos;
      continue;
    }
    if (this->hasFilter) {
      if (w == 1 && this->filterEndsRun) {
        // Every position before the end of the run holds a character the atom consumed, which
        // cannot be the filter, so only j == k can succeed.
        if (j < k || !this->mayContinueAt(m, q)) break;
      } else if (w == 1) {
        // The scan stops at the known range, which the next round passes over.
        int lo = known && known[1] >= pos && known[1] < q ? known[1] + 1 : pos;
        int f = RegexTraits<CharT>::findLast(m.input, lo, std::min(q, m.len - 1), this->filter);
        if (f < 0) {
          if (lo == pos) break;
          // With pos 0, known range 3 to 5 and q 9, an empty scan of 6 to 9 sets j to 6; the next
          // round sees q 5 and jumps below 3.
          j = lo - pos;
          continue;
        }
        q = f;
        j = q - pos;
      } else if (!this->mayContinueAt(m, q)) {
        continue;
      }
    }
    int x = this->proceed(m, q);
    if (x >= 0 || m.aborted) return x;
  }
  // Reached only when every end from pos to pos + k is ruled out; an abort returns earlier and so
  // is never recorded as a failure. Touching ranges merge, so 5 to 8 and 2 to 4 become 2 to 8. Of
  // two separate ranges the longer is kept, because the slot holds just one.
  if (known) {
    int lo = pos, hi = pos + k;
    if (hi + 1 >= known[0] && lo <= known[1] + 1) {
      known[0] = std::min(known[0], lo);
      known[1] = std::max(known[1], hi);
    } else if (hi - lo > known[1] - known[0]) {
      known[0] = lo;
      known[1] = hi;
    }
    // Fewer repetitions than allowed means the atom stopped the run, not the maximum, so a later
    // run starting inside it stops at the same place.
    if (k < this->max - done) {
      known[2] = lo;
      known[3] = hi;
    }
  }
  return -1;
}

// Tries the continuation before each optional repetition, moving on by one repetition only after
// it fails.
template <class CharT>
int BasicNFALazyQuantifierNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  int cur = this->matchMinimum(m, pos);
  if (cur < 0) return -1;
  for (int i = this->min; i < this->max; ++i) {
    if (this->mayContinueAt(m, cur)) {
      int x = this->proceed(m, cur);
      if (x >= 0 || m.aborted) return x;
    }
    if (!m.enter()) return -1;
    int t = this->inner->advance(m, cur);
    // Without progress there is no new position to try, and the continuation has already failed at
    // cur.
    if (t <= cur) return -1;
    cur = t;
  }
  return this->mayContinueAt(m, cur) ? this->proceed(m, cur) : -1;
}

// Moves cur as far as the repetitions go and calls proceed once, so a failure there never leads
// back to a shorter run.
template <class CharT>
int BasicNFAPossessiveQuantifierNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  int cur = this->matchMinimum(m, pos);
  if (cur < 0) return -1;
  if (this->min < this->max) {
    if (this->inner->fixedWidth()) {
      int w = 0;
      int n = this->inner->run(m, cur, this->max - this->min, w);
      cur += n * w;
    } else {
      for (int i = this->min; i < this->max; ++i) {
        if (!m.enter()) return -1;
        int t = this->inner->advance(m, cur);
        if (t <= cur) break;
        cur = t;
      }
    }
  }
  // An abort inside a repetition looks like the normal end of the run, so it is checked before
  // going on.
  if (m.aborted) return -1;
  return this->mayContinueAt(m, cur) ? this->proceed(m, cur) : -1;
}

// The old start returns on failure, so another alternative sees the capture as it was before this
// attempt.
template <class CharT>
int BasicNFAGroupHeadNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  int old = m.starts[gi];
  m.starts[gi] = pos;
  int r = this->proceed(m, pos);
  if (r < 0) m.starts[gi] = old;
  return r;
}

template <class CharT>
int BasicNFAGroupTailNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  int old = m.ends[gi];
  m.ends[gi] = pos;
  int r = this->proceed(m, pos);
  if (r < 0) m.ends[gi] = old;
  return r;
}

template <class CharT>
int BasicNFAGroupLoopPrologueNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  int count = m.loopCounts[gi], base = m.loopBases[gi], start = m.loopStarts[gi];
  m.loopCounts[gi] = 0;
  m.loopBases[gi] = 0;
  // -1 lies below every position, so the loop node counts its first entry as progress even at
  // position 0.
  m.loopStarts[gi] = -1;
  int r = this->proceed(m, pos);
  if (r < 0) {
    m.loopCounts[gi] = count;
    m.loopBases[gi] = base;
    m.loopStarts[gi] = start;
  }
  return r;
}

template <class CharT>
void BasicNFAGroupLoopNode<CharT>::collectNodes(std::set<Node*>& registry) {
  if (registry.count(this)) return;
  if (inner) inner->collectNodes(registry);
  BasicNFANode<CharT>::collectNodes(registry);
}

template <class CharT>
int BasicNFAGroupLoopNode<CharT>::match(State& m, int pos) const {
  if (!m.enter()) return -1;
  // These are references because inner->match leads back into this node, and the nested call must
  // see the updated count and start.
  int& count = m.loopCounts[gi];
  int& start = m.loopStarts[gi];
  bool progress = start < pos;  // false when the iteration just ended consumed nothing
  if (progress && count < min) {
    ++count;
    int old = start;
    start = pos;
    int r = inner->match(m, pos);
    if (r < 0) {
      start = old;
      --count;
    }
    return r;
  }
  // An empty iteration leaves the loop even below the minimum, since repeating it would change
  // nothing.
  if (!progress || count >= max) return this->proceed(m, pos);
  int old = start;
  switch (type) {
    case RepetitionType::Greedy: {
      start = pos;
      ++count;
      int r = inner->match(m, pos);
      if (r >= 0 || m.aborted) return r;
      --count;
      // The failed iteration is withdrawn before the loop is left with the iterations that did
      // match.
      start = old;
      return this->proceed(m, pos);
    }
    case RepetitionType::Reluctant: {
      int r = this->proceed(m, pos);
      if (r >= 0 || m.aborted) return r;
      start = pos;
      ++count;
      r = inner->match(m, pos);
      if (r < 0) {
        --count;
        start = old;
      }
      return r;
    }
    case RepetitionType::Possessive: {
      // The base marks the deepest iteration tried. If two iterations match and the third fails,
      // base and count are both 2 and the loop is left there. If the continuation then fails, the
      // outer calls find counts 1 and 0 against base 2 and return -1, so nothing is given back.
      m.loopBases[gi] = count;
      start = pos;
      ++count;
      int r = inner->match(m, pos);
      if (r >= 0 || m.aborted) return r;
      --count;
      start = old;
      return count == m.loopBases[gi] ? this->proceed(m, pos) : -1;
    }
    default:
      return -1;
  }
}

// The member bodies are defined here and not in the header, so another character type needs its
// own instantiations in this place.
template class BasicNFAQuantifierNode<char>;
template class BasicNFAQuantifierNode<wchar_t>;
#define FCHBA_REPETITION_NODE(Name)          \
  template class BasicNFA##Name##Node<char>; \
  template class BasicNFA##Name##Node<wchar_t>;
#include "regex/NodeKinds.def"
