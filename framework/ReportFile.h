// Where the self-discovery report goes: the path names a file exactly as the user gave it, or
// "-" for standard output. The save decides and, when it refuses or fails, says why.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace framework {

// Why a report was not saved; each has one text (ReportProblemText).
enum class ReportProblem {
  None,               // saved
  EmptyPath,          // "the path is empty"
  LinkOfAnotherUser,  // part: the link on the way that is not followed
  DanglingLink,       // "it is a link to nothing (error)"
  Folder,             // "it is a folder"
  FifoWithoutReader,  // "it is a FIFO that no one reads"
  OtherKind,          // a socket and the like
  FolderMissing,      // part: the report's folder
  FolderUnexamined,   // part: the report's folder, with error
  NotAFolder,         // part: what stands where a folder should be
  FolderUnwritable,   // part: the report's folder, with error
  WriteFailed,        // the report itself could not be written whole
};

struct ReportVerdict {
  ReportProblem problem = ReportProblem::None;
  std::string part;  // the part of the path at fault, as the user wrote it where it can be
  int error = 0;     // the system's errno, for the problems that show it
  bool saved() const { return problem == ReportProblem::None; }
};

// "the folder /x does not exist", "it is a folder", ...: the end of the line "ERROR! : The
// report PATH was not written: ...".
std::string ReportProblemText(const ReportVerdict& verdict);

// Writes the report through write (false when it failed) to path. "-", and a path that leads to
// the program's own standard output or error (the same open file: /dev/stdout, /proc/self/fd/1,
// or the file or pipe it was redirected to), is written into that descriptor and never renamed
// over; after SetAsideStandardOutput(path), path means the descriptor set aside.
// Otherwise a link on the way is followed only when root or the running user owns it. A regular
// file, a link to one, another user's link, or a name not yet taken gets a new file in the same
// folder that is renamed over the name, so a planted link is replaced, never written through;
// the file is not writable by group or others whatever the umask. A character device or a FIFO,
// also behind a link of root or the running user, is written straight into. Anything else (a
// folder, a socket, a dangling link, another user's link on the way) is refused. Saved only
// when the whole report was.
ReportVerdict SaveReportFile(const std::string& path, const std::function<bool(std::FILE*)>& write);

// True when path ("-", /dev/stdout, /dev/fd/1, ...) leads to the program's standard output.
bool LeadsToStandardOutput(const std::string& path);

// For a report to path that goes to standard output, which must then hold nothing else: the open
// file of standard output is kept for the report at path, and descriptor 1 becomes a copy of
// standard error, so every other line of the program and of the commands it runs goes there.
// Call before anything is written. False when it could not be done.
bool SetAsideStandardOutput(const std::string& path);

}  // namespace framework
