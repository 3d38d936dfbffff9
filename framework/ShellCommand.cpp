#include "framework/ShellCommand.h"

#include "paths/SystemPaths.h"

CapturedOutput CaptureCommand(const std::string& command) {
  CapturedOutput captured;
  CommandOptions options;
  options.output = &captured.text;
  captured.status = RunShell(command, options);
  return captured;
}

std::string RunCommand(const std::string& command) {
  CapturedOutput captured = CaptureCommand(command);
  return captured.status.started ? std::move(captured.text) : "ERROR";
}

void RunIgnoringStatus(const std::string& command) {
  CommandOptions options;
  options.ignoreInterruptsMeanwhile = true;
  RunShell(command, options);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string LogRedirections() {
  const std::string log = paths::kLogFile;
  return " 1>> " + log + " 2>> " + log + " 3>> " + log;
}
