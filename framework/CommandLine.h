// The command line: the options that set a component's flags, and the usage text.
#pragma once

namespace framework {

class CBaseCmp;

enum class ParseResult {
  Proceed,       // the flags are set; run
  UsagePrinted,  // /h
  Unusable,      // /d without a path; the usage was printed
};
ParseResult ParseCommandLine(CBaseCmp& component, int argc, char** argv);
void PrintUsage();

}  // namespace framework
