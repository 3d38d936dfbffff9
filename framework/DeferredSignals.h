// While a flash runs, no signal that would end the program does: every catchable signal whose
// default action ends a process (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGPWR, SIGVTALRM, SIGPROF, the real-time ones, ...) is only noted, so that the program stays
// to wait for the flash tool and to record how it ended. A fault of the program's own (a real
// SIGSEGV) still ends it. SIGPIPE and SIGXFSZ are not among them: the program disregards them
// throughout (ProcessSetup.h). Outside a deferral the signals keep their effect.
//
// Two places defer. The run sequence owns the deferral: UntilExit() before it warns that the
// flash starts, and from then on to the program's exit, so that once the result is logged the
// program ends with exactly that result. The flash runner's scope (RunFlashEngine) adds nothing
// inside it; alone, as in the runner's tests, it defers while the tool runs and then restores.
#pragma once

#include <string>

namespace framework {

class DeferredSignals {
 public:
  DeferredSignals();   // defers from now on, unless a deferral is in force already
  ~DeferredSignals();  // restores what this scope deferred, unless UntilExit() took it over
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;

  // Defers from now on to the end of the process.
  static void UntilExit();
  // The last signal noted since the previous call, or 0.
  static int TakeNoted();
  static std::string Name(int signal);  // "SIGTERM", "SIGRTMIN+3", ...

  // In the flash tool's child, just before exec (async-signal-safe): SIGTERM, SIGINT, SIGHUP
  // and SIGQUIT ignored, so that a stop sent to every process of the run lets the flash finish
  // (the tool may set handlers of its own); SIGXFSZ ignored, so that a file-size limit fails its
  // writes instead of killing it; SIGPIPE at its default; every other deferred signal ignored
  // when the program's caller had it ignored, else at its default; none blocked.
  static void PrepareFlashTool();

 private:
  bool restores_;
};

}  // namespace framework
