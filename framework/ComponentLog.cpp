#include "framework/ComponentLog.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "framework/SystemPaths.h"
#include "framework/TextConversion.h"

namespace {

// Every write goes through the narrow streams: a C stream keeps the orientation of its first
// output, and mixing narrow and wide writes on it drops some of them, so wide text is converted
// first.
void Emit(ComponentLog& log, const std::string& path, const std::string& bytes) {
  if (!log.consoleOff) std::cout << bytes;
  std::ofstream file(path, std::ios::out | std::ios::app | std::ios::binary);
  bool failed = !file;
  if (!failed) {
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    failed = file.fail();
  }
  // Shown even in silent mode: the log is the record of the run, and the caller goes on.
  if (failed) std::cout << "ERROR : Unable to write to log file" << std::endl;
}

}  // namespace

ComponentLog::ComponentLog() : path_(paths::kLogFile) {
  // Failures show on the first write, which cannot open the file.
  [[maybe_unused]] int made =
      std::system((std::string("mkdir -p ") + paths::kLogDirectory).c_str());
  [[maybe_unused]] int touched = std::system((std::string("touch ") + paths::kLogFile).c_str());
}

ComponentLog& ComponentLog::Write(const std::string& text) {
  Emit(*this, path_, text);
  return *this;
}

ComponentLog& ComponentLog::Write(const std::wstring& text) {
  Emit(*this, path_, ToMultibyte(text));
  return *this;
}

ComponentLog& ComponentLog::Write(std::int32_t value) {
  Emit(*this, path_, std::to_string(value));
  return *this;
}
