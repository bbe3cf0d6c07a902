/*
 * Builds the right-hand panel: two parameter grids, a pass-duration label and a link lamp, and
 * keeps the panel wide enough for the grids' longest names. Name changes in column 0, removed rows
 * and font changes all go through fitNamesLater. That call merges them into one fitNames run on a
 * later event-loop turn. fitNames sets each grid's minimum width, and updateGeometry makes the
 * parent layout ask sizeHint again. The grids stay empty until bindTables attaches them to the
 * tables.
 */
#include "app/ui/SidePanel.h"

#include <algorithm>

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/LinkIndicator.h"
#include "core/ui/FormNames.h"
#include "params/ui/ParameterGrid.h"

namespace {

// The floor sizeHint keeps even when every name is short.
constexpr int kMinWidth = 270;
// Beside a name's text in its cell: the cell margins and the focus frame.
constexpr int kNamePadding = 12;
// What the grids keep free for their vertical scroll bar beside the value column.
constexpr int kScrollBarRoom = 24;

QGroupBox* wrapInGroup(const QString& title, QWidget* content, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(content);
  return group;
}

}  // namespace

SidePanel::SidePanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  // A fixed horizontal policy makes the panel's width come from sizeHint and not from the window's
  // spare room.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

  digInputs_ = ParameterGrid::makeGrid(this);
  digOutputs_ = ParameterGrid::makeGrid(this);
  passDuration_ = new QLabel(this);
  passDuration_->setToolTip(QStringLiteral("Длительность последнего цикла опроса модуля"));

  auto* linkGroup = new QGroupBox(this);
  auto* linkLayout = new QHBoxLayout(linkGroup);
  auto* linkLabel = new QLabel(QStringLiteral("Модуль на связи"), linkGroup);
  linkLamp_ = new LinkIndicator(linkGroup);
  linkLayout->addWidget(linkLabel);
  linkLayout->addStretch(1);
  linkLayout->addWidget(linkLamp_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  // The stretch factors 3 and 2 give the inputs three fifths of the spare height and the outputs
  // two fifths.
  layout->addWidget(wrapInGroup(QStringLiteral("Дискретные входы"), digInputs_, this), 3);
  layout->addWidget(wrapInGroup(QStringLiteral("Дискретные выходы"), digOutputs_, this), 2);
  layout->addWidget(passDuration_);
  layout->addWidget(linkGroup);

  for (QTableWidget* grid : {digInputs_, digOutputs_}) {
    QAbstractItemModel* model = grid->model();
    // Only a change whose top-left cell lies in the name column refits; changes that start in
    // other columns do not.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
      if (topLeft.column() == 0) fitNamesLater();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, &SidePanel::fitNamesLater);
  }

  nameForm({{this, "Panel1"},
            {digInputs_, "StringGridDigInputs"},
            {digOutputs_, "StringGridDigOutputs"},
            {passDuration_, "Label12"},
            {linkLamp_, "Shape1"}});
}

void SidePanel::bindTables(ParameterTables& tables) {
  new ParameterGrid(digInputs_, tables, ParameterTables::DigInputs,
                    ParameterGrid::Lamp::NonZeroLime);
  new ParameterGrid(digOutputs_, tables, ParameterTables::DigOutputs, ParameterGrid::Lamp::Bit0Red);
}

void SidePanel::showOnline(bool online) {
  linkLamp_->setOnline(online);
  digInputs_->setEnabled(online);
  digOutputs_->setEnabled(online);
}

QSize SidePanel::sizeHint() const {
  return {std::max(kMinWidth, layout()->minimumSize().width()), QFrame::sizeHint().height()};
}

void SidePanel::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange) fitNamesLater();
}

void SidePanel::fitNamesLater() {
  // The flag merges a burst of row-by-row changes into one fit: when twelve names change, the
  // first call schedules fitNames and the other eleven return here.
  if (fitPending_) return;
  fitPending_ = true;
  // A zero-delay single shot runs after the current batch of events, when every row already has
  // its new text.
  QTimer::singleShot(0, this, &SidePanel::fitNames);
}

void SidePanel::fitNames() {
  fitPending_ = false;
  for (QTableWidget* grid : {digInputs_, digOutputs_}) {
    int widest = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
      if (const QTableWidgetItem* item = grid->item(r, 0))
        widest = std::max(widest, grid->fontMetrics().horizontalAdvance(item->text()));
    // With a widest name of 150 px, a value column of 60 and a 1-pixel frame, the minimum is 150 +
    // 12 + 60 + 24 + 2 = 248.
    grid->setMinimumWidth(widest + kNamePadding + grid->columnWidth(1) + kScrollBarRoom +
                          2 * grid->frameWidth());
  }
  // Without this the parent layout would keep the old hint, and a longer name could be cut.
  updateGeometry();
}

void SidePanel::showPassDuration(int ms) {
  passDuration_->setText(QStringLiteral("Цикл опроса: %1 мс").arg(ms));
}
