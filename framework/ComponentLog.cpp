#include "framework/ComponentLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "framework/TextConversion.h"
#include "paths/SystemPaths.h"
#include "trust/FileDescriptor.h"
#include "trust/FileTrust.h"

namespace framework {

namespace {

// A folder made here gets 0755 whatever the caller's umask; one that was there is left as it is
// and judged by FolderProblem. A system call, not a shell: nothing of its failure reaches the
// console, and the folder's reason says it in the program's words.
void MakeLogFolder() {
  // Made closed first, so that nobody else can put anything into it before its mode is set.
  if (mkdir(paths::kLogDirectory, 0700) != 0) return;
  const trust::FileDescriptor fd(
      open(paths::kLogDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (fd.valid() && fstat(fd.get(), &st) == 0 && st.st_uid == geteuid()) fchmod(fd.get(), 0755);
}

}  // namespace

// Never through a link, never blocking (a FIFO without reader), and only a regular file.
trust::FileDescriptor OpenRecordForAppend(const std::string& path) {
  trust::FileDescriptor fd(open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  // Another user could wipe or forge the record: such a log cannot be written.
  if (fd.valid() && !trust::JudgeOwnFile(fd.get(), path).trusted()) fd.reset();
  return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

ComponentLog::ComponentLog() : path_(paths::kLogFile) {
  MakeLogFolder();
  // Only a folder that no one but the program's own user can change is safe to write as root.
  folderProblem_ = trust::JudgeOwnFolder(paths::kLogDirectory).reason;
  // Failures show on the first write, which cannot open the file.
  if (folderProblem_.empty()) OpenRecordForAppend(path_);
}

// Every write is bytes: wide text is converted first, so the console's C stream never changes
// orientation (mixing narrow and wide writes on it would drop some of them).
void ComponentLog::Emit(const std::string& bytes, bool echo) {
  if (echo && !consoleOff_) std::cout << bytes << std::flush;
  bool reached = false;
  if (folderProblem_.empty()) {
    trust::FileDescriptor fd = OpenRecordForAppend(path_);
    if (fd.valid()) {
      reached = WriteAll(fd.get(), bytes);
      reached = fd.close() && reached;
    }
  }
  lastWriteReached_ = reached;
  // Shown even in silent mode: the log is the record of the run, and the caller goes on.
  if (!reached) std::cout << "ERROR : Unable to write to log file" << std::endl;
}

bool ComponentLog::CanAppend() const {
  if (!lastWriteReached_ || !folderProblem_.empty()) return false;
  return OpenRecordForAppend(path_).valid();
}

bool ComponentLog::Sync() const {
  if (!folderProblem_.empty()) return false;
  const trust::FileDescriptor fd = OpenRecordForAppend(path_);
  return fd.valid() && fsync(fd.get()) == 0;
}

ComponentLog& ComponentLog::Write(const std::string& text) {
  Emit(text, true);
  return *this;
}

ComponentLog& ComponentLog::WriteToFile(const std::string& text) {
  Emit(text, false);
  return *this;
}

ComponentLog& ComponentLog::Write(const std::wstring& text) {
  Emit(ToMultibyte(text), true);
  return *this;
}

ComponentLog& ComponentLog::Write(std::int32_t value) {
  Emit(std::to_string(value), true);
  return *this;
}

std::string LogRedirections() {
  const std::string log = paths::kLogFile;
  return " 1>> " + log + " 2>> " + log + " 3>> " + log;
}

}  // namespace framework
