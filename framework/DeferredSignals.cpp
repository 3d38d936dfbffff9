#include "framework/DeferredSignals.h"

#include <signal.h>
#include <string.h>

namespace framework {

namespace {

volatile sig_atomic_t g_noted = 0;
bool g_deferring = false;
bool g_untilExit = false;
struct sigaction g_previous[NSIG];

// What the kernel raises for a fault of the program itself; sent by someone else, they are
// deferred like the rest.
bool IsFault(int signal) {
  switch (signal) {
    case SIGILL:
    case SIGTRAP:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS:
      return true;
    default:
      return false;
  }
}

// Catchable, and by default the end of the process. SIGKILL and SIGSTOP cannot be caught;
// SIGPIPE and SIGXFSZ are disregarded all along; the rest stop the process or do nothing.
bool IsDeferred(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return true;
  switch (signal) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGABRT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGTERM:
    case SIGSTKFLT:
    case SIGXCPU:
    case SIGVTALRM:
    case SIGPROF:
    case SIGIO:
    case SIGPWR:
      return true;
    default:
      return IsFault(signal);
  }
}

void Note(int signal, siginfo_t* info, void*) {
  // A real fault would only recur on return: it ends the program as it always did.
  if (IsFault(signal) && info != nullptr && info->si_code > 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    return;
  }
  g_noted = signal;
}

void Defer() {
  struct sigaction action {};
  action.sa_sigaction = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no restart: a wait for the tool returns so the signal is logged
  for (int signal = 1; signal < NSIG; ++signal)
    if (IsDeferred(signal)) sigaction(signal, &action, &g_previous[signal]);
  g_deferring = true;
}

void SetDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

DeferredSignals::DeferredSignals() : restores_(!g_deferring) {
  if (restores_) Defer();
}

DeferredSignals::~DeferredSignals() {
  if (!restores_ || g_untilExit) return;
  for (int signal = 1; signal < NSIG; ++signal)
    if (IsDeferred(signal)) sigaction(signal, &g_previous[signal], nullptr);
  g_deferring = false;
}

void DeferredSignals::UntilExit() {
  if (!g_deferring) Defer();
  g_untilExit = true;
}

int DeferredSignals::TakeNoted() {
  const int signal = g_noted;
  g_noted = 0;
  return signal;
}

std::string DeferredSignals::Name(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX)
    return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : "a signal";
}

void DeferredSignals::PrepareFlashTool() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!IsDeferred(signal)) continue;
    const bool callerIgnored = g_deferring && g_previous[signal].sa_handler == SIG_IGN;
    SetDisposition(signal, callerIgnored ? SIG_IGN : SIG_DFL);
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ}) SetDisposition(signal, SIG_IGN);
  SetDisposition(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace framework
