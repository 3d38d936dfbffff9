// Every message of a component: echoed to the console unless silenced, and appended to the
// component log file, which is opened and closed for each write so that vendor tools writing
// the same file between two messages land between them. The program runs as root, so the log
// folder is checked before anything is written into it, and the file is never reached through
// a link or used when it is anything but a regular file.
#pragma once

#include <cstdint>
#include <string>

#include "trust/FileDescriptor.h"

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

  // Into the file only, whatever the console switch says: for lines that go to standard error
  // instead of the console.
  ComponentLog& WriteToFile(const std::string& text);

  // Off with /s; nothing of the log reaches the console then.
  void SetConsoleOff(bool off) { consoleOff_ = off; }
  bool ConsoleOff() const { return consoleOff_; }
  const std::string& Path() const { return path_; }

  // Why the log folder must not be written into ("a symbolic link", ...), or empty when it is
  // safe. Found once, at construction.
  const std::string& FolderProblem() const { return folderProblem_; }
  // True when the last write reached the file and the file can still be opened for appending.
  bool CanAppend() const;
  // Puts what was written on the disk (fsync), so that a power cut after the run's last line
  // keeps it; false when the file could not be synced.
  bool Sync() const;

 private:
  void Emit(const std::string& bytes, bool echo);

  bool consoleOff_ = false;
  std::string path_;
  std::string folderProblem_;
  bool lastWriteReached_ = true;
};

// A record file in the log folder (the log itself, the run history) opened for appending: never
// through a link, never blocking, only a regular file of the running user's own, and not
// writable by group or others (a new one is 0644 whatever the umask). Invalid when refused.
trust::FileDescriptor OpenRecordForAppend(const std::string& path);

// write(2) of all of bytes, again after an interruption; false when not all were written.
bool WriteAll(int fd, const std::string& bytes);

// " 1>> LOG 2>> LOG 3>> LOG": the shell redirections that append a tool's three output
// descriptors to the component log file, between the component's own messages.
std::string LogRedirections();

}  // namespace framework
