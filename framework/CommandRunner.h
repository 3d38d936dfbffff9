// The one way the program runs a command: "/bin/sh -c COMMAND" in a child that it waits for,
// and the shell's status read by one rule. Capturing output (ShellCommand.h), the set-up steps
// and the flash tool (FlashEngine.h) all go through RunShell.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace framework {

struct CommandStatus {
  bool started = false;  // false when no shell could be started; startError says why
  int startError = 0;    // errno of the failed pipe, fork or wait
  int waitStatus = 0;    // as waitpid reported it

  // The shell's convention: the exit code, or 128 + the number of the signal that ended the
  // shell; 255 when no shell could be started (what system() returning -1 reads as).
  int ExitCode() const;
  // The signal that ended the command, or 0: the shell's own end by a signal, or the shell's
  // 128 + N for a command it ran that a signal ended.
  int EndingSignal() const;
  // Why the command could not run, or empty when it ran to an exit of its own: no shell, the
  // shell's 126 (found but not executable: a noexec mount, no execute permission) or 127 (not
  // found, or its interpreter missing), or an end by a signal.
  std::string CouldNotRun() const;
};

struct CommandOptions {
  std::string* output = nullptr;  // receives the command's standard output; else it shares ours
  // As system() does: while the command runs, Ctrl-C and Ctrl-\ end it, not the program.
  bool ignoreInterruptsMeanwhile = false;
  bool ownProcessGroup = false;          // never reached by a signal to the program's group
  bool inputFromNull = false;            // never waits on the terminal
  std::span<const int> keepDescriptors;  // close-on-exec descriptors the command inherits
  void (*prepareChild)() = nullptr;      // in the child just before exec; async-signal-safe only
  // Called in the program each time the wait for the command returns, also when a signal only
  // interrupted it.
  std::function<void()> afterEachWait;
};

// Runs the command and waits for it (and, with output, for the end of its output).
CommandStatus RunShell(const std::string& command, const CommandOptions& options = {});

}  // namespace framework
