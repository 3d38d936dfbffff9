// Facts about a compiled graph that let matching skip work without changing any result:
// the literal texts every match contains in order, the character a match begins with, and
// the character a quantifier's continuation begins with.
#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdint>
#include <vector>

#include "regex/PatternGraph.h"
#include "regex/RepetitionNodes.h"

namespace {

// Nodes that consume nothing and only pass the position on or test a condition there.
bool zeroWidth(NodeKind k) {
  switch (k) {
    case NodeKind::SubStart:
    case NodeKind::GroupHead:
    case NodeKind::GroupTail:
    case NodeKind::StartOfLine:
    case NodeKind::EndOfLine:
    case NodeKind::StartOfInput:
    case NodeKind::EndOfInput:
    case NodeKind::EndOfMatch:
    case NodeKind::WordBoundary:
    case NodeKind::LookBehind:
      return true;
    default:
      return false;
  }
}

// The characters that a way through a piece of the graph can consume first: a superset, so
// that a position whose character is outside it cannot begin that piece. `any` when nothing
// can be said (a way that consumes nothing and reaches the end, a back-reference, too many
// ways).
template <class CharT>
struct FirstChars {
  using Node = BasicNFANode<CharT>;
  std::bitset<256> low;
  bool high = false;  // some code above 255 (wide instance)
  bool any = false;
  int budget = 4096;               // node visits
  std::vector<const Node*> loops;  // group loops being entered, to stop at an empty iteration

  void add(std::uint32_t code) {
    if (code < 256)
      low.set(code);
    else
      high = true;
  }

  // Adds the first characters of every way through n; true when a way reaches the end of the
  // sub-automaton n belongs to without consuming anything.
  bool from(const Node* n) {
    using Traits = RegexTraits<CharT>;
    for (;;) {
      if (any || --budget < 0) {
        any = true;
        return false;
      }
      if (!n) return true;
      if (zeroWidth(n->kind) || n->kind == NodeKind::LookAhead) {
        n = n->next;  // a look-ahead only narrows what may follow
        continue;
      }
      switch (n->kind) {
        case NodeKind::Accept:
          if (!n->next) return true;
          n = n->next;
          continue;
        case NodeKind::Char:
          add(Traits::code(static_cast<const BasicNFACharNode<CharT>*>(n)->ch));
          return false;
        case NodeKind::CIChar: {
          CharT ch = static_cast<const BasicNFACICharNode<CharT>*>(n)->ch;
          for (std::uint32_t u = 0; u < 256; ++u)
            if (Traits::fold(static_cast<CharT>(u)) == ch) low.set(u);
          if (Traits::wide) high = true;
          return false;
        }
        case NodeKind::Class:
        case NodeKind::CIClass: {
          auto* c = static_cast<const BasicNFAClassNode<CharT>*>(n);
          if (n->kind == NodeKind::Class) {
            low |= c->inv ? ~c->vals.low() : c->vals.low();
          } else {
            for (std::uint32_t u = 0; u < 256; ++u)
              if (c->vals.contains(Traits::fold(static_cast<CharT>(u))) != c->inv) low.set(u);
          }
          if (Traits::wide) high = true;
          return false;
        }
        case NodeKind::Quote:
        case NodeKind::CIQuote: {
          const auto& str = static_cast<const BasicNFAQuoteNode<CharT>*>(n)->str;
          if (str.empty()) {
            n = n->next;
            continue;
          }
          if (n->kind == NodeKind::Quote) {
            add(Traits::code(str[0]));
          } else {
            for (std::uint32_t u = 0; u < 256; ++u)
              if (Traits::fold(static_cast<CharT>(u)) == Traits::fold(str[0])) low.set(u);
            if (Traits::wide) high = true;
          }
          return false;
        }
        case NodeKind::Or: {
          auto* o = static_cast<const BasicNFAOrNode<CharT>*>(n);
          bool one = from(o->one);
          return from(o->two) || one;
        }
        case NodeKind::GreedyQuantifier:
        case NodeKind::LazyQuantifier:
        case NodeKind::PossessiveQuantifier: {
          auto* q = static_cast<const BasicNFAQuantifierNode<CharT>*>(n);
          if (!from(q->inner) && q->min > 0) return false;
          n = n->next;
          continue;
        }
        case NodeKind::GroupLoopPrologue:
          // A fresh loop with a minimum must run its body first.
          if (n->next && n->next->kind == NodeKind::GroupLoop &&
              static_cast<const BasicNFAGroupLoopNode<CharT>*>(n->next)->min > 0)
            return loopBody(n->next, false);
          n = n->next;
          continue;
        case NodeKind::GroupLoop:
          return loopBody(n, true);
        default:  // a back-reference, the end of the pattern
          any = true;
          return false;
      }
    }
  }

  bool loopBody(const Node* n, bool mayLeave) {
    for (const Node* l : loops)
      if (l == n) {  // an iteration that consumed nothing
        any = true;
        return false;
      }
    loops.push_back(n);
    bool through = from(static_cast<const BasicNFAGroupLoopNode<CharT>*>(n)->inner);
    loops.pop_back();
    return mayLeave ? from(n->next) || through : through;
  }
};

// The character that any way through n must consume first, if there is only one.
template <class CharT>
bool firstChar(const BasicNFANode<CharT>* n, CharT& out) {
  FirstChars<CharT> f;
  if (f.from(n) || f.any || f.high || f.low.count() != 1) return false;
  out = static_cast<CharT>(f.low._Find_first());
  return true;
}

// Literal runs along the main path of the pattern, in order; anchored tells whether the first
// of them begins where the match begins.
template <class CharT>
std::vector<std::basic_string<CharT>> requiredLiterals(const BasicNFANode<CharT>* n,
                                                       bool& anchored) {
  std::vector<std::basic_string<CharT>> out;
  std::basic_string<CharT> run;
  bool nothingBefore = true, runAtStart = false;
  anchored = false;
  auto add = [&](const std::basic_string<CharT>& text) {
    if (run.empty()) runAtStart = nothingBefore;
    run += text;
    nothingBefore = false;
  };
  auto flush = [&] {
    if (!run.empty()) {
      if (out.empty()) anchored = runAtStart;
      out.push_back(run);
    }
    run.clear();
  };
  for (int guard = 0; n && guard < 100000; ++guard) {
    if (zeroWidth(n->kind) || n->kind == NodeKind::Accept) {
      n = n->next;
      continue;
    }
    switch (n->kind) {
      case NodeKind::Char:
        add(std::basic_string<CharT>(1, static_cast<const BasicNFACharNode<CharT>*>(n)->ch));
        break;
      case NodeKind::Quote:
        add(static_cast<const BasicNFAQuoteNode<CharT>*>(n)->str);
        break;
      case NodeKind::GreedyQuantifier:
      case NodeKind::LazyQuantifier:
      case NodeKind::PossessiveQuantifier: {
        auto* q = static_cast<const BasicNFAQuantifierNode<CharT>*>(n);
        flush();
        if (q->min >= 1 && q->max >= 1 && q->inner->kind == NodeKind::Char) {
          add(std::basic_string<CharT>(1,
                                       static_cast<const BasicNFACharNode<CharT>*>(q->inner)->ch));
          flush();
        }
        nothingBefore = false;
        break;
      }
      case NodeKind::Or:
      case NodeKind::End:
        flush();
        return out;
      default:  // consumes something unknown: the next literal need not be adjacent
        flush();
        nothingBefore = false;
        break;
    }
    n = n->next;
  }
  flush();
  return out;
}

// Whether a continuation succeeds can depend on the match state only through
// back-references, the end-of-match anchor and group loops that it did not enter through
// their prologue (the loop around the repetition itself). Without them a position where the
// continuation failed fails again in the same operation, and the matcher may remember it.
// `nodes` are all nodes of the pattern sorted by address; a walk too long to be worth it
// counts as dependent.
template <class CharT>
bool continuationStateFree(const BasicNFANode<CharT>* start,
                           const std::vector<const BasicNFANode<CharT>*>& nodes) {
  using Node = BasicNFANode<CharT>;
  std::vector<char> mark(nodes.size(), 0);  // 1 seen, 2 a loop entered through its prologue
  auto at = [&](const Node* n) -> char& {
    return mark[std::lower_bound(nodes.begin(), nodes.end(), n) - nodes.begin()];
  };
  std::vector<const Node*> todo{start};
  for (int budget = 4096; !todo.empty(); --budget) {
    const Node* n = todo.back();
    todo.pop_back();
    if (!n) continue;
    if (budget < 0) return false;
    char& m = at(n);
    if (m == 1) continue;
    if (n->kind == NodeKind::GroupLoop && m != 2) return false;
    m = 1;
    switch (n->kind) {
      case NodeKind::Reference:
      case NodeKind::EndOfMatch:
        return false;
      case NodeKind::GroupLoop:
        todo.push_back(static_cast<const BasicNFAGroupLoopNode<CharT>*>(n)->inner);
        break;
      case NodeKind::GroupLoopPrologue:
        if (n->next && at(n->next) == 0) at(n->next) = 2;
        break;
      case NodeKind::Or:
        todo.push_back(static_cast<const BasicNFAOrNode<CharT>*>(n)->one);
        todo.push_back(static_cast<const BasicNFAOrNode<CharT>*>(n)->two);
        break;
      case NodeKind::GreedyQuantifier:
      case NodeKind::LazyQuantifier:
      case NodeKind::PossessiveQuantifier:
        todo.push_back(static_cast<const BasicNFAQuantifierNode<CharT>*>(n)->inner);
        break;
      default:
        break;
    }
    todo.push_back(n->next);
  }
  return true;
}

// At least how many characters every way from n to stop (or to the end) consumes; a walk that
// grows too long counts what it has so far. Repetitions of more than an atom have no hints
// and do not get here.
template <class CharT>
long minLength(const BasicNFANode<CharT>* n, const BasicNFANode<CharT>* stop, int& budget) {
  constexpr long kCap = 1L << 30;
  long total = 0;
  for (; n && n != stop && total < kCap; n = n->next) {
    if (--budget < 0) return total;
    switch (n->kind) {
      case NodeKind::Char:
      case NodeKind::Class:
        ++total;
        break;
      case NodeKind::Quote:
        total += static_cast<long>(static_cast<const BasicNFAQuoteNode<CharT>*>(n)->str.size());
        break;
      case NodeKind::Or: {
        auto* o = static_cast<const BasicNFAOrNode<CharT>*>(n);
        long one = minLength(o->one, stop, budget);
        return total + std::min(one, minLength(o->two, stop, budget));
      }
      case NodeKind::GreedyQuantifier:
      case NodeKind::LazyQuantifier:
      case NodeKind::PossessiveQuantifier: {
        auto* q = static_cast<const BasicNFAQuantifierNode<CharT>*>(n);
        int inner = budget;
        long width = minLength<CharT>(q->inner, nullptr, inner);
        budget = inner;
        total += std::min(kCap, static_cast<long>(q->min) * width);
        break;
      }
      case NodeKind::GroupLoop: {
        auto* l = static_cast<const BasicNFAGroupLoopNode<CharT>*>(n);
        total += std::min(kCap, static_cast<long>(l->min) * minLength<CharT>(l->inner, l, budget));
        break;
      }
      case NodeKind::End:
        return total;
      default:  // consumes nothing, or what is not counted (a back-reference)
        break;
    }
  }
  return total;
}

// The characters that any match can consume, from every consuming node of the pattern; false
// when a node compares ignoring case or repeats a group's text.
template <class CharT>
bool spanCharacters(const std::vector<std::unique_ptr<BasicNFANode<CharT>>>& nodes,
                    std::bitset<256>& low, bool& high) {
  using Traits = RegexTraits<CharT>;
  auto add = [&](CharT c) {
    std::uint32_t u = Traits::code(c);
    if (u < 256)
      low.set(u);
    else
      high = true;
  };
  for (const auto& n : nodes) {
    switch (n->kind) {
      case NodeKind::Char:
        add(static_cast<const BasicNFACharNode<CharT>*>(n.get())->ch);
        break;
      case NodeKind::Quote:
        for (CharT c : static_cast<const BasicNFAQuoteNode<CharT>*>(n.get())->str) add(c);
        break;
      case NodeKind::Class: {
        auto* c = static_cast<const BasicNFAClassNode<CharT>*>(n.get());
        low |= c->inv ? ~c->vals.low() : c->vals.low();
        if (c->inv || c->vals.hasHigh()) high = true;
        break;
      }
      case NodeKind::CIChar:
      case NodeKind::CIClass:
      case NodeKind::CIQuote:
      case NodeKind::Reference:
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

template <class CharT>
void BasicPatternGraph<CharT>::computeMatchHints() {
  // Runs of character nodes: each run's text is stored once; every node of the run points
  // into it at its own offset.
  using CharNode = BasicNFACharNode<CharT>;
  // Nodes are registered in the order of the text, so a run is met at its first node; a run
  // met later in the middle would only be shorter, never wrong.
  for (const auto& n : nodes) {
    if (n->kind != NodeKind::Char || static_cast<CharNode*>(n.get())->runText || !n->next ||
        n->next->kind != NodeKind::Char)
      continue;
    String text;
    for (const BasicNFANode<CharT>* k = n.get();
         k && k->kind == NodeKind::Char && text.size() < nodes.size(); k = k->next)
      text += static_cast<const CharNode*>(k)->ch;
    literalRuns.push_back(std::move(text));
    const String& run = literalRuns.back();
    BasicNFANode<CharT>* first = n.get();
    BasicNFANode<CharT>* after = first;
    for (std::size_t i = 0; i < run.size(); ++i) after = after->next;
    BasicNFANode<CharT>* c = first;
    for (std::size_t i = 0; i < run.size(); ++i, c = c->next) {
      auto* cn = static_cast<CharNode*>(c);
      cn->runLen = static_cast<int>(run.size() - i);
      cn->runText = run.data() + i;
      cn->afterRun = after;
    }
  }
  // A look-ahead or an independent group (a repetition of more than an atom) leaves the groups
  // it recorded even when the path through it fails, so a skipped attempt could be seen; such
  // patterns run without hints. In all others every node restores the group tables when the
  // rest of the match fails.
  for (const auto& n : nodes) {
    if (n->kind == NodeKind::LookAhead) return;
    if ((n->kind == NodeKind::GreedyQuantifier || n->kind == NodeKind::LazyQuantifier ||
         n->kind == NodeKind::PossessiveQuantifier) &&
        !static_cast<const BasicNFAQuantifierNode<CharT>*>(n.get())->inner->fixedWidth())
      return;
  }
  bool readsState = false;
  std::vector<const BasicNFANode<CharT>*> sorted;
  for (const auto& n : nodes) {
    sorted.push_back(n.get());
    readsState |= n->kind == NodeKind::Reference || n->kind == NodeKind::EndOfMatch ||
                  n->kind == NodeKind::GroupLoop;
  }
  std::sort(sorted.begin(), sorted.end());
  for (const auto& n : nodes) {
    switch (n->kind) {
      case NodeKind::GreedyQuantifier:
      case NodeKind::LazyQuantifier:
      case NodeKind::PossessiveQuantifier: {
        auto* q = static_cast<BasicNFAQuantifierNode<CharT>*>(n.get());
        q->hasFilter = firstChar<CharT>(q->next, q->filter);
        if (q->hasFilter && q->inner->fixedWidth()) {
          FirstChars<CharT> atom;
          std::uint32_t u = RegexTraits<CharT>::code(q->filter);
          q->filterEndsRun = !atom.from(q->inner) && !atom.any && u < 256 && !atom.low[u];
        }
        // The memo also remembers where a run ended, so the repeated text must not depend on
        // the match state: a back-reference's text changes with its group.
        if (n->kind == NodeKind::GreedyQuantifier && q->inner->fixedWidth() &&
            q->inner->kind != NodeKind::Reference &&
            (!readsState || continuationStateFree<CharT>(q->next, sorted)))
          q->memoSlot = memoSlots++;
        break;
      }
      case NodeKind::Start: {
        auto* s = static_cast<BasicNFAStartNode<CharT>*>(n.get());
        FirstChars<CharT> f;
        s->hasFirstSet = !f.from(s->next) && !f.any;
        if (s->hasFirstSet) {
          for (std::uint32_t u = 0; u < 256; ++u) s->firstSet[u] = f.low[u];
          s->firstHigh = f.high;
          s->hasFirst = firstChar<CharT>(s->next, s->first);
        }
        s->required = requiredLiterals<CharT>(s->next, s->requiredAtStart);
        break;
      }
      default:
        break;
    }
  }
  for (const auto& n : nodes) {
    if (n->kind != NodeKind::Start) continue;
    auto* s = static_cast<BasicNFAStartNode<CharT>*>(n.get());
    s->cleanRetry = true;
    std::bitset<256> span;
    bool spanHigh = false;
    int budget = 4096;
    const long least = minLength<CharT>(s->next, nullptr, budget);
    // A span of every character prunes nothing.
    if (least >= 1 && spanCharacters(nodes, span, spanHigh) &&
        !(span.all() && (spanHigh || !RegexTraits<CharT>::wide))) {
      s->hasSpan = true;
      s->minLength = static_cast<int>(std::min<long>(least, INT_MAX));
      for (std::uint32_t u = 0; u < 256; ++u) s->spanSet[u] = span[u];
      s->spanHigh = spanHigh;
    }
    const BasicNFANode<CharT>* lead = s->next;
    while (lead && zeroWidth(lead->kind)) lead = lead->next;
    if (lead && lead->kind == NodeKind::GreedyQuantifier) {
      auto* q = static_cast<const BasicNFAQuantifierNode<CharT>*>(lead);
      s->requiredFromEnd = q->max == INT_MAX && q->inner->fixedWidth() && !s->requiredAtStart;
      if (q->memoSlot >= 0 && q->min <= 1) {
        s->leadMemoSlot = q->memoSlot;
        s->leadMin = q->min;
      }
    }
  }
}

template <class CharT>
void BasicPatternGraph<CharT>::clearMatchHints() {
  for (const auto& n : nodes) {
    switch (n->kind) {
      case NodeKind::Start: {
        auto* s = static_cast<BasicNFAStartNode<CharT>*>(n.get());
        s->required.clear();
        s->requiredAtStart = false;
        s->requiredFromEnd = false;
        s->hasFirstSet = false;
        s->hasFirst = false;
        s->leadMemoSlot = -1;
        s->cleanRetry = false;
        s->hasSpan = false;
        break;
      }
      case NodeKind::GreedyQuantifier:
      case NodeKind::LazyQuantifier:
      case NodeKind::PossessiveQuantifier: {
        auto* q = static_cast<BasicNFAQuantifierNode<CharT>*>(n.get());
        q->hasFilter = false;
        q->filterEndsRun = false;
        q->memoSlot = -1;
        break;
      }
      case NodeKind::Char:
        static_cast<BasicNFACharNode<CharT>*>(n.get())->runLen = 1;
        break;
      default:
        break;
    }
  }
}

template void BasicPatternGraph<char>::computeMatchHints();
template void BasicPatternGraph<wchar_t>::computeMatchHints();
template void BasicPatternGraph<char>::clearMatchHints();
template void BasicPatternGraph<wchar_t>::clearMatchHints();
