// The narrow instance's structure printout and its two text operations.
#include <bitset>
#include <string>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

// Compares the text a narrow pattern prints about itself with exact expected strings. Dump
// compiles a pattern and captures what dump() writes to stdout, and a table of cases feeds one
// parameterized test. The rest checks classText and charText, which turn a set of bytes or a
// single code into readable text; Members and Range build the sets. The comparisons are literal,
// so a changed space or node name breaks them.
std::string Dump(const std::string& pattern, unsigned long flags = 0) {
  std::unique_ptr<Pattern> p = MustCompile<char>(pattern, flags);
  if (!p) return "";
  return CaptureStdout([&] { p->dump(); });
}

struct DumpCase {
  // Becomes part of the test's name, so GoogleTest needs it unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  const char* pattern;
  // Can change the nodes for the same text: with MultiLine, ^ and $ turn from input anchors into
  // line anchors.
  unsigned long flags;
  // The number before a node name is its length, as in type names of the Itanium C++ ABI:
  // NFAEndNode has 10 letters, NFAOrNode 9. Renaming a node class changes both in the rows that
  // show it.
  const char* printout;
};

// Some rows show rules that are easy to miss. An open upper bound, as in x{2,}, prints as
// 2147483647, the largest int, and y{} counts as 0 to 0. A dot is an inverted class of what it
// refuses: 2 values by default, 1 after (?d), none after (?s). $ and \z share a node with
// term=false, while \Z has term=true. (?>a) prints as a possessive quantifier that runs exactly
// once. Repeated groups show their loop but not their content.
const DumpCase kDumps[] = {
    {"EmptyPattern", "", 0, "Pattern():\n  12NFAStartNode\n  15NFASubStartNode\n  10NFAEndNode\n"},
    {"Counts", "x{2,}y{}", 0,
     "Pattern(x{2,}y{}):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  23NFAGreedyQuantifierNode(min=2, max=2147483647)\n    inner\n      11NFACharNode(0x78)\n"
     "      13NFAAcceptNode\n  23NFAGreedyQuantifierNode(min=0, max=0)\n    inner\n"
     "      11NFACharNode(0x79)\n      13NFAAcceptNode\n  10NFAEndNode\n"},
    {"Literals", "ab", 0,
     "Pattern(ab):\n  12NFAStartNode\n  15NFASubStartNode\n  11NFACharNode(0x61)\n"
     "  11NFACharNode(0x62)\n  10NFAEndNode\n"},
    {"Alternation", "a|b", 0,
     "Pattern(a|b):\n  12NFAStartNode\n  9NFAOrNode\n    one\n      15NFASubStartNode\n"
     "      11NFACharNode(0x61)\n      13NFAAcceptNode\n      13NFAAcceptNode\n"
     "      10NFAEndNode\n    two\n      15NFASubStartNode\n      11NFACharNode(0x62)\n"
     "      13NFAAcceptNode\n      13NFAAcceptNode\n      10NFAEndNode\n"},
    // Every alternative of a group begins with that group's head node.
    {"AlternationInGroup", "(a|b)", 0,
     "Pattern((a|b)):\n  12NFAStartNode\n  15NFASubStartNode\n  9NFAOrNode\n    one\n"
     "      16NFAGroupHeadNode(gi=1)\n      11NFACharNode(0x61)\n      13NFAAcceptNode\n"
     "      13NFAAcceptNode\n      16NFAGroupTailNode(gi=1)\n      10NFAEndNode\n    two\n"
     "      16NFAGroupHeadNode(gi=1)\n      11NFACharNode(0x62)\n      13NFAAcceptNode\n"
     "      13NFAAcceptNode\n      16NFAGroupTailNode(gi=1)\n      10NFAEndNode\n"},
    {"FlagGroupIsNonCapturing", "(?i:a)b", 0,
     "Pattern((?i:a)b):\n  12NFAStartNode\n  15NFASubStartNode\n  16NFAGroupHeadNode(gi=-1)\n"
     "  13NFACICharNode(0x61)\n  16NFAGroupTailNode(gi=-1)\n  11NFACharNode(0x62)\n"
     "  10NFAEndNode\n"},
    {"GreedyStar", "x*", 0,
     "Pattern(x*):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  23NFAGreedyQuantifierNode(min=0, max=2147483647)\n    inner\n      11NFACharNode(0x78)\n"
     "      13NFAAcceptNode\n  10NFAEndNode\n"},
    {"LazyAndPossessive", "a*?b{2,3}+", 0,
     "Pattern(a*?b{2,3}+):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  21NFALazyQuantifierNode(min=0, max=2147483647)\n    inner\n      11NFACharNode(0x61)\n"
     "      13NFAAcceptNode\n  27NFAPossessiveQuantifierNode(min=2, max=3)\n    inner\n"
     "      11NFACharNode(0x62)\n      13NFAAcceptNode\n  10NFAEndNode\n"},
    {"GroupLoop", "(a)+", 0,
     "Pattern((a)+):\n  12NFAStartNode\n  15NFASubStartNode\n  24NFAGroupLoopPrologueNode(gi=1)\n"
     "  16NFAGroupLoopNode(gi=1, min=1, max=2147483647, type=greedy)\n  10NFAEndNode\n"},
    {"LazyAndPossessiveGroupLoops", "(?:a)*?(b)?+", 0,
     "Pattern((?:a)*?(b)?+):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  24NFAGroupLoopPrologueNode(gi=-1)\n"
     "  16NFAGroupLoopNode(gi=-1, min=0, max=2147483647, type=reluctant)\n"
     "  24NFAGroupLoopPrologueNode(gi=1)\n  16NFAGroupLoopNode(gi=1, min=0, max=1, "
     "type=possessive)\n"
     "  10NFAEndNode\n"},
    {"GroupAndReference", "(a)\\1", 0,
     "Pattern((a)\\1):\n  12NFAStartNode\n  15NFASubStartNode\n  16NFAGroupHeadNode(gi=1)\n"
     "  11NFACharNode(0x61)\n  16NFAGroupTailNode(gi=1)\n  16NFAReferenceNode(gi=1)\n"
     "  10NFAEndNode\n"},
    {"ClassesAndDot", "[ab].", 0,
     "Pattern([ab].):\n  12NFAStartNode\n  15NFASubStartNode\n  12NFAClassNode(2 vals, inv=false)\n"
     "  12NFAClassNode(2 vals, inv=true)\n  10NFAEndNode\n"},
    {"DotAllAndUnixLines", ".(?d).(?s).", 0,
     "Pattern(.(?d).(?s).):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  12NFAClassNode(2 vals, inv=true)\n  17NFALookBehindNode(str=, pos=true)\n"
     "  12NFAClassNode(1 vals, inv=true)\n  17NFALookBehindNode(str=, pos=true)\n"
     "  12NFAClassNode(0 vals, inv=true)\n  10NFAEndNode\n"},
    {"CaseInsensitiveClassHasNoLine", "[ab]c", Pattern::IgnoreCase,
     "Pattern([ab]c):\n  12NFAStartNode\n  15NFASubStartNode\n  13NFACICharNode(0x63)\n"
     "  10NFAEndNode\n"},
    {"CaseInsensitiveCharIsLowered", "A", Pattern::IgnoreCase,
     "Pattern(A):\n  12NFAStartNode\n  15NFASubStartNode\n  13NFACICharNode(0x61)\n  "
     "10NFAEndNode\n"},
    {"HighByteInHex", "\xE9", 0,
     "Pattern(\xE9):\n  12NFAStartNode\n  15NFASubStartNode\n  11NFACharNode(0xE9)\n  "
     "10NFAEndNode\n"},
    {"Quote", "\\Qa.b\\E", 0,
     "Pattern(\\Qa.b\\E):\n  12NFAStartNode\n  15NFASubStartNode\n  12NFAQuoteNode(a.b)\n"
     "  10NFAEndNode\n"},
    {"LiteralText", "a.b", Pattern::LiteralText,
     "Pattern(a.b):\n  12NFAStartNode\n  12NFAQuoteNode(a.b)\n  10NFAEndNode\n"},
    {"LiteralTextIgnoreCase", "a.b", Pattern::LiteralText | Pattern::IgnoreCase,
     "Pattern(a.b):\n  12NFAStartNode\n  14NFACIQuoteNode(a.b)\n  10NFAEndNode\n"},
    {"LookAround", "(?=a)(?<!bc)", 0,
     "Pattern((?=a)(?<!bc)):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  16NFALookAheadNode(pos=true)\n    15NFASubStartNode\n    11NFACharNode(0x61)\n"
     "    13NFAAcceptNode\n  17NFALookBehindNode(str=bc, pos=false)\n  10NFAEndNode\n"},
    {"IndependentGroup", "(?>a)", 0,
     "Pattern((?>a)):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  27NFAPossessiveQuantifierNode(min=1, max=1)\n    inner\n      15NFASubStartNode\n"
     "      11NFACharNode(0x61)\n      13NFAAcceptNode\n  10NFAEndNode\n"},
    {"Anchors", "^$\\A\\Z\\z\\b\\B\\G", 0,
     "Pattern(^$\\A\\Z\\z\\b\\B\\G):\n  12NFAStartNode\n  15NFASubStartNode\n"
     "  19NFAStartOfInputNode\n  17NFAEndOfInputNode(term=false)\n  19NFAStartOfInputNode\n"
     "  17NFAEndOfInputNode(term=true)\n  17NFAEndOfInputNode(term=false)\n"
     "  19NFAWordBoundaryNode(pos=true)\n  19NFAWordBoundaryNode(pos=false)\n"
     "  17NFAEndOfMatchNode\n  10NFAEndNode\n"},
    {"LineAnchors", "^$", Pattern::MultiLine,
     "Pattern(^$):\n  12NFAStartNode\n  15NFASubStartNode\n  18NFAStartOfLineNode\n"
     "  16NFAEndOfLineNode\n  10NFAEndNode\n"},
};

class Printout : public ::testing::TestWithParam<DumpCase> {};

TEST_P(Printout, Narrow) {
  // If the pattern does not compile, Dump returns an empty text, which equals no row, so the case
  // fails without a crash.
  EXPECT_EQ(Dump(GetParam().pattern, GetParam().flags), GetParam().printout);
}

// Without the name function the cases would be numbered by position and shift when a row is
// inserted.
INSTANTIATE_TEST_SUITE_P(Cases, Printout, ::testing::ValuesIn(kDumps),
                         [](const auto& info) { return std::string(info.param.name); });

// The loop variable is unsigned because set takes an index: 0x80 in a signed char would be -128,
// convert to a huge position and make set throw.
std::bitset<256> Members(const std::string& chars) {
  std::bitset<256> b;
  for (unsigned char c : chars) b.set(c);
  return b;
}

// Both ends belong to the range. The int counter can pass 255, so a range up to 0xFF ends; an
// unsigned char would wrap to 0 and loop on.
std::bitset<256> Range(int first, int last) {
  std::bitset<256> b;
  for (int c = first; c <= last; ++c) b.set(c);
  return b;
}

TEST(ClassText, RunsAndCharacters) {
  EXPECT_EQ(Pattern::classText(Range('a', 'z'), false, false), "[a-z]");
  // Three neighbours are joined into a range; two, as in ab below, are listed, since a-b would be
  // longer.
  EXPECT_EQ(Pattern::classText(Members("123"), false, false), "[1-3]");
  // The codes 0x21 to 0x23 are adjacent too, but this punctuation is listed one by one.
  EXPECT_EQ(Pattern::classText(Members("!\"#"), false, false), "[!\"#]");
  EXPECT_EQ(Pattern::classText(Members("ab"), false, false), "[ab]");
  EXPECT_EQ(Pattern::classText(Range('A', 'Z') | Range('a', 'z'), false, false), "[A-Za-z]");
  // The second argument puts ^ in front and leaves the members as given.
  EXPECT_EQ(Pattern::classText(Range('0', '9') | Range('a', 'f'), true, false), "[^0-9a-f]");
  // Each of the six gets a backslash, so the dash cannot be read as a range nor the bracket as the
  // end.
  EXPECT_EQ(Pattern::classText(Members("()-[\\]"), false, false), "[\\(\\)\\-\\[\\\\\\]]");
  EXPECT_EQ(Pattern::classText(Members(" "), false, false), "[  ]");
  // The length 5 is needed because the text starts with a zero byte, which would otherwise end it
  // at once.
  EXPECT_EQ(Pattern::classText(Members(std::string("\0\t\r\n\f", 5)), false, false),
            "[\\0\\t\\r\\n\\p]");
  EXPECT_EQ(Pattern::classText(Members("\x01\x02"), false, false), "[\\x01\\x02]");
  EXPECT_EQ(Pattern::classText(Range(1, 5), false, false), "[\\x01-\\x05]");
  EXPECT_EQ(Pattern::classText(Range(0x80, 0xFF), false, false), "[\\x80-\\xFF]");
  EXPECT_EQ(Pattern::classText(Members("\x0B"), false, false), "[]");
  EXPECT_EQ(Pattern::classText(Members("\x7F"), false, false), "[\x7F]");
  // The bytes in hex come before z, though 0x7A is lower than 0x80, so the text is not strictly in
  // code order. In the literal, z ends the \x80 escape because it is no hex digit.
  EXPECT_EQ(Pattern::classText(Members("\x1F\x80z"), false, false), "[\\x1F\\x80z]");
}

TEST(ClassText, PrefersTheShorterText) {
  // With the third argument set, the set may be described by what it lacks: 255 members shrink to
  // the single missing one.
  std::bitset<256> allButA = ~Members("a");
  EXPECT_EQ(Pattern::classText(allButA, false, true), "[^a]");
  EXPECT_EQ(Pattern::classText(~std::bitset<256>(), false, true), "[^]");
  EXPECT_EQ(Pattern::classText(std::bitset<256>(), false, true), "[]");
  EXPECT_EQ(Pattern::classText(Members("a"), false, true), "[a]");
  // The negation asked for and the one from the shorter form cancel out: all but a, negated, is a.
  EXPECT_EQ(Pattern::classText(allButA, true, true), "[a]");
}

TEST(CharText, Codes) {
  EXPECT_EQ(Pattern::charText('0'), "0");
  EXPECT_EQ(Pattern::charText('A'), "A");
  EXPECT_EQ(Pattern::charText(0x00), "\\0");
  EXPECT_EQ(Pattern::charText(0x09), "\\t");
  EXPECT_EQ(Pattern::charText(0x0A), "\\n");
  EXPECT_EQ(Pattern::charText(0x0C), "\\p");
  EXPECT_EQ(Pattern::charText(0x0D), "\\r");
  // Such codes become 0x and two upper-case digits, padded with a zero, where classText writes \x.
  EXPECT_EQ(Pattern::charText(0x01), "0x01");
  EXPECT_EQ(Pattern::charText(0x1F), "0x1F");
  EXPECT_EQ(Pattern::charText(0xE9), "0xE9");
  EXPECT_EQ(Pattern::charText(0x80), "0x80");
  // Comes out as the raw byte, as in classText, not in hex.
  EXPECT_EQ(Pattern::charText(0x7F), "\x7F");
  EXPECT_EQ(Pattern::charText(' '), " ");
}

}  // namespace
}  // namespace regextest
