// The program's entry point, shared by the executables: each one constructs its vendor's
// component and hands it to the same command line and run sequence.
#pragma once

#include "framework/CBaseCmp.h"
#include "framework/ProcessSetup.h"

// Parses the command line into the component's flags and drives it through the run sequence;
// returns the program's exit code. The component is already constructed, so its log folder
// and file exist even when only the usage is printed.
int RunEntryPoint(CBaseCmp& component, int argc, char** argv);

// What every main does: one component of the given vendor class on the stack, destroyed
// before the exit code is returned.
template <class Component>
int EntryPoint(int argc, char** argv) {
  PrepareProcess();  // before the component's constructor runs its first shell command
  Component component;
  return RunEntryPoint(component, argc, argv);
}
