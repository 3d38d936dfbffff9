// The state of one pattern run over one input: whole matches, searches, groups, templates.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "regex/MatchState.h"
#include "regex/Pattern.h"

template <class CharT>
class BasicMatcher {
 public:
  using String = std::basic_string<CharT>;

  bool matchWhole();
  bool findFirst();
  bool findNext();
  String groupText(int index) const;
  std::vector<String> groupTexts(bool includeWhole) const;
  int groupStart(int index) const;
  int groupEnd(int index) const;
  std::vector<String> collectMatches();
  String expandTemplate(const String& templ) const;
  void rewind();
  void assignInput(const String& subject);
  const String& inputText() const;
  unsigned long modeFlags() const;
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
  friend struct PatternInspector;  // internal tests

  BasicMatcher(const BasicPattern<CharT>* pattern, const String& subject);
  BasicMatcher(const BasicMatcher&) = delete;
  BasicMatcher& operator=(const BasicMatcher&) = delete;
  // One budgeted run of the pattern's graph from pos; a budget that runs out is no match
  // and leaves no group recorded.
  int run(int pos);

  const BasicPattern<CharT>* pattern_;
  String input_;
  MatchState<CharT> state_;
  bool matched_ = false;
  bool exhausted_ = false;
};

using Matcher = BasicMatcher<char>;
using UMatcher = BasicMatcher<wchar_t>;

extern template class BasicMatcher<char>;
extern template class BasicMatcher<wchar_t>;
