#include "app/EntryPoint.h"

#include <iostream>

#include "framework/RunSequence.h"

int RunEntryPoint(CBaseCmp& component, int argc, char** argv) {
  int parsed = ParseCommandLine(component, argc, argv);
  if (parsed == 0) {
    // Straight to the console, not through the log, and whatever /s said.
    std::cout << "ERROR! : Failed to parse command line" << std::endl;
    return 7;
  }
  if (parsed == 2) return 3;
  return Run(component);
}
