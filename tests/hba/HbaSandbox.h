// Small checks shared by the sandboxed HBA tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace hbatest {

// True while the library at path is loaded into this process.
inline bool Mapped(const std::string& path) {
  return testsupport::ReadFile("/proc/self/maps").find(path) != std::string::npos;
}

// The calls a simulated library recorded in its trace file, one per line.
inline std::vector<std::string> TraceLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int Count(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines) n += l == line;
  return n;
}

}  // namespace hbatest
