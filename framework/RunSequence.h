// The fixed run sequence that the entry point drives a component through, after its command
// line (CommandLine.h).
#pragma once

class CBaseCmp;

// The whole program on a constructed component: the command line, then the run sequence.
// Returns the exit code (ExitCodes.h, or the vendor's flash result). program is the
// executable's name ("fchba-update-qlogic"), for the hint in another program's package.
int RunProgram(CBaseCmp& component, int argc, char** argv, const char* program = nullptr);

// The run sequence after a usable command line; returns the exit code.
int Run(CBaseCmp& component, const char* program = nullptr);
