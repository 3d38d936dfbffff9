// Running a vendor's flash tool: the two log lines around it and its exit code.
#pragma once

#include <string>

namespace framework {

class ComponentLog;

struct FlashToolResult {
  bool started = false;  // false when the shell could not be started at all
  // CommandStatus::ExitCode: the tool's own exit code, 128 + the signal number when a signal
  // ended it, 255 when it could not be started. A tool killed by a signal is thus never read as
  // exit code 0.
  int exitCode = 255;
};

// Logs "Executing flash engine: " shownCommand, runs command through /bin/sh in a process group
// of its own with the run lock and the signals of DeferredSignals::PrepareFlashTool, logs each
// signal deferred meanwhile, then "Flash Engine exit code: " and the code. The deferred signals
// of a flash are in force throughout.
FlashToolResult RunFlashEngine(ComponentLog& log, const std::string& shownCommand,
                               const std::string& command);

// True once RunFlashEngine started a flash tool in this process: the run's record says whether
// anything was flashed.
bool FlashToolStarted();

}  // namespace framework
