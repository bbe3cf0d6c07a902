/*
 * Builds the main window around one core: a tool bar, seven tabs, side and progress panels and a
 * status bar, with core signals connected to the widgets. The session starts only after the first
 * show: the access level is asked for, the tabs that level hides are hidden, and then the poll
 * timer and the worker start. Closing passes through mayClose, which may first wind down a running
 * production test and may ask about tables not yet written. It then passes through endSession,
 * which stops the timer and the worker, saves the window state and mem.ini, and closes the port.
 * When the system asks the program to end, every question becomes a journal line instead.
 */
#include "app/ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "BuildId.h"

#include "app/ui/GuideLauncher.h"
#include "app/ui/LinkIndicator.h"
#include "app/ui/ProgressPanel.h"
#include "app/ui/SidePanel.h"
#include "app/ui/ToolIcons.h"
#include "bench/TestRunner.h"
#include "bench/ui/BenchUi.h"
#include "bench/ui/TestPage.h"
#include "core/ui/FormNames.h"
#include "link/CommThread.h"
#include "link/LinkKeys.h"
#include "link/ui/BusMonitorWindow.h"
#include "link/ui/LinkSettingsActions.h"
#include "link/ui/ModuleScanWindow.h"
#include "operation/OperationKeys.h"
#include "operation/ui/ControlPage.h"
#include "operation/ui/DiagramPage.h"
#include "operation/ui/LogTimePage.h"
#include "params/FirmwareLayout.h"
#include "params/ui/ErrorsPage.h"
#include "params/ui/MainPage.h"
#include "params/ui/ServicePage.h"

namespace {

// Where the window was and which tab it showed, for the next run.
constexpr SettingKey kGeometry{"window", "geometry", ""};
// A value of -1 means no tab was saved. restoreActiveTab then keeps the tab that buildContents or
// the access level chose.
constexpr SettingKey kTab{"window", "tab", "-1"};
// Shown in the status bar's Version panel and in the about text.
const QString kProgramVersion = QStringLiteral("Версия ПО: 220.924");
// One width in pixels per status panel, indexed like StatusLine's panels. The last entry is only a
// minimum, because that panel stretches.
constexpr int kStatusPanelWidths[StatusLine::PanelCount] = {500, 300, 200, 100, 40};

}  // namespace

MainWindow::MainWindow(const QString& directory, std::unique_ptr<SerialLine> line, Clock& clock,
                       QWidget* parent)
    : QMainWindow(parent), prompter_(this), core_(directory, prompter_, std::move(line), clock) {
  QFont windowFont = font();
  windowFont.setFamily(QStringLiteral("Arial"));
  setFont(windowFont);
  resize(1280, 800);

  createToolBar();
  createPages();
  createStatusBar();
  pollTimer_ = new QTimer(this);
  // Form1 is the name GuideSections maps to the main-window section, which is used when the
  // current tab has no section of its own.
  nameForm({{this, "Form1"},
            {toolBar_, "ToolBar1"},
            {pages_, "PageControl1"},
            {statusBar(), "StatusBar1"},
            {pollTimer_, "Timer1"}});

  connectCoreState();
  connectPages();
  // Queued even on this thread: the lamp reads the online flag, which the caller may set
  // right after the text.
  connect(&core_.link.status, &StatusLine::textChanged, this, &MainWindow::showStatusText,
          Qt::QueuedConnection);
  connect(&core_.link.status, &StatusLine::passDurationChanged, sidePanel_,
          &SidePanel::showPassDuration);
  connect(
      &core_.operation.state.control, &ControlState::changed, this,
      [this] {
        // Queued, so the control page is updated from this window's event loop whichever thread
        // emits changed.
        controlPage_->showControl(core_.operation.state.control.commandText(),
                                  core_.operation.state.control.stateText());
      },
      Qt::QueuedConnection);
  // The status read fetches the block of the page the user looks at.
  connect(pages_, &QTabWidget::currentChanged, this,
          [this](int index) { core_.parameters.state.activePage = ParameterState::Page(index); });

  // Runs last, once the pages, status panels and connections exist, so the values it sets reach
  // widgets that are already connected.
  buildContents();
}

// The stores, the port and the worker go with the core; a question the worker still waits on
// is answered first, or the worker could not end.
MainWindow::~MainWindow() { prompter_.shutDown(); }

void MainWindow::createToolBar() {
  toolBar_ = addToolBar(QString());
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(24, 24));

  // Each button shows only its icon. The hint serves as both tooltip and text, and the icon-only
  // style hides the text.
  const auto addButton = [this](const char* name, const QString& hint, const QIcon& icon,
                                void (MainWindow::*handler)()) {
    auto* button = new QToolButton(toolBar_);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setText(hint);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->addWidget(button);
    connect(button, &QToolButton::clicked, this, handler);
  };
  addButton("ToolButton1", QStringLiteral("Параметры связи"),
            style()->standardIcon(QStyle::SP_DriveNetIcon), &MainWindow::openProgramLinkSettings);
  addButton("ToolButton2", QStringLiteral("Настройки программы"),
            style()->standardIcon(QStyle::SP_FileDialogDetailedView),
            &MainWindow::openProgramSettings);
  toolBar_->addSeparator();
  addButton("ToolButton3", QStringLiteral("Прервать связь"),
            style()->standardIcon(QStyle::SP_MediaStop), &MainWindow::suspendLink);
  addButton("ToolButton4", QStringLiteral("Восстановить связь"),
            style()->standardIcon(QStyle::SP_BrowserReload), &MainWindow::restoreLink);
  toolBar_->addSeparator();
  addButton("ToolButton38", QStringLiteral("Шрифт"), toolicons::font(), &MainWindow::chooseFont);
  addButton("ToolButtonTraffic", QStringLiteral("Обмен с модулями"), toolicons::exchange(),
            &MainWindow::openTrafficMonitor);
  addButton("ToolButtonScan", QStringLiteral("Поиск модулей"),
            style()->standardIcon(QStyle::SP_FileDialogContentsView), &MainWindow::openModuleScan);
  addButton("ToolButtonAbout", QStringLiteral("О программе"),
            style()->standardIcon(QStyle::SP_MessageBoxInformation), &MainWindow::showAbout);
  addButton("ToolButtonGuide", QStringLiteral("Справка"),
            style()->standardIcon(QStyle::SP_DialogHelpButton), &MainWindow::openGuide);
  // From here on the launcher filters every key press in the application, looking for F1.
  guide_ = new GuideLauncher(this);
}

void MainWindow::createPages() {
  auto* central = new QWidget(this);
  pages_ = new QTabWidget(central);
  mainPage_ = new MainPage;
  errorsPage_ = new ErrorsPage;
  servicePage_ = new ServicePage;
  logTimePage_ = new LogTimePage;
  controlPage_ = new ControlPage(core_.operation.context());
  diagramPage_ = new DiagramPage(core_.operation.context());
  testPage_ = new TestPage(core_.operation.state.diagram);
  // Tab order matters: on a tab change the tab index is cast straight to ParameterState::Page, so
  // these tabs must follow that enum's order.
  pages_->addTab(mainPage_, QStringLiteral("Основные"));
  pages_->addTab(errorsPage_, QStringLiteral("Ошибки"));
  pages_->addTab(servicePage_, QStringLiteral("Служебные"));
  pages_->addTab(logTimePage_, QStringLiteral("Журнал и время"));
  pages_->addTab(controlPage_, QStringLiteral("Управление"));
  pages_->addTab(diagramPage_, QStringLiteral("Диаграмма"));
  pages_->addTab(testPage_, QStringLiteral("Испытания"));

  sidePanel_ = new SidePanel(central);
  // A child of the tab widget rather than of the layout, so it is placed over the pages instead of
  // beside them.
  progressPanel_ = new ProgressPanel(pages_);

  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(pages_, 1);
  layout->addWidget(sidePanel_);
  setCentralWidget(central);
}

void MainWindow::createStatusBar() {
  QStatusBar* bar = statusBar();
  for (int i = 0; i < StatusLine::PanelCount; ++i) {
    // Each panel starts with the text StatusLine already holds for its index.
    auto* panel = new QLabel(core_.link.status.text(i), bar);
    panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const bool last = i == StatusLine::PanelCount - 1;
    // The last panel takes what is left of the bar, as status bars with panels do.
    if (last)
      panel->setMinimumWidth(kStatusPanelWidths[i]);
    else
      panel->setFixedWidth(kStatusPanelWidths[i]);
    bar->addWidget(panel, last ? 1 : 0);
    statusPanels_.append(panel);
  }
}

void MainWindow::buildContents() {
  // The stores are open: the core read them when it was created.
  core_.link.flags.moduleOnline = false;
  // The flags start cleared, so the lamp refreshed below shows the link as off until the link
  // reports otherwise.
  core_.link.flags.firmwareVersion = 0;

  setWindowTitle(core_.link.variant.title);

  captionProfileButtons();
  buildTables();

  // The diagram's manual-clear choice is read from mem.ini, where any nonzero value means on.
  // endSession writes it back as 1 or 0.
  diagramPage_->setClearsManually(
      core_.link.mem.readInteger(operationkeys::kClearDiagramManually) != 0);
  // The errors tab is the starting tab for every level. restoreActiveTab may move away from it
  // once the level is known.
  pages_->setCurrentWidget(errorsPage_);
  refreshLinkIndicator();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent runs on every show, for example after the window is restored from minimised. shown_
  // limits the session start to the first show.
  if (shown_) return;
  shown_ = true;
  // After the window has been painted, so the password dialog appears in front of it.
  QMetaObject::invokeMethod(this, &MainWindow::startSession, Qt::QueuedConnection);
}

void MainWindow::startSession() {
  core_.link.status.setText(StatusLine::Version, kProgramVersion);
  // The timer stays stopped while the password is asked for.
  setPollTimerActive(false);
  // The source may run a modal dialog, so a close can be handled before it returns. That is why
  // closed_ is checked only afterwards.
  accessLevel_ = accessLevelSource_ ? accessLevelSource_() : 0;
  // Closed while the password was asked for (the system asked the program to end): no session.
  if (closed_) return;
  core_.link.journal.append(QStringLiteral("Сеанс начат: Tarvix %1, уровень доступа %2")
                                .arg(QStringLiteral(TARVIX_BUILD_ID))
                                .arg(accessLevel_));
  applyAccessLevel(accessLevel_);
  restoreActiveTab();
  setPollTimerActive(true);
  core_.worker.start();
}

void MainWindow::applyAccessLevel(int level) {
  const auto setTabVisible = [this](QWidget* page, bool visible) {
    pages_->setTabVisible(pages_->indexOf(page), visible);
  };
  // Level 2 hides no tab. Level 1 hides only the test tab. Any other value, 0 included, switches
  // to errors first, so a tab about to be hidden is never current, and then hides the main,
  // service and test tabs.
  switch (level) {
    case 1:
      setTabVisible(testPage_, false);
      controlPage_->showAccess(false, false);
      break;
    case 2:
      controlPage_->showAccess(true, false);
      break;
    default:
      pages_->setCurrentWidget(errorsPage_);
      setTabVisible(mainPage_, false);
      setTabVisible(servicePage_, false);
      setTabVisible(testPage_, false);
      controlPage_->showAccess(false, true);
      break;
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!mayClose()) {
    event->ignore();
    return;
  }
  endSession();
  event->accept();
}

bool MainWindow::mayClose() {
  if (!endTestBeforeClose()) return false;
  QStringList unwritten;
  // Every one of the six tables that still holds rows not written to the module is listed by
  // caption. An empty list lets the close go on without asking.
  for (ParameterTables::Id id :
       {ParameterTables::Inps, ParameterTables::Timers, ParameterTables::Actu,
        ParameterTables::Amps, ParameterTables::DebInpsParam, ParameterTables::AutoReset})
    if (core_.parameters.state.tables.unwrittenRows(id) > 0)
      unwritten << ParameterTables::caption(id);
  // When the system asked for the close, nobody is asked: the unwritten tables are only journaled
  // and the close goes on.
  if (!unwritten.isEmpty() && closeRequested_) {
    core_.link.journal.append(
        QStringLiteral("Программа закрыта по требованию системы; не записаны в "
                       "модуль: ") +
        unwritten.join(QStringLiteral(", ")));
  } else if (!unwritten.isEmpty() &&
             !prompter_.confirm(QStringLiteral("Подтверждение"),
                                QStringLiteral("Введённые значения не записаны в модуль:\n%1\n\n"
                                               "Закрыть программу без записи?")
                                    .arg(unwritten.join('\n'))))
    return false;
  // The worker is only asked to stop here. endSession waits for it with a time limit.
  core_.worker.requestStop();
  return true;
}

bool MainWindow::endTestBeforeClose() {
  // The runner is taken to hold the worker while the worker's current job is the test job. Either
  // that or the testRunning flag counts as a test in progress.
  const auto runnerHolds = [this] { return core_.link.activity.job() == CommThread::testJob(); };
  if (testClose_ == TestClose::WindingDown) return false;  // it closes when the run is over
  // Ended means the wind-down has finished or timed out, so the second close passes straight
  // through without asking again.
  if (testClose_ == TestClose::Ended || (!core_.link.flags.testRunning && !runnerHolds()))
    return true;
  if (!closeRequested_ &&
      !prompter_.confirm(QStringLiteral("Подтверждение"),
                         QStringLiteral("Идёт испытание. Прервать испытание и закрыть программу?")))
    return false;
  TestRunner::stopTest(core_.bench.context());
  if (!runnerHolds()) return true;  // the runner had not begun, or has just returned
  // Otherwise the close is put off: false is returned now, and close() is called again by
  // workerJobChanged or by the timer below.
  testClose_ = TestClose::WindingDown;
  core_.link.progress.show(
      QStringLiteral("Испытание прерывается: стенд и модуль возвращаются в исходное состояние, "
                     "испытание записывается. Программа закроется после этого."));
  // With kTestWindDownMs at 60000, the journal line says 60 s, and the window closes even if the
  // runner still holds the worker.
  QTimer::singleShot(kTestWindDownMs, this, [this] {
    // If workerJobChanged has already ended the wind-down, the state is no longer WindingDown and
    // this timer does nothing.
    if (testClose_ != TestClose::WindingDown) return;
    core_.link.journal.append(
        QStringLiteral("Испытание не завершилось за %1 с; программа закрывается")
            .arg(kTestWindDownMs / 1000));
    testClose_ = TestClose::Ended;
    close();
  });
  return false;
}

void MainWindow::closeOnRequest() {
  // A repeated request is ignored, because the first one has already started the close.
  if (closeRequested_) return;
  closeRequested_ = true;
  core_.link.journal.append(QStringLiteral("Система потребовала завершить программу"));
  // close() goes through closeEvent, where closeRequested_ skips every confirmation, including the
  // one about a running test.
  close();
}

void MainWindow::workerJobChanged() {
  const QString job = core_.link.activity.job();
  // The test job ending during a wind-down completes the close that was put off.
  if (testClose_ == TestClose::WindingDown && job != CommThread::testJob()) {
    testClose_ = TestClose::Ended;
    close();
    return;
  }
  // Otherwise the link panel is redrawn with the text StatusLine currently holds for it.
  showStatusText(StatusLine::Link, core_.link.status.text(StatusLine::Link));
}

void MainWindow::endSession() {
  // closed_ makes the shutdown run once. startSession checks the same flag to skip the session
  // when the window closed during the password prompt.
  if (closed_) return;
  closed_ = true;
  pollTimer_->stop();
  // A search nobody sees would hold the worker: it ends with its window.
  if (moduleScanWindow_) moduleScanWindow_->close();
  // A question the worker is waiting on is answered with Cancel, so its pass can end.
  prompter_.shutDown();
  // On timeout, mem.ini is still flushed before the immediate exit. The diagram choice and the
  // window state written below are then not saved.
  if (!core_.worker.stop(Worker::kJoinMs)) {
    core_.link.journal.append(QStringLiteral("Поток обмена не завершился; настройки сохранены"));
    flushMem();
    std::_Exit(EXIT_FAILURE);  // no exit handlers, no destructors; MinGW has no quick_exit
  }
  core_.link.mem.writeInteger(operationkeys::kClearDiagramManually,
                              diagramPage_->clearsManually() ? 1 : 0);
  saveWindowState();
  flushMem();
  // The port is closed only after the worker has been joined.
  core_.link.port().closePort();
  core_.link.journal.append(QStringLiteral("Сеанс завершён"));
  // Asked for by the system: the program ends with its window, a dialog still open or not.
  if (closeRequested_) QCoreApplication::quit();
}

bool MainWindow::restoreWindowState() {
  // The geometry is kept in mem.ini as Base64 text. An empty or unreadable value makes this return
  // false.
  const QByteArray geometry =
      QByteArray::fromBase64(core_.link.mem.readString(kGeometry).toLatin1());
  return !geometry.isEmpty() && restoreGeometry(geometry);
}

void MainWindow::saveWindowState() {
  core_.link.mem.writeString(kGeometry, QString::fromLatin1(saveGeometry().toBase64()));
  // The tab is saved as an index, which restoreActiveTab reads back.
  core_.link.mem.writeInteger(kTab, pages_->currentIndex());
}

void MainWindow::restoreActiveTab() {
  // The saved index is range-checked: -1, or any value outside the current tab count, leaves the
  // current tab alone.
  const int tab = core_.link.mem.readInteger(kTab);
  // A tab the access level hides stays hidden: the level's own first tab is kept.
  if (tab >= 0 && tab < pages_->count() && pages_->isTabVisible(tab)) pages_->setCurrentIndex(tab);
}

void MainWindow::flushMem() { flushOrReport(core_.link.mem, prompter_); }

void MainWindow::openProgramLinkSettings() { programLinkSettings(this, core_.link.context()); }

void MainWindow::openProgramSettings() { programSettings(this, core_.link.context()); }

// Timer1: runs between passes, stands still while a dialog of the window is open, and takes
// the poll period of the program settings each time it starts.
void MainWindow::setPollTimerActive(bool on) {
  // The mem.ini value is used as milliseconds, so 500 gives a tick every half second. A changed
  // setting takes effect at the next start.
  if (!on) return pollTimer_->stop();
  pollTimer_->setInterval(core_.link.mem.readInteger(linkkeys::kPollPeriod));
  pollTimer_->start();
}

// Only the link is suspended. The poll timer keeps running.
void MainWindow::suspendLink() { core_.link.commands.suspendLink(true); }

void MainWindow::restoreLink() {
  core_.link.commands.suspendLink(false);
  // Restoring also restarts the poll timer with the interval it already has, without reading
  // mem.ini again.
  pollTimer_->start();
}

QString MainWindow::aboutText() const {
  // The four placeholders are filled by one multi-argument arg call, so a % in the title or
  // version is not taken for a placeholder.
  return QStringLiteral("%1\n%2 (сборка %3)\n\nВерсии прошивки модуля: %4")
      .arg(core_.link.variant.title, kProgramVersion, QStringLiteral(TARVIX_BUILD_ID),
           FirmwareLayout::supportedVersionsText(core_.link.flags.maxFirmwareVersion));
}

void MainWindow::showAbout() {
  QMessageBox::about(this, QStringLiteral("О программе"), aboutText());
}

void MainWindow::chooseFont() {
  bool ok = false;
  // Qt's own dialog, as for files: Russian on every system, whatever language Windows speaks.
  const QFont chosen = QFontDialog::getFont(&ok, font(), this, QStringLiteral("Шрифт"),
                                            QFontDialog::DontUseNativeDialog);
  // Cancel leaves the font unchanged. A chosen font applies to the window and to the children that
  // inherit it.
  if (ok) setFont(chosen);
}

void MainWindow::openModuleScan() {
  // The scan window is created once and kept, placed a third of the way across and just below the
  // tool bar. Later calls only refresh it and bring it to the front.
  if (!moduleScanWindow_) {
    moduleScanWindow_ = new ModuleScanWindow(core_.link.context(), this);
    // Beside the tool bar, never over it: the window's buttons stay in reach.
    moduleScanWindow_->move(mapToGlobal(QPoint(width() / 3, toolBar_->geometry().bottom() + 8)));
  }
  // The bench names are refreshed on every open, so they follow tp.ini as it is now.
  moduleScanWindow_->setBenchModules(core_.benchAddressNames());
  moduleScanWindow_->show();
  moduleScanWindow_->raise();
  moduleScanWindow_->activateWindow();
}

// Starts from this window, so the guide opens at the section of the current tab, or at the main
// window's section when that tab has none.
void MainWindow::openGuide() { guide_->openFor(this); }

void MainWindow::openTrafficMonitor() {
  // The names follow mem.ini and tp.ini as they are now.
  core_.busMonitor.setAddressNames(core_.busAddressNames());
  // Created on the first open, parented to this window, and reused on later opens.
  if (!busMonitorWindow_) busMonitorWindow_ = new BusMonitorWindow(core_.busMonitor, this);
  busMonitorWindow_->show();
  busMonitorWindow_->raise();
  busMonitorWindow_->activateWindow();
}
