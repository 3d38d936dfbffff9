// While a flash runs, the signals that would end the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT)
// are only noted: the program stays to wait for the flash tool and to record how it ended.
// Outside such a scope they keep their default effect.
#pragma once

#include <signal.h>

class DeferredSignals {
 public:
  DeferredSignals();   // notes the signals from now on
  ~DeferredSignals();  // back to what they did before
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;

  // The last signal noted since the previous call, or 0.
  static int TakeNoted();
  static const char* Name(int signal);  // "SIGTERM", ...

 private:
  struct sigaction previous_[4];
};
