// The process-wide tables of each instance (compiled-pattern cache, named patterns) and the
// one-call operations from a pattern text.
#include <map>
#include <utility>

#include "regex/Compiler.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"
#include "regex/PatternGraph.h"

namespace {
// Keeps two maps per character type, compiled patterns by text and named pattern sources by name,
// and offers matching straight from a pattern text. The functions reach the maps through tables(),
// so they share one instance for the life of the process. The one-call operations bypass the
// cache: they compile a pattern, use its own matcher and drop both on return, handing back values
// that own their text.
template <class CharT>
struct Tables {
  using String = std::basic_string<CharT>;
  // Cached patterns belong to the cache; a text that failed to compile is kept as null.
  std::map<String, std::unique_ptr<BasicPattern<CharT>>> cache;
  // Holds the source text and flags, not a graph, because a reference expands the text inside the
  // pattern that names it.
  std::map<String, std::pair<String, unsigned long>> named;
};

template <class CharT>
Tables<CharT>& tables() {
  // Built on the first call, so it is ready even for a caller that runs during static
  // initialisation. Each CharT has its own object: a name defined for Pattern is unknown to
  // UPattern.
  static Tables<CharT> t;
  return t;
}
}  // namespace

// Hands the entry out as copies, which a later redefinition or clear cannot disturb. When the name
// is unknown, text and flags keep the caller's values.
template <class CharT>
bool lookupNamedPattern(const std::basic_string<CharT>& name, std::basic_string<CharT>& text,
                        unsigned long& flags) {
  auto& named = tables<CharT>().named;
  auto it = named.find(name);
  if (it == named.end()) return false;
  text = it->second.first;
  flags = it->second.second;
  return true;
}
template bool lookupNamedPattern(const std::string&, std::string&, unsigned long&);
template bool lookupNamedPattern(const std::wstring&, std::wstring&, unsigned long&);

template <class CharT>
BasicPattern<CharT>* BasicPattern<CharT>::compileCached(const String& text, unsigned long flags) {
  auto& cache = tables<CharT>().cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second.get();  // whatever the flags, also when null
  // A null result is stored too, so a faulty text is compiled and reported once, not at each call.
  // The returned pointer stays valid until clearCache, as nothing else removes entries.
  return cache.emplace(text, compile(text, flags)).first->second.get();
}

template <class CharT>
void BasicPattern<CharT>::clearCache() {
  // Ends the life of every pointer compileCached gave out, so matchers made from those patterns
  // must be gone first. Failed texts are forgotten as well and will be compiled again.
  tables<CharT>().cache.clear();
}

template <class CharT>
bool BasicPattern<CharT>::defineNamedPattern(const String& name, const String& text,
                                             unsigned long flags) {
  // A trial compile whose result is dropped at once; on failure an earlier definition of the name
  // stays in force.
  if (!compile(text, flags)) return false;
  // Replaces an earlier definition. Patterns already compiled, cached ones included, keep the old
  // expansion.
  tables<CharT>().named[name] = {text, flags};
  return true;
}

template <class CharT>
void BasicPattern<CharT>::clearNamedPatterns() {
  tables<CharT>().named.clear();
}

template <class CharT>
bool BasicPattern<CharT>::matches(const String& text, const String& subject, unsigned long flags) {
  auto p = compile(text, flags);
  return p && p->matches(subject);
}

template <class CharT>
auto BasicPattern<CharT>::findAll(const String& text, const String& subject, unsigned long flags)
    -> std::vector<String> {
  auto p = compile(text, flags);
  return p ? p->findAll(subject) : std::vector<String>();
}

template <class CharT>
auto BasicPattern<CharT>::split(const String& text, const String& subject, bool keepEmpty,
                                int limit, unsigned long flags) -> std::vector<String> {
  auto p = compile(text, flags);
  return p ? p->split(subject, keepEmpty, limit) : std::vector<String>();
}

template <class CharT>
auto BasicPattern<CharT>::replaceAll(const String& text, const String& subject,
                                     const String& replacement, unsigned long flags) -> String {
  auto p = compile(text, flags);
  return p ? p->replaceAll(subject, replacement) : String();
}

template <class CharT>
auto BasicPattern<CharT>::findOccurrence(const String& text, const String& subject, int n,
                                         unsigned long flags) -> Occurrence {
  auto p = compile(text, flags);
  // Tested after compiling, so a syntax error is reported even when n is negative.
  if (!p || n < 0) return {String(), -1};
  BasicMatcher<CharT>& m = *BasicPatternGraph<CharT>::of(*p).ownMatcher;
  m.assignInput(subject);
  // i is the number of the match the matcher stands on, -1 before the first. For \d on "a1b2" with
  // n = 1, two finds take i to 0 and then 1, and the result is "2" at 3. If the matches run out
  // first, i stays below n.
  int i = -1;
  while (i < n && m.findNext()) ++i;
  if (i == n && m.groupStart(0) >= 0) return {m.groupText(0), m.groupStart(0)};
  return {String(), -1};
}

// Each member is instantiated here, in the one file that defines it.
#define FCHBA_REGEX_INSTANTIATE_TABLES(C)                                                         \
  template BasicPattern<C>* BasicPattern<C>::compileCached(const String&, unsigned long);         \
  template void BasicPattern<C>::clearCache();                                                    \
  template bool BasicPattern<C>::defineNamedPattern(const String&, const String&, unsigned long); \
  template void BasicPattern<C>::clearNamedPatterns();                                            \
  template bool BasicPattern<C>::matches(const String&, const String&, unsigned long);            \
  template std::vector<BasicPattern<C>::String> BasicPattern<C>::findAll(                         \
      const String&, const String&, unsigned long);                                               \
  template std::vector<BasicPattern<C>::String> BasicPattern<C>::split(                           \
      const String&, const String&, bool, int, unsigned long);                                    \
  template BasicPattern<C>::String BasicPattern<C>::replaceAll(const String&, const String&,      \
                                                               const String&, unsigned long);     \
  template BasicPattern<C>::Occurrence BasicPattern<C>::findOccurrence(                           \
      const String&, const String&, int, unsigned long);

// The parameter lists select the static overloads. A further member defined in this file needs its
// own line in the macro, or its callers elsewhere will not link.
FCHBA_REGEX_INSTANTIATE_TABLES(char)
FCHBA_REGEX_INSTANTIATE_TABLES(wchar_t)
