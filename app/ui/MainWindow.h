#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/AppContext.h"
#include "core/ui/WidgetPrompter.h"

class QLabel;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class BenchUi;
class BusMonitorWindow;
class GuideLauncher;
class ModuleScanWindow;
class ControlPage;
class DiagramPage;
class ErrorsPage;
class LinkIndicator;
class LogTimePage;
class MainPage;
class ModuleLinkSettings;
class ProfileBar;
class ProgressPanel;
class ServicePage;
class SidePanel;
class TestPage;

// The main window: tool bar, pages, side panel with the live inputs and outputs and the link
// lamp, status bar and progress panel. It owns the core for the whole run and draws its state.
// Form TForm1 (object name Form1).
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `directory` holds the settings files and the variant marker. Without a line the real
  // serial port is used.
  explicit MainWindow(const QString& directory, std::unique_ptr<SerialLine> line = nullptr,
                      Clock& clock = SteadyClock::instance(), QWidget* parent = nullptr);
  ~MainWindow() override;

  // Asked once, when the window is first shown: the access level (0, 1 or 2). The program
  // plugs in the password dialog; without a source the level is 0.
  void setAccessLevelSource(std::function<int()> source) { accessLevelSource_ = std::move(source); }
  int accessLevel() const { return accessLevel_; }

  AppContext& context() { return core_; }

  QTabWidget* pages() const { return pages_; }
  MainPage* mainPage() const { return mainPage_; }
  ErrorsPage* errorsPage() const { return errorsPage_; }
  ServicePage* servicePage() const { return servicePage_; }
  LogTimePage* logTimePage() const { return logTimePage_; }
  ControlPage* controlPage() const { return controlPage_; }
  DiagramPage* diagramPage() const { return diagramPage_; }
  TestPage* testPage() const { return testPage_; }
  BenchUi* benchUi() const { return benchUi_; }
  SidePanel* sidePanel() const { return sidePanel_; }
  ProgressPanel* progressPanel() const { return progressPanel_; }
  ProfileBar* profileBar() const { return profileBar_; }
  QLabel* statusPanel(int index) const { return statusPanels_.at(index); }
  QTimer* pollTimer() const { return pollTimer_; }

  // "Обмен", once the user has opened it.
  BusMonitorWindow* busMonitorWindow() const { return busMonitorWindow_; }
  ModuleScanWindow* moduleScanWindow() const { return moduleScanWindow_; }
  // "Справка" and F1: the user's guide at the section of the tab or window in front.
  GuideLauncher* guide() const { return guide_; }

  // "О программе": the variant, the version the status bar shows with the build, and the
  // firmware versions this variant accepts.
  QString aboutText() const;

  // The window's geometry as the last run left it ([window] of mem.ini); false when
  // there were none, for the caller to choose a first size.
  bool restoreWindowState();

  // Sets the lamp from the core's online flag; while a long job holds the worker nothing is
  // polled, and the lamp and the live values are grey as when off line.
  void refreshLinkIndicator();

  // The system asks the program to end (SIGTERM, SIGHUP): the window closes as its close button
  // closes it, without a question; a production test in progress ends as "Стоп" ends it first.
  void closeOnRequest();

  // How long the close waits for a production test to end as "Стоп" ends it: the unit put back
  // and the run recorded. The window then closes whatever the runner does.
  static constexpr int kTestWindDownMs = 60000;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void openProgramLinkSettings();
  void openProgramSettings();
  void suspendLink();
  void restoreLink();
  void chooseFont();
  void showAbout();
  void openTrafficMonitor();
  void openModuleScan();
  void openGuide();
  void showStatusText(int panel, const QString& text);
  void setPollTimerActive(bool on);
  void showFirmware();
  void showChoices();
  void mainTabShown();
  void serviceTabShown();
  void writeMainParameters();
  void writeServiceParameters();

 private:
  void createToolBar();
  void createPages();
  void createStatusBar();

  void buildContents();
  void startSession();
  bool mayClose();
  void endSession();
  // A production test in progress: asks, and on yes ends it as "Стоп" does; true when the close
  // may go on now. While the runner winds down the close is put off: the window closes itself
  // when the runner has returned (workerJobChanged), or after kTestWindDownMs.
  bool endTestBeforeClose();
  // The worker took up or finished a long job: the status line says what it does.
  void workerJobChanged();
  void applyAccessLevel(int level);
  void saveWindowState();
  void restoreActiveTab();
  // Writes mem.ini to disk; says so when that fails.
  void flushMem();
  void connectCoreState();
  void connectPages();

  // The profile buttons, captioned from prof.ini.
  void captionProfileButtons();
  void buildTables();

  WidgetPrompter prompter_;
  AppContext core_;
  ModuleLinkSettings* moduleLinkSettings_ = nullptr;
  std::function<int()> accessLevelSource_;
  int accessLevel_ = 0;
  bool shown_ = false;
  bool closed_ = false;
  bool closeRequested_ = false;  // by the system: nobody is asked
  enum class TestClose { None, WindingDown, Ended };
  TestClose testClose_ = TestClose::None;

  QToolBar* toolBar_ = nullptr;
  QTabWidget* pages_ = nullptr;
  MainPage* mainPage_ = nullptr;
  ErrorsPage* errorsPage_ = nullptr;
  ServicePage* servicePage_ = nullptr;
  LogTimePage* logTimePage_ = nullptr;
  ControlPage* controlPage_ = nullptr;
  DiagramPage* diagramPage_ = nullptr;
  TestPage* testPage_ = nullptr;
  BenchUi* benchUi_ = nullptr;
  SidePanel* sidePanel_ = nullptr;
  ProgressPanel* progressPanel_ = nullptr;
  ProfileBar* profileBar_ = nullptr;
  QList<QLabel*> statusPanels_;
  QTimer* pollTimer_ = nullptr;
  BusMonitorWindow* busMonitorWindow_ = nullptr;
  ModuleScanWindow* moduleScanWindow_ = nullptr;
  GuideLauncher* guide_ = nullptr;
};
