/*
 * Builds the page "Управление": three command buttons, the two control-block labels, the cycles
 * group, the bench toolbar and the link-settings button. Each command button goes through press,
 * which either hands the request on or shows the refusal pressCommand returns. showControl,
 * showLive and showAccess are driven from outside with the module's readings and the user's access
 * level. Each showing of the page asks the worker for the module's input map.
 */
#include "operation/ui/ControlPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/Prompter.h"
#include "core/ui/FormNames.h"
#include "link/WorkerCommands.h"
#include "link/ui/WorkerBusyControls.h"
#include "operation/Commands.h"
#include "operation/ui/CyclesGroup.h"

ControlPage::ControlPage(const OperationContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
  benchToolBar_ = new QToolBar(this);
  buttonConnect_ = new QPushButton(QStringLiteral("Параметры связи модуля"), this);
  connect(buttonConnect_, &QPushButton::clicked, this, &ControlPage::linkSettingsRequested);

  // Each button captures its own request by value, so one helper serves all three commands.
  auto button = [this](const QString& text, WorkerCommands::Request request) {
    auto* b = new QPushButton(text, this);
    connect(b, &QPushButton::clicked, this, [this, request] { press(request); });
    return b;
  };
  QPushButton* push = button(QStringLiteral("Вкатить/Включить"), WorkerCommands::Push);
  QPushButton* pull = button(QStringLiteral("Выкатить/Отключить"), WorkerCommands::Pull);
  QPushButton* reset = button(QStringLiteral("Сброс"), WorkerCommands::ResetCommand);

  commandText_ = new QLabel(this);
  controlStateText_ = new QLabel(this);
  for (QLabel* text : {commandText_, controlStateText_}) {
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Wide enough for thirty '0' characters in the label's font, so the panel keeps its size while
    // texts change.
    text->setMinimumWidth(text->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('0'))));
  }
  auto* stateForm = new QFormLayout;
  stateForm->addRow(QStringLiteral("Выполняется команда"), commandText_);
  stateForm->addRow(QStringLiteral("Состояние"), controlStateText_);

  auto* commands = new QHBoxLayout;
  for (QPushButton* b : {push, pull, reset}) commands->addWidget(b);
  commands->addStretch(1);

  auto* cycles = new CyclesGroup(ctx_, this);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(buttonConnect_);
  buttonRow->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(benchToolBar_);
  layout->addLayout(commands);
  layout->addLayout(stateForm);
  layout->addWidget(cycles);
  layout->addLayout(buttonRow);
  layout->addStretch(1);

  // Only the three command buttons are greyed while the worker is busy; the link-settings button
  // and the toolbar stay usable.
  disableWhileWorkerBusy(ctx_.link().activity, this, {push, pull, reset});

  nameForm({{this, "TabSheetControl"},
            {benchToolBar_, "ToolBar4"},
            {buttonConnect_, "ButtonConnect"},
            {push, "ButtonPush"},
            {pull, "ButtonPull"},
            {reset, "ButtonRst"},
            {commandText_, "StaticText3"},
            {controlStateText_, "StaticText2"}});
}

void ControlPage::showControl(const QString& command, const QString& state) {
  commandText_->setText(command);
  controlStateText_->setText(state);
}

void ControlPage::showLive(bool live) {
  // Only enabled state changes; the last texts stay visible, greyed.
  commandText_->setEnabled(live);
  controlStateText_->setEnabled(live);
}

void ControlPage::showAccess(bool benchButtons, bool linkSettings) {
  benchToolBar_->setVisible(benchButtons);
  buttonConnect_->setVisible(linkSettings);
}

// ButtonPushClick, ButtonPullClick, ButtonRstClick.
void ControlPage::press(WorkerCommands::Request request) {
  // An empty result means the request went on to the worker; otherwise the text is shown as a
  // warning.
  const QString refused = pressCommand(ctx_, request);
  if (!refused.isEmpty())
    ctx_.link().prompter.showMessage(QStringLiteral("ВНИМАНИЕ!"), refused, Prompter::Icon::Warning);
}

// TabSheetControlShow: the feedback inputs follow the module's input map.
void ControlPage::showEvent(QShowEvent* event) {
  // The base handler runs first; the request is asked on every showing, not only the first.
  QWidget::showEvent(event);
  ctx_.link().commands.ask(WorkerCommands::InputMap);
}
