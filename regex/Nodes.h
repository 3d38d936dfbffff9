// The automaton nodes of a compiled pattern: the base class and every node except the
// repetition and group-capture nodes. A node tests its condition at a position and hands the
// new position to its successor; the call stack is the backtracking stack.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "regex/CharSet.h"
#include "regex/MatchState.h"

// Lets the printout and the match hints tell node classes apart without RTTI.
enum class NodeKind : unsigned char {
#define FCHBA_NODE(Name) Name,
#include "regex/NodeKinds.def"
};

// The class name of a node of the narrow instance, as the printout shows it.
const char* nodeClassName(NodeKind kind);

template <class CharT>
class BasicNFANode {
 public:
  using State = MatchState<CharT>;
  using String = std::basic_string<CharT>;

  explicit BasicNFANode(NodeKind k) : kind(k) {}
  BasicNFANode(const BasicNFANode&) = delete;
  BasicNFANode& operator=(const BasicNFANode&) = delete;
  virtual ~BasicNFANode() = default;

  // Adds this node and everything reachable from it to the set.
  virtual void collectNodes(std::set<BasicNFANode*>& registry);
  // The end of the overall match reached through this node at pos, or -1.
  virtual int match(State& m, int pos) const = 0;
  virtual bool isGroupHead() const { return false; }
  virtual bool isStartOfInput() const { return false; }

  // One occurrence of this node on its own (a one-node sub-automaton): its end, or -1.
  virtual int advance(State& m, int pos) const { return match(m, pos); }
  // True for atoms, whose every occurrence at a position has the same width and no choices.
  virtual bool fixedWidth() const { return false; }
  // For atoms: how many occurrences follow one another from pos (at most limit), each of
  // width w, which is set when at least one occurs. Charges the step budget for the scan it
  // made, so a run that needs no scan costs one step.
  virtual int run(State& m, int pos, int limit, int& w) const;

  BasicNFANode* next = nullptr;
  const NodeKind kind;

 protected:
  int proceed(State& m, int pos) const { return next ? next->match(m, pos) : pos; }
};

// Atoms test one condition and consume a fixed amount; Derived::step gives the end or -1.
template <class Derived, class CharT>
class BasicAtomNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  using BasicNFANode<CharT>::BasicNFANode;
  int match(State& m, int pos) const override {
    if (!m.enter()) return -1;
    int t = static_cast<const Derived*>(this)->step(m, pos);
    return t < 0 ? -1 : this->proceed(m, t);
  }
  int advance(State& m, int pos) const override {
    return static_cast<const Derived*>(this)->step(m, pos);
  }
  bool fixedWidth() const override { return true; }
};

template <class CharT>
class BasicNFACharNode : public BasicAtomNode<BasicNFACharNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFACharNode(CharT c)
      : BasicAtomNode<BasicNFACharNode, CharT>(NodeKind::Char), ch(c) {}
  int step(State& m, int pos) const { return pos < m.len && m.input[pos] == ch ? pos + 1 : -1; }
  int run(State& m, int pos, int limit, int& w) const override;
  int match(State& m, int pos) const override {
    if (runLen <= 1) return BasicAtomNode<BasicNFACharNode, CharT>::match(m, pos);
    if (!m.enter()) return -1;
    if (runLen > m.len - pos ||
        std::char_traits<CharT>::compare(m.input + pos, runText, static_cast<std::size_t>(runLen)))
      return -1;
    m.stepsLeft -= runLen;
    return afterRun ? afterRun->match(m, pos + runLen) : pos + runLen;
  }
  const CharT ch;
  // Match hint, set once after compilation: this node and the character nodes that follow it
  // directly, compared in one go, and the node after them.
  int runLen = 1;
  const CharT* runText = nullptr;
  const BasicNFANode<CharT>* afterRun = nullptr;
};

template <class CharT>
class BasicNFACICharNode : public BasicAtomNode<BasicNFACICharNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFACICharNode(CharT c)
      : BasicAtomNode<BasicNFACICharNode, CharT>(NodeKind::CIChar),
        ch(RegexTraits<CharT>::fold(c)) {}
  int step(State& m, int pos) const {
    return pos < m.len && RegexTraits<CharT>::fold(m.input[pos]) == ch ? pos + 1 : -1;
  }
  const CharT ch;
};

template <class CharT>
class BasicNFAClassNode : public BasicAtomNode<BasicNFAClassNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  using String = std::basic_string<CharT>;
  explicit BasicNFAClassNode(bool inverted, NodeKind k = NodeKind::Class)
      : BasicAtomNode<BasicNFAClassNode, CharT>(k), inv(inverted) {}
  BasicNFAClassNode(const String& members, bool inverted, NodeKind k = NodeKind::Class);
  int step(State& m, int pos) const {
    if (pos >= m.len) return -1;
    CharT c = m.input[pos];
    if (this->kind == NodeKind::CIClass) c = RegexTraits<CharT>::fold(c);
    return vals.contains(c) != inv ? pos + 1 : -1;
  }
  int run(State& m, int pos, int limit, int& w) const override;
  const bool inv;
  CharSet<CharT> vals;  // filled by the compiler
};

// Compares folded input with members folded at construction.
template <class CharT>
class BasicNFACIClassNode : public BasicNFAClassNode<CharT> {
 public:
  using String = std::basic_string<CharT>;
  explicit BasicNFACIClassNode(bool inverted)
      : BasicNFAClassNode<CharT>(inverted, NodeKind::CIClass) {}
  BasicNFACIClassNode(const String& members, bool inverted);
};

template <class CharT>
class BasicNFAQuoteNode : public BasicAtomNode<BasicNFAQuoteNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  using String = std::basic_string<CharT>;
  explicit BasicNFAQuoteNode(const String& s, NodeKind k = NodeKind::Quote)
      : BasicAtomNode<BasicNFAQuoteNode, CharT>(k), str(s) {}
  int step(State& m, int pos) const;
  const String str;
};

// Compares ignoring case; str is kept as written.
template <class CharT>
class BasicNFACIQuoteNode : public BasicNFAQuoteNode<CharT> {
 public:
  using String = std::basic_string<CharT>;
  explicit BasicNFACIQuoteNode(const String& s) : BasicNFAQuoteNode<CharT>(s, NodeKind::CIQuote) {}
};

// Anchors consume nothing; each is an atom and may be repeated.
template <class CharT>
class BasicNFAStartOfLineNode : public BasicAtomNode<BasicNFAStartOfLineNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFAStartOfLineNode()
      : BasicAtomNode<BasicNFAStartOfLineNode, CharT>(NodeKind::StartOfLine) {}
  int step(State& m, int pos) const {
    return pos == 0 || (pos <= m.len && (m.input[pos - 1] == '\n' || m.input[pos - 1] == '\r'))
               ? pos
               : -1;
  }
};

template <class CharT>
class BasicNFAEndOfLineNode : public BasicAtomNode<BasicNFAEndOfLineNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFAEndOfLineNode() : BasicAtomNode<BasicNFAEndOfLineNode, CharT>(NodeKind::EndOfLine) {}
  int step(State& m, int pos) const {
    return pos >= m.len || m.input[pos] == '\n' || m.input[pos] == '\r' ? pos : -1;
  }
};

template <class CharT>
class BasicNFAStartOfInputNode : public BasicAtomNode<BasicNFAStartOfInputNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFAStartOfInputNode()
      : BasicAtomNode<BasicNFAStartOfInputNode, CharT>(NodeKind::StartOfInput) {}
  int step(State&, int pos) const { return pos == 0 ? pos : -1; }
  bool isStartOfInput() const override { return true; }
};

template <class CharT>
class BasicNFAEndOfInputNode : public BasicAtomNode<BasicNFAEndOfInputNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFAEndOfInputNode(bool terminator)
      : BasicAtomNode<BasicNFAEndOfInputNode, CharT>(NodeKind::EndOfInput), term(terminator) {}
  int step(State& m, int pos) const;
  const bool term;
};

template <class CharT>
class BasicNFAEndOfMatchNode : public BasicAtomNode<BasicNFAEndOfMatchNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFAEndOfMatchNode() : BasicAtomNode<BasicNFAEndOfMatchNode, CharT>(NodeKind::EndOfMatch) {}
  int step(State& m, int pos) const { return pos == m.prevEnd ? pos : -1; }
};

// Word characters are the ASCII letters only. The negative form succeeds exactly where the
// positive one fails.
template <class CharT>
class BasicNFAWordBoundaryNode : public BasicAtomNode<BasicNFAWordBoundaryNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFAWordBoundaryNode(bool positive)
      : BasicAtomNode<BasicNFAWordBoundaryNode, CharT>(NodeKind::WordBoundary), pos(positive) {}
  int step(State& m, int at) const;
  const bool pos;
};

template <class CharT>
class BasicNFAReferenceNode : public BasicAtomNode<BasicNFAReferenceNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  explicit BasicNFAReferenceNode(int group)
      : BasicAtomNode<BasicNFAReferenceNode, CharT>(NodeKind::Reference), gi(group) {}
  int step(State& m, int pos) const;
  const int gi;
};

template <class CharT>
class BasicNFALookBehindNode : public BasicAtomNode<BasicNFALookBehindNode<CharT>, CharT> {
 public:
  using State = MatchState<CharT>;
  using String = std::basic_string<CharT>;
  BasicNFALookBehindNode(const String& s, bool positive)
      : BasicAtomNode<BasicNFALookBehindNode, CharT>(NodeKind::LookBehind), str(s), pos(positive) {}
  int step(State& m, int at) const;
  const String str;
  const bool pos;
};

// Passes every position on; SubStart begins a sequence, Accept ends a sub-automaton.
template <class CharT>
class BasicNFASubStartNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFASubStartNode() : BasicNFANode<CharT>(NodeKind::SubStart) {}
  int match(State& m, int pos) const override { return m.enter() ? this->proceed(m, pos) : -1; }
};

template <class CharT>
class BasicNFAAcceptNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFAAcceptNode() : BasicNFANode<CharT>(NodeKind::Accept) {}
  int match(State& m, int pos) const override { return m.enter() ? this->proceed(m, pos) : -1; }
};

// The scanner in front of every pattern: records the start of group 0 and tries each
// position in turn, unless the matcher is in whole-input mode.
template <class CharT>
class BasicNFAStartNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  using String = std::basic_string<CharT>;
  BasicNFAStartNode() : BasicNFANode<CharT>(NodeKind::Start) {}
  int match(State& m, int pos) const override;

  // Match hints, set once after compilation (they never change a result): literal texts
  // that every match contains in this order, the characters a match can begin with, and the
  // character every match begins with when there is only one.
  std::vector<String> required;
  bool requiredAtStart = false;  // the first of them begins the match
  // Looked for from the end of the input: a leading greedy repetition makes the match work
  // from there too, so a literal near the end is found without a scan of the whole input.
  bool requiredFromEnd = false;
  bool hasFirstSet = false;
  bool firstSet[256] = {};
  bool firstHigh = false;  // codes above 255 may begin a match
  bool hasFirst = false;
  CharT first = 0;
  // The failure memo of a greedy repetition of at most one minimum that every match begins
  // with (behind zero-width nodes only): after an attempt failed, the starts inside the run it
  // scanned fail too.
  int leadMemoSlot = -1;
  int leadMin = 0;
  // Every node restores the group tables when the rest of the match fails, so a retry needs
  // no clearing.
  bool cleanRetry = false;
  // The characters a match can consume, and at least how many it consumes (one or more): a
  // match lies inside one run of them, so a run too short for it, or without the required
  // literals in order, holds no start.
  bool hasSpan = false;
  bool spanSet[256] = {};
  bool spanHigh = false;  // codes above 255 may be consumed
  int minLength = 0;

 private:
  bool requiredPresent(const State& m, int from) const;
  // The first position from p on whose character can begin a match, or -1.
  int nextCandidate(const State& m, int p) const;
  bool inSpan(CharT c) const {
    std::uint32_t u = RegexTraits<CharT>::code(c);
    return u < 256 ? spanSet[u] : spanHigh;
  }
  // The end of the run of span characters from p, and whether a match can start at p in it.
  int spanEnd(const State& m, int p, bool& viable) const;
};

template <class CharT>
class BasicNFAEndNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFAEndNode() : BasicNFANode<CharT>(NodeKind::End) {}
  int match(State& m, int pos) const override;
};

// Both branches run on into the rest of the pattern; the left one is preferred.
template <class CharT>
class BasicNFAOrNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFAOrNode(BasicNFANode<CharT>* a, BasicNFANode<CharT>* b)
      : BasicNFANode<CharT>(NodeKind::Or), one(a), two(b) {}
  void collectNodes(std::set<BasicNFANode<CharT>*>& registry) override;
  int match(State& m, int pos) const override;
  BasicNFANode<CharT>* const one;
  BasicNFANode<CharT>* const two;
};

template <class CharT>
class BasicNFALookAheadNode : public BasicNFANode<CharT> {
 public:
  using State = MatchState<CharT>;
  BasicNFALookAheadNode(BasicNFANode<CharT>* body, bool positive)
      : BasicNFANode<CharT>(NodeKind::LookAhead), inner(body), pos(positive) {}
  void collectNodes(std::set<BasicNFANode<CharT>*>& registry) override;
  int match(State& m, int at) const override;
  BasicNFANode<CharT>* const inner;
  const bool pos;
};

// The node names of both instances: NFA<Name>Node and NFA<Name>UNode.
#define FCHBA_REGEX_NODE_NAMES(Name)                  \
  using NFA##Name##Node = BasicNFA##Name##Node<char>; \
  using NFA##Name##UNode = BasicNFA##Name##Node<wchar_t>;

using NFANode = BasicNFANode<char>;
using NFAUNode = BasicNFANode<wchar_t>;
#define FCHBA_NODE(Name) FCHBA_REGEX_NODE_NAMES(Name)
#define FCHBA_REPETITION_NODE(Name)
#include "regex/NodeKinds.def"
