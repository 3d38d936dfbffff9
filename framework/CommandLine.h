// The command line: the options that set a component's flags, the words that refuse a run, and
// the usage text.
//
// The contract, which callers may rely on:
// - Every element of argv is examined in order, argv[0] too, exactly and case-sensitively
//   against the option words (CommandLine.cpp has the one table of them). argv[0] that is no
//   option word is the program's name and never refused.
// - The word after /d is the report's path, whatever it looks like ("/d -report.xml" writes
//   -report.xml, "/d -" writes to standard output), so it is never refused. It is then examined
//   again in its own turn: an option word there also acts as that option ("/d /s" writes a file
//   named /s and runs silently).
// - Any other word after argv[0] that is no option word refuses the run before anything is
//   done: the usage, then a line that names the word on standard error and in the log.
// - /h, --help, --version and -V end the examination at once; the words after them are not
//   examined, so "/h --bogus" prints the usage and "--bogus /h" is refused.
#pragma once

namespace framework {

class CBaseCmp;

enum class ParseResult {
  Proceed,       // the flags are set; run
  UsagePrinted,  // /h or --help
  VersionAsked,  // --version or -V: the caller prints the program's name and version
  Unusable,      // /d without a path; the usage was printed
  Refused,       // a word that is no option; the usage and the refusal were printed
};
ParseResult ParseCommandLine(CBaseCmp& component, int argc, char** argv);
void PrintUsage();

}  // namespace framework
