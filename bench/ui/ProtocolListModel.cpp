/*
 * A table model over the archived runs: it keeps the whole history, the filter, and the indices
 * the filter selects, and shows those runs newest first. Both setters reset the model and
 * recompute the selection, so views reread everything. Most cells give the same text for display
 * and tooltip. The exceptions are a serial taken from a damaged record's file name, which the
 * tooltip explains, and the file column, which shows the name but tips the full path.
 */
#include "bench/ui/ProtocolListModel.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>

namespace {

// A damaged record whose head gives no number: the one its file's name carries is shown.
bool serialByName(const ArchivedRun& run) {
  return run.damaged() && run.serial.isEmpty() && !run.serialInName.isEmpty();
}

}  // namespace

ProtocolListModel::ProtocolListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ProtocolListModel::setHistory(RunHistory history) {
  beginResetModel();
  history_ = std::move(history);
  selection_ = history_.select(filter_);
  endResetModel();
}

void ProtocolListModel::setFilter(const HistoryFilter& filter) {
  beginResetModel();
  filter_ = filter;
  selection_ = history_.select(filter_);
  endResetModel();
}

const ArchivedRun& ProtocolListModel::runAt(int row) const {
  // Newest first: the last of the selection at the top.
  return history_.runs()[selection_[selection_.size() - 1 - row]];
}

int ProtocolListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(selection_.size());
}

int ProtocolListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProtocolListModel::data(const QModelIndex& index, int role) const {
  // Rows past the selection give an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ArchivedRun& run = runAt(index.row());
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case When:
        return run.started.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
      case Serial:
        if (serialByName(run))
          return role == Qt::ToolTipRole ? QStringLiteral("%1 — по имени файла: протокол повреждён")
                                               .arg(run.serialInName)
                                         : run.serialInName;
        return run.serial;
      case Operator:
        return run.operatorName;
      case Outcome:
        return run.damaged() ? QStringLiteral("ПОВРЕЖДЁН: ") + run.damage
                             : TestRecord::outcomeText(*run.outcome);
      case File:
        return role == Qt::ToolTipRole ? run.file : QFileInfo(run.file).fileName();
    }
  }
  if (role == Qt::ForegroundRole && index.column() == Serial && serialByName(run))
    return QBrush(QColor(0x80, 0x80, 0x80));
  if (role == Qt::ForegroundRole && index.column() == Outcome) {
    // A damaged record is red like a failure; an outcome that is neither passed nor failed keeps
    // the view's default colour.
    if (run.damaged() || run.outcome == TestRecord::Outcome::Failed)
      return QBrush(QColor(0xb0, 0x00, 0x00));
    if (run.outcome == TestRecord::Outcome::Passed) return QBrush(QColor(0x1b, 0x7a, 0x33));
  }
  return {};
}

QVariant ProtocolListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  // The list tells when a run started; the file's name carries when it ended.
  static const char* const titles[ColumnCount] = {"Начало", "Заводской номер", "Оператор", "Итог",
                                                  "Файл"};
  static const char* const tips[ColumnCount] = {
      "Дата и время начала испытания", nullptr, nullptr, nullptr,
      "Имя файла: заводской номер, дата и время конца испытания"};
  if (role == Qt::DisplayRole) return QString::fromUtf8(titles[section]);
  // Only the first and last columns have tips; a null entry gives none.
  if (role == Qt::ToolTipRole && tips[section]) return QString::fromUtf8(tips[section]);
  return {};
}
