#include "framework/RunSequence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "framework/CBaseCmp.h"
#include "framework/CommandLine.h"
#include "framework/DeferredSignals.h"
#include "framework/ExitCodes.h"
#include "framework/OsDetection.h"
#include "framework/PackageKind.h"
#include "framework/ReferenceReader.h"
#include "framework/ReportProblem.h"
#include "framework/RunLock.h"
#include "framework/VersionCompare.h"
#include "paths/SystemPaths.h"

namespace framework {

namespace {

// Nothing may be unpacked, queried or flashed while the log folder is unsafe or another run is
// going on; false ends the run with 7.
bool MayRun(ComponentLog& log) {
  if (!log.FolderProblem().empty()) {
    // Not even this line goes into the folder; shown even in silent mode.
    std::cout << "ERROR! : The log folder " << paths::kLogDirectory << " is unsafe ("
              << log.FolderProblem() << "), so nothing was done." << std::endl;
    // The usual cause when the program is not root: say what to do about it.
    if (geteuid() != 0)
      std::cout << "ERROR! : The program must run as root: run it again as root, for example "
                   "with sudo."
                << std::endl;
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
  if (!log.CanAppend()) return;
  const bool silent = log.consoleOff;
  log.consoleOff = true;
  log.Write(line);
  log.consoleOff = silent;
}

bool ReferenceFileMissing() {
  struct stat st;
  return lstat(paths::kReferenceFile, &st) != 0 && errno == ENOENT;
}

std::string WorkingFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string("the working folder") : folder.string();
}

// A failed discovery in the package of another of the three programs says which one.
void TellOtherProgram(ComponentLog& log, const char* program) {
  if (program == nullptr) return;
  const PackageKind other = OtherProgramsPackage(program);
  if (other.program.empty()) return;
  log.Write("ERROR! : This package looks made for " + other.program + " (it holds " + other.tool +
            ", and this program is " + program + "): run " + other.program + " in it instead.\n");
}

}  // namespace

int RunProgram(CBaseCmp& component, int argc, char** argv, const char* program) {
  switch (ParseCommandLine(component, argc, argv)) {
    case ParseResult::Proceed: {
      const int code = Run(component, program);
      // Ended normally: whatever the flash tool left running holds the lock no longer.
      ReleaseRunLock();
      return code;
    }
    case ParseResult::UsagePrinted:
      return kExitUsagePrinted;
    case ParseResult::Unusable:
      break;
  }
  // Straight to the console, not through the log, and whatever /s said.
  std::cout << "ERROR! : Failed to parse command line" << std::endl;
  return kExitFailed;
}

int Run(CBaseCmp& component, const char* program) {
  ComponentLog& log = component.log;
  if (!MayRun(log)) return kExitFailed;
  log.Write("---------------------------------------------------\n");
  log.Write("Loading references...");
  if (!LoadReference(component.reference)) {
    log.Write("FAILED!\n");
    if (ReferenceFileMissing())
      Advise(log, std::string("ERROR! : No ") + paths::kReferenceFile + " in " + WorkingFolder() +
                      ": run the program in the folder of the unpacked update package.\n");
    return kExitFailed;
  }
  log.Write("done.\n");
  log.Write("Performing discovery...\n");
  if (!DetectOperatingSystem(component)) return kExitFailed;
  if (!component.Discover()) {
    TellOtherProgram(log, program);
    return kExitFailed;
  }

  if (component.discovery) {
    log.Write("Generating self-discovery XML...");
    const bool saved = component.WriteDiscoveryReport();
    if (!saved) log.Write("FAILED!\n");
    log.Write("done.\n");
    if (!saved)
      Advise(log, "ERROR! : The report " + component.discoveryOutputPath +
                      " was not written: " + ReportProblem(component.discoveryOutputPath) + ".\n");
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
  log.Write("Performing flash -- DO NOT INTERRUPT!\n");
  const int code = component.Flash();
  log.Write("Flash complete [").Write(static_cast<std::int32_t>(code)).Write("]\n");
  return code;
}

}  // namespace framework
