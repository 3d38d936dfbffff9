#include "framework/RunSequence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "framework/CBaseCmp.h"
#include "framework/CommandLine.h"
#include "framework/DeferredSignals.h"
#include "framework/DiscoveryReport.h"
#include "framework/DryRunTable.h"
#include "framework/ExitCodes.h"
#include "framework/FlashEngine.h"
#include "framework/OsDetection.h"
#include "framework/ProgramVersion.h"
#include "framework/ReferenceReader.h"
#include "framework/ReportFile.h"
#include "framework/RunLock.h"
#include "framework/RunRecord.h"
#include "framework/VersionCompare.h"
#include "paths/SystemPaths.h"
#include "trust/PrintableText.h"

namespace framework {

namespace {

// Nothing may be unpacked, queried or flashed while the log folder is unsafe or another run is
// going on; false ends the run with 7.
bool MayRun(ComponentLog& log) {
  if (!log.FolderProblem().empty()) {
    // The usual cause when the program is not root: what to do about it comes first.
    if (geteuid() != 0)
      std::cout << "ERROR! : The program must run as root: run it again as root, for example "
                   "with sudo."
                << std::endl;
    // Not even this line goes into the folder; shown even in silent mode.
    std::cout << "ERROR! : The log folder " << paths::kLogDirectory << " is unsafe ("
              << log.FolderProblem() << "), so nothing was done." << std::endl;
    return false;
  }
  std::string reason;
  switch (AcquireRunLock(reason)) {
    case RunLockState::Held:
      return true;
    case RunLockState::Busy:
      log.Write("ERROR! : Another run of this component is in progress, so nothing was done.\n");
      return false;
    case RunLockState::Failed:
      log.Write(std::string("ERROR! : Unable to lock ") + paths::kRunLockFile + " (" + reason +
                "), so nothing was done.\n");
      return false;
  }
  return false;
}

// What the user can do about a failure: on standard error, also in silent mode, and in the log
// when the log takes it.
void Advise(ComponentLog& log, const std::string& line) {
  std::cerr << line << std::flush;
  if (log.CanAppend()) log.WriteToFile(line);
}

bool ReferenceFileMissing() {
  struct stat st;
  return lstat(paths::kReferenceFile, &st) != 0 && errno == ENOENT;
}

std::string WorkingFolder() {
  const std::string folder = PackageFolder();
  return folder.empty() ? std::string("the working folder") : folder;
}

// A failed discovery in the package of another of the three programs says which one.
void TellOtherProgram(ComponentLog& log, const Programs& programs) {
  const std::optional<PackageSignature> other = OtherProgramsPackage(programs);
  if (!other) return;
  log.Write(std::string("ERROR! : This package looks made for ") + other->program + " (it holds " +
            other->tool + ", and this program is " + programs.self.program + "): run " +
            other->program + " in it instead.\n");
}

// The tests drive components without a program set: they run as the Emulex program.
std::string ProgramName(const Programs& programs) {
  return *programs.self.program != '\0' ? programs.self.program : "fchba-update";
}

}  // namespace

int RunProgram(CBaseCmp& component, int argc, char** argv, const Programs& programs) {
  const std::string name = ProgramName(programs);
  switch (ParseCommandLine(component, argc, argv)) {
    case ParseResult::Proceed: {
      // A report on standard output is all that standard output holds: the rest goes to
      // standard error from the first line on.
      if (component.discovery && LeadsToStandardOutput(component.discoveryOutputPath))
        SetAsideStandardOutput(component.discoveryOutputPath);
      const int code = Run(component, programs);
      RunFacts facts;
      facts.program = name;
      for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr) facts.arguments.emplace_back(argv[i]);
      facts.exitCode = code;
      facts.discovery = component.discovery;
      facts.flashed = FlashToolStarted();
      facts.info = &component.info;
      RecordRun(facts, component.log);
      // Ended normally: whatever the flash tool left running holds the lock no longer.
      ReleaseRunLock();
      return code;
    }
    case ParseResult::UsagePrinted:
      return kExitUsagePrinted;
    case ParseResult::VersionAsked:
      std::cout << name << " " << ProgramVersion() << std::endl;
      return kExitUsagePrinted;
    case ParseResult::Refused:
      return kExitFailed;
    case ParseResult::Unusable:
      break;
  }
  // Straight to the console, not through the log, and whatever /s said.
  std::cout << "ERROR! : Failed to parse command line" << std::endl;
  return kExitFailed;
}

int Run(CBaseCmp& component, const Programs& programs) {
  ComponentLog& log = component.log;
  if (!MayRun(log)) return kExitFailed;
  log.Write("---------------------------------------------------\n");
  log.Write("Loading references...");
  if (!LoadReference(component.reference)) {
    log.Write("FAILED!\n");
    if (ReferenceFileMissing())
      Advise(log, std::string("ERROR! : No ") + paths::kReferenceFile + " in " +
                      trust::Printable(WorkingFolder()) +
                      ": run the program in the folder of the unpacked update package.\n");
    return kExitFailed;
  }
  log.Write("done.\n");
  log.Write("Performing discovery...\n");
  if (!DetectOperatingSystem(component)) return kExitFailed;
  if (!component.Discover()) {
    TellOtherProgram(log, programs);
    return kExitFailed;
  }

  if (component.discovery) {
    log.Write("Generating self-discovery XML...");
    const bool saved = component.WriteDiscoveryReport();
    ReportVerdict verdict = TakeReportVerdict();
    if (!saved) {
      // A report that is not there is a failure, never "done.".
      log.Write("FAILED!\n");
      if (verdict.saved()) verdict.problem = ReportProblem::WriteFailed;
      Advise(log, "ERROR! : The report " + trust::Printable(component.discoveryOutputPath) +
                      " was not written: " + trust::Printable(ReportProblemText(verdict)) + ".\n");
      return kExitFailed;
    }
    log.Write("done.\n");
    if (!component.Silent()) std::cout << DryRunTable(component.info) << std::flush;
    return kExitDiscoveryDone;
  }

  if (component.OverallAction() != kActionUpgrade && !component.force) {
    log.Write(
        "NOTICE : No operation was done. Firmware is upto date or greater than the available "
        "version\n");
    return kExitNothingToDo;
  }
  if (!component.HasAdapters()) {
    log.Write("ERROR! : No supported hardware was found.\n");
    return kExitNoAdapter;
  }
  // A flash must leave its record: without a log that takes it, no flash tool is started.
  if (!log.CanAppend()) {
    std::cout << "ERROR! : The component log " << paths::kLogFile
              << " cannot be written, so no flash was started." << std::endl;
    return kExitFailed;
  }
  // From here the flash is not cut short by a signal to the program, and once its result is
  // logged, the program ends with exactly that result.
  DeferredSignals::UntilExit();
  AnnounceFlash(ProgramName(programs));
  log.Write("Performing flash -- DO NOT INTERRUPT!\n");
  const int code = component.Flash();
  log.Write("Flash complete [").Write(static_cast<std::int32_t>(code)).Write("]\n");
  if (code != 1 && code != 2 && code != 3)
    Advise(log,
           std::string("ERROR! : The flash did not succeed: the flash tool's own lines are in ") +
               paths::kLogFile + ".\n");
  return code;
}

}  // namespace framework
