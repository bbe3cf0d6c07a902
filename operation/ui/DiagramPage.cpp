/*
 * Builds the diagram page around the main plot of the shared DiagramState. The two checkboxes
 * write their flags straight into the state, the value list reports a user's choice through
 * valueChosen, and the value label follows the state's changes for the main plot through a queued
 * connection. resetDiagram clears the main plot and restarts its timing from the clock's present
 * tick.
 */
#include "operation/ui/DiagramPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Clock.h"
#include "core/ui/ChoiceList.h"
#include "core/ui/FormNames.h"
#include "operation/ui/DiagramPlot.h"

DiagramPage::DiagramPage(const OperationContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
  DiagramState& diagram = ctx_.state.diagram;

  plot_ = new DiagramPlot(diagram, DiagramState::Main, this);
  // The plotted line is given the name "Line1".
  plot_->line()->setName(QStringLiteral("Line1"));

  drawing_ = new QCheckBox(QStringLiteral("Рисовать диаграмму"), this);
  parsDiag_ = new QComboBox(this);
  parsDiag_->setMinimumContentsLength(24);
  valueText_ = new QLabel(this);
  valueText_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  valueText_->setMinimumWidth(
      valueText_->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
  resetDiagManually_ = new QCheckBox(QStringLiteral("Очищать вручную"), this);
  auto* resetDiag = new QPushButton(QStringLiteral("Очистить"), this);

  auto* controls = new QHBoxLayout;
  controls->addWidget(drawing_);
  controls->addWidget(parsDiag_);
  controls->addWidget(valueText_);
  controls->addWidget(resetDiagManually_);
  controls->addWidget(resetDiag);
  controls->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(plot_, 1);
  layout->addLayout(controls);

  connect(drawing_, &QCheckBox::toggled, this, [&diagram](bool on) { diagram.drawing = on; });
  connect(resetDiagManually_, &QCheckBox::toggled, this,
          [&diagram](bool on) { diagram.clearManually = on; });
  connect(resetDiag, &QPushButton::clicked, this, &DiagramPage::resetDiagram);
  connect(parsDiag_, &QComboBox::activated, this,
          [this](int i) { emit valueChosen(i, parsDiag_->itemText(i)); });
  connect(
      &diagram, &DiagramState::changed, this,
      [this](int plot) {
        // The value is read when the queued call arrives, so the label shows the latest one; a
        // negative value leaves the previous text in place.
        const int value = ctx_.state.diagram.lastValue;
        if (plot == DiagramState::Main && value >= 0) valueText_->setText(QString::number(value));
      },
      Qt::QueuedConnection);

  nameForm({{this, "TabSheet1"},
            {plot_, "Plot1"},
            {drawing_, "CheckBoxDiag"},
            {parsDiag_, "ComboBoxParsDiag"},
            {valueText_, "StaticText4"},
            {resetDiagManually_, "CheckBoxResetDiagManually"},
            {resetDiag, "ButtonResetDiag"}});
}

void DiagramPage::showValueNames(const QStringList& names, int index) {
  showChoiceList(parsDiag_, names, index);
}

bool DiagramPage::clearsManually() const { return resetDiagManually_->isChecked(); }

// Setting the box fires toggled when its state changes, so clearManually in the state follows as
// well.
void DiagramPage::setClearsManually(bool on) { resetDiagManually_->setChecked(on); }

void DiagramPage::resetDiagram() {
  DiagramState& diagram = ctx_.state.diagram;
  // After clearing, startTick is reset to the clock's present tick.
  diagram.clear(DiagramState::Main);
  diagram.startTick = ctx_.link().clock.tick();
}
