#pragma once

#include <atomic>

// While it lives, the requests to end the process clear `flag` (as "Стоп" clears testRunning)
// instead of ending it there and then, so that a run in hand can put its unit back and record
// itself first: Ctrl-C, SIGTERM (a stopped service, a shut-down PC) and SIGHUP (a closed
// terminal) on POSIX systems; the console's Ctrl-C, Ctrl-Break, close, log-off and shut-down
// events on Windows. Only atomic stores happen in the handlers.
class InterruptGuard {
 public:
  explicit InterruptGuard(std::atomic_bool& flag);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // What a request to end does: clears the guarded flag, if a guard lives. The system's
  // handlers call it; so does a test where no console exists to send Ctrl-C to.
  static void interrupt();
  // A request to end has come since the guard was made.
  static bool interrupted();
  // The work the guard protects is over. Windows ends a process when its handler of a close,
  // log-off or shut-down event returns, so that handler waits (a few seconds at most) for this.
  static void finished();
};
