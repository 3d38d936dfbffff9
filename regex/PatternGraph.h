// What a compiled pattern holds behind its public face: the node graph with the registry that
// owns every node, the group counters that size a matcher's tables, the storage of the match
// hints and the pattern's own matcher. Only the engine's files and its internal tests see it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "regex/Matcher.h"
#include "regex/Nodes.h"
#include "regex/Pattern.h"

template <class CharT>
struct BasicPatternGraph {
  using String = std::basic_string<CharT>;

  static BasicPatternGraph& of(BasicPattern<CharT>& p) { return *p.graph_; }
  static const BasicPatternGraph& of(const BasicPattern<CharT>& p) { return *p.graph_; }

  // Enters a node into the registry; the pattern owns and deletes every registered node.
  void adopt(BasicNFANode<CharT>* node) { nodes.emplace_back(node); }
  // Sets the match hints of the start and quantifier nodes once the graph is complete.
  void computeMatchHints();
  // Removes them again, leaving the graph as the compiler built it (to check that hints never
  // change a result).
  void clearMatchHints();

  String text;
  unsigned long flags = 0;
  BasicNFANode<CharT>* head = nullptr;
  std::vector<std::unique_ptr<BasicNFANode<CharT>>> nodes;
  int groupCount = 0;              // capturing groups plus one (group 0)
  int ncGroupCount = 0;            // non-capturing groups
  int memoSlots = 0;               // greedy repetitions with a failure memo (match hints)
  std::deque<String> literalRuns;  // texts of the runs of character nodes (match hints); stable
  std::unique_ptr<BasicMatcher<CharT>> ownMatcher;  // last: it goes before the nodes
};

extern template struct BasicPatternGraph<char>;
extern template struct BasicPatternGraph<wchar_t>;
