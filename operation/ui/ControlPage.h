#pragma once

#include <QWidget>

#include "link/WorkerCommands.h"
#include "operation/OperationContext.h"

class QLabel;
class QPushButton;
class QToolBar;

// The page "Управление": commands, endurance cycles, the bench output buttons and the module's
// own link settings.
class ControlPage : public QWidget {
  Q_OBJECT
 public:
  explicit ControlPage(const OperationContext& ctx, QWidget* parent = nullptr);

  // The bar the bench's output buttons go into.
  QToolBar* benchToolBar() const { return benchToolBar_; }

  // The command being executed and the control state, as the control block has them.
  void showControl(const QString& command, const QString& state);
  // Both are the module's readings: greyed while the module does not answer for them.
  void showLive(bool live);
  // The bench buttons and "Параметры связи модуля" by the user's access level.
  void showAccess(bool benchButtons, bool linkSettings);

 signals:
  void linkSettingsRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A command button: the request goes to the worker, or its refusal is shown.
  void press(WorkerCommands::Request request);

  OperationContext ctx_;
  QToolBar* benchToolBar_;
  QPushButton* buttonConnect_;
  QLabel* commandText_;
  QLabel* controlStateText_;
};
