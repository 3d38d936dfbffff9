// The nodes that repeat a piece of the pattern and record where groups begin and end. Every
// change they make to the matcher's tables is undone when the rest of the match fails.
#pragma once

#include "regex/Nodes.h"

// How a repetition takes its iterations: as many as it can, giving back one at a time
// (greedy); as few as it must (reluctant, a trailing ?); as many as it can, giving none back
// (possessive, a trailing +).
enum class RepetitionType { Greedy, Reluctant, Possessive };

template <class CharT>
class BasicPattern;

// Repeats its inner sub-automaton between min and max times. Only the three subclasses are
// created; the shared minimum phase lives here.
template <class CharT>
class BasicNFAQuantifierNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  using Node = BasicNFANode<CharT>;
  // Links inner to a new accept node of the pattern, so inner is one repetition.
  BasicNFAQuantifierNode(NodeKind k, BasicPattern<CharT>& pattern, Node* body, int minimum,
                         int maximum);
  // For an independent group: the body already ends in an accept node and keeps its links.
  BasicNFAQuantifierNode(NodeKind k, Node* body, int minimum, int maximum);
  void collectNodes(std::set<Node*>& registry) override;

  const int min;
  const int max;
  Node* const inner;
  // Match hint, set once after compilation: the character the continuation must begin with.
  bool hasFilter = false;
  CharT filter = 0;
  // The filter character is one the repeated atom never consumes, so a run can only go on
  // where it stopped.
  bool filterEndsRun = false;
  // Match hint of a greedy repetition whose continuation reads no match state: the slot in
  // which the matcher keeps the positions where that continuation already failed.
  int memoSlot = -1;

 protected:
  int matchMinimum(State& m, int pos) const;
  bool mayContinueAt(const State& m, int p) const {
    return !hasFilter || (p < m.len && m.input[p] == filter);
  }
};

template <class CharT>
class BasicNFAGreedyQuantifierNode : public BasicNFAQuantifierNode<CharT> {
 public:
  using State = MatchState<CharT>;
  using Node = BasicNFANode<CharT>;
  BasicNFAGreedyQuantifierNode(BasicPattern<CharT>& pattern, Node* body, int minimum, int maximum)
      : BasicNFAQuantifierNode<CharT>(NodeKind::GreedyQuantifier, pattern, body, minimum, maximum) {
  }
  int match(State& m, int pos) const override;
  // The longest run of repetitions first, then one fewer at a time.
  virtual int repeatGreedy(State& m, int pos, int done) const;

 private:
  // The memo says that every way on from pos, after done repetitions, fails.
  bool knownToFail(const State& m, int pos, int done) const;
  // The continuation after pos plus k to 0 further repetitions of width w, longest first,
  // once the scan has found k.
  int tryAfterRun(State& m, int pos, int done, int k, int w) const;
};

template <class CharT>
class BasicNFALazyQuantifierNode : public BasicNFAQuantifierNode<CharT> {
 public:
  using State = MatchState<CharT>;
  using Node = BasicNFANode<CharT>;
  BasicNFALazyQuantifierNode(BasicPattern<CharT>& pattern, Node* body, int minimum, int maximum)
      : BasicNFAQuantifierNode<CharT>(NodeKind::LazyQuantifier, pattern, body, minimum, maximum) {}
  int match(State& m, int pos) const override;
};

template <class CharT>
class BasicNFAPossessiveQuantifierNode : public BasicNFAQuantifierNode<CharT> {
 public:
  using State = MatchState<CharT>;
  using Node = BasicNFANode<CharT>;
  BasicNFAPossessiveQuantifierNode(BasicPattern<CharT>& pattern, Node* body, int minimum,
                                   int maximum)
      : BasicNFAQuantifierNode<CharT>(NodeKind::PossessiveQuantifier, pattern, body, minimum,
                                      maximum) {}
  BasicNFAPossessiveQuantifierNode(Node* body, int minimum, int maximum)
      : BasicNFAQuantifierNode<CharT>(NodeKind::PossessiveQuantifier, body, minimum, maximum) {}
  int match(State& m, int pos) const override;
};

template <class CharT>
class BasicNFAGroupHeadNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFAGroupHeadNode(int group) : BasicNFANode<CharT>(NodeKind::GroupHead), gi(group) {}
  int match(State& m, int pos) const override;
  bool isGroupHead() const override { return true; }
  const int gi;
};

template <class CharT>
class BasicNFAGroupTailNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFAGroupTailNode(int group) : BasicNFANode<CharT>(NodeKind::GroupTail), gi(group) {}
  int match(State& m, int pos) const override;
  const int gi;
};

// Runs every time a quantified group is reached from outside: a fresh count for its loop.
template <class CharT>
class BasicNFAGroupLoopPrologueNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFAGroupLoopPrologueNode(int group)
      : BasicNFANode<CharT>(NodeKind::GroupLoopPrologue), gi(group) {}
  int match(State& m, int pos) const override;
  const int gi;
};

// Entered before the first iteration and again after each one (the group tail leads here).
template <class CharT>
class BasicNFAGroupLoopNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  using Node = BasicNFANode<CharT>;
  BasicNFAGroupLoopNode(Node* body, int minimum, int maximum, int group, RepetitionType loopType)
      : BasicNFANode<CharT>(NodeKind::GroupLoop),
        gi(group),
        min(minimum),
        max(maximum),
        type(loopType),
        inner(body) {}
  void collectNodes(std::set<Node*>& registry) override;
  int match(State& m, int pos) const override;
  const int gi;
  const int min;
  const int max;
  const RepetitionType type;
  Node* const inner;
};

using NFAQuantifierNode = BasicNFAQuantifierNode<char>;
using NFAQuantifierUNode = BasicNFAQuantifierNode<wchar_t>;
#define FCHBA_REPETITION_NODE(Name) FCHBA_REGEX_NODE_NAMES(Name)
#include "regex/NodeKinds.def"
