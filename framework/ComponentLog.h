// Every message of a component: echoed to the console unless silenced, and appended to the
// component log file, which is opened and closed for each write so that vendor tools writing
// the same file between two messages land between them. The program runs as root, so the log
// folder is checked before anything is written into it, and the file is never reached through
// a link or used when it is anything but a regular file.
#pragma once

#include <cstdint>
#include <string>

namespace framework {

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

  // Why the log folder must not be written into ("a symbolic link", ...), or empty when it is
  // safe. Found once, at construction.
  const std::string& FolderProblem() const { return folderProblem_; }
  // True when the last write reached the file and the file can still be opened for appending.
  bool CanAppend() const;

 private:
  void Emit(const std::string& bytes);

  std::string path_;
  std::string folderProblem_;
  bool lastWriteReached_ = true;
};

// " 1>> LOG 2>> LOG 3>> LOG": the shell redirections that append a tool's three output
// descriptors to the component log file, between the component's own messages.
std::string LogRedirections();

}  // namespace framework
