/*
 * Runs the compare-with-file flow in two halves. compareWithFile picks the file and queues the
 * worker's comparison, and served, reached through a queued connection when the worker reports
 * back, shows the findings. If the user accepts and differences exist, exactly those rows go back
 * as a write request. The shared state carries the file, the findings and the rows to write
 * between the halves.
 */
#include "params/ui/ParameterComparisonAction.h"

#include <QDir>
#include <QFileDialog>

#include "core/Prompter.h"
#include "core/StatusLine.h"
#include "core/ui/RussianInterface.h"
#include "link/LinkFlags.h"
#include "link/WorkerCommands.h"
#include "params/ui/ParameterComparisonDialog.h"

ParameterComparisonAction::ParameterComparisonAction(QWidget* window, const ParameterContext& ctx)
    : QObject(window), window_(window), ctx_(ctx) {
  // Queued, so served runs in this object's thread after the worker signals, whichever thread
  // emits.
  connect(&ctx_.link.commands, &WorkerCommands::served, this, &ParameterComparisonAction::served,
          Qt::QueuedConnection);
}

void ParameterComparisonAction::compareWithFile() {
  const QString workingDirectory = QDir::currentPath();
  // The poll timer is stopped only while the dialog is open, and the working directory the dialog
  // may change is restored before anything is queued.
  ctx_.link.status.setPollTimerActive(false);
  QFileDialog dialog(window_, QString(), workingDirectory);
  dialog.setObjectName(QStringLiteral("OpenDialogCompare"));
  prepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  QDir::setCurrent(workingDirectory);
  ctx_.link.status.setPollTimerActive(true);
  if (!chosen) return;
  ctx_.state.comparison.setFile(dialog.selectedFiles().constFirst());
  ctx_.link.commands.ask(WorkerCommands::CompareWithFile);
}

void ParameterComparisonAction::served(int request, bool ok) {
  // Other requests share this signal and are ignored.
  if (request != WorkerCommands::CompareWithFile) return;
  if (ok) {
    showDifferences();
  } else if (!ctx_.link.flags.moduleOnline) {
    // A refused file has had its box; a failed read would only change the status line.
    ctx_.link.prompter.showMessage(QStringLiteral("Ошибка"),
                                   ctx_.link.status.text(StatusLine::Link), Prompter::Icon::Error);
  }
}

void ParameterComparisonAction::showDifferences() {
  const ParameterDifferences found = ctx_.state.comparison.found();
  const ParameterTables& t = ctx_.tables();
  const int unwritten = t.unwrittenRows(ParameterTables::Inps) +
                        t.unwrittenRows(ParameterTables::Timers) +
                        t.unwrittenRows(ParameterTables::Actu);
  ParameterComparisonDialog dialog(ctx_.state.comparison.file(), found, unwritten, window_);
  if (dialog.exec() != QDialog::Accepted || found.isEmpty()) return;
  ctx_.state.comparison.setToWrite(found);
  ctx_.link.commands.ask(WorkerCommands::WriteDifferences);
}
