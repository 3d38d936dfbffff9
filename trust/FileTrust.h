// Whether the program, which runs as root, may trust a file to run, load, flash or unpack, or a
// link to follow: only when nobody but root, the user running the program and, for what a
// package carries, the package folder's owner can change it. Every such decision is made here,
// and the reasons below are the only ones the program gives.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "trust/FileDescriptor.h"

namespace trust {

inline constexpr char kMissing[] = "missing";
inline constexpr char kSymbolicLink[] = "a symbolic link";
inline constexpr char kLinkOfAnotherUser[] = "a symbolic link of another user";
inline constexpr char kNotFolder[] = "not a folder";
inline constexpr char kNotRegularFile[] = "not a regular file";
inline constexpr char kNotOwnedByRoot[] = "not owned by root";
inline constexpr char kNotOwnedByRunningUser[] = "not owned by the user running the program";
inline constexpr char kOwnedByAnotherUser[] = "owned by another user";
inline constexpr char kWritableByOthers[] = "writable by group or others";
inline constexpr char kOpenToOthers[] = "open to group or others";
// A name that goes into a command must be one that no shell reads as anything but a name.
inline constexpr char kNotPlainName[] =
    "a name with characters other than letters, digits, \".\", \"_\", \"-\" and \"+\"";
inline constexpr char kCannotExamine[] = "cannot be examined: ";  // then the system's reason
inline constexpr char kCannotMakeExecutable[] = "cannot be made executable: ";  // likewise

struct Verdict {
  std::string path;    // what was judged, or the folder or link on its way that failed
  std::string reason;  // one of the texts above; empty when the file may be trusted
  bool trusted() const { return reason.empty(); }
};

// kCannotExamine with the reason of errno, or kMissing when the file is not there.
std::string CannotExamine(int error);

// A link of root or of the running user may be followed; another user's link could send root's
// writes or loads anywhere (the kernel's protected_symlinks rule for sticky folders, applied to
// every folder).
bool MayFollowLink(const struct stat& link);

// Empty when st may be trusted: owned by root, the running user or extraOwner, and writable by
// neither group nor others.
std::string WritersProblem(const struct stat& st, uid_t extraOwner);
inline constexpr uid_t kNoExtraOwner = static_cast<uid_t>(-1);

// A folder of the program's own, such as the log folder: a real folder owned by the running
// user that neither group nor others can write.
Verdict JudgeOwnFolder(const std::string& path);

// A file of the program's own, such as the log file, open as fd (path for the verdict): a
// regular file owned by the running user. One our own user left writable by group or others
// (an older run under a wide umask) is closed to them here, and trusted when that works.
Verdict JudgeOwnFile(int fd, const std::string& path);

// A file or folder that nobody but the running user may even open, such as the run lock (a
// lock takes no more than the right to read): owned by that user, and no permission bit for
// group or others.
Verdict JudgePrivateEntry(const struct stat& st, const std::string& path);

// A folder to be used, or replaced, by its name: there as a real folder, not as a link to one.
Verdict JudgeFolderByName(const std::string& path);

// The working directory as the package folder: a folder that neither group nor others can
// write, sticky or not. Anyone may own it: its owner already decides what the package runs.
// The verdict's path is the folder's absolute path.
Verdict JudgePackageFolder();

// A file that the package carries, by a path relative to the package folder: reached through
// no link, every folder on the way below the package folder and the file itself owned by root,
// the running user or the package folder's owner and writable by neither group nor others, and
// the file a regular one. When it is trusted and opened is given, opened holds the file, opened
// for reading, so that what is changed next is what was judged.
Verdict JudgePackageFile(const std::string& relative, FileDescriptor* opened = nullptr);

// A system file such as a library to load, by its path: every folder on the way and the file
// itself owned by root or the running user and writable by neither group nor others, a link on
// the way followed only when MayFollowLink, and the file a regular one.
Verdict JudgeSystemFile(const std::string& path);

}  // namespace trust
