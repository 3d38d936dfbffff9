/*
 * Runs a command through /bin/sh in a forked child and reduces its wait status to an exit code, an
 * ending signal or a reason in words. RunShell sets up the pipe and signals before the fork, the
 * child arranges its descriptors before exec, and the parent drains the output before it waits.
 * CouldNotRun asks EndingSignal, which asks ExitCode, so they agree on one reading.
 */
#include "framework/CommandRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/DeferredSignals.h"

namespace framework {

namespace {

constexpr int kNotStarted = 255;
constexpr int kSignalBase = 128;
constexpr int kNotExecutable = 126;
constexpr int kNotFound = 127;

// Everything until end of file; a signal that interrupts a read only delays it.
void ReadAll(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

// In the child: the write end of the pipe becomes its standard output, whatever descriptor the
// pipe got (0 to 2 may have been closed when the program started).
void OutputToPipe(int readEnd, int writeEnd) {
  // A write end that already is descriptor 1 only loses its close-on-exec flag: dup2 onto itself
  // would leave the flag set, and exec would close the output.
  if (writeEnd == STDOUT_FILENO) {
    fcntl(writeEnd, F_SETFD, 0);
  } else {
    dup2(writeEnd, STDOUT_FILENO);
  }
  // If the read end was descriptor 1, dup2 has already replaced it, and a close here would take
  // away the new output.
  if (readEnd != STDOUT_FILENO) close(readEnd);
}

void InputFromNull() {
  const int input = open("/dev/null", O_RDONLY);
  // Descriptor 0 means standard input was closed and this open filled it, so nothing needs moving.
  if (input > 0) {
    dup2(input, STDIN_FILENO);
    close(input);
  }
}

}  // namespace

int CommandStatus::ExitCode() const {
  if (!started) return kNotStarted;
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return kSignalBase + WTERMSIG(waitStatus);
  return kNotStarted;
}

int CommandStatus::EndingSignal() const {
  if (!started) return 0;
  const int code = ExitCode();
  // Code 143 gives signal 15, while 128 gives 0 because it names no signal.
  return code > kSignalBase && code - kSignalBase < NSIG ? code - kSignalBase : 0;
}

std::string CommandStatus::CouldNotRun() const {
  if (!started) return std::string("no shell could be started: ") + std::strerror(startError);
  if (const int signal = EndingSignal(); signal != 0)
    return "ended by signal " + std::to_string(signal) + " (" + DeferredSignals::Name(signal) + ")";
  switch (ExitCode()) {
    case kNotExecutable:
      return "exit code 126: found but not executable";
    case kNotFound:
      return "exit code 127: not found, or its interpreter is missing";
    default:
      return "";
  }
}

CommandStatus RunShell(const std::string& command, const CommandOptions& options) {
  CommandStatus status;
  int out[2] = {-1, -1};
  if (options.output != nullptr && pipe2(out, O_CLOEXEC) != 0) {
    status.startError = errno;
    return status;
  }
  struct sigaction ignore {};
  struct sigaction previousInt {};
  struct sigaction previousQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (options.ignoreInterruptsMeanwhile) {
    sigaction(SIGINT, &ignore, &previousInt);
    sigaction(SIGQUIT, &ignore, &previousQuit);
  }
  const char* text = command.c_str();
  const pid_t pid = fork();
  if (pid == 0) {
    if (options.ignoreInterruptsMeanwhile) {
      // An ignored signal stays ignored across exec, so without this Ctrl-C would not end the
      // command.
      sigaction(SIGINT, &previousInt, nullptr);
      sigaction(SIGQUIT, &previousQuit, nullptr);
    }
    if (options.ownProcessGroup) setpgid(0, 0);
    if (options.output != nullptr) OutputToPipe(out[0], out[1]);
    if (options.inputFromNull) InputFromNull();
    for (const int fd : options.keepDescriptors) fcntl(fd, F_SETFD, 0);
    if (options.prepareChild != nullptr) options.prepareChild();
    execl("/bin/sh", "sh", "-c", text, static_cast<char*>(nullptr));
    _exit(kNotFound);
  }
  const int forkError = errno;
  if (pid > 0 && options.ownProcessGroup) setpgid(pid, pid);  // on both sides: either may run first
  if (options.output != nullptr) {
    // While this copy of the write end is open, ReadAll would never see end of file. Reading comes
    // before waitpid because a child blocked on a full pipe could not exit.
    close(out[1]);
    if (pid > 0) ReadAll(out[0], *options.output);
    close(out[0]);
  }
  if (pid < 0) {
    status.startError = forkError;
  } else {
    for (;;) {
      const pid_t done = waitpid(pid, &status.waitStatus, 0);
      // Kept before the callback, which may change errno and make an interrupted wait look like a
      // failed one.
      const int error = errno;
      if (options.afterEachWait) options.afterEachWait();
      if (done == pid) {
        status.started = true;
        break;
      }
      if (done < 0 && error != EINTR) {
        status.startError = error;
        break;
      }
    }
  }
  if (options.ignoreInterruptsMeanwhile) {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGQUIT, &previousQuit, nullptr);
  }
  return status;
}

}  // namespace framework
