// Small helpers shared by the tests: temporary folders, files, child processes, the sandbox.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the host's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes a folder the working directory for as long as it lives: the program looks up
// reference.xml and the vendor kits there. Declare it after the folder it enters.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);  // throws when it cannot enter
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string previous_;
};

std::string ReadFile(const std::string& path);  // empty when the file cannot be read
bool FileExists(const std::string& path);
// Writes the file, creating missing parent folders.
void WriteFile(const std::string& path, const std::string& content, unsigned mode = 0644);
void MakeDirs(const std::string& path);

struct ProcessResult {
  int exitCode = -1;   // the exit status when the child exited, else -1
  int termSignal = 0;  // the signal that ended the child, else 0
  std::string out;     // everything written to its standard output
  std::string err;     // everything written to its standard error
};

// Runs argv[0] (looked up on PATH when it has no slash) with the given working directory
// ("" keeps ours) and waits for it; standard input is /dev/null.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd = "");

// Another local user, for attacks on a run as root: nobody, with its own group.
inline constexpr unsigned kOtherUser = 65534;
// RunProcess as kOtherUser, with no supplementary groups (setpriv).
ProcessResult RunAsOtherUser(const std::vector<std::string>& argv, const std::string& cwd = "");

// A fresh tmpfs mounted noexec over path while the guard lives (a package folder on a hardened
// temporary file system); error() says why it could not be mounted, empty when it was.
class NoexecMount {
 public:
  explicit NoexecMount(const std::string& path);
  ~NoexecMount();
  NoexecMount(const NoexecMount&) = delete;
  NoexecMount& operator=(const NoexecMount&) = delete;
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

// The program under test and the source tree.
std::string ProgramPath();
std::string SourceDir();
std::string BuildDir();

// True inside the private mount namespace of tests/sandbox; tests that write the system's
// fixed paths (/etc, /var, /sys, /usr/lib) must not run anywhere else.
bool InSandbox();

}  // namespace testsupport
