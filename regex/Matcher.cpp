// The matcher: whole-input matches, successive searches, group access and templates.
#include "regex/Matcher.h"

#include <climits>
#include <new>
#include <utility>

#include "regex/Nodes.h"
#include "regex/PatternGraph.h"

// Runs one pattern over one input and turns what the node graph recorded into results. Both
// constructors size the state from the pattern's graph and point it at the subject; a search then
// sets the mode flag, clears the groups and calls run, which starts a fresh budget and enters the
// graph at head_. findNext continues from the group 0 entries left by the previous search, so
// these are its cursor as well as a result.
template <class CharT>
BasicMatcher<CharT>::BasicMatcher(const BasicPattern<CharT>* pattern, const String& subject)
    : pattern_(pattern), input_(subject) {
  const BasicPatternGraph<CharT>& g = BasicPatternGraph<CharT>::of(*pattern);
  head_ = g.head;
  state_.init(g.groupCount, g.ncGroupCount, g.memoSlots);
  useInput(input_);
}

// No copy is made here, so the caller's string must stay alive and unchanged while the matcher
// uses it, or until assignInput replaces it.
template <class CharT>
BasicMatcher<CharT>::BasicMatcher(const BasicPattern<CharT>* pattern, const String* subject)
    : pattern_(pattern) {
  const BasicPatternGraph<CharT>& g = BasicPatternGraph<CharT>::of(*pattern);
  head_ = g.head;
  state_.init(g.groupCount, g.ncGroupCount, g.memoSlots);
  useInput(*subject);
}

// The state keeps a raw pointer and a length, so this must run again whenever the string changes,
// as assignInput does after copying into input_.
template <class CharT>
void BasicMatcher<CharT>::useInput(const String& subject) {
  subject_ = &subject;
  state_.input = subject.data();
  state_.len = static_cast<int>(subject.size());
}

template <class CharT>
BasicMatcher<CharT>::~BasicMatcher() = default;

namespace {
// One released matcher's memory per thread and instance, returned at the thread's end.
template <class CharT>
struct SpareMatcher {
  void* block = nullptr;
  ~SpareMatcher() { ::operator delete(block); }
};
template <class CharT>
SpareMatcher<CharT>& spareMatcher() {
  thread_local SpareMatcher<CharT> spare;
  return spare;
}
}  // namespace

template <class CharT>
void* BasicMatcher<CharT>::operator new(std::size_t size) {
  SpareMatcher<CharT>& spare = spareMatcher<CharT>();
  // The exchange empties the slot, so a second matcher alive on this thread gets a block of its
  // own.
  if (spare.block && size == sizeof(BasicMatcher)) return std::exchange(spare.block, nullptr);
  return ::operator new(size);
}

template <class CharT>
void BasicMatcher<CharT>::operator delete(void* p, std::size_t size) noexcept {
  SpareMatcher<CharT>& spare = spareMatcher<CharT>();
  if (!spare.block && size == sizeof(BasicMatcher))
    spare.block = p;
  else
    ::operator delete(p);
}

template <class CharT>
int BasicMatcher<CharT>::run(int pos) {
  state_.beginOperation();
  int r = head_->match(state_, pos);
  exhausted_ = state_.aborted;
  // A run cut short may leave captures from a half-explored path. They are cleared and the result
  // is forced to -1, so callers see an ordinary failure and exhausted_ tells the two apart.
  if (state_.aborted) {
    clearGroupState();
    state_.starts[0] = state_.ends[0] = -1;
    r = -1;
  }
  return r;
}

template <class CharT>
bool BasicMatcher<CharT>::matchWhole() {
  state_.flags = kWholeInputMode;
  matched_ = false;
  clearGroupState();
  return run(0) == state_.len;
}

template <class CharT>
bool BasicMatcher<CharT>::findFirst() {
  state_.flags = 0;
  clearGroupState();
  state_.ends[0] = run(0);
  if (state_.ends[0] < 0) return false;
  matched_ = true;
  return true;
}

template <class CharT>
bool BasicMatcher<CharT>::findNext() {
  if (!matched_) return findFirst();
  int s = state_.starts[0], e = state_.ends[0];
  if (e < 0) return false;  // the previous search failed, and why stays readable
  exhausted_ = false;
  if (s == e) ++e;  // do not find the same empty match again
  state_.flags = 0;
  clearGroupState();
  state_.starts[0] = e;
  // The clearing has unset ends[0], so later calls return false too. No empty match is tried at
  // the end of the input: a* on "ba" gives an empty match at 0, then "a" from 1 to 2, and stops.
  if (e >= state_.len) return false;
  // Set after the clearing, which resets prevEnd to 0.
  state_.prevEnd = e;
  state_.ends[0] = run(e);
  return state_.ends[0] >= 0;
}

template <class CharT>
auto BasicMatcher<CharT>::groupText(int index) const -> String {
  if (index < 0 || index >= state_.groupCount) return String();
  int s = state_.starts[index], e = state_.ends[index];
  if (s < 0 || e < s) return String();
  return subject_->substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
}

template <class CharT>
auto BasicMatcher<CharT>::groupTexts(bool includeWhole) const -> std::vector<String> {
  std::vector<String> out;
  for (int g = includeWhole ? 0 : 1; g < state_.groupCount; ++g) out.push_back(groupText(g));
  return out;
}

template <class CharT>
int BasicMatcher<CharT>::groupStart(int index) const {
  return index < 0 || index >= state_.groupCount ? -1 : state_.starts[index];
}

template <class CharT>
int BasicMatcher<CharT>::groupEnd(int index) const {
  return index < 0 || index >= state_.groupCount ? -1 : state_.ends[index];
}

template <class CharT>
auto BasicMatcher<CharT>::collectMatches() -> std::vector<String> {
  std::vector<String> out;
  rewind();
  while (findNext()) out.push_back(groupText(0));
  return out;
}

template <class CharT>
auto BasicMatcher<CharT>::expandTemplate(const String& templ) const -> String {
  String out;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    CharT c = templ[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == templ.size()) {
      out += CharT('\\');
      break;
    }
    c = templ[i];
    if (c < '0' || c > '9') {
      out += c;
      continue;
    }
    long n = 0;
    // Takes all the digits that follow, so \12 means group 12, not group 1 before a 2. Once n
    // exceeds INT_MAX / 10, a further digit pins it at INT_MAX, an index past the groups that
    // yields an empty string.
    for (; i < templ.size() && templ[i] >= '0' && templ[i] <= '9'; ++i)
      n = n > INT_MAX / 10 ? INT_MAX : n * 10 + (templ[i] - '0');
    // The digit loop stops one past the number, and the outer loop advances again.
    --i;
    out += groupText(n > INT_MAX ? INT_MAX : static_cast<int>(n));
  }
  return out;
}

template <class CharT>
void BasicMatcher<CharT>::rewind() {
  clearGroupState();
  matched_ = false;
  exhausted_ = false;
}

template <class CharT>
void BasicMatcher<CharT>::assignInput(const String& subject) {
  input_ = subject;
  useInput(input_);
  rewind();
}

template <class CharT>
auto BasicMatcher<CharT>::inputText() const -> const String& {
  return *subject_;
}

template <class CharT>
unsigned long BasicMatcher<CharT>::modeFlags() const {
  return state_.flags;
}

template <class CharT>
void BasicMatcher<CharT>::clearGroupState() {
  state_.clearGroupState();
}

template class BasicMatcher<char>;
template class BasicMatcher<wchar_t>;
