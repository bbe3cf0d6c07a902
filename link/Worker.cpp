/*
 * Owns the thread that runs the LinkSession's poll cycle. It is started at most once, and a
 * running thread is stopped through the shared stop flag. The destructor waits up to kJoinMs; if
 * the thread is still running, it writes a line to the journal and ends the process.
 */
#include "link/Worker.h"

#include <cstdlib>

#include "link/CommThread.h"
#include "link/LinkSession.h"

Worker::Worker(LinkSession& link, std::function<void()> testRunner)
    : link_(link), testRunner_(std::move(testRunner)) {}

Worker::~Worker() {
  if (stop(kJoinMs)) return;
  link_.journal.append(
      QStringLiteral("Поток обмена не завершился за %1 с; программа закрыта").arg(kJoinMs / 1000));
  // Skipping destructors keeps everything the stuck thread uses alive until the process has gone.
  std::_Exit(EXIT_FAILURE);  // no exit handlers, no destructors; MinGW has no quick_exit
}

void Worker::start() {
  // thread_ is never reset, so a thread that has ended is not started again.
  if (thread_) return;
  thread_ = std::make_unique<CommThread>(link_.cycle(), link_.flags, link_.port(), link_.activity);
  if (testRunner_) thread_->setTestRunner(testRunner_);
  thread_->start();
}

void Worker::requestStop() { link_.flags.workerStopRequest = true; }

bool Worker::stop(int ms) {
  if (!thread_) return true;
  if (thread_->isRunning()) requestStop();
  return thread_->join(ms);
}
