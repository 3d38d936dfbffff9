#include "framework/DeferredSignals.h"

#include <csignal>

namespace {

constexpr int kDeferred[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr const char* kNames[] = {"SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT"};

volatile std::sig_atomic_t g_noted = 0;

void Note(int signal) {
  g_noted = signal;
}

}  // namespace

DeferredSignals::DeferredSignals() {
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait for the tool returns so the signal can be logged
  for (int i = 0; i < 4; ++i) sigaction(kDeferred[i], &action, &previous_[i]);
}

DeferredSignals::~DeferredSignals() {
  for (int i = 0; i < 4; ++i) sigaction(kDeferred[i], &previous_[i], nullptr);
}

int DeferredSignals::TakeNoted() {
  const int signal = g_noted;
  g_noted = 0;
  return signal;
}

const char* DeferredSignals::Name(int signal) {
  for (int i = 0; i < 4; ++i)
    if (kDeferred[i] == signal) return kNames[i];
  return "a signal";
}
