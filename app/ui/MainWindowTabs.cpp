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
  connect(mainPage_->buttonSave(), &QPushButton::clicked, this, &MainWindow::writeMainParameters);
  moduleLinkSettings_ = new ModuleLinkSettings(this, core_.link.context(), core_.link.linkParams);
  const auto editModuleLink = [this] { moduleLinkSettings_->editModuleLink(); };
  connect(mainPage_->buttonShowConnect(), &QPushButton::clicked, this, editModuleLink);
  connect(controlPage_->buttonConnect(), &QPushButton::clicked, this, editModuleLink);
  connect(mainPage_->buttonChange(), &QPushButton::clicked, this,
          [this] { askMotorVoltageChange(this, core_.parameters.context()); });
  connect(mainPage_->buttonSaveProfile(), &QPushButton::clicked, this,
          [this] { saveParameterFileDialog(this, core_.parameters.context()); });
  connect(mainPage_->buttonLoadProfile(), &QPushButton::clicked, this,
          [this] { loadParameterFileDialog(this, core_.parameters.context()); });
  new ParameterComparisonAction(this, core_.parameters.context(),
                                mainPage_->buttonCompareProfile());
  connect(servicePage_->buttonSaveService(), &QPushButton::clicked, this,
          &MainWindow::writeServiceParameters);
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
  const auto remember = [this](QComboBox* box, const SettingKey& key, std::atomic_int& index) {
    connect(box, &QComboBox::activated, this, [this, box, &key, &index](int i) {
      core_.link.mem.writeString(key, box->itemText(i));
      flushMem();
      index = i;
    });
  };
  logTimePage_->bind(core_.operation.context(), progressPanel_->buttonStopReadingLog());
  benchUi_ = new BenchUi(core_.bench.context(), testPage_, controlPage_->benchToolBar(), this);
  remember(diagramPage_->comboBoxParsDiag(), parameterkeys::kDiagramValue,
           core_.parameters.state.diagramValueIndex);
  remember(testPage_->comboBoxTestDiag(), parameterkeys::kTestDiagramValue,
           core_.parameters.state.testDiagramValueIndex);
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
  const auto fill = [&](QComboBox* box, int index) {
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(debugNames);
    box->setCurrentIndex(debugNames.isEmpty() ? -1 : index);
  };
  fill(diagramPage_->comboBoxParsDiag(), core_.parameters.state.diagramValueIndex);
  fill(testPage_->comboBoxTestDiag(), core_.parameters.state.testDiagramValueIndex);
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
  linkLamp()->setOnline(online);
  // Values the module no longer answers for are drawn greyed, so they never look current; the
  // texts that keep their last reading while the link is down among them.
  for (QWidget* live : std::initializer_list<QWidget*>{
           sidePanel_->stringGridDigInputs(), sidePanel_->stringGridDigOutputs(), errorsPage_,
           mainPage_->staticTextMotorVoltage(), controlPage_->commandText(),
           controlPage_->controlStateText(), statusPanels_.value(StatusLine::Control),
           statusPanels_.value(StatusLine::Firmware), statusPanels_.value(StatusLine::Logic)})
    if (live) live->setEnabled(online);
}

void MainWindow::showStatusText(int panel, const QString& text) {
  const QString job = core_.link.activity.job();
  // Not "МОДУЛЬ НА СВЯЗИ" over values no pass refreshes: what the worker is busy with.
  if (panel == StatusLine::Link && !job.isEmpty())
    statusPanels_[panel]->setText(QStringLiteral("Опрос модуля приостановлен: идёт ") + job);
  else if (panel >= 0 && panel < statusPanels_.size())
    statusPanels_[panel]->setText(text);
  // The link text changes whenever the online state does.
  refreshLinkIndicator();
}

void MainWindow::captionProfileButtons() {
  profileBar_ = new ProfileBar(core_.parameters.context(), core_.prof, mainPage_->profilesGroup());
  mainPage_->profilesGroup()->layout()->addWidget(profileBar_);
}

// Binds the status grids to the core tables, then builds them empty: the layout is not known
// until the module has been identified.
void MainWindow::buildTables() {
  ParameterTables& t = core_.parameters.state.tables;
  auto online = [this] { return bool(core_.link.flags.moduleOnline); };
  new ParameterGrid(sidePanel_->stringGridDigInputs(), t, ParameterTables::DigInputs,
                    ParameterGrid::Lamp::NonZeroLime);
  new ParameterGrid(sidePanel_->stringGridDigOutputs(), t, ParameterTables::DigOutputs,
                    ParameterGrid::Lamp::Bit0Red);
  new ParameterGrid(errorsPage_->stringGridErrors(), t, ParameterTables::Errors,
                    ParameterGrid::Lamp::NonZeroRedWhileOnline, online);
  new ParameterGrid(servicePage_->stringGridDebug(), t, ParameterTables::Debug);
  const auto editable = [&](QTableWidget* grid, ParameterTables::Id id) {
    (new ParameterGrid(grid, t, id))->setEditable();
  };
  editable(mainPage_->stringGridInps(), ParameterTables::Inps);
  editable(mainPage_->stringGridTimers(), ParameterTables::Timers);
  editable(mainPage_->stringGridActu(), ParameterTables::Actu);
  editable(servicePage_->stringGridAmps(), ParameterTables::Amps);
  editable(servicePage_->stringGridDebInpsParam(), ParameterTables::DebInpsParam);
  editable(servicePage_->stringGridAutoReset(), ParameterTables::AutoReset);
  Identification(core_.parameters.context()).buildTables();
}
