// The command line and the fixed run sequence that the entry point drives a component through.
#pragma once

class CBaseCmp;

// 0: unusable command line (usage printed); 1: go on; 2: usage requested and printed.
int ParseCommandLine(CBaseCmp& component, int argc, char** argv);
void PrintUsage();
int Run(CBaseCmp& component);  // returns the program's exit code
