// The pattern compiler: sequences, groups, alternation, repetition, escapes in sequences,
// quoted text, look-behind text and named references.
#include "regex/Compiler.h"

#include <climits>

#include "regex/RepetitionNodes.h"

namespace {
constexpr int kMaxNesting = 1000;  // groups, alternatives and named references, one inside another

template <class CharT>
bool isDigit(CharT c) {
  return c >= '0' && c <= '9';
}
template <class CharT>
bool isNameStart(CharT c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
template <class CharT>
bool isNameChar(CharT c) {
  return isNameStart(c) || isDigit(c);
}
}  // namespace

template <class CharT>
BasicCompiler<CharT>::BasicCompiler(BasicPattern<CharT>& pattern)
    : pattern_(pattern), graph_(BasicPatternGraph<CharT>::of(pattern)) {
  ps_.text = graph_.text;
  ps_.flags = graph_.flags;
  stackLimit_ = stackLimitBelow(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
}

template <class CharT>
template <class N, class... Args>
N* BasicCompiler<CharT>::make(Args&&... args) {
  N* n = new N(std::forward<Args>(args)...);
  graph_.adopt(n);
  return n;
}

template <class CharT>
void BasicCompiler<CharT>::append(Chain& c, Node* n) {
  if (!c.first) {
    c.first = c.last = n;
  } else {
    c.last->next = n;
    c.last = n;
  }
}

template <class CharT>
bool BasicCompiler<CharT>::build() {
  BasicPatternGraph<CharT>& p = graph_;
  if (p.flags & BasicPattern<CharT>::LiteralText) {
    Node* start = make<BasicNFAStartNode<CharT>>();
    Node* quote = (p.flags & BasicPattern<CharT>::IgnoreCase)
                      ? static_cast<Node*>(make<BasicNFACIQuoteNode<CharT>>(p.text))
                      : make<BasicNFAQuoteNode<CharT>>(p.text);
    start->next = quote;
    quote->next = make<BasicNFAEndNode<CharT>>();
    p.head = start;
    p.groupCount = 1;
    p.ncGroupCount = 0;
    return true;
  }
  Chain top;
  if (!parseSequence(Seq::Top, false, 0, top) || ps_.error) {
    ps_.reportOmitted();
    return false;
  }
  Node* first = top.first;
  if (!first->isStartOfInput()) {
    Node* start = make<BasicNFAStartNode<CharT>>();
    start->next = first;
    first = start;
  }
  top.last->next = make<BasicNFAEndNode<CharT>>();
  p.head = first;
  p.groupCount = groupCount_;
  p.ncGroupCount = ncGroupCount_;
  return true;
}

// One sequence: the top level, a group body, the right-hand side of an alternation or the
// expansion of a named reference. An alternative reuses the kind and group index of the
// sequence it belongs to.
template <class CharT>
bool BasicCompiler<CharT>::parseSequence(Seq kind, bool alternative, int gi, Chain& out) {
  if (++depth_ > kMaxNesting ||
      reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stackLimit_) {
    --depth_;
    ps_.report();
    return false;
  }
  const unsigned long savedFlags = ps_.flags;
  if (!alternative) {
    if (kind == Seq::Top || kind == Seq::Capture) gi = groupCount_++;
    if (kind == Seq::NonCapture) gi = -++ncGroupCount_;
  }
  Chain c;
  c.gi = gi;
  if (kind == Seq::Capture || kind == Seq::NonCapture)
    append(c, make<BasicNFAGroupHeadNode<CharT>>(gi));
  else
    append(c, make<BasicNFASubStartNode<CharT>>());
  Next next = Next::More;
  while (next == Next::More) next = parseItem(kind, alternative, c);
  const bool ok = next != Next::Fail, closed = next == Next::Close;
  if (ok) {
    if (alternative) {
      append(c, make<BasicNFAAcceptNode<CharT>>());
    } else if (closed) {
      if (kind == Seq::Capture || kind == Seq::NonCapture)
        append(c, make<BasicNFAGroupTailNode<CharT>>(gi));
      else
        append(c, make<BasicNFAAcceptNode<CharT>>());
    }
  }
  ps_.flags = savedFlags;
  --depth_;
  out = c;
  return ok;
}

// One item of a sequence: an atom with its repetition, a group, an alternation or a named
// reference; or the end of the sequence.
template <class CharT>
auto BasicCompiler<CharT>::parseItem(Seq kind, bool alternative, Chain& c) -> Next {
  const bool group = kind != Seq::Top && kind != Seq::Named;
  if (ps_.error) return Next::Fail;
  if (ps_.atEnd()) {
    if (!group || alternative) return Next::End;
    ps_.report();  // the text ends inside the group
    return Next::Fail;
  }
  CharT ch = ps_.take();
  const unsigned long f = ps_.flags;
  Node* atom = nullptr;
  switch (ch) {
    case '^':
      atom = (f & BasicPattern<CharT>::MultiLine)
                 ? static_cast<Node*>(make<BasicNFAStartOfLineNode<CharT>>())
                 : make<BasicNFAStartOfInputNode<CharT>>();
      break;
    case '$':
      atom = (f & BasicPattern<CharT>::MultiLine)
                 ? static_cast<Node*>(make<BasicNFAEndOfLineNode<CharT>>())
                 : make<BasicNFAEndOfInputNode<CharT>>(false);
      break;
    case '.': {
      auto* dot = make<BasicNFAClassNode<CharT>>(true);
      if (!(f & BasicPattern<CharT>::DotAll)) {
        dot->vals.add('\n');
        if (!(f & BasicPattern<CharT>::UnixLines)) dot->vals.add('\r');
      }
      atom = dot;
      break;
    }
    case '[':
      atom = classNode(readBracketClass(ps_), false);
      break;
    case '\\':
      if (ps_.atEnd()) {
        ps_.report();
        return Next::More;
      }
      atom = parseEscape();
      if (!atom) return Next::More;
      break;
    case '(':
      if (parseGroup(c)) return Next::More;
      ps_.report();  // the enclosing sequence reports the failed group once more
      return Next::Fail;
    case ')':
      if (!group) {
        ps_.report();
        return Next::More;
      }
      if (!alternative) return Next::Close;
      --ps_.pos;  // the enclosing group's sequence closes it
      return Next::End;
    case '|':
      return parseAlternation(kind, c) ? Next::More : Next::Fail;
    case '{':
      // No repetition applies to a named reference: what follows is read as new text.
      parseNamedReference(c);
      return Next::More;
    case '*':
    case '+':
    case '?':
    case ']':
    case '}':
      ps_.report();
      return Next::More;
    default:
      atom = (f & BasicPattern<CharT>::IgnoreCase)
                 ? static_cast<Node*>(make<BasicNFACICharNode<CharT>>(ch))
                 : make<BasicNFACharNode<CharT>>(ch);
      break;
  }
  append(c, repeatAtom(atom));
  return Next::More;
}

// At "|": the chain so far is the left alternative, the rest up to the enclosing ")" the
// right one; both lead into one shared accept node.
template <class CharT>
bool BasicCompiler<CharT>::parseAlternation(Seq kind, Chain& c) {
  append(c, make<BasicNFAAcceptNode<CharT>>());
  Chain right;
  if (!parseSequence(kind, true, c.gi, right)) return false;
  Node* join = make<BasicNFAAcceptNode<CharT>>();
  c.last->next = join;
  right.last->next = join;
  c.first = make<BasicNFAOrNode<CharT>>(c.first, right.first);
  c.last = join;
  return true;
}

// After "(": decides the kind of group and links it into c. False when the group failed.
template <class CharT>
bool BasicCompiler<CharT>::parseGroup(Chain& c) {
  if (ps_.atEnd() || ps_.peek() != '?') return parseGroupBody(Seq::Capture, c);
  ++ps_.pos;
  if (ps_.atEnd()) {
    ps_.report();
    return false;
  }
  CharT ch = ps_.take();
  switch (ch) {
    case ':':
      return parseGroupBody(Seq::NonCapture, c);
    case '=':
    case '!':
    case '>': {
      Chain body;
      Seq kind = ch == '>' ? Seq::Independent : Seq::LookAhead;
      if (!parseSequence(kind, false, 0, body)) return false;
      Node* n =
          ch == '>'
              ? static_cast<Node*>(make<BasicNFAPossessiveQuantifierNode<CharT>>(body.first, 1, 1))
              : make<BasicNFALookAheadNode<CharT>>(body.first, ch == '=');
      append(c, n);
      return true;
    }
    case '<':
      if (!ps_.atEnd() && (ps_.peek() == '=' || ps_.peek() == '!'))
        return parseLookBehind(ps_.take() == '=', c);
      if (!ps_.atEnd()) ++ps_.pos;
      ps_.report();
      return false;
    default:
      break;
  }
  // Inline flags: letters that set, after "-" letters that clear; ":" opens a group with
  // them, ")" keeps them for the rest of the enclosing sequence.
  const unsigned long enclosing = ps_.flags;
  bool clearing = false;
  for (--ps_.pos;;) {
    if (ps_.atEnd()) {
      ps_.report();
      return false;
    }
    ch = ps_.take();
    unsigned long bit = 0;
    switch (ch) {
      case 'i':
        bit = BasicPattern<CharT>::IgnoreCase;
        break;
      case 'm':
        bit = BasicPattern<CharT>::MultiLine;
        break;
      case 's':
        bit = BasicPattern<CharT>::DotAll;
        break;
      case 'd':
        bit = BasicPattern<CharT>::UnixLines;
        break;
      case '-':
        if (clearing) {
          ps_.report();
          return false;
        }
        clearing = true;
        continue;
      case ':': {
        bool ok = parseGroupBody(Seq::NonCapture, c);
        ps_.flags = enclosing;
        return ok;
      }
      case ')':
        append(c, make<BasicNFALookBehindNode<CharT>>(std::basic_string<CharT>(), true));
        return true;
      default:
        ps_.report();
        return false;
    }
    if (clearing)
      ps_.flags &= ~bit;
    else
      ps_.flags |= bit;
  }
}

// A capturing or non-capturing group: its body, then a loop when a repetition follows and
// the body has no alternation at its top.
template <class CharT>
bool BasicCompiler<CharT>::parseGroupBody(Seq kind, Chain& c) {
  Chain g;
  if (!parseSequence(kind, false, 0, g)) return false;
  Repetition rep;
  RepRead found = g.first->isGroupHead() ? readRepetition(rep) : RepRead::None;
  if (found != RepRead::Found) {
    c.last->next = g.first;
    c.last = g.last;
    return true;
  }
  auto* prologue = make<BasicNFAGroupLoopPrologueNode<CharT>>(g.gi);
  auto* loop = make<BasicNFAGroupLoopNode<CharT>>(g.first, rep.min, rep.max, g.gi, rep.type);
  prologue->next = loop;
  g.last->next = loop;
  c.last->next = prologue;
  c.last = loop;
  return true;
}

// After "(?<=" or "(?<!": literal text up to ")", a backslash taking the next character.
template <class CharT>
bool BasicCompiler<CharT>::parseLookBehind(bool positive, Chain& c) {
  String s;
  for (;;) {
    if (ps_.atEnd()) {
      ps_.report();
      return false;
    }
    CharT ch = ps_.take();
    if (ch == ')') break;
    if (ch == '\\') {
      if (ps_.atEnd()) {
        ps_.report();
        return false;
      }
      ch = ps_.take();
    }
    s += ch;
  }
  append(c, make<BasicNFALookBehindNode<CharT>>(s, positive));
  return true;
}

// At "{" where no count applies: the named pattern's text compiled in place.
template <class CharT>
bool BasicCompiler<CharT>::parseNamedReference(Chain& c) {
  auto close = ps_.text.find(CharT('}'), static_cast<std::size_t>(ps_.pos));
  if (close == String::npos) {
    ps_.pos = ps_.size();
    ps_.report();
    return false;
  }
  String name =
      ps_.text.substr(static_cast<std::size_t>(ps_.pos), close - static_cast<std::size_t>(ps_.pos));
  ps_.pos = static_cast<int>(close) + 1;
  bool valid = name.size() >= 2 && isNameStart(name[0]);
  for (std::size_t i = 1; valid && i < name.size(); ++i) valid = isNameChar(name[i]);
  String text;
  unsigned long flags = 0;
  if (!valid || !lookupNamedPattern(name, text, flags)) {
    ps_.report();
    return false;
  }
  for (const String& open : expanding_)
    if (open == name) {  // a name that refers to itself would expand forever
      ps_.report();
      return false;
    }
  String savedText = std::move(ps_.text);
  unsigned long savedFlags = ps_.flags;
  int savedPos = ps_.pos;
  ps_.text = std::move(text);
  ps_.flags = flags;
  ps_.pos = 0;
  expanding_.push_back(name);
  Chain e;
  bool ok = parseSequence(Seq::Named, false, 0, e);
  expanding_.pop_back();
  ps_.text = std::move(savedText);
  ps_.flags = savedFlags;
  ps_.pos = savedPos;
  if (!ok) return false;
  c.last->next = e.first;
  c.last = e.last;
  return true;
}

// After a backslash in a sequence: anchors, back-references, quoted text, else the escape
// table. Null after a syntax error.
template <class CharT>
auto BasicCompiler<CharT>::parseEscape() -> Node* {
  CharT ch = ps_.peek();
  switch (ch) {
    case 'A':
      ++ps_.pos;
      return make<BasicNFAStartOfInputNode<CharT>>();
    case 'b':
      ++ps_.pos;
      return make<BasicNFAWordBoundaryNode<CharT>>(true);
    case 'B':
      ++ps_.pos;
      return make<BasicNFAWordBoundaryNode<CharT>>(false);
    case 'G':
      ++ps_.pos;
      return make<BasicNFAEndOfMatchNode<CharT>>();
    case 'Z':
      ++ps_.pos;
      return make<BasicNFAEndOfInputNode<CharT>>(true);
    case 'z':
      ++ps_.pos;
      return make<BasicNFAEndOfInputNode<CharT>>(false);
    case 'Q':
      ++ps_.pos;
      return parseQuote();
    default:
      break;
  }
  if (ch >= '1' && ch <= '9') {
    // A second digit is always taken, a third only while the number names an existing group.
    long n = ps_.take() - '0';
    while (!ps_.atEnd() && isDigit(ps_.peek()) && (n < 10 || n < groupCount_)) {
      n = n * 10 + (ps_.take() - '0');
      if (n > INT_MAX) n = INT_MAX;
    }
    return make<BasicNFAReferenceNode<CharT>>(static_cast<int>(n));
  }
  EscapeResult<CharT> e = readEscape(ps_);
  if (ps_.error) return nullptr;
  if (e.isSet) return classNode(e.set, e.inverted);
  return make<BasicNFACharNode<CharT>>(e.ch);  // an escaped character never folds case
}

// After "\Q": the text up to "\E"; a backslash before any other character is dropped.
template <class CharT>
auto BasicCompiler<CharT>::parseQuote() -> Node* {
  String s;
  for (;;) {
    if (ps_.atEnd()) {
      ps_.report();
      return nullptr;
    }
    CharT ch = ps_.take();
    if (ch == '\\') {
      if (!ps_.atEnd() && ps_.peek() == 'E') {
        ++ps_.pos;
        break;
      }
      if (ps_.atEnd()) continue;
      ch = ps_.take();
    }
    s += ch;
  }
  if (ps_.flags & BasicPattern<CharT>::IgnoreCase) return make<BasicNFACIQuoteNode<CharT>>(s);
  return make<BasicNFAQuoteNode<CharT>>(s);
}

template <class CharT>
auto BasicCompiler<CharT>::classNode(const CharSet<CharT>& members, bool inverted) -> Node* {
  if (ps_.flags & BasicPattern<CharT>::IgnoreCase) {
    auto* n = make<BasicNFACIClassNode<CharT>>(inverted);
    n->vals = members.folded();
    return n;
  }
  auto* n = make<BasicNFAClassNode<CharT>>(inverted);
  n->vals = members;
  return n;
}

// The repetition after an atom or a group: "*", "+", "?" or a count, then "+" (possessive)
// or "?" (lazy).
template <class CharT>
auto BasicCompiler<CharT>::readRepetition(Repetition& rep) -> RepRead {
  if (ps_.atEnd()) return RepRead::None;
  RepRead r = RepRead::Found;
  switch (ps_.peek()) {
    case '*':
      rep.min = 0, rep.max = INT_MAX, ++ps_.pos;
      break;
    case '+':
      rep.min = 1, rep.max = INT_MAX, ++ps_.pos;
      break;
    case '?':
      rep.min = 0, rep.max = 1, ++ps_.pos;
      break;
    case '{':
      r = readCount(rep);
      break;
    default:
      return RepRead::None;
  }
  if (r != RepRead::Found) return r;
  rep.type = RepetitionType::Greedy;
  if (!ps_.atEnd() && ps_.peek() == '+') {
    rep.type = RepetitionType::Possessive;
    ++ps_.pos;
  } else if (!ps_.atEnd() && ps_.peek() == '?') {
    rep.type = RepetitionType::Reluctant;
    ++ps_.pos;
  }
  return RepRead::Found;
}

// At "{": a count of digits with at most one comma. Text that is no count (another
// character and no comma) is left for the named-reference reader.
template <class CharT>
auto BasicCompiler<CharT>::readCount(Repetition& rep) -> RepRead {
  auto close = ps_.text.find(CharT('}'), static_cast<std::size_t>(ps_.pos));
  if (close == String::npos) {
    ps_.pos = ps_.size();
    ps_.report();
    return RepRead::Error;
  }
  const int open = ps_.pos, end = static_cast<int>(close);
  int comma = -1;
  bool other = false, anyComma = false;
  for (int i = open + 1; i < end; ++i) {
    CharT ch = ps_.text[static_cast<std::size_t>(i)];
    if (ch == ',') anyComma = true;
    if (isDigit(ch)) continue;
    if (ch == ',' && comma < 0) {
      comma = i;
      continue;
    }
    other = true;
  }
  if (other) {
    if (!anyComma) return RepRead::None;
    ps_.pos = end + 1;
    ps_.report();
    return RepRead::Error;
  }
  auto number = [this](int from, int to, long dflt) {
    if (from >= to) return dflt;
    long v = 0;
    for (int i = from; i < to; ++i) {
      v = v * 10 + (ps_.text[static_cast<std::size_t>(i)] - '0');
      if (v > INT_MAX) v = INT_MAX;
    }
    return v;
  };
  if (comma < 0) {
    rep.min = rep.max = static_cast<int>(number(open + 1, end, 0));
  } else {
    rep.min = static_cast<int>(number(open + 1, comma, 0));
    rep.max = static_cast<int>(number(comma + 1, end, INT_MAX));
  }
  ps_.pos = end + 1;
  return RepRead::Found;
}

template <class CharT>
auto BasicCompiler<CharT>::repeatAtom(Node* atom) -> Node* {
  Repetition rep;
  if (readRepetition(rep) != RepRead::Found) return atom;
  switch (rep.type) {
    case RepetitionType::Reluctant:
      return make<BasicNFALazyQuantifierNode<CharT>>(pattern_, atom, rep.min, rep.max);
    case RepetitionType::Possessive:
      return make<BasicNFAPossessiveQuantifierNode<CharT>>(pattern_, atom, rep.min, rep.max);
    case RepetitionType::Greedy:
      break;
  }
  return make<BasicNFAGreedyQuantifierNode<CharT>>(pattern_, atom, rep.min, rep.max);
}

template class BasicCompiler<char>;
template class BasicCompiler<wchar_t>;
