// The program's entry point, shared by the executables: each one constructs its vendor's
// component and hands it to the same command line and run sequence.
#pragma once

#include "app/Programs.h"
#include "framework/ProcessSetup.h"
#include "framework/RunSequence.h"

// What every main does: one component of the given vendor class on the stack, destroyed
// before the exit code is returned. The component is constructed before the command line is
// read, so its log folder and file exist even when only the usage is printed.
// package is the component's own signature, one of kPrograms.
template <class Component>
int EntryPoint(int argc, char** argv, const framework::PackageSignature& package) {
  framework::RestartWithoutLoaderVariables(argv);
  framework::PrepareProcess();  // before the component's constructor runs its first shell command
  Component component;
  return framework::RunProgram(component, argc, argv, {package, kPrograms});
}
