/*
 * installStopHandlers points SIGINT and SIGTERM at a handler that only sets a sig_atomic_t flag,
 * which stopRequested reads. SA_RESTART makes interrupted system calls resume instead of failing.
 */
#include "cli/stop_signal.h"

#include <signal.h>

#include <csignal>

namespace moravel::cli {

namespace {

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void onStopSignal(int) { stopFlag = 1; }

}  // namespace

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() { return stopFlag != 0; }

}  // namespace moravel::cli
