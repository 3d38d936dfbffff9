// The fixed run sequence that the entry point drives a component through, after its command
// line (CommandLine.h).
#pragma once

#include "framework/PackageSignature.h"

namespace framework {

class CBaseCmp;

// The whole program on a constructed component: ParseCommandLine, then Run when the command
// line is usable, then the run's record (RunRecord.h), releasing the run lock after it. /h and
// --help give kExitUsagePrinted without a run, --version and -V too after the line "PROGRAM
// VERSION"; /d without a path prints the usage and "ERROR! : Failed to parse command line" on the
// console and gives kExitFailed, as does a refused word. A report for standard output has it to
// itself: every other line goes to standard error (SetAsideStandardOutput).
// programs says which program runs (its name for --version, the system log and the history) and
// which others there are, for the hint in another program's package.
int RunProgram(CBaseCmp& component, int argc, char** argv, const Programs& programs = {});

// The run, once each and in this order, stopping at the first step that ends it:
//   1. the log folder must be safe and the run lock (RunLock.h) free, else kExitFailed;
//   2. LoadReference, kExitFailed on false;
//   3. DetectOperatingSystem, kExitFailed on false; then the virtual Discover, kExitFailed on
//      false (with the hint when the package looks made for another of the programs);
//   4. with /d: the virtual WriteDiscoveryReport; kExitDiscoveryDone and, unless silent, the
//      dry-run table (DryRunTable.h) when it was saved, else the reason and kExitFailed;
//   5. else the decision: kExitNothingToDo unless OverallAction is kActionUpgrade or /f was
//      given; kExitNoAdapter for an empty adapter list; kExitFailed when the log cannot take
//      the flash's record;
//   6. the virtual Flash, announced in the system log, with the ending signals deferred
//      (DeferredSignals::UntilExit) from just before it to the program's exit; its result code is
//      returned as the exit code, and one that is not 1, 2 or 3 gets the line that says where
//      the tool's own lines are.
// Every message goes through component.log, except the lines that say the log itself is
// unusable, which go straight to the console, and the advice on what to do about a missing
// reference file, an unsaved report or a failed flash, which goes to standard error and, when it
// can, the log file.
int Run(CBaseCmp& component, const Programs& programs = {});

}  // namespace framework
