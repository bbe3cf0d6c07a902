#pragma once

#include <QList>

class QWidget;
class WorkerActivity;

// Keeps command controls disabled while a long job holds the worker: what they ask for would go
// out only when the job is over (the core refuses such a press as well). Follows the worker's
// activity, told queued, for as long as `owner` lives.
void disableWhileWorkerBusy(WorkerActivity& activity, QWidget* owner,
                            const QList<QWidget*>& controls);
