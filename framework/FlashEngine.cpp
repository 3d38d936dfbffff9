#include "framework/FlashEngine.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>

#include "framework/ComponentLog.h"

FlashToolResult RunFlashEngine(ComponentLog& log, const std::string& shownCommand,
                               const std::string& command, const std::string& prepareCommand) {
  log.Write("Executing flash engine: ").Write(shownCommand).Write("\n");
  if (!prepareCommand.empty()) {
    [[maybe_unused]] int ignored = std::system(prepareCommand.c_str());
  }
  FlashToolResult result;
  int status = std::system(command.c_str());
  if (status != -1) {
    result.started = true;
    if (WIFEXITED(status)) {
      result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.exitCode = 128 + WTERMSIG(status);
    }
  }
  log.Write("Flash Engine exit code: ")
      .Write(static_cast<std::int32_t>(result.exitCode))
      .Write("\n");
  return result;
}
