/*
 * Outside Windows, ignores SIGXFSZ so that an oversized write fails instead.
 */
#include "core/FileSizeSignal.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <signal.h>
#endif

void keepRunningPastFileSizeLimit() {
#ifndef Q_OS_WIN
  signal(SIGXFSZ, SIG_IGN);
#endif
}
