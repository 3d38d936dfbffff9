// Running commands through the shell and handling what they print.
#pragma once

#include <string>

#include "framework/CommandRunner.h"

namespace framework {

struct CapturedOutput {
  std::string text;  // everything the command wrote to its standard output, NUL bytes and all
  CommandStatus status;
};

// Runs the command with its standard output read to the end; standard error is not captured.
CapturedOutput CaptureCommand(const std::string& command);

// Everything the command wrote to its standard output, or "ERROR" if it could not be started.
std::string RunCommand(const std::string& command);

}  // namespace framework
