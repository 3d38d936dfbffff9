// The structure printout of a narrow pattern and the two texts for sets and characters.
#include <cstdio>
#include <string>

#include "regex/Pattern.h"
#include "regex/PatternGraph.h"
#include "regex/RepetitionNodes.h"

namespace {

// Writes a compiled narrow pattern as an indented outline, and builds the texts for character sets
// and single characters. The outline comes from two functions that call each other: dumpChain
// walks along next, while dumpNode prints a node, descends into its branches and says whether the
// walk goes on. The set and character texts need no compiled pattern; they work from their
// arguments alone.
const char* boolText(bool b) {
  return b ? "true" : "false";
}

// The class name preceded by its length, as the printout names nodes.
std::string nodeName(NodeKind k) {
  std::string n = nodeClassName(k);
  return std::to_string(n.size()) + n;
}

const char* loopTypeText(RepetitionType type) {
  switch (type) {
    case RepetitionType::Greedy:
      return "greedy";
    case RepetitionType::Reluctant:
      return "reluctant";
    case RepetitionType::Possessive:
      return "possessive";
  }
  // Reached only by a value outside the enumeration; with no default label, compilers can warn
  // when a new type lacks a case.
  return "unknown";
}

void dumpChain(const NFANode* n, int level);

// Prints one node's lines; returns whether the chain continues at next.
bool dumpNode(const NFANode* n, int level) {
  // Printing one space with %*c in a field of width w gives w columns of indent, so level 1 starts
  // after two columns.
  const int w = 2 * level;
  const std::string name = nodeName(n->kind);
  const char* nm = name.c_str();
  switch (n->kind) {
    case NodeKind::Start:
    case NodeKind::End:
    case NodeKind::Accept:
    case NodeKind::SubStart:
    case NodeKind::StartOfLine:
    case NodeKind::EndOfLine:
    case NodeKind::StartOfInput:
    case NodeKind::EndOfMatch:
      std::printf("%*c%s\n", w, ' ', nm);
      return true;
    case NodeKind::Char:
    case NodeKind::CIChar: {
      char c = n->kind == NodeKind::Char ? static_cast<const NFACharNode*>(n)->ch
                                         : static_cast<const NFACICharNode*>(n)->ch;
      // The step through unsigned char prevents sign extension: where char is signed, 0xE9 would
      // otherwise print as 0xFFFFFFE9.
      std::printf("%*c%s(0x%02X)\n", w, ' ', nm,
                  static_cast<unsigned>(static_cast<unsigned char>(c)));
      return true;
    }
    case NodeKind::Class: {
      auto* c = static_cast<const NFAClassNode*>(n);
      std::printf("%*c%s(%d vals, inv=%s)\n", w, ' ', nm, static_cast<int>(c->vals.count()),
                  boolText(c->inv));
      return true;
    }
    case NodeKind::CIClass:
      return true;
    case NodeKind::Quote:
    case NodeKind::CIQuote:
      std::printf("%*c%s(%s)\n", w, ' ', nm, static_cast<const NFAQuoteNode*>(n)->str.c_str());
      return true;
    // Labels sit one level below the node and the branches two: at level 1 the name is indented by
    // 2, "one" and "two" by 4 and their nodes by 6. Returning false ends the chain here, so next
    // is not followed.
    case NodeKind::Or: {
      auto* o = static_cast<const NFAOrNode*>(n);
      std::printf("%*c%s\n", w, ' ', nm);
      std::printf("%*cone\n", w + 2, ' ');
      dumpChain(o->one, level + 2);
      std::printf("%*ctwo\n", w + 2, ' ');
      dumpChain(o->two, level + 2);
      return false;
    }
    case NodeKind::GreedyQuantifier:
    case NodeKind::LazyQuantifier:
    case NodeKind::PossessiveQuantifier: {
      // The three quantifier kinds are read through NFAQuantifierNode, which holds min, max and
      // inner; a new kind may join these labels only if it derives from it.
      auto* q = static_cast<const NFAQuantifierNode*>(n);
      std::printf("%*c%s(min=%d, max=%d)\n", w, ' ', nm, q->min, q->max);
      std::printf("%*cinner\n", w + 2, ' ');
      dumpChain(q->inner, level + 2);
      return true;
    }
    case NodeKind::LookAhead: {
      auto* l = static_cast<const NFALookAheadNode*>(n);
      std::printf("%*c%s(pos=%s)\n", w, ' ', nm, boolText(l->pos));
      // There is no label line for the inner chain, so it goes one level deeper instead of two.
      dumpChain(l->inner, level + 1);
      return true;
    }
    case NodeKind::LookBehind: {
      auto* l = static_cast<const NFALookBehindNode*>(n);
      std::printf("%*c%s(str=%s, pos=%s)\n", w, ' ', nm, l->str.c_str(), boolText(l->pos));
      return true;
    }
    case NodeKind::Reference:
      std::printf("%*c%s(gi=%d)\n", w, ' ', nm, static_cast<const NFAReferenceNode*>(n)->gi);
      return true;
    case NodeKind::GroupHead:
      std::printf("%*c%s(gi=%d)\n", w, ' ', nm, static_cast<const NFAGroupHeadNode*>(n)->gi);
      return true;
    case NodeKind::GroupTail:
      std::printf("%*c%s(gi=%d)\n", w, ' ', nm, static_cast<const NFAGroupTailNode*>(n)->gi);
      return true;
    case NodeKind::GroupLoopPrologue:
      std::printf("%*c%s(gi=%d)\n", w, ' ', nm,
                  static_cast<const NFAGroupLoopPrologueNode*>(n)->gi);
      return true;
    case NodeKind::EndOfInput:
      std::printf("%*c%s(term=%s)\n", w, ' ', nm,
                  boolText(static_cast<const NFAEndOfInputNode*>(n)->term));
      return true;
    case NodeKind::WordBoundary:
      std::printf("%*c%s(pos=%s)\n", w, ' ', nm,
                  boolText(static_cast<const NFAWordBoundaryNode*>(n)->pos));
      return true;
    // Prints the loop's settings and follows no link but next, which keeps the walk out of the
    // cycle through the group's tail.
    case NodeKind::GroupLoop: {
      auto* l = static_cast<const NFAGroupLoopNode*>(n);
      std::printf("%*c%s(gi=%d, min=%d, max=%d, type=%s)\n", w, ' ', nm, l->gi, l->min, l->max,
                  loopTypeText(l->type));
      return true;
    }
  }
  return true;
}

// Steps along next in a loop and recurses only for branches, so stack use grows with the nesting
// of the pattern, not with its length.
void dumpChain(const NFANode* n, int level) {
  // The graph may loop back (a quantified group's tail leads to its loop node), but the
  // printout follows only next, inner, one and two, none of which cycles.
  while (n && dumpNode(n, level)) n = n->next;
}

// Appends the members from lo to hi, both included, as runs of neighbours. A run stops at hi even
// if the set goes on, which lets the caller give each stretch of the code table its own style.
// With hex the runs become \x escapes; with shortRanges, runs of three or more shrink to a dash
// form, so a, b, c gives "a-c" but a, b gives "ab".
void appendRun(std::string& out, const std::bitset<256>& m, int lo, int hi, bool hex,
               bool shortRanges) {
  static const std::string escaped = "()-[\\]";
  for (int c = lo; c <= hi; ++c) {
    if (!m[c]) continue;
    int end = c;
    while (end + 1 <= hi && m[end + 1]) ++end;
    char buf[32];
    if (hex) {
      // One member gives \x01, two give \x01\x02 and more give \x01-\x08; a dash would save
      // nothing for two.
      if (end == c)
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
      else if (end == c + 1)
        std::snprintf(buf, sizeof buf, "\\x%02X\\x%02X", c, end);
      else
        std::snprintf(buf, sizeof buf, "\\x%02X-\\x%02X", c, end);
      out += buf;
    } else if (shortRanges && end - c >= 2) {
      // The ends go out unescaped, which holds because shortRanges is passed only for digits and
      // letters.
      out += static_cast<char>(c);
      out += '-';
      out += static_cast<char>(end);
    } else {
      for (int k = c; k <= end; ++k) {
        if (escaped.find(static_cast<char>(k)) != std::string::npos) out += '\\';
        out += static_cast<char>(k);
      }
    }
    // Moves to the end of the run, so the loop's increment resumes just behind it and no member is
    // written twice.
    c = end;
  }
}

}  // namespace

template <class CharT>
void BasicPattern<CharT>::dump() const {
  // The condition depends on CharT, so it is checked only when this body is instantiated, and that
  // is done for char alone at the end of the file.
  static_assert(sizeof(CharT) == 1, "the structure printout exists for the narrow instance only");
  const auto& g = BasicPatternGraph<char>::of(*this);
  std::printf("Pattern(%s):\n", g.text.c_str());
  if (g.head) dumpChain(g.head, 1);
}

template <class CharT>
std::string BasicPattern<CharT>::classText(const std::bitset<256>& members, bool inverted,
                                           bool preferShorter) {
  static_assert(sizeof(CharT) == 1, "class texts exist for the narrow instance only");
  std::string out = inverted ? "[^" : "[";
  if (members[0x20]) out += ' ';
  const std::pair<int, const char*> named[] = {
      {0x00, "\\0"}, {0x09, "\\t"}, {0x0D, "\\r"}, {0x0A, "\\n"}, {0x0C, "\\p"}};
  for (auto [c, text] : named)
    if (members[c]) out += text;
  // Control and high codes are written in hex, digits and letters as ranges, punctuation one by
  // one. The split shows in a set from 0x30 to 0x41, which becomes "0-9:;<=>?@A" and not one
  // range.
  appendRun(out, members, 0x01, 0x08, true, false);
  appendRun(out, members, 0x0E, 0x1F, true, false);
  appendRun(out, members, 0x80, 0xFF, true, false);
  appendRun(out, members, 0x20, 0x2F, false, false);
  appendRun(out, members, 0x30, 0x39, false, true);
  appendRun(out, members, 0x3A, 0x40, false, false);
  appendRun(out, members, 0x41, 0x5A, false, true);
  appendRun(out, members, 0x5B, 0x60, false, false);
  appendRun(out, members, 0x61, 0x7A, false, true);
  appendRun(out, members, 0x7B, 0x7F, false, false);
  out += ']';
  if (preferShorter) {
    // Flipping both the members and the inversion describes the same set. Passing false stops the
    // recursion after one level. For all characters but the newline, the complement's text is
    // "[^\n]", far shorter than the direct one; on equal length the complement wins.
    std::string other = classText(~members, !inverted, false);
    if (other.size() <= out.size()) return other;
  }
  return out;
}

template <class CharT>
std::string BasicPattern<CharT>::charText(unsigned char c) {
  static_assert(sizeof(CharT) == 1, "character texts exist for the narrow instance only");
  switch (c) {
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0C:
      return "\\p";
    case 0x0D:
      return "\\r";
    case 0x00:
      return "\\0";
    default:
      break;
  }
  // Comes after the switch, which has already taken the codes with a short escape: 0x0A gives \n,
  // while 0x1B ends up here as "0x1B". An unsigned char needs at most two hex digits, so the text
  // and its terminator fit in buf.
  if (c < 0x20 || c >= 0x80) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
  }
  return std::string(1, static_cast<char>(c));
}

template void BasicPattern<char>::dump() const;
template std::string BasicPattern<char>::classText(const std::bitset<256>&, bool, bool);
template std::string BasicPattern<char>::charText(unsigned char);
