/*
 * Builds a window that plans a module search, runs it as a ModuleScanJob and turns the job's
 * queued events into progress, a results table and a final status line. start() turns the address
 * range and checked speeds into a ScanPlan, resets the view, creates a new job and connects its
 * eventsReady signal, queued, to showEvents, which handles what takeEvents returns in order.
 * running_, kept by setRunning and cleared in finished(), decides which controls are enabled.
 * useSelected writes the chosen row's module into the settings store, journals it, flushes and
 * asks for the port to be reopened. Closing or destroying the window stops the job.
 */
#include "link/ui/ModuleScanWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/ui/FormNames.h"
#include "link/LinkFlags.h"
#include "link/LinkKeys.h"
#include "link/WorkerCommands.h"

namespace {

// The position of a rate here is what goes into ScanPlan::speeds: start() pushes the index of each
// checked box, and the boxes are created in this order.
const char* const kRates[] = {"9600", "19200", "38400", "57600", "115200"};

// Only 1 and 2 name a parity; every other value, 0 included, reads as none.
QString parityText(int parity) {
  return parity == 1   ? QStringLiteral("чет(even)")
         : parity == 2 ? QStringLiteral("нечет(odd)")
                       : QStringLiteral("нет");
}

// Rounds up to whole seconds, so any remainder counts as a full second: 61001 ms gives 62 s, shown
// as 1 min 2 s; 999 ms gives 1 s; 0 gives 0 s.
QString leftText(uint32_t ms) {
  const uint32_t s = (ms + 999) / 1000;
  return s >= 60 ? QStringLiteral("осталось около %1 мин %2 с").arg(s / 60).arg(s % 60)
                 : QStringLiteral("осталось около %1 с").arg(s);
}

}  // namespace

// Qt::Window makes this a top-level window even when it has a parent.
ModuleScanWindow::ModuleScanWindow(const LinkContext& link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link) {
  setWindowTitle(QStringLiteral("Поиск модулей"));
  auto* layout = new QVBoxLayout(this);

  auto* plan = new QGroupBox(QStringLiteral("Что перебирать"), this);
  auto* grid = new QGridLayout(plan);
  first_ = new QSpinBox(plan);
  last_ = new QSpinBox(plan);
  // Both bounds may be set in either order; start() takes the smaller as the first address.
  for (QSpinBox* box : {first_, last_}) box->setRange(1, 247);
  first_->setValue(1);
  last_->setValue(247);
  grid->addWidget(new QLabel(QStringLiteral("Адреса с"), plan), 0, 0);
  grid->addWidget(first_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("по"), plan), 0, 2);
  grid->addWidget(last_, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Скорости, бит/с"), plan), 1, 0);
  auto* rates = new QHBoxLayout;
  // Each rate starts checked, so a search with untouched boxes tries every listed speed.
  for (const char* rate : kRates) {
    auto* box = new QCheckBox(QString::fromLatin1(rate), plan);
    box->setChecked(true);
    speeds_.push_back(box);
    rates->addWidget(box);
  }
  grid->addLayout(rates, 1, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Паритет и стоп-биты: все варианты; текущие "
                                            "настройки связи пробуются первыми"),
                             plan),
                  2, 0, 1, 4);
  layout->addWidget(plan);

  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(QStringLiteral("Начать поиск"), this);
  stop_ = new QPushButton(QStringLiteral("Стоп"), this);
  use_ = new QPushButton(QStringLiteral("Использовать"), this);
  use_->setToolTip(QStringLiteral(
      "Записать адрес и настройки связи выбранного модуля в «Параметры связи» программы"));
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  buttons->addStretch();
  buttons->addWidget(use_);
  layout->addLayout(buttons);

  progress_ = new QProgressBar(this);
  progress_->setValue(0);
  progress_->setTextVisible(false);  // nothing counted before a search
  layout->addWidget(progress_);
  state_ = new QLabel(this);
  state_->setWordWrap(true);
  layout->addWidget(state_);
  refused_ = new QLabel(this);
  refused_->setWordWrap(true);
  refused_->setStyleSheet(QStringLiteral("color: darkred"));
  refused_->hide();
  layout->addWidget(refused_);

  table_ = new QTableWidget(0, 6, this);
  table_->setHorizontalHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("Скорость"),
                                     QStringLiteral("Паритет"), QStringLiteral("Стоп-биты"),
                                     QStringLiteral("Версия"), QStringLiteral("Логика")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_, 1);

  connect(start_, &QPushButton::clicked, this, &ModuleScanWindow::start);
  connect(stop_, &QPushButton::clicked, this, &ModuleScanWindow::stop);
  connect(use_, &QPushButton::clicked, this, &ModuleScanWindow::useSelected);
  // Same rule as in setRunning, so a selection change and a change of run state leave Use in
  // agreement.
  connect(table_, &QTableWidget::itemSelectionChanged, this,
          [this] { use_->setEnabled(!running_ && !table_->selectedItems().isEmpty()); });
  // Initial state: Start on, Stop off, and Use off because the table is still empty.
  setRunning(false);
  resize(640, 480);

  nameForm({{this, "FormScan"}});
}

// A job left running after the window is gone would keep the worker busy with nobody to see it.
ModuleScanWindow::~ModuleScanWindow() {
  if (job_) job_->stop();
}

void ModuleScanWindow::setRunning(bool running) {
  running_ = running;
  start_->setEnabled(!running);
  stop_->setEnabled(running);
  use_->setEnabled(!running && !table_->selectedItems().isEmpty());
  first_->setEnabled(!running);
  last_->setEnabled(!running);
  for (QCheckBox* box : speeds_) box->setEnabled(!running);
}

// Does nothing while a search runs; otherwise validates the plan before touching the view, so a
// refused plan leaves the last results shown.
void ModuleScanWindow::start() {
  if (running_) return;
  ScanPlan plan;
  // Reversed bounds are accepted: first 200 and last 10 give the plan 10 to 200.
  plan.firstAddress = std::min(first_->value(), last_->value());
  plan.lastAddress = std::max(first_->value(), last_->value());
  plan.speeds.clear();
  for (size_t i = 0; i < speeds_.size(); ++i)
    if (speeds_[i]->isChecked()) plan.speeds.push_back(int(i));
  // With no speed checked the search does not start and the window stays idle; only the state line
  // changes.
  if (plan.speeds.empty()) {
    state_->setText(QStringLiteral("Отметьте хотя бы одну скорость"));
    return;
  }
  // found_ and the table rows are cleared together, so a row index stays the index of its module
  // in found_.
  found_.clear();
  table_->setRowCount(0);
  refused_->clear();
  refused_->hide();
  // A placeholder range until the first Setting or Progress event brings the real total.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("%v из %m"));
  progress_->setTextVisible(true);
  state_->setText(QStringLiteral("Ожидание порта: поиск начнётся, когда порт будет открыт"));
  setRunning(true);
  if (job_) job_->disconnect(this);  // a stopped search's last events are not this one's
  // Each search gets its own job; the previous one is only released here.
  job_ = ModuleScanJob::create();
  // Queued, so showEvents runs in this window's thread whenever the job signals.
  connect(job_.get(), &ModuleScanJob::eventsReady, this, &ModuleScanWindow::showEvents,
          Qt::QueuedConnection);
  job_->post(link_, plan);
}

// Handles every event takeEvents returns, in order; a call that finds none changes nothing.
void ModuleScanWindow::showEvents() {
  if (!job_) return;
  for (const ModuleScanJob::Event& e : job_->takeEvents()) {
    using E = ModuleScanJob::Event;
    switch (e.kind) {
      // A new setting also carries the counts, so the bar moves as the setting text changes.
      case E::Setting:
        state_->setText(QStringLiteral("Пробуются %1 бит/с, паритет %2, стоп-битов %3")
                            .arg(e.setting.baud())
                            .arg(parityText(e.setting.parity))
                            .arg(e.setting.stopBitCount()));
        showProgress(e.done, e.total, e.leftMs);
        break;
      case E::Progress:
        showProgress(e.done, e.total, e.leftMs);
        break;
      case E::Found:
        addFound(e.module);
        break;
      // Refusals accumulate one per line across the search; only start() clears them.
      case E::Refused:
        refused_->setText(refused_->text() +
                          QStringLiteral("Порт не принял %1 бит/с, паритет %2, стоп-битов %3: "
                                         "%4\n")
                              .arg(e.setting.baud())
                              .arg(parityText(e.setting.parity))
                              .arg(e.setting.stopBitCount())
                              .arg(e.why));
        refused_->show();
        break;
      // Replaces the refusal text instead of appending to it.
      case E::AddressesOnly:
        refused_->setText(
            QStringLiteral("Скорость, паритет и стоп-биты сервера "
                           "последовательных портов задаются в нём самом: "
                           "перебираются только адреса\n"));
        refused_->show();
        break;
      case E::Finished:
        finished(e.outcome);
        break;
    }
  }
}

void ModuleScanWindow::stop() {
  if (!job_) return;
  // A search still waiting for the port (it never opened) ends here; one that runs ends with
  // the job's own report.
  if (job_->stop() && running_) finished(ModuleScan::Outcome::Stopped);
}

// Stops first, so closing the window in any way ends the search.
void ModuleScanWindow::closeEvent(QCloseEvent* event) {
  stop();
  QWidget::closeEvent(event);
}

// Escape with no modifier closes the window, and through closeEvent stops the search; other keys
// go to the base class.
void ModuleScanWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The range is at least 0 to 1, because a range of 0 to 0 would turn the bar into a busy
// indicator. Example: done 30, total 120, leftMs 45000 shows "30 из 120, осталось около 45 с".
void ModuleScanWindow::showProgress(int done, int total, uint32_t leftMs) {
  progress_->setRange(0, std::max(1, total));
  progress_->setValue(done);
  progress_->setFormat(QStringLiteral("%v из %m, ") + leftText(leftMs));
}

// The new row is appended at the same index as the module in found_, which useSelected relies on.
// A missing firmware shows a dash; firmware 2 with revision 5 shows "2.5", and with revision 0
// shows "2".
void ModuleScanWindow::addFound(const FoundModule& m) {
  found_.push_back(m);
  const int row = table_->rowCount();
  table_->insertRow(row);
  const QString version = !m.firmware ? QStringLiteral("—")
                          : m.revision != 0
                              ? QStringLiteral("%1.%2").arg(*m.firmware).arg(m.revision)
                              : QString::number(*m.firmware);
  // A bench address shows its name beside it, for example address 16 named R16 reads "16 (R16)".
  const auto bench = benchModules_.constFind(uint8_t(m.address));
  const bool benchModule = bench != benchModules_.cend();
  const QString cells[] = {benchModule ? QStringLiteral("%1 (%2)").arg(m.address).arg(*bench)
                                       : QString::number(m.address),
                           QString::number(m.setting.baud()),
                           parityText(m.setting.parity),
                           QString::number(m.setting.stopBitCount()),
                           version,
                           m.logic ? QString::number(*m.logic) : QStringLiteral("—")};
  for (int c = 0; c < 6; ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    // A bench module answers as a module does, but the program must not talk to it as one.
    if (benchModule) {
      // Enabled but not selectable, so a bench row cannot become the selection that turns Use on.
      item->setFlags(Qt::ItemIsEnabled);
      item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      item->setToolTip(
          QStringLiteral("Модуль стенда %1: не может быть модулем программы").arg(*bench));
    }
    table_->setItem(row, c, item);
  }
}

// Finished fills the bar; Stopped keeps the count reached but drops the time-left text; PortFailed
// leaves the bar as it was last shown.
void ModuleScanWindow::finished(ModuleScan::Outcome outcome) {
  setRunning(false);
  const QString count = QStringLiteral("найдено модулей: %1").arg(found_.size());
  switch (outcome) {
    case ModuleScan::Outcome::Finished:
      progress_->setValue(progress_->maximum());
      progress_->setFormat(QStringLiteral("%v из %m"));
      state_->setText(QStringLiteral("Поиск закончен, ") + count);
      break;
    case ModuleScan::Outcome::Stopped:
      progress_->setFormat(QStringLiteral("%v из %m"));
      state_->setText(QStringLiteral("Поиск остановлен, ") + count);
      break;
    case ModuleScan::Outcome::PortFailed:
      state_->setText(QStringLiteral("Нет связи с портом, ") + count);
      break;
  }
}

// Refused while a search runs, with no selection, with a row outside found_, or for a bench
// address; each refusal changes nothing.
bool ModuleScanWindow::useSelected() {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  if (running_ || items.isEmpty()) return false;
  const int row = items.first()->row();
  if (row < 0 || size_t(row) >= found_.size()) return false;
  const FoundModule& m = found_[size_t(row)];
  if (benchModules_.contains(uint8_t(m.address))) return false;
  using namespace linkkeys;
  // The four values are written under the link keys before the flush and before the reopen
  // request.
  link_.mem.writeInteger(kAddress, m.address);
  link_.mem.writeInteger(kSpeed, m.setting.speed);
  link_.mem.writeInteger(kParity, m.setting.parity);
  link_.mem.writeInteger(kStopBits, m.setting.stopBits);
  link_.journal.append(QStringLiteral("Параметры связи программы из поиска модулей: адрес %1, "
                                      "скорость %2, чётность %3, стоп-биты %4")
                           .arg(m.address)
                           .arg(m.setting.baud())
                           .arg(parityText(m.setting.parity))
                           .arg(m.setting.stopBitCount()));
  flushOrReport(link_.mem, link_.prompter);
  link_.commands.reopenPort();
  state_->setText(QStringLiteral("Модуль %1 (%2 бит/с) используется программой")
                      .arg(m.address)
                      .arg(m.setting.baud()));
  return true;
}
