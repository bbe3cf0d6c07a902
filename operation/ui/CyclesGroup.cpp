/*
 * Builds the group "Циклы" and ties it to the cycles state. connectControls routes each edit to a
 * Cycles setter, painting the edit red when the setter rejects the text, sends the buttons to
 * start, stop and reset, and redraws through showState whenever the state reports a change. The
 * constructor must connect first, then load the saved settings with signals blocked, then draw
 * once, so loading does not fire the setters and the first view appears without waiting for a
 * change. A fresh Cycles is built on the shared context for every event.
 */
#include "operation/ui/CyclesGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/ui/FormNames.h"
#include "link/ui/WorkerBusyControls.h"

namespace {

// A sunken label sized for the widest stage text.
QLabel* field(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Without auto-fill the background colour that paint sets would not be drawn.
  label->setAutoFillBackground(true);
  label->setMinimumWidth(
      label->fontMetrics().horizontalAdvance(QStringLiteral("ПАУЗА ПОСЛЕ ВЫКАТ/ОТКЛ:  00000 сек")));
  return label;
}

QLineEdit* edit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  // No wider than ten '0' characters.
  e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
  e->setAutoFillBackground(true);
  return e;
}

}  // namespace

CyclesGroup::CyclesGroup(const OperationContext& ctx, QWidget* parent)
    : QGroupBox(QStringLiteral("Циклы"), parent), ctx_(ctx) {
  editCycles_ = edit(this);
  editPause_ = edit(this);
  noFeedback_ = new QCheckBox(QStringLiteral("Без концевиков"), this);
  auto* operationTimeLabel = new QLabel(QStringLiteral("Время операции, с"), this);
  noFeedbackTime_ = edit(this);
  start_ = new QPushButton(QStringLiteral("Начать/Продолжить"), this);
  stop_ = new QPushButton(QStringLiteral("Остановить"), this);
  reset_ = new QPushButton(QStringLiteral("Сброс циклов"), this);
  status_ = field(this);
  for (QLabel*& stage : stages_) stage = field(this);
  done_ = field(this);
  // The done counter only needs room for seven digits, less than the stage width.
  done_->setMinimumWidth(done_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Количество циклов"), this), 0, 0);
  grid->addWidget(editCycles_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Пауза, сек"), this), 1, 0);
  grid->addWidget(editPause_, 1, 1);
  grid->addWidget(noFeedback_, 2, 0, 1, 2);
  grid->addWidget(operationTimeLabel, 3, 0);
  grid->addWidget(noFeedbackTime_, 3, 1);
  grid->addWidget(start_, 4, 0, 1, 2);
  grid->addWidget(stop_, 5, 0, 1, 2);
  grid->addWidget(reset_, 6, 0, 1, 2);
  grid->addWidget(status_, 0, 2);
  // The status takes row 0 of column 2 and the stage labels the rows below it.
  for (int i = 0; i < CyclesState::FieldCount; ++i) grid->addWidget(stages_[i], 1 + i, 2);
  auto* doneRow = new QHBoxLayout;
  doneRow->addWidget(new QLabel(QStringLiteral("Выполнено циклов"), this));
  doneRow->addWidget(done_);
  doneRow->addStretch(1);
  grid->addLayout(doneRow, 5, 2);
  // The empty fourth column takes the spare width so the controls keep their sizes.
  grid->setColumnStretch(3, 1);

  connectControls();
  showSavedSettings();
  showState();
  // Only the start button is greyed while the worker is busy; stop and reset stay usable during a
  // run.
  disableWhileWorkerBusy(ctx_.link().activity, this, {start_});

  nameForm({{this, "GroupBoxCycles"},
            {editCycles_, "EditCycles"},
            {editPause_, "EditPause"},
            {noFeedback_, "CheckBoxNoFeedback"},
            {operationTimeLabel, "Label34"},
            {noFeedbackTime_, "EditNoFeedbackTime"},
            {start_, "ButtonStartCycles"},
            {stop_, "ButtonStopCycles"},
            {reset_, "ButtonResetCycles"},
            {status_, "StaticTextCyclesStatus"},
            {stages_[0], "StaticTextStageOn"},
            {stages_[1], "StaticTextStagePauseAfterOn"},
            {stages_[2], "StaticTextStageOff"},
            {stages_[3], "StaticTextStagePauseAfterOff"},
            {done_, "StaticTextDoneCycles"}});
}

void CyclesGroup::connectControls() {
  CyclesState& state = ctx_.state.cycles;
  // Connects an edit to a Cycles setter through a member pointer; on each change a true result
  // restores the base colour and false paints the edit red.
  auto judged = [this](QLineEdit* e, bool (Cycles::*change)(const QString&)) {
    connect(e, &QLineEdit::textChanged, this, [this, e, change](const QString& text) {
      Cycles cycles(ctx_);
      paint(e, (cycles.*change)(text) ? palette().color(QPalette::Base) : QColor(Qt::red));
    });
  };
  judged(editCycles_, &Cycles::setCyclesNumber);
  judged(editPause_, &Cycles::setPause);
  // The checkbox writes straight into the state, without a Cycles setter.
  connect(noFeedback_, &QCheckBox::toggled, this, [&state](bool on) { state.noFeedback = on; });
  connect(start_, &QPushButton::clicked, this,
          [this] { Cycles(ctx_).startOrContinue(noFeedbackTime_->text()); });
  connect(stop_, &QPushButton::clicked, this, [this] { Cycles(ctx_).stop(); });
  connect(reset_, &QPushButton::clicked, this, [this] { Cycles(ctx_).reset(); });
  // Queued, so showState runs in this widget's thread whichever thread emits changed.
  connect(&state, &CyclesState::changed, this, &CyclesGroup::showState, Qt::QueuedConnection);
}

// The settings as mem.ini keeps them; taken without writing them back.
void CyclesGroup::showSavedSettings() {
  const Cycles::Settings settings = Cycles(ctx_).loadSettings();
  // Blocking stops the judged setters and the toggled handler from firing while the saved texts go
  // in; the time edit has no handler to block.
  for (QWidget* w : std::initializer_list<QWidget*>{editCycles_, editPause_, noFeedback_})
    w->blockSignals(true);
  noFeedbackTime_->setText(settings.noFeedbackTime);
  noFeedback_->setChecked(settings.noFeedback);
  editCycles_->setText(settings.number);
  editPause_->setText(settings.pause);
  for (QWidget* w : std::initializer_list<QWidget*>{editCycles_, editPause_, noFeedback_})
    w->blockSignals(false);
  // The blocked toggle never reached the state, so the flag is copied by hand before Cycles takes
  // the rest.
  ctx_.state.cycles.noFeedback = settings.noFeedback;
  Cycles(ctx_).takeSettings(settings);
}

void CyclesGroup::paint(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  // Colours the widget's own background role: Base for an edit, Window for a label.
  p.setColor(widget->backgroundRole(), colour);
  widget->setPalette(p);
}

void CyclesGroup::showState() {
  const CyclesState::View v = ctx_.state.cycles.view();
  const QColor face = palette().color(QPalette::Window);
  // Face, and any shade not listed, falls back to the window colour.
  auto shade = [&](CyclesState::Shade s) {
    switch (s) {
      case CyclesState::Shade::Red:
        return QColor(Qt::red);
      case CyclesState::Shade::Lime:
        return QColor(0, 255, 0);
      case CyclesState::Shade::Yellow:
        return QColor(Qt::yellow);
      case CyclesState::Shade::Face:
        break;
    }
    return face;
  };
  status_->setText(v.status);
  paint(status_, shade(v.statusShade));
  for (int i = 0; i < CyclesState::FieldCount; ++i) {
    stages_[i]->setText(v.fields[i]);
    // The active stage is yellow and the others take the window colour.
    paint(stages_[i], v.active[i] ? QColor(Qt::yellow) : face);
  }
  done_->setText(v.done);
  // The time edit is editable only when the view allows it.
  noFeedbackTime_->setEnabled(v.noFeedbackTimeEditable);
}
