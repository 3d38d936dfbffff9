// A compiled regular expression, narrow (Pattern) and wide (UPattern).
#pragma once

#include <bitset>
#include <deque>
#include <memory>
#include <string>
#include <vector>

template <class CharT>
class BasicMatcher;
template <class CharT>
class BasicNFANode;
template <class CharT>
class BasicCompiler;
template <class CharT>
class BasicNFAQuantifierNode;

template <class CharT>
class BasicPattern {
 public:
  using String = std::basic_string<CharT>;
  struct Occurrence {
    String matchText;
    int start;
  };
  enum : unsigned long {
    IgnoreCase = 1,
    LiteralText = 2,
    DotAll = 4,
    MultiLine = 8,
    UnixLines = 16
  };

  static std::unique_ptr<BasicPattern> compile(const String& text, unsigned long flags = 0);
  static BasicPattern* compileCached(const String& text,
                                     unsigned long flags = 0);  // owned by the cache
  static void clearCache();
  static bool defineNamedPattern(const String& name, const String& text, unsigned long flags = 0);
  static void clearNamedPatterns();

  std::unique_ptr<BasicMatcher<CharT>> newMatcher(const String& subject) const;
  bool matches(const String& subject);
  std::vector<String> findAll(const String& subject);
  std::vector<String> split(const String& subject, bool keepEmpty = false, int limit = 0);
  String replaceAll(const String& subject, const String& replacement);

  // One-call forms from a pattern text: every argument is required, so that they never compete
  // in overload resolution with the member forms above.
  static bool matches(const String& text, const String& subject, unsigned long flags);
  static std::vector<String> findAll(const String& text, const String& subject,
                                     unsigned long flags);
  static std::vector<String> split(const String& text, const String& subject, bool keepEmpty,
                                   int limit, unsigned long flags);
  static String replaceAll(const String& text, const String& subject, const String& replacement,
                           unsigned long flags);
  static Occurrence findOccurrence(const String& text, const String& subject, int n,
                                   unsigned long flags);

  // Narrow instance only.
  void dump() const;  // structure printout on standard output
  static std::string classText(const std::bitset<256>& members, bool inverted, bool preferShorter);
  static std::string charText(unsigned char c);

  ~BasicPattern();

  // The internals below are the engine's own (node graph, registry, counters).
 private:
  friend class BasicCompiler<CharT>;
  friend class BasicMatcher<CharT>;
  friend class BasicNFAQuantifierNode<CharT>;
  friend struct PatternInspector;  // internal tests

  BasicPattern();
  // Enters a node into the registry; the pattern owns and deletes every registered node.
  void adopt(BasicNFANode<CharT>* node);
  // Sets the match hints of the start and quantifier nodes once the graph is complete.
  void computeMatchHints();
  // Removes them again, leaving the graph as the compiler built it (to check that hints never
  // change a result).
  void clearMatchHints();

  String text_;
  unsigned long flags_ = 0;
  BasicNFANode<CharT>* head_ = nullptr;
  std::vector<std::unique_ptr<BasicNFANode<CharT>>> nodes_;
  std::unique_ptr<BasicMatcher<CharT>> ownMatcher_;
  int groupCount_ = 0;              // capturing groups plus one (group 0)
  int ncGroupCount_ = 0;            // non-capturing groups
  int memoSlots_ = 0;               // greedy repetitions with a failure memo (match hints)
  std::deque<String> literalRuns_;  // texts of the runs of character nodes (match hints); stable
};

using Pattern = BasicPattern<char>;
using UPattern = BasicPattern<wchar_t>;

extern template class BasicPattern<char>;
extern template class BasicPattern<wchar_t>;
