// One table of patterns, flags and subjects with the expected match and group positions, run
// through both instances: the narrow text of each case is widened byte for byte.
#include <string>
#include <utility>
#include <vector>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

// Picks the operation Check runs: Whole calls matchWhole, which must use up the entire input, and
// Find calls findFirst, which may begin later and stop early. The pattern a+ over "aaab" therefore
// fails as Whole and gives {0, 3} as Find.
enum Mode { Whole, Find };
using Span = std::pair<int, int>;
// Both ends are -1 because that is what groupStart and groupEnd report for such a group. It
// differs from an empty group such as {0, 0}, which did take part; the texts of both are empty, so
// only the positions tell them apart.
const Span N{-1, -1};  // a group that did not take part

// The values come from the narrow Pattern but are also handed to the wide instance, so the table
// relies on both instances giving each flag bit the same meaning. They are combined with |, as in
// S | M.
constexpr unsigned long I = Pattern::IgnoreCase, L = Pattern::LiteralText, S = Pattern::DotAll,
                        M = Pattern::MultiLine, D = Pattern::UnixLines;

// One row of kCases, filled by position, so a new field or a changed order affects each row.
// Pattern and subject are C strings and end at their first NUL character, so a row cannot hold one
// inside its text.
struct MatchCase {
  // Becomes the last part of the gtest test name. It must be unique within the table and may hold
  // only letters, digits and underscores.
  const char* name;
  const char* pattern;
  unsigned long flags;
  const char* subject;
  Mode mode;
  bool matched;
  // Indexed by group number, with entry 0 for the whole match. Check compares the length with the
  // number of groups in the pattern, so a group that stayed out still needs its entry: (a)?b over
  // "b" lists {0, 1} and N. Rows that expect no match leave it empty.
  std::vector<Span> groups;  // every group from 0, when matched
};

// Spans are start and end offsets with the end excluded. For HBA=(.+),.* over "HBA=a,b,c", the
// group first runs from 4 to 9, then gives characters back until a comma can follow at 7. Group 1
// is thus {4, 7}, the text "a,b", and the final .* takes the "c", so group 0 is {0, 9}.
const MatchCase kCases[] = {
    // Literals, search and whole-input mode.
    {"EmptyPatternEmptyInput", "", 0, "", Whole, true, {{0, 0}}},
    {"EmptyPatternFindsAtZero", "", 0, "abc", Find, true, {{0, 0}}},
    {"LiteralWhole", "abc", 0, "abc", Whole, true, {{0, 3}}},
    {"WholeNeedsTheWholeInput", "abc", 0, "xabc", Whole, false, {}},
    {"SearchRecordsWhereItFound", "x", 0, "aax", Find, true, {{2, 3}}},
    {"FailedSearch", "x", 0, "aaa", Find, false, {}},
    {"EmptyInputDollar", "$", 0, "", Find, true, {{0, 0}}},
    {"DollarAtEnd", "$", 0, "ab", Find, true, {{2, 2}}},
    // Single-node repetition.
    {"PlusWholeFailsOnRest", "a+", 0, "aaab", Whole, false, {}},
    {"PlusSearch", "a+", 0, "aaab", Find, true, {{0, 3}}},
    {"StarWhole", "a*", 0, "aaa", Whole, true, {{0, 3}}},
    {"LazyStarThenLiteral", "a*?b", 0, "aaab", Find, true, {{0, 4}}},
    {"LazyStarAlone", "a*?", 0, "aaa", Find, true, {{0, 0}}},
    {"PossessiveStarKeepsAll", "a*+a", 0, "aaa", Find, false, {}},
    {"PossessiveStarThenOther", "a*+b", 0, "aab", Find, true, {{0, 3}}},
    {"Question", "ab?c", 0, "ac", Whole, true, {{0, 2}}},
    {"QuestionTaken", "ab?c", 0, "abc", Whole, true, {{0, 3}}},
    {"CountMinimumFails", "a{2,3}", 0, "a", Find, false, {}},
    {"CountTakesMaximum", "a{2,3}", 0, "aaaa", Find, true, {{0, 3}}},
    {"CountExactWhole", "a{2}", 0, "aaa", Whole, false, {}},
    {"CountExactSearch", "a{2}", 0, "aaa", Find, true, {{0, 2}}},
    {"CountOpen", "x{2,}", 0, "xxxx", Whole, true, {{0, 4}}},
    {"CountOpenTooFew", "x{2,}", 0, "x", Whole, false, {}},
    {"CountEmptyBraces", "x{}y", 0, "y", Whole, true, {{0, 1}}},
    {"CountEmptyBracesTakesNone", "x{}y", 0, "xy", Whole, false, {}},
    {"CountUpTo", "x{,2}", 0, "xxx", Find, true, {{0, 2}}},
    {"CountCommaOnly", "x{,}", 0, "xxx", Whole, true, {{0, 3}}},
    {"CountMinAboveMax", "x{3,1}", 0, "xxx", Whole, true, {{0, 3}}},
    {"CountMinAboveMaxTakesNoMore", "x{3,1}", 0, "xxxx", Whole, false, {}},
    {"LazyCount", "a{1,3}?", 0, "aaa", Find, true, {{0, 1}}},
    {"PossessiveCount", "a{1,3}+a", 0, "aaa", Find, false, {}},
    {"GreedyGivesBack", ".*foo", 0, "xfooyfoo", Find, true, {{0, 8}}},
    {"LazyDot", ".*?foo", 0, "xfooyfoo", Find, true, {{0, 4}}},
    {"GreedyGroupToLastComma", "HBA=(.+),.*", 0, "HBA=a,b,c", Whole, true, {{0, 9}, {4, 7}}},
    {"RepeatedAnchor", "^*a", 0, "a", Whole, true, {{0, 1}}},
    // Groups, group loops and numbering.
    {"GroupStarLastIteration", "(ab)*", 0, "ababx", Find, true, {{0, 4}, {2, 4}}},
    {"ClassGroupPlusLastIteration", "([ab])+", 0, "abba", Whole, true, {{0, 4}, {3, 4}}},
    {"EmptyIterationEndsLoop", "(a?)*", 0, "b", Find, true, {{0, 0}, {0, 0}}},
    {"OptionalGroupAbsent", "(a)?b", 0, "b", Find, true, {{0, 1}, N}},
    {"LazyGroupLoop", "(ab)*?c", 0, "ababc", Find, true, {{0, 5}, {2, 4}}},
    {"LazyGroupLoopSingle", "(a)*?b", 0, "aab", Find, true, {{0, 3}, {1, 2}}},
    {"PossessiveGroupLoop", "(a)*+a", 0, "aaa", Find, false, {}},
    {"PossessiveGroupLoopThenOther", "(a)*+b", 0, "aab", Find, true, {{0, 3}, {1, 2}}},
    {"GroupCountExact", "(a){2}", 0, "aaa", Find, true, {{0, 2}, {1, 2}}},
    {"GroupCountZero", "(a){0}", 0, "a", Find, true, {{0, 0}, N}},
    {"GroupMinimumWithEmptyBody", "(a?){3}", 0, "", Whole, true, {{0, 0}, {0, 0}}},
    {"NestedOptionalKeepsEarlierOccurrence",
     "(a(b)?)+",
     0,
     "aba",
     Whole,
     true,
     {{0, 3}, {2, 3}, {1, 2}}},
    {"NonCapturingNumbering", "(a)(?:b)(c)", 0, "abc", Whole, true, {{0, 3}, {0, 1}, {2, 3}}},
    {"NonCapturingLoop", "(?:ab)+", 0, "abab", Whole, true, {{0, 4}}},
    {"NonCapturingLoopInnerGroup", "(?:a(b))+", 0, "abab", Whole, true, {{0, 4}, {3, 4}}},
    {"AlternationInGroupInLoop", "((a|b))+", 0, "abba", Whole, true, {{0, 4}, {3, 4}, {3, 4}}},
    {"EmptyGroup", "()", 0, "", Whole, true, {{0, 0}, {0, 0}}},
    // Alternation.
    {"AlternationGroup", "(a|b)", 0, "b", Whole, true, {{0, 1}, {0, 1}}},
    {"AlternationThree", "(a|b|c)d", 0, "cd", Whole, true, {{0, 2}, {0, 1}}},
    {"AlternationThreeNeedsRest", "(a|b|c)d", 0, "c", Whole, false, {}},
    {"AlternationGroupsEachSide", "(a)|(b)", 0, "b", Whole, true, {{0, 1}, N, {0, 1}}},
    {"AlternationRetriesRightBranch", "a|ab", 0, "ab", Whole, true, {{0, 2}}},
    {"AlternationPrefersLeft", "a|ab", 0, "ab", Find, true, {{0, 1}}},
    {"AlternationsInSequence",
     "(a|ab)(c|bcd)(d*)",
     0,
     "abcd",
     Find,
     true,
     {{0, 4}, {0, 1}, {1, 4}, {4, 4}}},
    {"EmptyRightAlternative", "a|", 0, "", Whole, true, {{0, 0}}},
    {"EmptyLeftAlternative", "|a", 0, "a", Find, true, {{0, 0}}},
    {"AlternationInNonCapturingGroup", "x(?:a|b)y", 0, "xby", Whole, true, {{0, 3}}},
    // Back-references.
    {"BackReference", "(a+)b\\1", 0, "aabaa", Whole, true, {{0, 5}, {0, 2}}},
    {"BackReferenceMismatch", "(a+)b\\1", 0, "aaba", Whole, false, {}},
    {"BackReferenceIsExact", "(a)\\1", I, "aA", Whole, false, {}},
    {"BackReferenceThenLetter", "(a)\\1b", 0, "aab", Whole, true, {{0, 3}, {0, 1}}},
    {"BackReferenceToAbsentGroup", "(a)?b\\1", 0, "b", Find, true, {{0, 1}, N}},
    {"BackReferenceInsideOwnGroup", "(a\\1)", 0, "a", Whole, true, {{0, 1}, {0, 1}}},
    // A repeated back-reference repeats whatever its group holds in the attempt at hand.
    {"RepeatedBackReferenceFollowsItsGroup",
     "(.).?\\1*X",
     0,
     "babaX",
     Find,
     true,
     {{1, 5}, {1, 2}}},
    {"RepeatedBackReferenceOfALongerGroup",
     "(.|..)-*\\1*",
     0,
     "a-a-",
     Whole,
     true,
     {{0, 4}, {0, 2}}},
    // A reference to a group that does not exist matches the empty string.
    {"BackReferenceTwoDigitsMissingGroup", "(a)\\10", 0, "a", Whole, true, {{0, 1}, {0, 1}}},
    {"BackReferenceElevenMissingGroup", "(a)\\11", 0, "a", Whole, true, {{0, 1}, {0, 1}}},
    {"BackReferenceMissingGroup", "(a)\\2", 0, "a", Whole, true, {{0, 1}, {0, 1}}},
    {"BackReferenceTenthGroup",
     "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10",
     0,
     "abcdefghijj",
     Whole,
     true,
     {{0, 11}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}}},
    // Look-around and independent groups.
    {"LookAhead", "a(?=b)", 0, "ab", Find, true, {{0, 1}}},
    {"NegativeLookAhead", "a(?!b)", 0, "abac", Find, true, {{2, 3}}},
    {"LookAheadKeepsItsGroups", "(?=(\\w+))\\w", 0, "ab", Find, true, {{0, 1}, {0, 2}}},
    {"LookAheadGroupsSurviveBacktracking", "(?=(a))ab|ac", 0, "ac", Find, true, {{0, 2}, {0, 1}}},
    {"LookBehind", "(?<=a)b", 0, "cbab", Find, true, {{3, 4}}},
    {"LookBehindEscapedParenthesis", "(?<=a\\)b)c", 0, "a)bc", Find, true, {{3, 4}}},
    {"NegativeLookBehind", "(?<!a)b", 0, "abcb", Find, true, {{3, 4}}},
    {"NegativeLookBehindNearStart", "(?<!abc)x", 0, "x", Find, true, {{0, 1}}},
    {"LookBehindIgnoresCaseFlag", "(?<=a)b", I, "Ab", Find, false, {}},
    {"IndependentGroup", "(?>ab)c", 0, "abc", Whole, true, {{0, 3}}},
    {"IndependentGroupKeepsAll", "(?>a*)a", 0, "aaa", Find, false, {}},
    {"IndependentGroupTakesFirstWay", "(?>a|ab)c", 0, "abc", Find, false, {}},
    // Anchors.
    {"DollarNotBeforeFinalNewline", "a$", 0, "a\n", Find, false, {}},
    {"CaretOnlyAtInputStart", "^b", 0, "a\nb", Find, false, {}},
    {"CaretMultiLine", "^b", M, "a\nb", Find, true, {{2, 3}}},
    {"CaretInlineMultiLine", "(?m)^b", 0, "a\nb", Find, true, {{2, 3}}},
    {"DollarMultiLine", "a$", M, "a\nb", Find, true, {{0, 1}}},
    {"LineMultiLine", "^b$", M, "a\nb\nc", Find, true, {{2, 3}}},
    {"StartOfInputInside", "a\\Ab", 0, "ab", Find, false, {}},
    {"EndBeforeFinalTerminator", "abc\\Z", 0, "abc\n", Find, true, {{0, 3}}},
    {"EndOfInputOnly", "abc\\z", 0, "abc\n", Find, false, {}},
    {"WordBoundaryAtStart", "\\bab", 0, "ab", Find, true, {{0, 2}}},
    {"WordBoundaryAtEnd", "b\\b", 0, "ab", Find, true, {{1, 2}}},
    {"WordBoundaryBeforePunctuation", "a\\b", 0, "a.", Find, true, {{0, 1}}},
    {"DigitsAreNotWordCharacters", "a\\b", 0, "a1", Find, true, {{0, 1}}},
    {"NoBoundaryBetweenLetters", "a\\b", 0, "ab", Find, false, {}},
    {"UnderscoreIsNotAWordCharacter", "\\ba", 0, "_a", Find, true, {{1, 2}}},
    {"NonBoundaryBetweenLetters", "a\\B", 0, "ab", Find, true, {{0, 1}}},
    {"NonBoundaryFailsAtEnd", "a\\B", 0, "a", Find, false, {}},
    // Dot and the mode flags.
    {"DotExcludesLineFeed", ".", 0, "\n", Whole, false, {}},
    {"DotExcludesCarriageReturn", ".", 0, "\r", Whole, false, {}},
    {"UnixLinesDotTakesCarriageReturn", ".", D, "\r", Whole, true, {{0, 1}}},
    {"UnixLinesDotExcludesLineFeed", ".", D, "\n", Whole, false, {}},
    {"DotAllTakesLineFeed", ".", S, "\n", Whole, true, {{0, 1}}},
    {"DotAllTakesCarriageReturn", ".", S, "\r", Whole, true, {{0, 1}}},
    {"InlineDotAll", "(?s).", 0, "\n", Whole, true, {{0, 1}}},
    {"InlineDotAllEndsWithGroup", "(?s:.).", 0, "\n\n", Whole, false, {}},
    {"InlineUnixLines", "(?d).", 0, "\r", Whole, true, {{0, 1}}},
    {"InlineIgnoreCase", "(?i)ab", 0, "AB", Whole, true, {{0, 2}}},
    {"InlineFlagGroupEndsAtParenthesis", "(?i:a)b", 0, "AB", Whole, false, {}},
    {"InlineFlagGroup", "(?i:a)b", 0, "Ab", Whole, true, {{0, 2}}},
    {"InlineFlagsEndWithEnclosingGroup", "((?i)a)b", 0, "AB", Whole, false, {}},
    {"InlineFlagsInGroup", "((?i)a)b", 0, "Ab", Whole, true, {{0, 2}, {0, 1}}},
    {"InlineFlagsHoldForTheRest", "a(?i)b", 0, "aB", Whole, true, {{0, 2}}},
    {"InlineFlagsDoNotReachBack", "A(?i)b", 0, "aB", Whole, false, {}},
    {"InlineFlagCleared", "(?i)a(?-i)b", 0, "Ab", Whole, true, {{0, 2}}},
    {"InlineFlagClearedKeepsCase", "(?i)a(?-i)b", 0, "AB", Whole, false, {}},
    {"IgnoreCaseRun", "abc", I, "xyzABC", Find, true, {{3, 6}}},
    {"IgnoreCaseLetter", "A", I, "a", Whole, true, {{0, 1}}},
    {"IgnoreCaseClass", "[A]", I, "a", Whole, true, {{0, 1}}},
    {"IgnoreCaseHexEscapeIsExact", "\\x41", I, "a", Whole, false, {}},
    {"IgnoreCaseHexEscape", "\\x41", I, "A", Whole, true, {{0, 1}}},
    {"IgnoreCaseQuote", "\\Qab\\E", I, "AB", Whole, true, {{0, 2}}},
    {"IgnoreCaseFoldsAsciiOnly", "\xC9", I, "\xE9", Whole, false, {}},
    {"HighByteLiteral", "\xC9+", 0, "\xC9\xC9", Whole, true, {{0, 2}}},
    // Literal text and quoting.
    {"LiteralTextFlag", "a.b", L, "a.b", Whole, true, {{0, 3}}},
    {"LiteralTextFlagDotIsADot", "a.b", L, "axb", Whole, false, {}},
    {"LiteralTextFlagSearch", "a.b", L, "xa.b", Find, true, {{1, 4}}},
    {"LiteralTextFlagNoGroups", "(a", L, "(a", Whole, true, {{0, 2}}},
    {"LiteralTextIgnoreCase", "a.B", L | I, "A.b", Whole, true, {{0, 3}}},
    {"Quote", "\\Q*+\\E", 0, "*+", Whole, true, {{0, 2}}},
    {"QuoteIsOneAtom", "\\Q*+\\E+", 0, "*+*+", Whole, true, {{0, 4}}},
    {"QuoteDropsBackslash", "\\Qa\\.b\\E", 0, "a.b", Whole, true, {{0, 3}}},
    {"EmptyQuote", "x\\Q\\Ey", 0, "xy", Whole, true, {{0, 2}}},
    {"EscapedMetaCharacters", "\\.\\\\\\[\\{\\-\\|\\(", 0, ".\\[{-|(", Whole, true, {{0, 7}}},
    {"OctalTwoDigitsThenDigit", "\\0400", 0, " 0", Whole, true, {{0, 2}}},
    {"OctalThreeDigits", "\\0123", 0, "S", Whole, true, {{0, 1}}},
    {"OctalLineFeed", "\\012", 0, "\n", Whole, true, {{0, 1}}},
    // The release-file patterns, as operating-system detection runs them.
    {"ReleaseLine",
     "Red Hat Enterprise Linux.*release 5.*",
     S | M,
     "Red Hat Enterprise Linux Server release 5.8 (Tikanga)\n",
     Whole,
     true,
     {{0, 54}}},
    {"ReleaseFourAcceptsForty",
     "Red Hat Enterprise Linux.*release 4.*",
     S | M,
     "Red Hat Enterprise Linux AS release 40\n",
     Whole,
     true,
     {{0, 39}}},
    {"ReleaseOtherDistribution",
     "Red Hat Enterprise Linux.*release 5.*",
     S | M,
     "CentOS release 5.8 (Final)\n",
     Whole,
     false,
     {}},
    {"ReleaseFileOfThreeLines",
     "SUSE Linux Enterprise Server 11.*",
     S | M,
     "SUSE Linux Enterprise Server 11 (x86_64)\nVERSION = 11\nPATCHLEVEL = 1\n",
     Whole,
     true,
     {{0, 69}}},
};

// Runs one row through the instance for character type C: compile, match once on a new matcher,
// then compare the outcome, the group count, and the positions and text of each group. It returns
// void because the fatal gtest assertions inside it need that.
template <class C>
void Check(const MatchCase& c) {
  // Both instances run within the same test, so a failure message has to say which of them it came
  // from.
  SCOPED_TRACE(std::string(InstanceName<C>()) + " instance, pattern " + c.pattern);
  std::unique_ptr<BasicPattern<C>> p = MustCompile<C>(c.pattern, c.flags);
  // The matcher below is made through this pointer, so a pattern that did not compile ends the
  // check here.
  if (!p) return;
  const std::basic_string<C> subject = Str<C>(c.subject);
  // The subject is a named local declared before the matcher and so outlives it; passing a
  // temporary instead would make the test depend on how the matcher keeps its input.
  std::unique_ptr<BasicMatcher<C>> m = p->newMatcher(subject);
  bool matched = c.mode == Whole ? m->matchWhole() : m->findFirst();
  // Fatal, since the groups of a match with the wrong outcome say nothing useful. It leaves only
  // this call of Check, so the other instance still runs.
  ASSERT_EQ(matched, c.matched);
  if (!matched) {
    // A failed search must leave group 0 reset to -1 on both ends. For a failed whole match the
    // positions are not examined, so this table sets no rule for them.
    if (c.mode == Find) {
      EXPECT_EQ(m->groupStart(0), -1);
      EXPECT_EQ(m->groupEnd(0), -1);
    }
    return;
  }
  // Fatal because the loop below indexes by the row's list: with differing counts it would ask for
  // groups the pattern lacks or leave some unchecked. The count includes group 0.
  ASSERT_EQ(m->groupTexts(true).size(), c.groups.size()) << "number of groups";
  for (size_t g = 0; g < c.groups.size(); ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    EXPECT_EQ(m->groupStart(g), c.groups[g].first);
    EXPECT_EQ(m->groupEnd(g), c.groups[g].second);
    // Stays empty for a group that did not take part, which is also the text groupText must give
    // for it.
    std::string expected;
    // A start of -1 would turn into a huge unsigned offset and make substr throw. For {4, 7} the
    // call is substr(4, 3).
    if (c.groups[g].first >= 0)
      expected =
          std::string(c.subject).substr(c.groups[g].first, c.groups[g].second - c.groups[g].first);
    // Bytes brings the group text back to a narrow string, so one expected value from the row
    // serves both instances.
    EXPECT_EQ(Bytes(m->groupText(g)), expected);
  }
}

// Holds no state of its own; it only ties the row type to the tests, and each row becomes a
// separate test.
class MatchTable : public ::testing::TestWithParam<MatchCase> {};

// A fatal failure in the narrow run returns from Check, not from this body, so the wide run is
// still made and one report can show both.
TEST_P(MatchTable, NarrowAndWide) {
  Check<char>(GetParam());
  Check<wchar_t>(GetParam());
}

// The last argument names each test after its row in place of an index, which gives
// Cases/MatchTable.NarrowAndWide/LiteralWhole. The prefix Cases can serve all three tables because
// the fixture name is part of the full name; row names such as LookBehind may also recur between
// tables.
INSTANTIATE_TEST_SUITE_P(Cases, MatchTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every successive search over a subject, as findNext, collectMatches, findAll, replaceAll and
// findOccurrence walk it to the end.
struct SearchCase {
  const char* name;
  const char* pattern;
  const char* subject;
  // The span of the whole match for each search, in order; the positions of inner groups are not
  // part of this table. An empty list means that even the first search fails.
  std::vector<Span> found;
};

// In the first row a* finds nothing to take at 0 and gives {0, 0}, then takes the run {1, 4}, then
// matches empty at 4, right where the run ended. No further empty match is reported at 5, the end
// of the input. In the row for [ab]*(?<!a) over "baa", the run gives back from 3 to 1, the first
// end not preceded by an a, hence {0, 1} and then {1, 1}.
const SearchCase kSearches[] = {
    {"EmptyMatchesAroundARun", "a*", "baaac", {{0, 0}, {1, 4}, {4, 4}}},
    {"LookBehindAfterARunToTheEnd", "a*(?<!a)", "aa", {{0, 0}}},
    {"LookBehindAfterALaterRunToTheEnd", "b*(?<!b)", "abbb", {{0, 0}, {1, 1}}},
    {"LookBehindAfterAPlusRunToTheEnd", "a+(?<!a)", "aaa", {}},
    {"LookBehindAfterARunOfAClass", "[ab]*(?<!a)", "baa", {{0, 1}, {1, 1}}},
    {"RepeatedBackReference", "(.).?\\1*X", "babaXaaX", {{1, 5}, {5, 8}}},
};

// Walks the subject with findNext and records spans, texts and the expected replacement on the
// way. Only the spans are compared with the row; the other search operations are then compared
// with what the walk recorded, so they must all agree with findNext.
template <class C>
void CheckSearches(const SearchCase& c) {
  SCOPED_TRACE(std::string(InstanceName<C>()) + " instance, pattern " + c.pattern);
  using S = std::basic_string<C>;
  std::unique_ptr<BasicPattern<C>> p = MustCompile<C>(c.pattern);
  if (!p) return;
  // S is the string alias declared just above, which hides the DotAll constant of the same name
  // inside this function.
  const S subject = Str<C>(c.subject);
  std::vector<Span> found;
  std::vector<S> texts;
  S replaced;
  // End of the previous match, up to which the replaced text has been built.
  int last = 0;
  std::unique_ptr<BasicMatcher<C>> m = p->newMatcher(subject);
  // A subject of n characters has n + 1 positions, so the walk stops after that many matches, 6
  // for "baaac". Without this bound an engine that kept returning the same empty match would loop
  // forever. Reaching the bound still fails the comparison of spans, as no row lists that many.
  while (found.size() <= subject.size() && m->findNext()) {
    int s = m->groupStart(0), e = m->groupEnd(0);
    found.push_back({s, e});
    // Matches must come in order and without overlap, though one may begin exactly where the last
    // ended, as {4, 4} does after {1, 4}. The check also protects the substr calls below, where a
    // negative length would become a huge unsigned one.
    ASSERT_TRUE(s >= last && s <= e && e <= static_cast<int>(subject.size())) << s << ".." << e;
    texts.push_back(subject.substr(s, e - s));
    // Adds the untouched text since the last match, then the match in angle brackets. For a* over
    // "baaac" this builds "<>", then "<>b<aaa>", then "<>b<aaa><>".
    replaced += subject.substr(last, s - last) + Str<C>("<") + texts.back() + Str<C>(">");
    last = e;
  }
  // Adds what follows the last match, giving "<>b<aaa><>c" in that example. With no match last is
  // still 0 and the whole subject is kept unchanged; with last at the end of the subject, substr
  // returns an empty string.
  replaced += subject.substr(last);
  EXPECT_EQ(found, c.found);
  // Called on the matcher the walk has already used, yet it must return all the matches, so it has
  // to begin again at the start of the input rather than go on from the last search.
  EXPECT_EQ(m->collectMatches(), texts);
  EXPECT_EQ(p->findAll(subject), texts);
  // The static form takes the pattern as text together with its flags; 0 matches the default
  // compile used for p.
  EXPECT_EQ(BasicPattern<C>::findAll(Str<C>(c.pattern), subject, 0), texts);
  // The replacement text is <\0>, where \0 stands for the whole match, so the result must equal
  // the string built during the walk.
  EXPECT_EQ(p->replaceAll(subject, Str<C>("<\\0>")), replaced);
  // Occurrences count from 0, and the loop goes one past the last match on purpose: that number
  // must give a start of -1. For a row without matches this is the only number tried.
  for (size_t n = 0; n <= found.size(); ++n) {
    auto occ = BasicPattern<C>::findOccurrence(Str<C>(c.pattern), subject, static_cast<int>(n), 0);
    EXPECT_EQ(occ.start, n < found.size() ? found[n].first : -1) << "occurrence " << n;
  }
}

class SearchTable : public ::testing::TestWithParam<SearchCase> {};

// The wide run follows even when the narrow one stops at a fatal assertion, since that returns
// only from CheckSearches.
TEST_P(SearchTable, NarrowAndWide) {
  CheckSearches<char>(GetParam());
  CheckSearches<wchar_t>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchTable, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

// Where zero-width assertions hold: every position p at which \A.{p} followed by the assertion
// is found (with DotAll, so that the dots cross line ends).
struct AssertionCase {
  const char* name;
  // Appended directly to the dots when Holds builds the pattern, so it has to be complete pattern
  // text that needs no grouping.
  const char* assertion;
  unsigned long flags;
  const char* subject;
  // Must be in ascending order, because Holds collects positions from 0 upward and the two lists
  // are compared element by element.
  std::vector<int> positions;
};

// A carriage return and line feed do not count as one unit here: in "a\nb\rc\r\nd" position 6,
// between the two, is a line start, and in "a\nb\r\nc" position 4 is a line end. The rows for \b
// and \B treat letters alone as word characters, except that the end of the input satisfies \b and
// never \B, even in "1_2" or an empty subject.
const AssertionCase kAssertions[] = {
    {"CaretInputStart", "^", 0, "a\nb", {0}},
    {"CaretLineStarts", "^", M, "a\nb\rc\r\nd", {0, 2, 4, 6, 7}},
    {"DollarInputEnd", "$", 0, "ab\n", {3}},
    {"DollarLineEnds", "$", M, "a\nb\r\nc", {1, 3, 4, 6}},
    {"EndBeforeLineFeed", "\\Z", 0, "abc\n", {3, 4}},
    {"EndBeforeCarriageReturnLineFeed", "\\Z", 0, "abc\r\n", {3, 4, 5}},
    {"EndBeforeOneOfTwoLineFeeds", "\\Z", 0, "abc\n\n", {4, 5}},
    {"EndOfInputOnly", "\\z", 0, "abc\n", {4}},
    {"StartOfInput", "\\A", M, "a\nb", {0}},
    {"WordBoundaries", "\\b", 0, "ab", {0, 2}},
    {"WordBoundaryAfterLetter", "\\b", 0, "a.", {0, 1, 2}},
    {"WordBoundaryBeforeDigit", "\\b", 0, "a1", {0, 1, 2}},
    {"NoLettersOnlyTheEnd", "\\b", 0, "1_2", {3}},
    {"WordBoundaryEmptyInput", "\\b", 0, "", {0}},
    {"NonBoundaries", "\\B", 0, "ab", {1}},
    {"NonBoundaryNone", "\\B", 0, "a1", {}},
    {"NonBoundaryWithoutLetters", "\\B", 0, "1_2", {0, 1, 2}},
    {"NonBoundaryEmptyInput", "\\B", 0, "", {}},
    {"LookBehind", "(?<=ab)", 0, "xabab", {3, 5}},
    {"NegativeLookBehind", "(?<!ab)", 0, "xabab", {0, 1, 2, 4}},
    {"NegativeLookBehindNearStart", "(?<!abc)", 0, "ab", {0, 1, 2}},
    {"LookBehindIsExact", "(?<=a)", I, "aA", {1}},
    {"LookAhead", "(?=b)", 0, "abab", {1, 3}},
    {"NegativeLookAhead", "(?!b)", 0, "abab", {0, 2, 4}},
};

// Compiles a separate pattern for each position and asks whether it can be found. The function
// returns a value, so the fatal gtest assertions cannot be used in it.
template <class C>
std::vector<int> Holds(const AssertionCase& c) {
  std::vector<int> at;
  const std::basic_string<C> subject = Str<C>(c.subject);
  // Includes the position after the last character, where $, \z and others can hold. An empty
  // subject is thus tried once, at 0.
  for (size_t p = 0; p <= subject.size(); ++p) {
    // \A keeps the search from sliding to a later start, so the dots end exactly at p: for p = 2
    // and ^ the text is \A.{2}^. This works with MultiLine too, since \A, unlike ^, holds only at
    // the start of the input. For p = 0 the dots take nothing.
    std::string text = "\\A.{" + std::to_string(p) + "}" + c.assertion;
    std::unique_ptr<BasicPattern<C>> pattern = MustCompile<C>(text, c.flags | Pattern::DotAll);
    // A pattern that failed to compile is passed over, which leaves its position out of the
    // result.
    if (pattern && pattern->newMatcher(subject)->findFirst()) at.push_back(static_cast<int>(p));
  }
  return at;
}

class AssertionTable : public ::testing::TestWithParam<AssertionCase> {};

TEST_P(AssertionTable, NarrowAndWide) {
  // The labels stand in for a scoped trace and tell the two instances apart. Both checks are
  // non-fatal, so a narrow mismatch does not hide the wide result.
  EXPECT_EQ(Holds<char>(GetParam()), GetParam().positions) << "narrow";
  EXPECT_EQ(Holds<wchar_t>(GetParam()), GetParam().positions) << "wide";
}

INSTANTIATE_TEST_SUITE_P(Cases, AssertionTable, ::testing::ValuesIn(kAssertions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace regextest
