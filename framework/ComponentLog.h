// Every message of a component: echoed to the console unless silenced, and appended to the
// component log file, which is opened and closed for each write so that vendor tools writing
// the same file between two messages land between them.
#pragma once

#include <cstdint>
#include <string>

class ComponentLog {
 public:
  ComponentLog();  // creates the log directory and file

  ComponentLog& Write(const std::string& text);
  ComponentLog& Write(const std::wstring& text);
  ComponentLog& Write(std::int32_t value);
  // String literals pick the narrow or wide write, not the integer one.
  ComponentLog& Write(const char* text) { return Write(std::string(text)); }
  ComponentLog& Write(const wchar_t* text) { return Write(std::wstring(text)); }

  bool consoleOff = false;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
