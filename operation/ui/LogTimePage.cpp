/*
 * Builds the page of the module's event log and clock. The log group sits on the left and takes
 * the spare width; the fixed-size clock and the editor of new date and time values are stacked on
 * the right. bind stores a copy of the context and connects the page to the log and clock state,
 * queued, so the show* methods repaint from that state. The widgets write user input back into the
 * state, or ask the worker for a command. Handlers of user actions do nothing before bind; the
 * show* methods are connected only in bind.
 */
#include "operation/ui/LogTimePage.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Prompter.h"
#include "core/ui/FormNames.h"
#include "core/ui/RussianInterface.h"
#include "link/WorkerCommands.h"
#include "operation/EventLog.h"
#include "operation/ModuleClockState.h"

namespace {

// Object names of the six clock fields, in the order of clockEdits_, year first.
const char* const kClockEditNames[] = {"EditYear", "EditMonth",  "EditDay",
                                       "EditHour", "EditMinute", "EditSecond"};

// Cells of the log table and the captions of the time grid are read-only.
QTableWidgetItem* fixedItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

LogTimePage::LogTimePage(QWidget* parent) : QWidget(parent) {
  // The clock keeps the width of its digits; the log table takes the rest.
  QWidget* clock = createClockDisplay();
  QWidget* newClock = createNewClockGroup();
  QWidget* log = createLogGroup();
  auto* right = new QVBoxLayout;
  right->addWidget(clock);
  right->addWidget(newClock);
  right->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(log, 1);
  layout->addLayout(right, 0);

  nameForm({{this, "TabSheetLogTime"},
            {log, "GroupBoxLog"},
            {keepLog_, "CheckBoxKeepLog"},
            {unreadCounterText_, "StaticText1"},
            {readLog_, "ButtonReadLog"},
            {readCount_, "EditReadCount"},
            {clear_, "ButtonClear"},
            {gridLog_, "StringGridLog"},
            {saveLog_, "ButtonSaveLog"},
            {clock, "PanelClock"},
            {newClock, "GroupBox12"},
            {gridTime_, "StringGridTime"},
            {updateDT_, "CheckBoxUpdateDT"},
            {setDateTime_, "ButtonSetDateTime"}});
  // The per-field editors sit in arrays, so they are named here and not in the list above.
  for (int i = 0; i < ModuleClockState::kRows; ++i) {
    clockEdits_[size_t(i)]->setObjectName(QString::fromLatin1(kClockEditNames[i]));
    newValueEdits_[size_t(i)]->setObjectName(QStringLiteral("StringGridTimeValue%1").arg(i));
  }
}

LogTimePage::~LogTimePage() = default;

QWidget* LogTimePage::createLogGroup() {
  auto* group = new QGroupBox(QStringLiteral("Журнал"), this);
  keepLog_ = new QCheckBox(QStringLiteral("Вести журнал"), group);
  unreadCounterText_ = new QLabel(group);
  readLog_ = new QPushButton(QStringLiteral("Прочитать записей:"), group);
  readCount_ = new QLineEdit(group);
  readCount_->setMaximumWidth(80);
  clear_ = new QPushButton(QStringLiteral("Очистить таблицу и обновить счетчик записей"), group);

  // Row 0 of the log is its header and has no row in the grid: a log of N rows fills N-1 grid
  // rows.
  gridLog_ = new QTableWidget(EventLogState::kInitialRows - 1, EventLogState::kColumns, group);
  // Row 0 of the log is the header; the grid's rows are the log's rows from 1 on.
  QStringList header;
  for (const QString& text : EventLogState::header()) header << text;
  gridLog_->setHorizontalHeaderLabels(header);
  gridLog_->verticalHeader()->hide();
  gridLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int c = 0; c < EventLogState::kColumns; ++c)
    gridLog_->setColumnWidth(c, EventLogState::kColumnWidths[size_t(c)]);
  saveLog_ = new QPushButton(QStringLiteral("Сохранить журнал..."), group);

  auto* counterRow = new QHBoxLayout;
  counterRow->addWidget(new QLabel(QStringLiteral("Непрочитано записей в журнале: "), group));
  counterRow->addWidget(unreadCounterText_);
  counterRow->addStretch(1);
  auto* readRow = new QHBoxLayout;
  readRow->addWidget(readLog_);
  readRow->addWidget(readCount_);
  readRow->addStretch(1);
  auto* saveRow = new QHBoxLayout;
  saveRow->addWidget(saveLog_);
  saveRow->addStretch(1);
  saveRow->addWidget(clear_);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(keepLog_);
  layout->addLayout(counterRow);
  layout->addLayout(readRow);
  layout->addWidget(gridLog_, 1);
  layout->addLayout(saveRow);
  return group;
}

QString LogTimePage::clockFontFamily() {
  const QString crystal = QStringLiteral("Crystal");
  // The family name is matched case-insensitively; without it, the system's fixed-width font is
  // used.
  if (QFontDatabase::families().contains(crystal, Qt::CaseInsensitive)) return crystal;
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QWidget* LogTimePage::createClockDisplay() {
  auto* panel = new QGroupBox(QStringLiteral("Текущие дата и время"), this);
  // A fixed size policy keeps the clock panel at the width of its digits, so only the log grows
  // with the window.
  panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QFont digits(clockFontFamily());
  digits.setPixelSize(35);
  digits.setBold(true);
  digits.setStyleHint(QFont::Monospace);
  QPalette look = palette();
  // Black base with green text for the clock digits.
  look.setColor(QPalette::Base, Qt::black);
  look.setColor(QPalette::Text, QColor(0, 255, 0));
  auto* grid = new QGridLayout(panel);
  const QStringList captions = ModuleClockState::captions();
  for (int i = 0; i < ModuleClockState::kRows; ++i) {
    auto* edit = new QLineEdit(ModuleClockState::notShown(), panel);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFont(digits);
    edit->setPalette(look);
    edit->setAlignment(Qt::AlignCenter);
    // Room for four digits of the year, two of the rest.
    const QFontMetrics metrics(digits);
    // The year field fits four digits and the others two, in the clock font, plus 16 pixels for
    // frame and margins.
    edit->setFixedWidth(
        metrics.horizontalAdvance(i == 0 ? QStringLiteral("0000") : QStringLiteral("00")) + 16);
    clockEdits_[size_t(i)] = edit;
    grid->addWidget(new QLabel(captions[i], panel), 0, i, Qt::AlignHCenter);
    grid->addWidget(edit, 1, i);
  }
  return panel;
}

QWidget* LogTimePage::createNewClockGroup() {
  auto* group = new QGroupBox(QStringLiteral("Новые дата и время"), this);
  // Column 0 holds the captions; column 1 holds a frameless line editor in every row, so the
  // values can be edited without starting a cell edit.
  gridTime_ = new QTableWidget(ModuleClockState::kRows, 2, group);
  gridTime_->horizontalHeader()->hide();
  gridTime_->verticalHeader()->hide();
  gridTime_->setColumnWidth(0, 90);
  gridTime_->setColumnWidth(1, 90);
  const QStringList captions = ModuleClockState::captions();
  for (int r = 0; r < ModuleClockState::kRows; ++r) {
    gridTime_->setItem(r, 0, fixedItem(captions[r]));
    auto* edit = new QLineEdit(gridTime_);
    edit->setFrame(false);
    gridTime_->setCellWidget(r, 1, edit);
    newValueEdits_[size_t(r)] = edit;
  }
  // Sized to exactly its rows and two 90-pixel columns plus the frame, so the grid never needs
  // scroll bars.
  gridTime_->setFixedHeight(gridTime_->verticalHeader()->length() + 2 * gridTime_->frameWidth());
  gridTime_->setFixedWidth(180 + 2 * gridTime_->frameWidth());
  updateDT_ = new QCheckBox(QStringLiteral("Обновлять"), group);
  // Checked by default; bind copies this into the clock state, since toggled fires only on a
  // change.
  updateDT_->setChecked(true);
  setDateTime_ = new QPushButton(QStringLiteral("Записать"), group);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(updateDT_);
  buttons->addStretch(1);
  buttons->addWidget(setDateTime_);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(gridTime_);
  layout->addLayout(buttons);
  return group;
}

void LogTimePage::bind(const OperationContext& ctx) {
  // The page keeps its own copy of the context; the handlers check this pointer to tell whether
  // the page is bound.
  ctx_ = std::make_unique<OperationContext>(ctx);
  // Connections are made before the first fill, so no change of the state is missed between the
  // two.
  connectCore();
  ctx_->state.clock.updateFromPc = updateDT_->isChecked();
  // Starting at row 1 fills the whole grid from the current log.
  showLogRows(1);
  showLogTexts();
  showKeepLog();
  showModuleClock();
  showNewValues();
}

void LogTimePage::connectCore() {
  EventLogState& log = ctx_->state.log;
  ModuleClockState& clock = ctx_->state.clock;
  // Queued connections: each slot runs later from the page's event loop, not inside the emitter's
  // call.
  connect(&log, &EventLogState::rowsChanged, this, &LogTimePage::showLogRows, Qt::QueuedConnection);
  connect(&log, &EventLogState::textsChanged, this, &LogTimePage::showLogTexts,
          Qt::QueuedConnection);
  connect(&log, &EventLogState::keepLogChanged, this, &LogTimePage::showKeepLog,
          Qt::QueuedConnection);
  connect(&clock, &ModuleClockState::displayChanged, this, &LogTimePage::showModuleClock,
          Qt::QueuedConnection);
  connect(&clock, &ModuleClockState::newValuesChanged, this, &LogTimePage::showNewValues,
          Qt::QueuedConnection);

  // clicked, unlike toggled, fires only on the user's click, so setting the box from the state
  // never sends a job.
  connect(keepLog_, &QCheckBox::clicked, this, &LogTimePage::switchKeepLog);
  // textEdited fires only for the user's typing, not for setText in showLogTexts, so the two don't
  // feed each other.
  connect(readCount_, &QLineEdit::textEdited, this,
          [this](const QString& text) { ctx_->state.log.storeReadCountText(text); });
  connect(readLog_, &QPushButton::clicked, this, &LogTimePage::readLog);
  connect(clear_, &QPushButton::clicked, this, &LogTimePage::clearLogTable);
  connect(saveLog_, &QPushButton::clicked, this, &LogTimePage::saveLogToFile);
  connect(setDateTime_, &QPushButton::clicked, this, &LogTimePage::setModuleClock);
  connect(updateDT_, &QCheckBox::toggled, this,
          [this](bool on) { ctx_->state.clock.updateFromPc = on; });
  for (int r = 0; r < ModuleClockState::kRows; ++r)
    connect(newValueEdits_[size_t(r)], &QLineEdit::textEdited, this,
            [this, r](const QString& text) { ctx_->state.clock.storeNewValue(r, text.trimmed()); });
}

void LogTimePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window restored from the task bar does not count as choosing the tab.
  if (event->spontaneous()) return;
  logTabShown();
  emit shown();
}

void LogTimePage::logTabShown() {
  // Raises the command by its id; the work itself is done by the worker.
  if (ctx_) ctx_->link().commands.ask(WorkerCommands::LogTab);
}

void LogTimePage::switchKeepLog(bool checked) {
  if (!ctx_) return;
  // The job captures a copy of the context and the checked state, so it depends on neither the
  // page nor ctx_ when it runs.
  const OperationContext ctx = *ctx_;
  ctx.link().commands.post([ctx, checked] { EventLog(ctx).keepLogClicked(checked); });
}

void LogTimePage::readLog() {
  if (ctx_) ctx_->link().commands.ask(WorkerCommands::ReadLog);
}

void LogTimePage::stopReadingLog() {
  // Sets only the stop flag in the log state.
  if (ctx_) ctx_->state.log.stopRequest = true;
}

void LogTimePage::clearLogTable() {
  if (ctx_) ctx_->link().commands.ask(WorkerCommands::ClearLog);
}

void LogTimePage::setModuleClock() {
  if (ctx_) ctx_->link().commands.ask(WorkerCommands::SetClock);
}

void LogTimePage::saveLogToFile() {
  if (!ctx_) return;
  // The working directory is restored after the dialog, whether it was accepted or not, because
  // the dialog may change it.
  const QString workingDirectory = QDir::currentPath();
  QFileDialog dialog(this, QStringLiteral("Сохранить журнал"), workingDirectory);
  // Not the platform's dialog: the same everywhere, and tests can answer it offscreen.
  dialog.setObjectName(QStringLiteral("SaveDialogLog"));
  // prepareFileDialog is applied before the mode, filter and suffix set here.
  prepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Файлы CSV (*.csv)"));
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  QDir::setCurrent(workingDirectory);
  if (accepted) saveLogFile(dialog.selectedFiles().constFirst());
}

bool LogTimePage::saveLogFile(const QString& path) {
  // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed save
  // leaves any existing file untouched.
  QSaveFile file(path);
  // write returns -1 on failure; the error shown is the one reported by the save file.
  if (file.open(QIODevice::WriteOnly) && file.write(ctx_->state.log.toCsv()) >= 0 && file.commit())
    return true;
  ctx_->link().prompter.showMessage(
      QStringLiteral("Ошибка"),
      QStringLiteral("Не удалось сохранить журнал в файл %1: %2").arg(path, file.errorString()),
      Prompter::Icon::Error);
  return false;
}

// Fills the grid from log row max(1, firstRow) on; rows before it keep their cells. With 15 log
// rows and firstRow 10 the grid gets 14 rows and log rows 10 to 14 go to grid rows 9 to 13.
void LogTimePage::showLogRows(int firstRow) {
  const EventLogState& log = ctx_->state.log;
  const int rows = log.rowCount();
  gridLog_->setRowCount(rows - 1);
  for (int r = std::max(1, firstRow); r < rows; ++r) {
    const EventLogState::Row cells = log.row(r);
    for (int c = 0; c < EventLogState::kColumns; ++c) {
      QTableWidgetItem* item = gridLog_->item(r - 1, c);
      // Cells are created on first use, for rows added by setRowCount.
      if (!item) gridLog_->setItem(r - 1, c, item = fixedItem(QString()));
      item->setText(cells[size_t(c)]);
    }
  }
}

void LogTimePage::showLogTexts() {
  const EventLogState& log = ctx_->state.log;
  unreadCounterText_->setText(log.counterText());
  const QString count = log.readCountText();
  // The count is written only when it differs, so an editor the user is typing in is not reset.
  if (readCount_->text() != count) readCount_->setText(count);
}

void LogTimePage::showKeepLog() {
  // Signals of the box are blocked while the state's value is copied in.
  const QSignalBlocker quiet(keepLog_);
  keepLog_->setChecked(ctx_->state.log.keepLog() > 0);
}

void LogTimePage::showModuleClock() {
  const QStringList texts = ctx_->state.clock.displayTexts();
  for (int i = 0; i < ModuleClockState::kRows; ++i) clockEdits_[size_t(i)]->setText(texts[i]);
}

void LogTimePage::showNewValues() {
  const QStringList values = ctx_->state.clock.newValues();
  for (int r = 0; r < ModuleClockState::kRows; ++r) {
    QLineEdit* edit = newValueEdits_[size_t(r)];
    // Only changed values are written, which leaves an editor being typed in as it is.
    if (edit->text() != values[r]) edit->setText(values[r]);
  }
}
