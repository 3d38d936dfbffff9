#include "framework/CommandLine.h"

#include <cstring>
#include <iostream>
#include <string>

#include "framework/CBaseCmp.h"
#include "trust/PrintableText.h"

namespace framework {

namespace {

enum class Option { Silent, Force, Help, Version, Discovery };

struct OptionWord {
  const char* word;
  Option option;
};

// Every word the program knows; any other word after the program's name refuses the run.
constexpr OptionWord kOptionWords[] = {
    {"/s", Option::Silent},  {"-s", Option::Silent},    {"/f", Option::Force},
    {"-f", Option::Force},   {"/e", Option::Force},     {"-e", Option::Force},
    {"/g", Option::Force},   {"-g", Option::Force},     {"/h", Option::Help},
    {"-h", Option::Help},    {"--help", Option::Help},  {"--version", Option::Version},
    {"-V", Option::Version}, {"/d", Option::Discovery}, {"-d", Option::Discovery},
};

const OptionWord* FindOption(const char* argument) {
  for (const OptionWord& entry : kOptionWords)
    if (std::strcmp(argument, entry.word) == 0) return &entry;
  return nullptr;
}

// A typo must never flash: the word is named on standard error, also in silent mode, and in the
// log, and nothing else happens.
ParseResult Refuse(CBaseCmp& component, const std::string& word) {
  PrintUsage();
  // A line end in the word would forge the log's next line.
  const std::string line = "ERROR! : The command line holds \"" + trust::Printable(word) +
                           "\", which is no option, so nothing was done.\n";
  std::cerr << line << std::flush;
  if (component.log.CanAppend()) component.log.WriteToFile(line);
  return ParseResult::Refused;
}

}  // namespace

ParseResult ParseCommandLine(CBaseCmp& component, int argc, char** argv) {
  bool pathFollows = false;  // argv[i] is the word after /d
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument == nullptr) continue;
    const bool isPath = pathFollows;
    pathFollows = false;
    const OptionWord* entry = FindOption(argument);
    if (entry == nullptr) {
      if (i == 0 || isPath) continue;
      return Refuse(component, argument);
    }
    switch (entry->option) {
      case Option::Silent:
        component.SetSilent();
        break;
      case Option::Force:
        component.force = true;
        break;
      case Option::Help:
        PrintUsage();
        return ParseResult::UsagePrinted;
      case Option::Version:
        return ParseResult::VersionAsked;
      case Option::Discovery:
        component.discovery = true;
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
          PrintUsage();
          return ParseResult::Unusable;
        }
        component.discoveryOutputPath = argv[i + 1];
        pathFollows = true;
        break;
    }
  }
  return ParseResult::Proceed;
}

void PrintUsage() {
  std::cout << "QNXXXXXX.fwpak [options]" << std::endl;
  std::cout << "    options" << std::endl;
  std::cout << "    --------------------------" << std::endl;
  std::cout << "    /f = Force the installation" << std::endl;
  std::cout << "    /s = Execute silently" << std::endl;
  std::cout << "    /d [path] = Perform self-discovery and output to [path]" << std::endl;
  std::cout << "    /h = Show this usage" << std::endl;
  std::cout << "    The exit codes are explained in the manual page: man fchba-update" << std::endl;
}

}  // namespace framework
