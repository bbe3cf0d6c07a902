#include "core/InterruptGuard.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {

std::atomic_bool* stopFlag = nullptr;
std::atomic_bool requested{false};
std::atomic_bool done{false};

#ifdef Q_OS_WIN
// Windows gives a console process about five seconds after a close, log-off or shut-down
// event before it ends it.
constexpr DWORD kEndingGraceMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterruptGuard::interrupt();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterruptGuard::interrupt();
      for (DWORD waited = 0; !done && waited < kEndingGraceMs; waited += 50) Sleep(50);
      return TRUE;
    default:
      return FALSE;
  }
}
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3]{};
// Output to a reader that has gone (a closed pipe) must not end the run before its unit is
// put back: the write fails instead.
struct sigaction previousPipe {};
void onSignal(int) { InterruptGuard::interrupt(); }
#endif

}  // namespace

InterruptGuard::InterruptGuard(std::atomic_bool& flag) {
  requested = false;
  done = false;
  stopFlag = &flag;
#ifdef Q_OS_WIN
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipe);
#endif
}

void InterruptGuard::interrupt() {
  requested = true;
  if (stopFlag) stopFlag->store(false);
}

bool InterruptGuard::interrupted() { return requested; }

void InterruptGuard::finished() { done = true; }

InterruptGuard::~InterruptGuard() {
  finished();
#ifdef Q_OS_WIN
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#else
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  sigaction(SIGPIPE, &previousPipe, nullptr);
#endif
  stopFlag = nullptr;
}
