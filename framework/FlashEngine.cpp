#include "framework/FlashEngine.h"

#include <cstdint>
#include <string>

#include "framework/CommandRunner.h"
#include "framework/ComponentLog.h"
#include "framework/DeferredSignals.h"
#include "framework/RunLock.h"
#include "trust/PrintableText.h"

namespace framework {

namespace {

bool g_started = false;

}  // namespace

FlashToolResult RunFlashEngine(ComponentLog& log, const std::string& shownCommand,
                               const std::string& command) {
  DeferredSignals deferred;
  // The command names a file of the package: shown so that no name in it forges a log line.
  log.Write("Executing flash engine: ").Write(trust::Printable(shownCommand)).Write("\n");
  // A process group of its own, so that Ctrl-C or a kill of the caller's group never reaches
  // the tool in mid-flash; input from /dev/null, as outside the terminal's foreground group a
  // read from the terminal would stop it for good. The tool keeps the run lock for as long as
  // it lives, even when the program is killed.
  CommandOptions options;
  options.ownProcessGroup = true;
  options.inputFromNull = true;
  options.keepDescriptors = RunLockDescriptors();
  options.prepareChild = DeferredSignals::PrepareFlashTool;
  options.afterEachWait = [&log] {
    if (const int signal = DeferredSignals::TakeNoted(); signal != 0) {
      log.Write("Received ")
          .Write(DeferredSignals::Name(signal))
          .Write(", waiting for the flash tool to finish.\n");
    }
  };
  const CommandStatus status = RunShell(command, options);
  FlashToolResult result;
  result.started = status.started;
  g_started = g_started || status.started;
  result.exitCode = status.ExitCode();
  log.Write("Flash Engine exit code: ")
      .Write(static_cast<std::int32_t>(result.exitCode))
      .Write("\n");
  return result;
}

bool FlashToolStarted() {
  return g_started;
}

}  // namespace framework
