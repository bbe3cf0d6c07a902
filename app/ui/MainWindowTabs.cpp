#include "app/ui/MainWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "app/ui/LinkIndicator.h"
#include "app/ui/ProgressPanel.h"
#include "app/ui/SidePanel.h"
#include "bench/ui/BenchUi.h"
#include "bench/ui/TestPage.h"
#include "link/ui/LinkSettingsActions.h"
#include "operation/ui/ControlPage.h"
#include "operation/ui/DiagramPage.h"
#include "operation/ui/LogTimePage.h"
#include "operation/ui/ProfileBar.h"
#include "params/FirmwareLayout.h"
#include "params/Identification.h"
#include "params/ParameterKeys.h"
#include "params/TableTransfer.h"
#include "params/ui/ErrorsPage.h"
#include "params/ui/MainPage.h"
#include "params/ui/MotorVoltageAction.h"
#include "params/ui/ParameterComparisonAction.h"
#include "params/ui/ParameterFileDialogs.h"
#include "params/ui/ParameterGrid.h"
#include "params/ui/ServicePage.h"

// The main window's wiring of its tabs: the worker's state shown on them, what the user does on
// them turned into commands for the worker, and their grids bound to the core's tables. The
// window's own life (building, the session's start and end, closing) is in MainWindow.cpp.

// Worker-side changes reach the window queued.
void MainWindow::connectCoreState() {
  connect(
      &core_.link.progress, &ProgressLine::changed, this,
      [this](bool visible, const QString& text) {
        if (visible)
          progressPanel_->showText(text);
        else
          progressPanel_->hide();
      },
      Qt::QueuedConnection);
  connect(&core_.link.progress, &ProgressLine::countChanged, progressPanel_,
          &ProgressPanel::setCount, Qt::QueuedConnection);
  connect(&core_.link.status, &StatusLine::pollTimerChanged, this, &MainWindow::setPollTimerActive,
          Qt::QueuedConnection);
  connect(&core_.link.activity, &WorkerActivity::changed, this, &MainWindow::workerJobChanged,
          Qt::QueuedConnection);
  connect(&core_.parameters.state.tables, &ParameterTables::structureChanged, this,
          &MainWindow::showFirmware, Qt::QueuedConnection);
  connect(&core_.parameters.state.tables, &ParameterTables::choicesChanged, this,
          &MainWindow::showChoices, Qt::QueuedConnection);
}

// What the user does on the pages: requests for the worker, choices into the core.
void MainWindow::connectPages() {
  connect(mainPage_, &MainPage::shown, this, &MainWindow::mainTabShown, Qt::QueuedConnection);
  connect(servicePage_, &ServicePage::shown, this, &MainWindow::serviceTabShown);
  connect(mainPage_, &MainPage::writeRequested, this, &MainWindow::writeMainParameters);
  moduleLinkSettings_ = new ModuleLinkSettings(this, core_.link.context(), core_.link.linkParams);
  const auto editModuleLink = [this] { moduleLinkSettings_->editModuleLink(); };
  connect(mainPage_, &MainPage::linkSettingsRequested, this, editModuleLink);
  connect(controlPage_, &ControlPage::linkSettingsRequested, this, editModuleLink);
  connect(mainPage_, &MainPage::motorVoltageChangeRequested, this,
          [this] { askMotorVoltageChange(this, core_.parameters.context()); });
  connect(mainPage_, &MainPage::saveFileRequested, this,
          [this] { saveParameterFileDialog(this, core_.parameters.context()); });
  connect(mainPage_, &MainPage::loadFileRequested, this,
          [this] { loadParameterFileDialog(this, core_.parameters.context()); });
  auto* comparison = new ParameterComparisonAction(this, core_.parameters.context());
  connect(mainPage_, &MainPage::compareWithFileRequested, comparison,
          &ParameterComparisonAction::compareWithFile);
  connect(servicePage_, &ServicePage::writeRequested, this, &MainWindow::writeServiceParameters);
  connect(mainPage_, &MainPage::choicesEdited, this, [this](bool alarmOn, bool direct) {
    core_.parameters.state.tables.updateChoices([&](ParameterTables::Choices& c) {
      c.alarmOn = alarmOn;
      c.direct = direct;
    });
  });
  connect(servicePage_, &ServicePage::inversionEdited, this,
          [this](const std::array<bool, ParameterTables::kInversionItems>& checked) {
            core_.parameters.state.tables.updateChoices(
                [&](ParameterTables::Choices& c) { c.inversionChecked = checked; });
          });
  // The debug value chosen to plot: kept in mem.ini by name, used by the worker by index.
  const auto remember = [this](const SettingKey& key, std::atomic_int& index) {
    return [this, &key, &index](int i, const QString& name) {
      core_.link.mem.writeString(key, name);
      flushMem();
      index = i;
    };
  };
  connect(diagramPage_, &DiagramPage::valueChosen, this,
          remember(parameterkeys::kDiagramValue, core_.parameters.state.diagramValueIndex));
  connect(testPage_, &TestPage::diagramValueChosen, this,
          remember(parameterkeys::kTestDiagramValue, core_.parameters.state.testDiagramValueIndex));
  logTimePage_->bind(core_.operation.context());
  connect(progressPanel_, &ProgressPanel::stopPressed, logTimePage_, &LogTimePage::stopReadingLog);
  connect(&core_.operation.state.log, &EventLogState::fetchingChanged, progressPanel_,
          &ProgressPanel::showStopButton, Qt::QueuedConnection);
  benchUi_ = new BenchUi(core_.bench.context(), testPage_, controlPage_->benchToolBar(), this);
}

// After identification: the groups the firmware has, the diagram selectors and the names of
// the inversion items.
void MainWindow::showFirmware() {
  const ParameterTables::Firmware f = core_.parameters.state.tables.firmware();
  const int version = f.built ? f.version : 0;
  mainPage_->showFirmwareGroups(version, core_.link.mem);
  servicePage_->showFirmwareGroups(
      firmware::hasAutoReset(version), firmware::hasInputInversion(version, f.revision),
      core_.parameters.state.tables.table(ParameterTables::DigInputs).names);
  const QStringList debugNames = core_.parameters.state.tables.table(ParameterTables::Debug).names;
  diagramPage_->showValueNames(debugNames, core_.parameters.state.diagramValueIndex);
  testPage_->showDiagramValueNames(debugNames, core_.parameters.state.testDiagramValueIndex);
}

void MainWindow::showChoices() {
  const ParameterTables::Choices c = core_.parameters.state.tables.choices();
  mainPage_->showChoices(c.alarmOn, c.direct,
                         c.motorVoltageShown
                             ? TableTransfer::motorVoltageName(core_.link.mem, c.motorVoltageType)
                             : QString());
  servicePage_->showInversion(c.inversionChecked);
}

void MainWindow::mainTabShown() {
  if (pages_->currentWidget() != mainPage_) return;  // the user moved on meanwhile
  TableTransfer::askToReloadMainTab(core_.link.context());
}

void MainWindow::serviceTabShown() { core_.link.commands.ask(WorkerCommands::ServiceRead); }

void MainWindow::writeMainParameters() { core_.link.commands.ask(WorkerCommands::MainWrite); }

void MainWindow::writeServiceParameters() { core_.link.commands.ask(WorkerCommands::ServiceWrite); }

void MainWindow::refreshLinkIndicator() {
  const bool online = core_.link.flags.moduleOnline && !core_.link.activity.busy();
  // Values the module no longer answers for are drawn greyed, so they never look current; the
  // texts that keep their last reading while the link is down among them.
  sidePanel_->showOnline(online);
  errorsPage_->setEnabled(online);
  mainPage_->showLive(online);
  controlPage_->showLive(online);
  for (QWidget* live :
       {statusPanels_.value(StatusLine::Control), statusPanels_.value(StatusLine::Firmware),
        statusPanels_.value(StatusLine::Logic)})
    if (live) live->setEnabled(online);
}

void MainWindow::showStatusText(int panel, const QString& text) {
  const QString job = core_.link.activity.job();
  // Not "МОДУЛЬ НА СВЯЗИ" over values no pass refreshes: what the worker is busy with.
  if (panel == StatusLine::Link && !job.isEmpty())
    statusPanels_[panel]->setText(QStringLiteral("Опрос модуля приостановлен: идёт ") + job);
  else if (panel >= 0 && panel < statusPanels_.size())
    statusPanels_[panel]->setText(text);
  // The last panel (the program's version) takes what the others leave, but never less than
  // its words.
  if (panel == statusPanels_.size() - 1) {
    QLabel* last = statusPanels_[panel];
    last->setMinimumWidth(std::max(last->minimumWidth(), last->sizeHint().width()));
  }
  // The link text changes whenever the online state does.
  refreshLinkIndicator();
}

void MainWindow::captionProfileButtons() {
  profileBar_ = new ProfileBar(core_.parameters.context(), core_.prof, mainPage_);
  mainPage_->addProfileBar(profileBar_);
}

// Binds the grids to the core tables, then builds them empty: the layout is not known until the
// module has been identified.
void MainWindow::buildTables() {
  ParameterTables& t = core_.parameters.state.tables;
  sidePanel_->bindTables(t);
  errorsPage_->bindTables(t, [this] { return bool(core_.link.flags.moduleOnline); });
  mainPage_->bindTables(t);
  servicePage_->bindTables(t);
  Identification(core_.parameters.context()).buildTables();
}
