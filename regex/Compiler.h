// Turns a pattern text into the node graph of a Pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "regex/Escapes.h"
#include "regex/ParseState.h"
#include "regex/Pattern.h"
#include "regex/PatternGraph.h"
#include "regex/RepetitionNodes.h"

template <class CharT>
class BasicNFANode;

// The named-pattern table (kept with the pattern tables): text and flags stored under name.
template <class CharT>
bool lookupNamedPattern(const std::basic_string<CharT>& name, std::basic_string<CharT>& text,
                        unsigned long& flags);

template <class CharT>
class BasicCompiler {
 public:
  using String = std::basic_string<CharT>;
  using Node = BasicNFANode<CharT>;

  explicit BasicCompiler(BasicPattern<CharT>& pattern);
  // Builds the graph of the pattern's text and flags; false after a syntax error (reported).
  bool build();

 private:
  enum class Seq { Top, Named, Capture, NonCapture, LookAhead, Independent };
  struct Chain {
    Node* first = nullptr;
    Node* last = nullptr;
    int gi = 0;
  };
  struct Repetition {
    int min = 0;
    int max = 0;
    RepetitionType type = RepetitionType::Greedy;
  };
  enum class RepRead { None, Found, Error };
  enum class Next { More, End, Close, Fail };

  template <class N, class... Args>
  N* make(Args&&... args);
  static void append(Chain& c, Node* n);

  bool parseSequence(Seq kind, bool alternative, int gi, Chain& out);
  Next parseItem(Seq kind, bool alternative, Chain& c);
  bool parseAlternation(Seq kind, Chain& c);
  bool parseGroup(Chain& c);
  bool parseGroupBody(Seq kind, Chain& c);
  bool parseLookBehind(bool positive, Chain& c);
  bool parseNamedReference(Chain& c);
  Node* parseEscape();
  Node* parseQuote();
  Node* classNode(const CharSet<CharT>& members, bool inverted);
  RepRead readRepetition(Repetition& rep);
  RepRead readCount(Repetition& rep);
  Node* repeatAtom(Node* atom);

  BasicPattern<CharT>& pattern_;
  BasicPatternGraph<CharT>& graph_;
  ParseState<CharT> ps_;
  int groupCount_ = 0;
  int ncGroupCount_ = 0;
  int depth_ = 0;
  std::uintptr_t stackLimit_ = 0;  // the parser recurses per group and alternative as well
  std::vector<String> expanding_;  // named references being expanded, innermost last
};
