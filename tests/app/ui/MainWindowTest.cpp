/*
 * Drives the main window through its public accessors, with the settings file, the marker file and
 * the journal all kept in a temporary directory per fixture. Each test builds a window with
 * makeForm, which also fixes the access level the window will read, then checks the pages, status
 * bar, poll timer, lamps, toolbar and closing behaviour. Status changes made on another thread
 * reach the widgets only through the event loop, so tests join that thread and call deliverQueued
 * before asserting. Several tests show the window and spin the event loop once, because the
 * session and its worker thread start only after that.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <thread>

#include "app/ui/LinkIndicator.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProgressPanel.h"
#include "app/ui/SidePanel.h"
#include "bench/ui/TestPage.h"
#include "link/CommThread.h"
#include "link/ui/ModuleScanWindow.h"
#include "operation/ui/ControlPage.h"
#include "operation/ui/CyclesGroup.h"
#include "operation/ui/DiagramPage.h"
#include "operation/ui/ProfileBar.h"
#include "params/ui/ErrorsPage.h"
#include "params/ui/MainPage.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"
#include "support/ModalAnswerer.h"
#include "support/NamedWidget.h"
#include "support/WaitUntil.h"

namespace {

// A main window over settings in a directory of its own, so no test touches a real mem.ini.
class MainWindowTest : public ::testing::Test {
 protected:
  // Fails the test at once if the temporary directory could not be created, since every file the
  // window reads or writes lives there.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // Opening for writing truncates any earlier file, and the QFile closes at the end of scope, so
  // the content is on disk before a window is built. An ASSERT here returns only from this helper,
  // not from the calling test.
  void writeFile(const QString& name, const QByteArray& content) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // The level is captured by value, so each window keeps the level it was made with. Cases that
  // loop call this again, and the assignment destroys the window held before.
  MainWindow& makeForm(int accessLevel = 2) {
    form_ = std::make_unique<MainWindow>(dir_.path());
    form_->setAccessLevelSource([accessLevel] { return accessLevel; });
    return *form_;
  }

  // One pass of the event loop delivers the updates already posted by other threads, which is all
  // a joined worker can have sent.
  static void deliverQueued() { QCoreApplication::processEvents(); }

  QTemporaryDir dir_;
  std::unique_ptr<MainWindow> form_;
};

// Keeps tab order, so comparing against an expected list also checks the order of the visible
// tabs.
QStringList visibleTabs(const MainWindow& form) {
  QStringList names;
  QTabWidget* pages = form.pages();
  for (int i = 0; i < pages->count(); ++i)
    if (pages->isTabVisible(i)) names << pages->widget(i)->objectName();
  return names;
}

}  // namespace

// Only whether the marker file is present selects between the two titles. The firmware list in the
// about text ends at the same limit as maxFirmwareVersion: 205 without the marker and 209 with it.
TEST_F(MainWindowTest, VariantMarkerChoosesTitleAndFirmwareLimit) {
  struct Case {
    bool marker;
    QString title;
    int maxFirmware;
    QString firmwareVersions;  // as "О программе" lists them
  };
  for (const Case& c :
       {Case{false, "Tarvix", 205,
             "0, 100–104, 200–205; прочие версии до 205 — с раскладкой версии 201"},
        Case{true, "Morvex", 209,
             "0, 100–104, 200–205, 209; прочие версии до 209 — с раскладкой версии 201"}}) {
    SCOPED_TRACE(c.title.toStdString());
    // Removes the marker left by the previous case, so each iteration sees only its own.
    QFile::remove(path("trv102.txt"));
    // Only the file's existence counts, not what it holds.
    if (c.marker) writeFile("trv102.txt", QByteArray());
    MainWindow& form = makeForm();
    EXPECT_EQ(form.windowTitle(), c.title);
    EXPECT_EQ(form.context().link.flags.maxFirmwareVersion, c.maxFirmware);
    // One version everywhere: the status bar's.
    const QStringList about = form.aboutText().split('\n');
    ASSERT_EQ(about.size(), 4);
    EXPECT_EQ(about[0], c.title);
    EXPECT_TRUE(about[1].startsWith("Версия ПО: 220.924 (сборка ")) << about[1].toStdString();
    EXPECT_EQ(about[3], "Версии прошивки модуля: " + c.firmwareVersions);
  }
}

TEST_F(MainWindowTest, FrameHasItsPagesInOrderAndStartsOnTheErrorsPage) {
  // 0x1F4 is 500, so a poll period is configured, yet the timer below must still be stopped.
  writeFile("mem.ini", "[measure]\r\nperiod=0x1F4\r\n");
  MainWindow& form = makeForm();
  const std::vector<std::pair<QString, QString>> expected = {
      {"TabSheetMain", "Основные"},      {"TabSheetFirm", "Ошибки"},
      {"TabSheetService", "Служебные"},  {"TabSheetLogTime", "Журнал и время"},
      {"TabSheetControl", "Управление"}, {"TabSheet1", "Диаграмма"},
      {"TabSheetTest", "Испытания"}};
  QTabWidget* pages = form.pages();
  ASSERT_EQ(pages->count(), static_cast<int>(expected.size()));
  for (int i = 0; i < pages->count(); ++i) {
    EXPECT_EQ(pages->widget(i)->objectName(), expected[i].first);
    EXPECT_EQ(pages->tabText(i), expected[i].second);
  }
  EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheetFirm");
  // Before the window is shown the poll timer stays off, even though a period is set.
  EXPECT_FALSE(form.pollTimer()->isActive());
  EXPECT_EQ(form.font().family(), "Arial");

  // The side panel sits to the right of the pages.
  form.resize(1200, 700);
  form.show();
  QCoreApplication::processEvents();  // startSession runs once the window is up
  // Compares each widget's origin in window coordinates, so a larger x means further right.
  EXPECT_GT(form.sidePanel()->mapTo(&form, QPoint()).x(), pages->mapTo(&form, QPoint()).x());
  // The progress panel stays hidden while no long job is running.
  EXPECT_TRUE(form.progressPanel()->isHidden());
  form.close();
}

TEST_F(MainWindowTest, StatusBarPanelsCarryTheStatusLineFromEitherThread) {
  MainWindow& form = makeForm();
  const int widths[] = {500, 300, 200, 100};
  // The first four panels have fixed widths. The fifth only has a minimum and widens to fit its
  // text.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.statusPanel(i)->width(), widths[i]) << i;
  EXPECT_GE(form.statusPanel(4)->minimumWidth(), 40);

  form.show();
  QCoreApplication::processEvents();  // startSession runs once the window is up
  deliverQueued();
  EXPECT_EQ(form.statusPanel(4)->text(), "Версия ПО: 220.924");
  EXPECT_GE(form.statusPanel(4)->width(), 40);
  // setText runs on a thread that is not the GUI thread. After the join, the change is only
  // posted, so deliverQueued must run before the label is read.
  std::thread worker([&] { form.context().link.status.setText(StatusLine::Logic, "Логика 3"); });
  worker.join();
  deliverQueued();
  EXPECT_EQ(form.statusPanel(StatusLine::Logic)->text(), "Логика 3");
  form.close();
}

// Timer1 follows the worker and the dialogs, and takes the poll period whenever it starts.
TEST_F(MainWindowTest, PollTimerFollowsTheWorker) {
  // 0x1F4 is 500, which is the interval expected below.
  writeFile("mem.ini", "[measure]\r\nperiod=0x1F4\r\n");
  MainWindow& form = makeForm();
  // The on, off, on sequence checks both transitions, each one requested from a separate thread.
  for (bool on : {true, false, true}) {
    std::thread worker([&] { form.context().link.status.setPollTimerActive(on); });
    worker.join();
    deliverQueued();
    EXPECT_EQ(form.pollTimer()->isActive(), on);
  }
  EXPECT_EQ(form.pollTimer()->interval(), 500);
  // Storing 250 does not touch a running timer. Only a stop followed by a start picks up the new
  // period, as the 250 check shows.
  form.context().link.mem.writeInteger("measure", "period", 250);
  form.context().link.status.setPollTimerActive(false);
  form.context().link.status.setPollTimerActive(true);
  deliverQueued();
  EXPECT_EQ(form.pollTimer()->interval(), 250);
}

TEST_F(MainWindowTest, AccessLevelDecidesWhatCanBeReached) {
  // Cancel answers the reload question the main tab raises when it is shown, so no main read is
  // queued.
  MessageBoxAnswerer reloadPrompt(QMessageBox::Cancel);  // the main tab asks when it is shown
  const QStringList all = {"TabSheetMain",    "TabSheetFirm", "TabSheetService", "TabSheetLogTime",
                           "TabSheetControl", "TabSheet1",    "TabSheetTest"};
  // Levels 0 and 7 both get this guest set. Level 1 gets every tab except testing. Level 2 also
  // gets the bench toolbar. ButtonConnect is visible only at the guest-like levels.
  const QStringList guest = {"TabSheetFirm", "TabSheetLogTime", "TabSheetControl", "TabSheet1"};
  QStringList level1 = all;
  level1.removeOne("TabSheetTest");
  struct Case {
    int level;
    QStringList tabs;
    bool benchToolBar;
    bool buttonConnect;
  };
  for (const Case& c : {Case{0, guest, false, true}, Case{1, level1, false, false},
                        Case{2, all, true, false}, Case{7, guest, false, true}}) {
    SCOPED_TRACE(c.level);
    MainWindow& form = makeForm(c.level);
    // Selecting the main tab before showing checks that levels without it still end on the errors
    // tab.
    form.pages()->setCurrentIndex(0);
    form.show();
    QCoreApplication::processEvents();  // startSession runs once the window is up
    EXPECT_EQ(form.accessLevel(), c.level);
    EXPECT_EQ(visibleTabs(form), c.tabs);
    EXPECT_EQ(form.pages()->currentWidget()->isVisible(), true);
    // Levels 1 and 2 can reach the main tab, so their current page is not pinned.
    if (c.level != 1 && c.level != 2) {
      EXPECT_EQ(form.pages()->currentWidget()->objectName(), "TabSheetFirm");
    }
    EXPECT_EQ(!form.controlPage()->benchToolBar()->isHidden(), c.benchToolBar);
    EXPECT_EQ(!named<QPushButton>(*form.controlPage(), "ButtonConnect")->isHidden(),
              c.buttonConnect);
    // At every level, showing the window starts the worker thread.
    ASSERT_NE(form.context().worker.thread(), nullptr);
    form.close();
  }
}

TEST_F(MainWindowTest, ClosingEndsTheWorkerThenSavesTheDiagramSetting) {
  for (int stored : {0, 1}) {
    SCOPED_TRACE(stored);
    // The file has CRLF lines. The adr key in another section checks that saving the diagram flag
    // keeps the rest of the file.
    writeFile("mem.ini", QByteArray("[measure]\r\nreset_diag=") + QByteArray::number(stored) +
                             "\r\n[connect]\r\nadr=5\r\n");
    MainWindow& form = makeForm();
    QCheckBox* resetManually = named<QCheckBox>(*form.diagramPage(), "CheckBoxResetDiagManually");
    // The checkbox takes reset_diag while the window is being built, before show.
    EXPECT_EQ(resetManually->isChecked(), stored == 1);
    form.show();
    QCoreApplication::processEvents();  // startSession runs once the window is up
    CommThread* worker = form.context().worker.thread();
    ASSERT_TRUE(worker && worker->isRunning());
    // Flips the box so the saved value must differ from the file's: 0 becomes 1 and 1 becomes 0.
    resetManually->setChecked(stored == 0);

    // Records any message box. The empty list below proves that closing raised none.
    MessageBoxAnswerer boxes;
    EXPECT_TRUE(form.close());
    // The worker has already finished when close returns, so close waits for it to end.
    EXPECT_TRUE(worker->isFinished());
    // The worker clears the request as its last act.
    EXPECT_FALSE(form.context().link.flags.workerStopRequest);
    EXPECT_FALSE(form.pollTimer()->isActive());
    EXPECT_FALSE(form.context().link.port().isOpen());
    EXPECT_TRUE(boxes.seen().empty());
    // A fresh store reads the file as it now stands on disk.
    SettingsStore saved(path("mem.ini"));
    EXPECT_EQ(saved.readInteger("measure", "reset_diag", -1), stored == 0 ? 1 : 0);
    EXPECT_EQ(saved.readInteger("connect", "adr", -1), 5);
  }
}

// Typed values not yet in the module keep the window open unless the user leaves them; the
// window's place and tab come back in the next run.
TEST_F(MainWindowTest, ClosingAsksForUnwrittenValuesAndKeepsTheWindowState) {
  MainWindow& form = makeForm();
  form.show();
  QCoreApplication::processEvents();
  ParameterTables& tables = form.context().parameters.state.tables;
  tables.setStructure(ParameterTables::Timers, "", 96, 2, {"a", "b"});
  // The buffer holds 200 and the text reads "200", so row 0 counts as written. Row 1 shows "---",
  // so nothing counts as unwritten yet.
  tables.setBufferValue(ParameterTables::Timers, 0, 200);
  tables.setCellText(ParameterTables::Timers, 0, "200");
  tables.setCellText(ParameterTables::Timers, 1, "---");  // a lost link's blank is no typing
  EXPECT_EQ(tables.unwrittenRows(ParameterTables::Timers), 0);
  // Typing 250 over the buffered 200 makes row 0 unwritten, so closing must ask.
  tables.setCellText(ParameterTables::Timers, 0, "250");
  form.pages()->setCurrentWidget(form.controlPage());
  form.setGeometry(40, 50, 1400, 900);
  // No narrower than the window can be, which depends on the system's fonts.
  const QSize placed = form.size();
  {
    // Cancel keeps the window open. close returns false after one box that names the timer table,
    // and the worker keeps running.
    MessageBoxAnswerer cancel(QMessageBox::Cancel);
    EXPECT_FALSE(form.close());
    ASSERT_EQ(cancel.seen().size(), 1u);
    EXPECT_TRUE(cancel.seen()[0].text.contains("Параметры таймеров"));
  }
  EXPECT_TRUE(form.context().worker.thread()->isRunning());
  {
    // Ok leaves the typed value unwritten and lets the close go through.
    MessageBoxAnswerer ok(QMessageBox::Ok);
    EXPECT_TRUE(form.close());
  }
  // The journal records the session start with its access level, and then the session end.
  QFile journal(path("tarvix.log"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QString story = QString::fromUtf8(journal.readAll());
  EXPECT_TRUE(story.contains("Сеанс начат: Tarvix ")) << story.toStdString();
  EXPECT_TRUE(story.contains("уровень доступа 2"));
  EXPECT_TRUE(story.contains("Сеанс завершён"));
  // A new window over the same directory takes back the size and the current tab that the close
  // saved.
  MainWindow& next = makeForm();
  EXPECT_TRUE(next.restoreWindowState());
  EXPECT_EQ(next.size(), placed);
  next.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(next.pages()->currentWidget(), next.controlPage());
}

TEST_F(MainWindowTest, ClosingSaysWhenTheSettingsCannotBeSaved) {
  // A directory where mem.ini should be: the store reads nothing and cannot replace it.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("mem.ini"));
  MainWindow& form = makeForm();
  form.show();
  QCoreApplication::processEvents();  // startSession runs once the window is up
  MessageBoxAnswerer boxes;
  EXPECT_TRUE(form.close());
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(form.context().link.mem.lastError().isEmpty());
  EXPECT_TRUE(boxes.seen()[0].text.contains(form.context().link.mem.lastError()));
  EXPECT_FALSE(form.context().worker.thread()->isRunning());
}

TEST_F(MainWindowTest, LinkLampFollowsTheOnlineFlag) {
  MainWindow& form = makeForm();
  AppContext& core = form.context();
  // Before any link text arrives, the lamp shows the offline colour.
  EXPECT_EQ(named<LinkIndicator>(form, "Shape1")->color(), LinkIndicator::kOfflineColor);

  // The flag is set before the status text, so the update that follows finds the module online and
  // turns the lamp green.
  core.link.flags.moduleOnline = true;
  core.link.status.setText(StatusLine::Link, "МОДУЛЬ НА СВЯЗИ");
  deliverQueued();
  EXPECT_EQ(named<LinkIndicator>(form, "Shape1")->color(), QColor(0, 255, 0));
  EXPECT_EQ(form.statusPanel(StatusLine::Link)->text(), "МОДУЛЬ НА СВЯЗИ");

  // Every value that keeps its last reading while the link is down is greyed with the rest.
  const std::vector<QWidget*> live = {named<QLabel>(*form.mainPage(), "StaticTextMotorVoltage"),
                                      named<QLabel>(*form.controlPage(), "StaticText3"),
                                      named<QLabel>(*form.controlPage(), "StaticText2"),
                                      form.statusPanel(StatusLine::Control),
                                      form.statusPanel(StatusLine::Firmware),
                                      form.statusPanel(StatusLine::Logic),
                                      form.errorsPage()};
  // While online, every listed widget is enabled.
  for (QWidget* w : live) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

  // The failure text is set before the flag drops; the lamp must still end grey.
  core.link.context().showLinkFailure("Нет ответа");
  deliverQueued();
  EXPECT_EQ(named<LinkIndicator>(form, "Shape1")->color(), LinkIndicator::kOfflineColor);
  for (QWidget* w : live) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

  // A link text sent from another thread after the flag is set again brings the lamp back online.
  core.link.flags.moduleOnline = true;
  std::thread worker([&] { core.link.status.setText(StatusLine::Link, "МОДУЛЬ НА СВЯЗИ"); });
  worker.join();
  deliverQueued();
  EXPECT_TRUE(named<LinkIndicator>(form, "Shape1")->isOnline());
}

TEST_F(MainWindowTest, PassDurationSaysWhatItIs) {
  MainWindow& form = makeForm();
  // The duration is in milliseconds and appears after the label's prefix.
  form.context().link.status.setPassDuration(245);
  deliverQueued();
  EXPECT_EQ(named<QLabel>(*form.sidePanel(), "Label12")->text(), "Цикл опроса: 245 мс");
}

TEST_F(MainWindowTest, ToolBarButtonsBreakAndRestoreTheLinkAndSetTheFont) {
  MainWindow& form = makeForm();
  const auto button = [&](const char* name) {
    return form.findChild<QToolButton*>(QString::fromLatin1(name));
  };
  const std::vector<std::pair<const char*, QString>> hints = {
      {"ToolButton1", "Параметры связи"}, {"ToolButton2", "Настройки программы"},
      {"ToolButton3", "Прервать связь"},  {"ToolButton4", "Восстановить связь"},
      {"ToolButton38", "Шрифт"},          {"ToolButtonTraffic", "Обмен с модулями"},
      {"ToolButtonAbout", "О программе"}};
  // Each button has a picture of its own.
  std::map<QByteArray, const char*> pictures;
  // Renders each icon at 24x24 and uses its raw pixel bytes as a map key. A second emplace with
  // the same bytes fails and names the button whose picture matches.
  for (const auto& [name, hint] : hints) {
    ASSERT_NE(button(name), nullptr) << name;
    EXPECT_EQ(button(name)->toolTip(), hint);
    const QImage image = button(name)->icon().pixmap(24, 24).toImage();
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    const auto [same, added] = pictures.emplace(bytes, name);
    EXPECT_TRUE(added) << name << " looks like " << same->second;
  }

  // ToolButton3 suspends the link. ToolButton4 resumes it and restarts the poll timer.
  button("ToolButton3")->click();
  EXPECT_TRUE(form.context().link.commands.linkSuspended());
  button("ToolButton4")->click();
  EXPECT_FALSE(form.context().link.commands.linkSuspended());
  EXPECT_TRUE(form.pollTimer()->isActive());

  // A family of this system's that comes in every size, so 17 points is 17 points.
  const QStringList families = QFontDatabase::families();
  // Picks the first smoothly scalable family, so a 17-point font can be set exactly.
  const auto found = std::find_if(families.begin(), families.end(), [](const QString& family) {
    return QFontDatabase::isSmoothlyScalable(family);
  });
  ASSERT_NE(found, families.end()) << "no scalable font among " << qPrintable(families.join(", "));
  const QString scalable = *found;
  for (bool accept : {false, true}) {
    // Acts only on a visible font dialog: it sets 17 points and then accepts or rejects. Because
    // rejecting comes first, the size reaches 17 only after the accepted round.
    ModalAnswerer user([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFontDialog*>(modal);
      if (!dialog || !dialog->isVisible()) return;
      dialog->setCurrentFont(QFont(scalable, 17));
      accept ? dialog->accept() : dialog->reject();
    });
    button("ToolButton38")->click();
    EXPECT_EQ(form.font().pointSize() == 17, accept);
  }
  // Controls that take the window's font follow it; grid rows and profile buttons grow with it.
  EXPECT_EQ(form.statusPanel(0)->font().pointSize(), 17);
  QCoreApplication::processEvents();
  QTableWidget* grid = named<QTableWidget>(*form.sidePanel(), "StringGridDigInputs");
  ASSERT_GT(grid->rowCount(), 0);
  // Rows are at least one text line high, and new rows get the same height as row 0.
  EXPECT_GE(grid->rowHeight(0), grid->fontMetrics().height());
  EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), grid->rowHeight(0));
  // Each profile button grows wider than its base width once the font is 17 points.
  for (int n = 1; n <= ProfileBar::kButtons; ++n)
    EXPECT_GT(form.profileBar()->profileButton(n)->width(), ProfileBar::kButtonWidth);
}

// The program closed while the worker is in a long job (the search for modules, the log read):
// while the job ran the window said what held the worker, greyed the values and disabled the
// commands; the close ends the job before its next exchange and the worker within the second,
// measured on the virtual clock, never by the worker's time limit.
TEST_F(MainWindowTest, ClosingDuringALongJobEndsItAtOnce) {
  struct Case {
    const char* job;
    uint16_t heldAtRead;  // the job's read the worker is held in
  };
  // The search is held at its first read, since 0 matches any read. The log read is held only at
  // the read that starts at 337.
  for (const Case& c : {Case{"поиск модулей", 0}, Case{"чтение журнала событий", 337}}) {
    SCOPED_TRACE(c.job);
    writeFile("mem.ini", "[connect]\r\nport=COM1\r\n");
    VirtualClock clock;
    SimBus bus;
    // One hundred events in the simulated module give the log read entries to fetch, matching the
    // unread count of 100 set below.
    for (int i = 0; i < 100; ++i) bus.module().logEvent(ModuleLog::Command, 1, 0);
    std::atomic_bool holding{false};
    std::atomic<uint32_t> stoppedAt{0};
    // The window talks to the simulated bus through a memory line on the virtual clock, so the
    // stop is timed in clock ticks.
    auto form =
        std::make_unique<MainWindow>(dir_.path(), std::make_unique<MemoryLine>(bus, clock), clock);
    AppContext& core = form->context();
    // The hook holds only the first matching read of the current job. It blocks until a stop is
    // requested and then records the tick, and `holding` lets later reads pass.
    bus.module().setReadHook([&](uint16_t first, uint16_t) {
      if (holding || core.link.activity.job() != c.job || (c.heldAtRead && first != c.heldAtRead))
        return;
      holding = true;
      waitUntil([&] { return bool(core.link.flags.workerStopRequest); });
      stoppedAt = clock.tick();
    });
    form->setAccessLevelSource([] { return 2; });
    form->show();
    // Keeps processing events while waiting, because the awaited state arrives through queued
    // updates.
    const auto spinUntil = [](const std::function<bool()>& done) {
      return waitUntil([&] {
        QCoreApplication::processEvents();
        return done();
      });
    };
    ASSERT_TRUE(spinUntil([&] { return bool(core.link.flags.moduleOnline); }));
    // The search starts from the toolbar and the scan window. The log read is asked for directly,
    // after setting the unread count.
    if (c.heldAtRead == 0) {
      form->findChild<QToolButton*>("ToolButtonScan")->click();
      form->moduleScanWindow()->startButton()->click();
    } else {
      core.operation.state.log.unreadCounter = 100;
      core.operation.state.log.setReadCountText("100");
      core.link.commands.ask(WorkerCommands::ReadLog);
    }
    // Waits until the hook is holding and the link panel names the job that stopped polling.
    ASSERT_TRUE(spinUntil([&] {
      return holding && form->statusPanel(StatusLine::Link)->text() ==
                            QStringLiteral("Опрос модуля приостановлен: идёт ") + c.job;
    }));
    QCoreApplication::processEvents();  // all the worker told before it was held
    // While the job holds the worker, the lamp is offline, the input grid is greyed and the drive
    // commands are disabled.
    EXPECT_FALSE(named<LinkIndicator>(*form, "Shape1")->isOnline());
    EXPECT_FALSE(named<QTableWidget>(*form->sidePanel(), "StringGridDigInputs")->isEnabled());
    ControlPage* control = form->controlPage();
    for (QWidget* command : std::initializer_list<QWidget*>{
             named<QPushButton>(*control, "ButtonPush"), named<QPushButton>(*control, "ButtonPull"),
             named<QPushButton>(*control, "ButtonRst"),
             named<QPushButton>(*control, "ButtonStartCycles"),
             form->profileBar()->profileButton(1)})
      EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
    {
      MessageBoxAnswerer refused;  // a run would begin to move the drive after the job
      form->testPage()->buttonStart()->click();
      ASSERT_EQ(refused.seen().size(), 1u);
      // The refusal names the running job, and no test run is marked as started.
      EXPECT_EQ(refused.seen()[0].text, QStringLiteral("Испытание не начато: идёт ") + c.job);
      EXPECT_FALSE(core.link.flags.testRunning);
    }

    MessageBoxAnswerer boxes;
    // Closing raises the stop request, which releases the hook, so the worker ends instead of
    // waiting out its time limit.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(core.worker.thread()->isFinished());
    // Fewer than 1000 ticks may pass between the release and the check.
    EXPECT_LT(clock.tick() - stoppedAt, 1000u);
    if (form->moduleScanWindow()) {
      EXPECT_FALSE(form->moduleScanWindow()->isVisible());
    }
    form.reset();
    QFile journal(path("tarvix.log"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString story = QString::fromUtf8(journal.readAll());
    // The journal must show the session end and must not contain the phrase for a worker that did
    // not finish.
    EXPECT_FALSE(story.contains("не завершился")) << story.toStdString();
    EXPECT_TRUE(story.contains("Сеанс завершён")) << story.toStdString();
    // Removes the journal so the second case reads only its own.
    QFile::remove(path("tarvix.log"));
  }
}
