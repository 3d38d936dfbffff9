#include "framework/ProcessSetup.h"

#include <signal.h>

#include <cstdlib>
#include <iostream>

#include "paths/SystemPaths.h"

namespace {

// Caught rather than ignored: an ignored disposition would survive exec into every command the
// program starts, a caught one is back to the default there.
void Disregard(int) {}

}  // namespace

void PrepareProcess() {
  // The caller's PATH must not choose which shell tools root runs.
  setenv("PATH", paths::kCommandPath, 1);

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
