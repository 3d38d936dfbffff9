// The fixed run sequence that the entry point drives a component through, after its command
// line (CommandLine.h).
#pragma once

namespace framework {

class CBaseCmp;

// The whole program on a constructed component: ParseCommandLine, then Run when the command
// line is usable, releasing the run lock after it. /h gives kExitUsagePrinted without a run; /d
// without a path prints the usage and "ERROR! : Failed to parse command line" on the console and
// gives kExitFailed. program is the executable's name ("fchba-update-qlogic"), for the hint in
// another program's package.
int RunProgram(CBaseCmp& component, int argc, char** argv, const char* program = nullptr);

// The run, once each and in this order, stopping at the first step that ends it:
//   1. the log folder must be safe and the run lock (RunLock.h) free, else kExitFailed;
//   2. LoadReference, kExitFailed on false;
//   3. DetectOperatingSystem, kExitFailed on false; then the virtual Discover, kExitFailed on
//      false (with the hint when the package looks made for another of the programs);
//   4. with /d: the virtual WriteDiscoveryReport and kExitDiscoveryDone, whether or not the
//      report was saved;
//   5. else the decision: kExitNothingToDo unless OverallAction is kActionUpgrade or /f was
//      given; kExitNoAdapter for an empty adapter list; kExitFailed when the log cannot take
//      the flash's record;
//   6. the virtual Flash, with the ending signals deferred (DeferredSignals::UntilExit) from
//      just before it to the program's exit; its result code is returned as the exit code.
// Every message goes through component.log, except the lines that say the log itself is
// unusable, which go straight to the console, and the advice on what to do about a missing
// reference file or an unsaved report, which goes to standard error and, when it can, the
// log file.
int Run(CBaseCmp& component, const char* program = nullptr);

}  // namespace framework
