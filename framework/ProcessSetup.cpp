#include "framework/ProcessSetup.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "paths/SystemPaths.h"

namespace framework {

namespace {

// Caught rather than ignored: an ignored disposition would survive exec into every command the
// program starts, a caught one is back to the default there.
void Disregard(int) {}

// The dynamic loader's variables (LD_LIBRARY_PATH, LD_PRELOAD, LD_AUDIT, ...) would choose
// what code every kit, tool and shell the program starts runs as root. True when there were any.
bool ClearLoaderVariables() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "LD_", 3) == 0) names.emplace_back(*entry, std::strcspn(*entry, "="));
  for (const std::string& name : names) unsetenv(name.c_str());
  return !names.empty();
}

}  // namespace

void RestartWithoutLoaderVariables(char** argv) {
  // The loader read them at start and keeps searching LD_LIBRARY_PATH for the dependencies of
  // every library opened later; only a fresh image of the program forgets them.
  if (ClearLoaderVariables()) execv("/proc/self/exe", argv);
  // No /proc: the run goes on, and the commands it starts still get none of the variables.
}

void PrepareProcess() {
  // The caller's PATH must not choose which shell tools root runs.
  setenv("PATH", paths::kCommandPath, 1);
  ClearLoaderVariables();
  // Folders and files made by the commands (an unpacked kit among them) must not be writable by
  // other users between the program's checks and their use; a stricter caller's mask stays.
  umask(umask(022) | 022);
  // A caller's soft file-size limit would kill a flash tool writing into the log; only the hard
  // limit, which cannot be raised here, still stands.
  struct rlimit size {};
  if (getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != size.rlim_max) {
    size.rlim_cur = size.rlim_max;
    setrlimit(RLIMIT_FSIZE, &size);
  }

  // A closed console pipe or a full log then fails the write (EPIPE, EFBIG), and the run goes on
  // to its own exit code.
  struct sigaction action {};
  action.sa_handler = Disregard;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
  // The program waits for every command it starts and reads its exit code; a caller's ignored
  // SIGCHLD would have the children reaped unseen.
  signal(SIGCHLD, SIG_DFL);

  // Deployment tools read the console through a pipe: a message held in a buffer would arrive
  // only at exit, or never when the program is killed.
  std::cout << std::unitbuf;
  std::wcout << std::unitbuf;
}

}  // namespace framework
