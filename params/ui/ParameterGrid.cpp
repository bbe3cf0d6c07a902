/*
 * Binds a two-column QTableWidget of names and values to one table of ParameterTables. rebuild
 * refills the names when the structure changes, and refreshValues rewrites only column 1 when
 * values change; both are reached through queued connections. In editable grids typed values flow
 * back through setCellText, while the refreshing_ flag keeps programmatic refreshes from being
 * written back. Lamp grids paint column 1 as a colour instead of the number, and the column widths
 * follow the grid's own resizes.
 */
#include "params/ui/ParameterGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

namespace {

const QColor kInactive(160, 160, 160);  // no inactive-caption colour here: a neutral grey
constexpr int kGridRoom = 24;           // the frame and the vertical scroll bar
constexpr int kNamePadding = 8;         // the cell's margins beside a name

// Fills lamp cells of column 1 with their colour, covering the number.
class LampDelegate : public QStyledItemDelegate {
 public:
  LampDelegate(const ParameterGrid& binder, QObject* parent)
      : QStyledItemDelegate(parent), binder_(binder) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Only column 1 can be a lamp. An invalid colour, from Lamp::None or an offline
    // NonZeroRedWhileOnline, falls back to normal text painting.
    const QColor colour = index.column() == 1 ? binder_.lampColour(index.row()) : QColor();
    if (colour.isValid())
      painter->fillRect(option.rect, colour);
    else
      QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  const ParameterGrid& binder_;
};

// Rows as tall as the grid's font needs, also after the user has chosen another font.
class RowsFollowFont : public QObject {
 public:
  explicit RowsFollowFont(QTableWidget* grid) : QObject(grid), grid_(grid) {
    fit();
    grid->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == grid_ && event->type() == QEvent::FontChange) fit();
    return QObject::eventFilter(watched, event);
  }

 private:
  void fit() {
    // Font height plus 4 pixels, so a 13-pixel font gives 17-pixel rows. The default and minimum
    // section sizes make later rows match too.
    const int height = grid_->fontMetrics().height() + 4;
    grid_->verticalHeader()->setMinimumSectionSize(height);
    grid_->verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < grid_->rowCount(); ++row) grid_->setRowHeight(row, height);
  }
  QTableWidget* grid_;
};

}  // namespace

ParameterGrid::ParameterGrid(QTableWidget* grid, ParameterTables& tables, ParameterTables::Id id,
                             Lamp lamp, std::function<bool()> online)
    : QObject(grid),
      grid_(grid),
      tables_(tables),
      id_(id),
      lamp_(lamp),
      online_(std::move(online)) {
  if (lamp_ != Lamp::None) grid_->setItemDelegate(new LampDelegate(*this, grid_));
  grid_->installEventFilter(this);
  // Queued, so the grid is updated after the emitter returns, in the grid's thread.
  connect(&tables_, &ParameterTables::structureChanged, this, &ParameterGrid::rebuild,
          Qt::QueuedConnection);
  connect(
      &tables_, &ParameterTables::valuesChanged, this,
      [this](int id) {
        // Only this grid's table is refreshed.
        if (id == id_) refreshValues();
      },
      Qt::QueuedConnection);
  rebuild();
}

QTableWidget* ParameterGrid::makeGrid(QWidget* parent) {
  auto* grid = new QTableWidget(0, 2, parent);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  // A starting width only: a bound ParameterGrid resets it on every resize in applyColumnWidths.
  grid->setColumnWidth(0, 170);
  new RowsFollowFont(grid);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return grid;
}

QColor ParameterGrid::lampColour(int row) const {
  const uint16_t v = tables_.bufferValue(id_, row);
  switch (lamp_) {
    case Lamp::NonZeroLime:
      return v ? QColor(0, 255, 0) : kInactive;
    case Lamp::Bit0Red:
      return (v & 1) ? QColor(255, 0, 0) : kInactive;
    case Lamp::NonZeroRedWhileOnline:
      // Without an online callback, or while it returns false, the plain number is shown instead
      // of a lamp.
      if (!online_ || !online_()) return QColor();
      return v ? QColor(255, 0, 0) : kInactive;
    case Lamp::None:
      break;
  }
  return QColor();
}

void ParameterGrid::setEditable() {
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  editable_ = true;
  keepNamesWhole();
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // itemChanged also fires for programmatic setText, and refreshing_ tells those apart. Only
    // column 1 is sent, trimmed.
    if (!refreshing_ && item->column() == 1)
      tables_.setCellText(id_, item->row(), item->text().trimmed());
  });
}

bool ParameterGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::Resize) applyColumnWidths();
  return QObject::eventFilter(watched, event);
}

void ParameterGrid::applyColumnWidths() {
  const int w = ParameterTables::valueColumnWidth(id_);
  grid_->setColumnWidth(1, w);
  // Values keep their fixed width and names get the rest minus kGridRoom, never less than 40: a
  // 400-pixel grid with a 100-pixel value column gives names 276.
  grid_->setColumnWidth(0, std::max(40, grid_->width() - w - kGridRoom));
}

void ParameterGrid::keepNamesWhole() {
  int widest = 0;
  for (int r = 0; r < grid_->rowCount(); ++r)
    widest = std::max(widest, grid_->fontMetrics().horizontalAdvance(grid_->item(r, 0)->text()));
  // Wide enough for the widest name in full beside the value column and the scroll bar room.
  grid_->setMinimumWidth(widest + kNamePadding + ParameterTables::valueColumnWidth(id_) +
                         kGridRoom);
}

void ParameterGrid::rebuild() {
  const int rows = tables_.rowCount(id_);
  grid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    auto* name = new QTableWidgetItem(tables_.name(id_, r));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(r, 0, name);
  }
  if (editable_) keepNamesWhole();
  applyColumnWidths();
  refreshValues();
}

void ParameterGrid::refreshValues() {
  refreshing_ = true;
  // The smaller of the two counts covers a values signal that arrives before a queued rebuild has
  // resized the grid.
  const int rows = std::min(grid_->rowCount(), tables_.rowCount(id_));
  for (int r = 0; r < rows; ++r) {
    QTableWidgetItem* item = grid_->item(r, 1);
    // rebuild creates only the name items, so value items are made here on first need.
    if (!item) grid_->setItem(r, 1, item = new QTableWidgetItem);
    item->setText(tables_.cellText(id_, r));
  }
  refreshing_ = false;
  // Lamp colours are computed at paint time from the buffer, so the repaint is needed even where
  // the text did not change.
  grid_->viewport()->update();
}
