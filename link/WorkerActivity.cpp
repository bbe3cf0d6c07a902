/*
 * Tracks the one long job that holds the worker. The outermost Hold sets the job's name under the
 * mutex and clears it when the Hold is destroyed; nested or empty Holds change nothing. The signal
 * is emitted outside the lock.
 */
#include "link/WorkerActivity.h"

WorkerActivity::Hold::Hold(WorkerActivity& activity, const QString& job) : activity_(activity) {
  {
    std::lock_guard lock(activity_.mutex_);
    // A Hold that finds a job already set, or is given an empty name, stays inert, and its
    // destructor does nothing.
    if (!activity_.job_.isEmpty() || job.isEmpty()) return;
    activity_.job_ = job;
    outer_ = true;
  }
  // Emitting after the lock is released keeps a directly connected slot that calls job() from
  // deadlocking.
  emit activity_.changed(job);
}

WorkerActivity::Hold::~Hold() {
  if (!outer_) return;
  {
    std::lock_guard lock(activity_.mutex_);
    activity_.job_.clear();
  }
  emit activity_.changed(QString());
}

QString WorkerActivity::job() const {
  std::lock_guard lock(mutex_);
  return job_;
}

QString WorkerActivity::refusal(const QString& what) const {
  const QString now = job();
  return now.isEmpty() ? QString() : what + QStringLiteral(": идёт ") + now;
}
