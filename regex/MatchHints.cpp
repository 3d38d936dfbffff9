// Facts about a compiled graph that let matching skip work without changing any result:
// the literal texts every match contains in order, the character a match begins with, and
// the character a quantifier's continuation begins with.
#include <algorithm>

#include "regex/Pattern.h"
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

// The character that any way through node must consume first, if there is one.
template <class CharT>
bool firstChar(const BasicNFANode<CharT>* n, CharT& out) {
  for (int guard = 0; n && guard < 10000; ++guard) {
    if (zeroWidth(n->kind) || (n->kind == NodeKind::Accept && n->next)) {
      n = n->next;
      continue;
    }
    switch (n->kind) {
      case NodeKind::Char:
        out = static_cast<const BasicNFACharNode<CharT>*>(n)->ch;
        return true;
      case NodeKind::Quote: {
        const auto& s = static_cast<const BasicNFAQuoteNode<CharT>*>(n)->str;
        if (s.empty()) {
          n = n->next;
          continue;
        }
        out = s[0];
        return true;
      }
      case NodeKind::GreedyQuantifier:
      case NodeKind::LazyQuantifier:
      case NodeKind::PossessiveQuantifier: {
        auto* q = static_cast<const BasicNFAQuantifierNode<CharT>*>(n);
        if (q->min >= 1 && q->max >= 1 && q->inner->kind == NodeKind::Char) {
          out = static_cast<const BasicNFACharNode<CharT>*>(q->inner)->ch;
          return true;
        }
        return false;
      }
      default:
        return false;
    }
  }
  return false;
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

}  // namespace

template <class CharT>
void BasicPattern<CharT>::computeMatchHints() {
  // Runs of character nodes: each run's text is stored once; every node of the run points
  // into it at its own offset.
  using CharNode = BasicNFACharNode<CharT>;
  // Nodes are registered in the order of the text, so a run is met at its first node; a run
  // met later in the middle would only be shorter, never wrong.
  for (const auto& n : nodes_) {
    if (n->kind != NodeKind::Char || static_cast<CharNode*>(n.get())->runText || !n->next ||
        n->next->kind != NodeKind::Char)
      continue;
    String text;
    for (const BasicNFANode<CharT>* k = n.get();
         k && k->kind == NodeKind::Char && text.size() < nodes_.size(); k = k->next)
      text += static_cast<const CharNode*>(k)->ch;
    literalRuns_.push_back(std::move(text));
    const String& run = literalRuns_.back();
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
  // A look-ahead leaves the groups it recorded even when the path through it fails, so a
  // skipped attempt could be seen; such patterns run without hints.
  // Whether a continuation succeeds can depend on the match state only through
  // back-references, group loops and the end-of-match anchor; without them a position where a
  // greedy repetition's continuation failed fails again, and the matcher may remember it.
  bool stateFree = true;
  for (const auto& n : nodes_) {
    if (n->kind == NodeKind::LookAhead) return;
    if (n->kind == NodeKind::Reference || n->kind == NodeKind::GroupLoop ||
        n->kind == NodeKind::EndOfMatch)
      stateFree = false;
  }
  for (const auto& n : nodes_) {
    switch (n->kind) {
      case NodeKind::GreedyQuantifier:
      case NodeKind::LazyQuantifier:
      case NodeKind::PossessiveQuantifier: {
        auto* q = static_cast<BasicNFAQuantifierNode<CharT>*>(n.get());
        q->hasFilter = firstChar<CharT>(q->next, q->filter);
        if (stateFree && n->kind == NodeKind::GreedyQuantifier && q->inner->fixedWidth())
          q->memoSlot = memoSlots_++;
        break;
      }
      case NodeKind::Start: {
        auto* s = static_cast<BasicNFAStartNode<CharT>*>(n.get());
        s->hasFirst = firstChar<CharT>(s->next, s->first);
        s->required = requiredLiterals<CharT>(s->next, s->requiredAtStart);
        break;
      }
      default:
        break;
    }
  }
}

template void BasicPattern<char>::computeMatchHints();
template void BasicPattern<wchar_t>::computeMatchHints();
