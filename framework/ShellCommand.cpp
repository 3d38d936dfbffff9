#include "framework/ShellCommand.h"

#include <cstdio>
#include <cstdlib>

#include "paths/SystemPaths.h"

std::string RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "ERROR";
  // Read in blocks rather than lines, so that long lines and NUL bytes arrive unchanged.
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);  // waits for the command; its status is not part of the result
  return output;
}

void RunIgnoringStatus(const std::string& command) {
  [[maybe_unused]] const int status = std::system(command.c_str());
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
