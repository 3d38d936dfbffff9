// The state of one pattern run over one input: whole matches, searches, groups, templates.
// Groups (see Pattern.h for the indexes) are valid after a successful matchWhole, findFirst or
// findNext, until the next of these; after a failed one they are cleared.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "regex/MatchState.h"
#include "regex/Pattern.h"

template <class CharT>
class BasicNFANode;

template <class CharT>
class BasicMatcher {
 public:
  using String = std::basic_string<CharT>;

  bool matchWhole();  // the whole input matches
  bool findFirst();   // the first match from the start of the input
  // The next match after the last one (an empty match moves on by one); the first call, and
  // the first after rewind or matchWhole, searches from the start.
  bool findNext();
  // The text of capturing group index ("" for an index that did not take part, a negative one
  // or one past the groups).
  String groupText(int index) const;
  std::vector<String> groupTexts(bool includeWhole) const;  // groups 1 up (0 up if includeWhole)
  int groupStart(int index) const;       // its position in the input, -1 when it is not set
  int groupEnd(int index) const;         // the position after its last character, or -1
  std::vector<String> collectMatches();  // every match from the start, as findAll
  // The template with \n replaced by group n's text, \c by c, a trailing backslash kept.
  String expandTemplate(const String& templ) const;
  void rewind();  // the next findNext searches from the start; groups cleared
  // A copy of subject becomes the input (also for a matcher made by newMatcherOn); rewinds.
  void assignInput(const String& subject);
  const String& inputText() const;
  unsigned long modeFlags() const;  // kWholeInputMode from matchWhole to the next search, else 0
  // Every group unset, group 0 included, so a findNext that follows finds nothing until
  // rewind or findFirst; the input is kept.
  void clearGroupState();
  // True when the last matchWhole, findFirst or findNext (or the last search of
  // collectMatches) gave up on a budget: its "no match" is then not an answer about the input.
  bool budgetExhausted() const { return exhausted_; }

  ~BasicMatcher();

  // A matcher per line is the common use: the memory of the last one released is kept for
  // the next.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // The per-match state below is the engine's own.
 private:
  friend class BasicPattern<CharT>;

  BasicMatcher(const BasicPattern<CharT>* pattern, const String& subject);  // copies subject
  BasicMatcher(const BasicPattern<CharT>* pattern, const String* subject);  // refers to it
  void useInput(const String& subject);
  BasicMatcher(const BasicMatcher&) = delete;
  BasicMatcher& operator=(const BasicMatcher&) = delete;
  // One budgeted run of the pattern's graph from pos; a budget that runs out is no match
  // and leaves no group recorded.
  int run(int pos);

  const BasicPattern<CharT>* pattern_;
  const BasicNFANode<CharT>* head_ = nullptr;  // the pattern's first node
  String input_;                               // the matcher's own copy, when it has one
  const String* subject_ = nullptr;            // the input: input_ or the caller's string
  MatchState<CharT> state_;
  bool matched_ = false;
  bool exhausted_ = false;
};

using Matcher = BasicMatcher<char>;
using UMatcher = BasicMatcher<wchar_t>;

extern template class BasicMatcher<char>;
extern template class BasicMatcher<wchar_t>;
