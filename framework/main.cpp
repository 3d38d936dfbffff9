// The program: one Emulex component driven through the command line and the run sequence.
#include <cstdio>
#include <iostream>

#include "framework/ProcessSetup.h"
#include "framework/RunSequence.h"
#include "vendors/emulex/EmulexComponent.h"

int main(int argc, char** argv) {
  PrepareProcess();
  int exitCode;
  {
    EmulexComp::CComponent component;
    int parsed = ParseCommandLine(component, argc, argv);
    if (parsed == 0) {
      std::cout << "ERROR! : Failed to parse command line" << std::endl;
      exitCode = 7;
    } else if (parsed == 2) {
      exitCode = 3;
    } else {
      exitCode = Run(component);
    }
  }
  return exitCode;
}
