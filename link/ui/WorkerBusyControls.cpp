/*
 * Enables the given controls only while the worker is idle: a lambda follows
 * WorkerActivity::changed, queued, and runs once at once so the controls start in the right state.
 */
#include "link/ui/WorkerBusyControls.h"

#include <QPointer>
#include <QWidget>

#include "link/WorkerActivity.h"

void disableWhileWorkerBusy(WorkerActivity& activity, QWidget* owner,
                            const QList<QWidget*>& controls) {
  // QPointer turns null when its widget is destroyed, so a control deleted before the owner is
  // skipped.
  QList<QPointer<QWidget>> guarded;
  for (QWidget* control : controls) guarded << QPointer<QWidget>(control);
  const auto follow = [guarded, &activity] {
    const bool idle = !activity.busy();
    for (const QPointer<QWidget>& control : guarded)
      if (control) control->setEnabled(idle);
  };
  QObject::connect(&activity, &WorkerActivity::changed, owner, follow, Qt::QueuedConnection);
  follow();
}
