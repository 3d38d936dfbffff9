// A compiled regular expression, narrow (Pattern, bytes) and wide (UPattern, wchar_t).
//
// A recursive backtracking engine with its own syntax:
//   literals and .  (any character but \n and \r; DotAll: any; UnixLines: any but \n)
//   ^ $             ends of the input (MultiLine: of each line); \A \z \Z \G \b \B
//   [a-z] [^...]    classes, also [a[bc]] and [a-z&&[^aeiou]]; \d \w \s \D \W \S
//                   \p{Alpha} \P{Digit} ...; \t \n \r \f \a \e \0oo \xhh (wide: \xhhhh)
//   \Q...\E         quoted text; \1 to \9 back references
//   * + ? {n} {n,} {,m} {n,m}   greedy; with a further ? lazy, with a further + possessive
//   (...) (?:...)   capturing and non-capturing groups; a|b alternation
//   (?=...) (?!...) look-ahead; (?<=text) (?<!text) look-behind on a literal text;
//   (?>...)         an independent group; (?imsd-imsd) and (?imsd-imsd:...) inline flags
//   {name}          a pattern defined with defineNamedPattern, expanded in place
// Deliberate gaps: a group whose body holds an alternation takes no repetition, so (a|b)+
// and (?:a|b)* do not compile while ((a|b))+ does; an atom takes one repetition (a** fails);
// look-behind takes literal text only.
//
// Flags: IgnoreCase (i), LiteralText (the whole text is one literal), DotAll (s), MultiLine
// (m), UnixLines (d); the letters are the inline forms.
//
// Example, as the Emulex discovery reads a kit line:
//   auto p = Pattern::compile("HBA=(.+), Firmware=(\\S+)", Pattern::DotAll);
//   auto m = p->newMatcher("HBA=LPe12002-M8, Firmware=2.01A12");
//   if (m->matchWhole()) model = m->groupText(1);  // "LPe12002-M8"; group 2 "2.01A12"
// newMatcher copies the subject; newMatcherOn(line) reads the caller's line instead, which
// must then outlive the matcher (long lines: no copy).
//
// A syntax error makes compile return null and writes a report to the standard error stream:
//   (a|b)+
//        ^
//   Syntax Error near here. Possible unescaped meta character.
// One compile writes at most eight reports; a line then counts the rest.
// Every match operation runs within the budgets of matchBudget() (MatchState.h): node visits
// and stack depth. A budget that runs out ends the operation as "no match", with no group
// recorded; Matcher::budgetExhausted() tells it from a real "no match".
//
// Group indexes: 0 the whole match, 1 upwards the capturing groups in the order of their
// "(", negative numbers the non-capturing groups (not readable through the matcher).
// Where the parts live: Pattern.cpp compile, newMatcher and the member forms; PatternTables.cpp
// the cache, the named patterns and the one-call forms; Compiler.cpp and Escapes.cpp the
// syntax; MatchHints.cpp the hints; Printout.cpp dump, classText and charText; PatternGraph.h
// what a pattern holds inside.
#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <vector>

template <class CharT>
class BasicMatcher;
template <class CharT>
struct BasicPatternGraph;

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

  // The compiled pattern, owned by the caller; null after a syntax error (reported).
  static std::unique_ptr<BasicPattern> compile(const String& text, unsigned long flags = 0);
  // The cache's pattern for the text, compiled on first use, owned by the cache. Keyed on the
  // text only: a later call with other flags gets the first call's pattern (null included).
  static BasicPattern* compileCached(const String& text, unsigned long flags = 0);
  static void clearCache();  // deletes every cached pattern
  // Stores text and flags under name for {name} in later patterns; false after a syntax error.
  static bool defineNamedPattern(const String& name, const String& text, unsigned long flags = 0);
  static void clearNamedPatterns();

  // A matcher of its own over a copy of subject; it refers to this pattern, which must
  // outlive it.
  std::unique_ptr<BasicMatcher<CharT>> newMatcher(const String& subject) const;
  // The same without the copy, for a subject that outlives the matcher and does not change
  // while the matcher is in use (a line read by the caller). A temporary does not compile.
  std::unique_ptr<BasicMatcher<CharT>> newMatcherOn(const String& subject) const;
  std::unique_ptr<BasicMatcher<CharT>> newMatcherOn(String&& subject) const = delete;

  // The member forms below share the pattern's own matcher: they are not reentrant, and a
  // pattern is not for concurrent use.
  bool matches(const String& subject);                 // the whole subject matches
  std::vector<String> findAll(const String& subject);  // every match, left to right
  // The pieces between the matches. keepEmpty keeps empty pieces (a match at 0 gives a leading
  // one); limit > 0 stops after limit pieces and makes the rest of the subject the last one.
  std::vector<String> split(const String& subject, bool keepEmpty = false, int limit = 0);
  // Each match replaced by the template: \n stands for group n's text, \c for the character
  // c, and a trailing backslash for itself.
  String replaceAll(const String& subject, const String& replacement);

  // One-call forms from a pattern text, compiled for the call (not cached): false or empty
  // after a syntax error. Every argument is required, so that they never compete in overload
  // resolution with the member forms above.
  static bool matches(const String& text, const String& subject, unsigned long flags);
  static std::vector<String> findAll(const String& text, const String& subject,
                                     unsigned long flags);
  static std::vector<String> split(const String& text, const String& subject, bool keepEmpty,
                                   int limit, unsigned long flags);
  static String replaceAll(const String& text, const String& subject, const String& replacement,
                           unsigned long flags);
  // Match number n, counted from 0, with its start; {"", -1} when there are fewer or n < 0.
  static Occurrence findOccurrence(const String& text, const String& subject, int n,
                                   unsigned long flags);

  // Narrow instance only.
  void dump() const;  // the node structure, one line per node, on standard output
  // A bracket text for the set ("[a-z]", "[^\n]"); with preferShorter the complement's text
  // when that is not longer.
  static std::string classText(const std::bitset<256>& members, bool inverted, bool preferShorter);
  // The character as the printout shows it: itself, an escape, or 0xHH.
  static std::string charText(unsigned char c);

  ~BasicPattern();

 private:
  // The node graph, its registry and counters, the hints and the pattern's own matcher are the
  // engine's own (regex/PatternGraph.h).
  template <class>
  friend struct BasicPatternGraph;
  BasicPattern();
  std::unique_ptr<BasicPatternGraph<CharT>> graph_;
};

using Pattern = BasicPattern<char>;
using UPattern = BasicPattern<wchar_t>;

extern template class BasicPattern<char>;
extern template class BasicPattern<wchar_t>;
