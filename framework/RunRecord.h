// What a run leaves behind for an audit, beside the component log: a line in the system log
// when a flash starts and when the run ends, and one JSON object per run appended to the run
// history (paths::kHistoryFile, format in docs/history.md). The history follows the log's
// folder rules: nothing is written into an unsafe log folder.
#pragma once

#include <string>
#include <vector>

#include "framework/Records.h"

namespace framework {

class ComponentLog;

// The package folder a run works in, the working folder as the kernel gives it (links resolved);
// empty when it cannot be told.
std::string PackageFolder();

// The short meaning of an exit code, as the history and the system log give it: what ended a
// report run (discovery), a run whose flash tool ran (flashed), or any other run.
std::string ExitMeaning(int exitCode, bool discovery, bool flashed);

// Everything one history line holds but the time, the boot and the running executable.
struct RunFacts {
  std::string program;                 // the program's name, the system log's ident
  std::vector<std::string> arguments;  // argv[1..] as given
  int exitCode = 0;
  bool discovery = false;  // a /d run
  bool flashed = false;    // a flash tool ran
  const ComponentInfo* info = nullptr;
};

// The history line of a run, without its newline: every text JSON-escaped, so that no byte of
// an argument or a tool's output can end the line or forge a field.
std::string HistoryLine(const RunFacts& facts, const std::string& time, const std::string& bootId,
                        const std::string& executable, const std::string& folder);

// The system log's line just before the flash tool starts.
void AnnounceFlash(const std::string& program);

// At the end of a run that got past the command line: the system log's line, then the history
// line, and both the history and the component log synced to disk, so that a power cut right
// after the run keeps the record of what it did.
void RecordRun(const RunFacts& facts, const ComponentLog& log);

}  // namespace framework
