/*
 * Shows the test runs read from a reports folder, filtered by period, serial number and outcome,
 * with totals of the shown runs beneath them. The constructor builds the filter row, the grid
 * (makeGrid) and the labels (makeTotals), then connects every filter control to applyFilter and
 * "Обновить" to reload. reload reads the whole archive into the model's history and then calls
 * applyFilter, which pushes filter() into the model and recomputes the totals from the model's
 * selection. showEvent calls reload, so each showing re-reads the folder. A double click goes to
 * openRow, which finds the run's PDF and passes it to opener_; setOpener can replace opener_.
 */
#include "bench/ui/ProtocolsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "bench/TestReport.h"
#include "bench/ui/ProtocolListModel.h"
#include "core/ui/MessageBoxes.h"

namespace {

// Builds a date edit owned by `parent` with a calendar popup and a day.month.year display, and
// uses `name` as its object name.
QDateEdit* dateEdit(QWidget* parent, const char* name, const QDate& date) {
  auto* edit = new QDateEdit(date, parent);
  edit->setObjectName(QLatin1String(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return edit;
}

// The outcome combo lists these in this order after its "Все" item, and filter() maps combo item i
// to kOutcomes[i - 1]. Reordering or inserting entries changes which outcome each item selects.
constexpr TestRecord::Outcome kOutcomes[] = {
    TestRecord::Outcome::Passed, TestRecord::Outcome::Failed, TestRecord::Outcome::Aborted,
    TestRecord::Outcome::BenchFault, TestRecord::Outcome::Interrupted};

}  // namespace

ProtocolsWindow::ProtocolsWindow(const QString& reportsFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(reportsFolder) {
  setObjectName(QStringLiteral("FormProtocols"));
  setWindowTitle(QStringLiteral("Протоколы"));
  // QDesktopServices returns false when no application takes the file URL, and openRow reports
  // that case as a missing PDF viewer.
  opener_ = [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  };

  // The period starts at the first of the current month and ends today: on 17.05.2024 that is
  // 01.05.2024 to 17.05.2024. The checkbox starts unchecked, so these dates do not filter until it
  // is ticked.
  const QDate today = QDate::currentDate();
  period_ = new QCheckBox(QStringLiteral("Период с"), this);
  period_->setObjectName(QStringLiteral("CheckBoxPeriod"));
  since_ = dateEdit(this, "DateEditSince", QDate(today.year(), today.month(), 1));
  until_ = dateEdit(this, "DateEditUntil", today);
  serial_ = new QLineEdit(this);
  serial_->setObjectName(QStringLiteral("EditSerialFilter"));
  serial_->setClearButtonEnabled(true);
  serial_->setPlaceholderText(QStringLiteral("все"));
  outcome_ = new QComboBox(this);
  outcome_->setObjectName(QStringLiteral("ComboBoxOutcome"));
  outcome_->addItem(QStringLiteral("Все"));
  // Item 0 "Все" means any outcome; the outcome items follow from index 1.
  for (TestRecord::Outcome o : kOutcomes) outcome_->addItem(TestRecord::outcomeText(o));
  refresh_ = new QPushButton(QStringLiteral("Обновить"), this);
  refresh_->setObjectName(QStringLiteral("ButtonRefresh"));

  auto* filters = new QHBoxLayout;
  filters->addWidget(period_);
  filters->addWidget(since_);
  filters->addWidget(new QLabel(QStringLiteral("по"), this));
  filters->addWidget(until_);
  filters->addSpacing(12);
  filters->addWidget(new QLabel(QStringLiteral("Заводской номер"), this));
  filters->addWidget(serial_, 1);
  filters->addWidget(new QLabel(QStringLiteral("Итог"), this));
  filters->addWidget(outcome_);
  filters->addWidget(refresh_);

  makeGrid();
  makeTotals();
  auto* hint = new QLabel(QStringLiteral("Двойной щелчок открывает протокол (PDF)."), this);
  hint->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(grid_, 1);
  layout->addWidget(totals_);
  layout->addWidget(yieldNote_);
  layout->addWidget(hint);
  // The size is in font units, 140 widths of 'x' by 36 line heights, so the window scales with the
  // font.
  const QFontMetrics fm = grid_->fontMetrics();
  resize(fm.horizontalAdvance(QLatin1Char('x')) * 140, fm.height() * 36);

  // Filter changes only re-filter the history already loaded; only reload reads the folder again.
  connect(period_, &QCheckBox::toggled, this, &ProtocolsWindow::applyFilter);
  connect(since_, &QDateEdit::dateChanged, this, &ProtocolsWindow::applyFilter);
  connect(until_, &QDateEdit::dateChanged, this, &ProtocolsWindow::applyFilter);
  connect(serial_, &QLineEdit::textChanged, this, &ProtocolsWindow::applyFilter);
  connect(outcome_, &QComboBox::currentIndexChanged, this, &ProtocolsWindow::applyFilter);
  connect(refresh_, &QPushButton::clicked, this, &ProtocolsWindow::reload);
  connect(grid_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { openRow(index.row()); });
  // This first call also disables the date edits to match the unchecked box. The folder is read
  // only when the window is shown.
  applyFilter();
}

// The list of runs: a row a run, columns as wide as their longest usual text.
void ProtocolsWindow::makeGrid() {
  model_ = new ProtocolListModel(this);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("GridProtocols"));
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  // Rows are 6 pixels taller than a text line, which leaves room for the focus frame.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setWordWrap(false);
  const QFontMetrics fm = grid_->fontMetrics();
  // Each width is measured on a sample of the longest usual text plus some padding. The operator
  // column gets three times its header, and the last column stretches.
  grid_->setColumnWidth(ProtocolListModel::When,
                        fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
  grid_->setColumnWidth(ProtocolListModel::Serial,
                        fm.horizontalAdvance(QStringLiteral("Заводской номер")) + 24);
  grid_->setColumnWidth(ProtocolListModel::Operator,
                        fm.horizontalAdvance(QStringLiteral("Оператор")) * 3);
  grid_->setColumnWidth(ProtocolListModel::Outcome,
                        fm.horizontalAdvance(QStringLiteral("НЕИСПРАВНОСТЬ СТЕНДА")) + 16);
}

// The totals of the runs shown, and what the first-pass yield counts.
void ProtocolsWindow::makeTotals() {
  totals_ = new QLabel(this);
  totals_->setObjectName(QStringLiteral("LabelTotals"));
  totals_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  totals_->setToolTip(QStringLiteral(
      "Записи — файлы протоколов в списке, по одному на испытание, повреждённые среди них.\n"
      "Изделия — разные заводские номера в списке (испытание без номера — отдельное изделие).\n"
      "Выход годных с первого раза — изделия списка, прошедшие своё первое испытание,\n"
      "из изделий списка, у которых оно было. Первое испытание изделия — его первое испытание\n"
      "с итогом ПРОЙДЕН или НЕ ПРОЙДЕН во всём архиве, даже вне отбора: испытание, прерванное\n"
      "оператором или неисправностью стенда, первым не считается."));
  yieldNote_ = new QLabel(
      QStringLiteral("Первое испытание изделия — его первое испытание с итогом ПРОЙДЕН или "
                     "НЕ ПРОЙДЕН; прерванные и неисправность стенда не в счёт."),
      this);
  yieldNote_->setObjectName(QStringLiteral("LabelYieldNote"));
  yieldNote_->setWordWrap(true);
  yieldNote_->setEnabled(false);
}

HistoryFilter ProtocolsWindow::filter() const {
  // An unchecked period leaves since and until unset, so the filter covers all dates.
  HistoryFilter f;
  if (period_->isChecked()) {
    f.since = since_->date();
    f.until = until_->date();
  }
  // The serial text goes in as typed; an empty field is the placeholder "все".
  f.serial = serial_->text();
  // Combo index 2 gives kOutcomes[1], Failed; index 0 leaves the outcome unset.
  if (outcome_->currentIndex() > 0) f.outcome = kOutcomes[outcome_->currentIndex() - 1];
  return f;
}

void ProtocolsWindow::reload() {
  // The wait cursor covers only the folder read and is restored right after it, before the
  // re-filter.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The whole history is replaced, so runs removed from the folder disappear from the list.
  model_->setHistory(RunHistory(ReportArchive::read(folder_)));
  QApplication::restoreOverrideCursor();
  // Re-filters the new history so the rows and totals match the current controls.
  applyFilter();
}

void ProtocolsWindow::applyFilter() {
  // The date edits can be changed only while the period filter is on.
  since_->setEnabled(period_->isChecked());
  until_->setEnabled(period_->isChecked());
  model_->setFilter(filter());
  // The totals count only the runs the filter leaves in the model's selection, not the whole
  // archive.
  const HistoryTotals t = model_->history().totals(model_->selection());
  // The records by outcome, each in one field; then the units, counted apart.
  totals_->setText(QStringLiteral("Записей: %1   пройдено: %2   не пройдено: %3   прервано: %4   "
                                  "неисправность стенда: %5   повреждено: %6\n"
                                  "Изделий: %7   выход годных с первого раза: %8")
                       .arg(t.records)
                       .arg(t.passed)
                       .arg(t.failed)
                       .arg(t.aborted)
                       .arg(t.benchFault)
                       .arg(t.damaged)
                       .arg(t.units)
                       .arg(RunHistory::firstPassYieldText(t)));
}

void ProtocolsWindow::openRow(int row) {
  // A double click outside any row gives an invalid index whose row is -1, and this check drops
  // it.
  if (row < 0 || row >= model_->rowCount()) return;
  // The PDF path is derived from the run's report file, so the PDF is looked for beside that
  // report.
  const QString pdf = TestReport::protocolPath(model_->runAt(row).file);
  // A run without a PDF gets a warning that shows the expected path with native separators.
  if (!QFileInfo::exists(pdf)) {
    showMessageBox(
        this, QMessageBox::Warning, QStringLiteral("Протоколы"),
        QStringLiteral("Нет протокола PDF этого испытания:\n") + QDir::toNativeSeparators(pdf));
    return;
  }
  // opener_ returns false when it cannot open the file; the message then points to where the file
  // lies.
  if (!opener_(pdf))
    showMessageBox(this, QMessageBox::Warning, QStringLiteral("Протоколы"),
                   QStringLiteral("Не удалось открыть протокол: на этом компьютере нет "
                                  "программы, которая открывает файлы PDF.\n"
                                  "Протокол сохранён в файле:\n") +
                       QDir::toNativeSeparators(pdf));
}

void ProtocolsWindow::showEvent(QShowEvent* event) {
  // The base handler runs before the slow reload.
  QWidget::showEvent(event);
  reload();
}
