#include "host/stop_signal.h"

#include <signal.h>

namespace {
// Set by the handler; the only thing a handler may touch.
volatile sig_atomic_t g_stopSignal = 0;

void OnStop(int) { g_stopSignal = 1; }
}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool StopSignalled() { return g_stopSignal != 0; }
