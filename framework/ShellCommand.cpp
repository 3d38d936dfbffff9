/*
 * Runs a command through RunShell and returns its output, with or without the status.
 */
#include "framework/ShellCommand.h"

namespace framework {

CapturedOutput CaptureCommand(const std::string& command) {
  CapturedOutput captured;
  CommandOptions options;
  options.output = &captured.text;
  captured.status = RunShell(command, options);
  return captured;
}

std::string RunCommand(const std::string& command) {
  CapturedOutput captured = CaptureCommand(command);
  // A command that started but then failed still returns its text.
  return captured.status.started ? std::move(captured.text) : "ERROR";
}

}  // namespace framework
