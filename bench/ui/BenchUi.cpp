/*
 * Wires the bench test tab and the control tab's bench tool bar to the shared bench state and the
 * worker commands. The constructor builds both tool bars over their own button states, the result
 * grid view, the dialogs and the protocol window. It then connects each button to a handler that
 * asks the worker or edits shared settings. Settings texts go from the edits into TestSettings as
 * they are typed, and back into the edits when TestSettings reports a load. A timer polls the
 * worker's flags so that Start, Stop and the serial and operator fields follow whether a test
 * runs.
 */
#include "bench/ui/BenchUi.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "bench/BenchBus.h"
#include "bench/BenchKeys.h"
#include "bench/ReportArchive.h"
#include "bench/TestProtocol.h"
#include "bench/TestRunner.h"
#include "bench/ui/BenchToolBar.h"
#include "bench/ui/CurrentWindowsDialog.h"
#include "bench/ui/ProtocolsWindow.h"
#include "bench/ui/ResultGridView.h"
#include "bench/ui/TestPage.h"
#include "bench/ui/TestStepsDialog.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/CommThread.h"
#include "link/LinkFlags.h"
#include "link/WorkerActivity.h"
#include "link/WorkerCommands.h"

namespace {

// One caption per relay, read from section buttons_r4 with keys b1, b2 and so on; a missing key
// gives the relay's number as text.
QStringList relayCaptions(const SettingsStore& tp) {
  QStringList captions;
  for (int k = 1; k <= BenchButtons::kRelays; ++k)
    captions << tp.readString(QStringLiteral("buttons_r4"), QStringLiteral("b%1").arg(k),
                              QString::number(k));
  return captions;
}

// How often the buttons look whether a test runs: the worker ends it without telling.
constexpr int kRunningWatchMs = 250;

}  // namespace

BenchUi::BenchUi(const BenchContext& ctx, TestPage* page, QToolBar* controlTabToolBar,
                 QWidget* window)
    : QObject(window), ctx_(ctx), page_(page) {
  const QStringList captions = relayCaptions(ctx_.tp);
  // 5 and 22 (26 and 39 for the control tab) are the first numbers of the input and relay buttons'
  // object names, so the test tab has ToolButton5 onward and ToolButton22 onward.
  testTabBar_ = new BenchToolBar(page_->benchToolBar(), ctx_.state.testTabButtons, 5, 22, captions);
  controlTabBar_ =
      new BenchToolBar(controlTabToolBar, ctx_.state.controlTabButtons, 26, 39, captions);
  for (BenchToolBar* bar : {testTabBar_, controlTabBar_}) {
    connect(bar, &BenchToolBar::inputsClicked, this, &BenchUi::inputsClicked);
    connect(bar, &BenchToolBar::relaysClicked, this, &BenchUi::relaysClicked);
  }
  new ResultGridView(page_->stringGridTest(), ctx_.state.grid);
  connect(&ctx_.state.grid, &ResultGrid::stepProgressChanged, page_, &TestPage::showStepProgress,
          Qt::QueuedConnection);
  currentWindow_ = new CurrentWindowsDialog(ctx_.tp, window);
  steps_ = new TestStepsDialog(window);
  protocols_ = new ProtocolsWindow(ReportArchive::folder(ctx_.tp.path()), window);
  // Every run of the window leaves its protocol as PDF beside its report.
  ctx_.state.writeProtocol = &TestProtocol::write;
  page_->editOperator()->setText(ctx_.tp.readString(benchkeys::kOperator));

  connect(page_, &TestPage::shown, this, &BenchUi::testTabShown);
  connect(page_->buttonStart(), &QPushButton::clicked, this, &BenchUi::startTest);
  connect(page_->buttonStop(), &QPushButton::clicked, this, &BenchUi::stopTest);
  connect(page_->buttonReset(), &QPushButton::clicked, this, &BenchUi::askBenchReset);
  connect(page_->button24V(), &QPushButton::clicked, this, &BenchUi::selectSupply24V);
  connect(page_->button220V(), &QPushButton::clicked, this, &BenchUi::selectSupply220V);
  connect(page_->buttonCurrentWindow(), &QPushButton::clicked, this, &BenchUi::editCurrentWindows);
  connect(page_->buttonSteps(), &QPushButton::clicked, this, &BenchUi::editTestSteps);
  connect(page_->buttonProtocols(), &QPushButton::clicked, this, &BenchUi::showProtocols);
  connect(page_, &TestPage::diagramByTestToggled, this,
          [this](bool on) { ctx_.operation.state.diagram.drawTestRuns = on; });
  connectSettings();

  runningWatch_ = new QTimer(this);
  runningWatch_->setInterval(kRunningWatchMs);
  connect(runningWatch_, &QTimer::timeout, this, &BenchUi::showRunning);
  runningWatch_->start();
  // Called once so the buttons are right before the first tick.
  showRunning();
}

void BenchUi::connectSettings() {
  TestSettings& settings = ctx_.state.settings;
  for (int e = 0; e < TestSettings::EditCount; ++e)
    connect(page_->edit(TestSettings::Edit(e)), &QLineEdit::textEdited, this,
            [&settings, e](const QString& text) { settings.setText(TestSettings::Edit(e), text); });
  connect(page_->stringGridCodes(), &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) {
            // itemChanged also fires for the setItem calls in showSettings; this flag keeps them
            // from writing back into the settings.
            if (showingSettings_) return;
            QTableWidget* grid = page_->stringGridCodes();
            const int row = item->row();
            const auto text = [&](int column) {
              const QTableWidgetItem* cell = grid->item(row, column);
              // A cell never filled has no item and reads as empty text.
              return cell ? cell->text() : QString();
            };
            ctx_.state.settings.setCode(row, {text(0), text(1)});
          });
  // Queued: the edits are refilled from the event loop after load returns.
  connect(&settings, &TestSettings::loaded, this, &BenchUi::showSettings, Qt::QueuedConnection);
}

void BenchUi::showSettings() {
  showingSettings_ = true;
  const TestSettings& settings = ctx_.state.settings;
  for (int e = 0; e < TestSettings::EditCount; ++e)
    page_->edit(TestSettings::Edit(e))->setText(settings.text(TestSettings::Edit(e)));
  const QVector<TestSettings::CodeRow> codes = settings.codes();
  QTableWidget* grid = page_->stringGridCodes();
  // Rows beyond the new count are dropped, and every remaining cell gets a new item.
  grid->setRowCount(int(codes.size()));
  for (int r = 0; r < codes.size(); ++r) {
    grid->setItem(r, 0, new QTableWidgetItem(codes[r].name));
    grid->setItem(r, 1, new QTableWidgetItem(codes[r].code));
  }
  showingSettings_ = false;
}

void BenchUi::showRunning() {
  const bool running = ctx_.link().flags.testRunning;
  // The worker still finishing a run would refuse a start; another long job (a search, the log
  // read) leaves Start pressable, and the press says what holds the worker.
  page_->buttonStart()->setEnabled(!running && ctx_.link().activity.job() != CommThread::testJob());
  page_->buttonStop()->setEnabled(running);
  page_->editSerial()->setReadOnly(running);
  page_->editOperator()->setReadOnly(running);
}

void BenchUi::testTabShown() {
  ctx_.state.grid.setHeaders();
  // The settings shown are those of the run in progress; tp.ini gets them at its start.
  if (!ctx_.link().flags.testRunning) ctx_.state.settings.load(ctx_.tp);
  ctx_.link().commands.ask(WorkerCommands::InputMap);
}

void BenchUi::startTest() {
  // A run asked for now would begin to move the drive only when the job in hand is over.
  const QString refused = ctx_.link().activity.refusal(QStringLiteral("Испытание не начато"));
  // A non-empty refusal means the worker is busy with another job; nothing is started.
  if (!refused.isEmpty()) {
    ctx_.link().prompter.showMessage(QStringLiteral("ВНИМАНИЕ!"), refused, Prompter::Icon::Warning);
    return;
  }
  QString refusal;
  // A failed start with empty refusal text shows no message here.
  if (TestRunner::startTest(ctx_, page_->editSerial()->text(), page_->editOperator()->text(),
                            &refusal))
    showRunning();
  else if (!refusal.isEmpty())
    ctx_.link().prompter.showMessage(QStringLiteral("Ошибка"), refusal, Prompter::Icon::Error);
}

void BenchUi::stopTest() {
  TestRunner::stopTest(ctx_);
  showRunning();
}

void BenchUi::askBenchReset() { ctx_.link().commands.resetBench(); }

void BenchUi::selectSupply24V() { ctx_.link().commands.selectSupply(WorkerCommands::Supply::V24); }

void BenchUi::selectSupply220V() {
  ctx_.link().commands.selectSupply(WorkerCommands::Supply::V220);
}

void BenchUi::editCurrentWindows() { currentWindow_->exec(); }

void BenchUi::editTestSteps() {
  // The poll timer is stopped before the steps dialog opens and is not restarted here.
  ctx_.link().status.setPollTimerActive(false);
  steps_->edit(ctx_.tp);
}

void BenchUi::showProtocols() {
  // An already visible window reloads its list; a hidden one is only shown and brought to the
  // front.
  if (protocols_->isVisible()) protocols_->reload();
  protocols_->show();
  protocols_->raise();
  protocols_->activateWindow();
}

void BenchUi::inputsClicked(uint16_t pressed) {
  ctx_.link().commands.setBenchOutputs(
      WorkerCommands::BenchModule::R16,
      BenchButtons::r16Word(pressed, ctx_.tp, BenchBus(ctx_).variant()));
}

void BenchUi::relaysClicked(uint8_t pressed) {
  // The relay mask becomes the D8R4 output word through d8r4Word.
  ctx_.link().commands.setBenchOutputs(WorkerCommands::BenchModule::D8R4,
                                       BenchButtons::d8r4Word(pressed));
}
