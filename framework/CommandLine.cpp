#include "framework/CommandLine.h"

#include <cstring>
#include <initializer_list>
#include <iostream>

#include "framework/CBaseCmp.h"

namespace framework {

namespace {

bool IsOneOf(const char* argument, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (std::strcmp(argument, word) == 0) return true;
  return false;
}

}  // namespace

ParseResult ParseCommandLine(CBaseCmp& component, int argc, char** argv) {
  // argv[0] is examined like every other argument, and the argument after /d is examined
  // again in its own turn: callers may rely on both.
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument == nullptr) continue;
    if (IsOneOf(argument, {"/s", "-s"})) {
      component.SetSilent();
    } else if (IsOneOf(argument, {"/f", "-f", "/e", "-e", "/g", "-g"})) {
      component.force = true;
    } else if (IsOneOf(argument, {"/h", "-h"})) {
      PrintUsage();
      return ParseResult::UsagePrinted;
    } else if (IsOneOf(argument, {"/d", "-d"})) {
      component.discovery = true;
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        PrintUsage();
        return ParseResult::Unusable;
      }
      component.discoveryOutputPath = argv[i + 1];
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
}

}  // namespace framework
