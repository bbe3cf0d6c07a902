// The main and service tabs draw the core tables and hand what the user does back to the core.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/ui/MainWindow.h"
#include "bench/ui/TestPage.h"
#include "operation/ui/DiagramPage.h"
#include "params/ui/ErrorsPage.h"
#include "params/ui/MainPage.h"
#include "params/ui/ParameterGrid.h"
#include "params/ui/ServicePage.h"
#include "support/ModalAnswerer.h"
#include "support/NamedWidget.h"

namespace {

// Members are built in declaration order, so dir exists before form takes its path, and core
// refers into the finished form. The resize gives the grids room to lay out.
class ParameterPagesTest : public ::testing::Test {
 protected:
  ParameterPagesTest() : form(dir.path()), core(form.context()) { form.resize(1400, 800); }

  // As identification leaves the tables for `version`.
  void identify(int version, int revision = 0) {
    // Sets the firmware version and revision, then the input (17), debug (16) and timer (3)
    // tables. announceStructure and the event pass that follows let the pages rebuild from them.
    ParameterTables::Firmware f;
    f.version = version;
    f.revision = revision;
    f.built = true;
    core.parameters.state.tables.setFirmware(f);
    QStringList inputs, debug;
    for (int i = 1; i <= 17; ++i) inputs << QString("in %1").arg(i);
    for (int i = 1; i <= 16; ++i) debug << QString("dbg %1").arg(i);
    core.parameters.state.tables.setStructure(ParameterTables::DigInputs, "", 16, 17, inputs);
    core.parameters.state.tables.setStructure(ParameterTables::Debug, "", 256, 16, debug);
    core.parameters.state.tables.setStructure(ParameterTables::Timers, "", 97, 3,
                                              {"t1", "t2", "t3"});
    core.parameters.state.tables.announceStructure();
    QCoreApplication::processEvents();
  }

  QTemporaryDir dir;
  MainWindow form;
  AppContext& core;
};

TEST_F(ParameterPagesTest, GroupsFollowTheFirmware) {
  MainPage* main = form.mainPage();
  ServicePage* service = form.servicePage();
  auto shown = [](QWidget* w) { return !w->isHidden(); };
  // Nothing identified yet.
  EXPECT_FALSE(shown(named<QGroupBox>(*main, "GroupBox14")));
  EXPECT_FALSE(shown(named<QGroupBox>(*main, "GroupBox17")));
  EXPECT_FALSE(shown(named<QGroupBox>(*service, "GroupBox10")));
  EXPECT_FALSE(shown(named<QGroupBox>(*service, "GroupBoxInversion")));

  struct Case {
    int version, revision;
    bool outputs, motor, autoReset, inversion;
  };
  // Outputs appear from 103 and the motor group from 202. Auto-reset appears at 104 and from 204
  // on. Inversion needs 204 revision 13 or any later version, and the pair 204.12 and 204.13 pins
  // that edge.
  for (const Case& c :
       {Case{102, 0, false, false, false, false}, Case{103, 0, true, false, false, false},
        Case{104, 0, true, false, true, false}, Case{202, 0, true, true, false, false},
        Case{204, 12, true, true, true, false}, Case{204, 13, true, true, true, true},
        Case{205, 0, true, true, true, true}}) {
    // Traces version and revision as one number, for example 204 and 13 give 20413.
    SCOPED_TRACE(c.version * 100 + c.revision);
    identify(c.version, c.revision);
    EXPECT_EQ(shown(named<QGroupBox>(*main, "GroupBox14")), c.outputs);
    EXPECT_EQ(shown(named<QGroupBox>(*main, "GroupBox17")), c.motor);
    EXPECT_EQ(shown(named<QGroupBox>(*service, "GroupBox10")), c.autoReset);
    EXPECT_EQ(shown(named<QGroupBox>(*service, "GroupBoxInversion")), c.inversion);
  }
  // The inversion items are named after the first ten inputs; their marks stay.
  QListWidget* list = named<QListWidget>(*service, "CheckListBoxInversion");
  // Seventeen inputs exist, but the list holds only ten.
  ASSERT_EQ(list->count(), 10);
  EXPECT_EQ(list->item(0)->text(), "in 1");
  EXPECT_EQ(list->item(9)->text(), "in 10");
  EXPECT_EQ(named<QRadioButton>(*main, "RadioButtonAlarmOn")->text(), "alarm relay on by alarm");
  EXPECT_EQ(named<QRadioButton>(*main, "RadioButtonInverse")->text(), "motor output inverse");
}

TEST_F(ParameterPagesTest, DiagramSelectorsOfferTheDebugNames) {
  // Both indices are set before identify, and the selectors take them up when they are filled.
  core.parameters.state.diagramValueIndex = 3;
  core.parameters.state.testDiagramValueIndex = 0;
  identify(205);
  QComboBox* diagram = named<QComboBox>(*form.diagramPage(), "ComboBoxParsDiag");
  QComboBox* test = named<QComboBox>(*form.testPage(), "ComboBoxTestDiag");
  ASSERT_EQ(diagram->count(), 16);
  EXPECT_EQ(diagram->itemText(15), "dbg 16");
  EXPECT_EQ(diagram->currentIndex(), 3);
  EXPECT_EQ(test->currentIndex(), 0);
  // A choice is remembered in mem.ini and sampled from then on.
  test->activated(5);
  EXPECT_EQ(core.parameters.state.testDiagramValueIndex, 5);
  EXPECT_EQ(SettingsStore(core.link.mem.path()).readString("measure", "diag_test", ""), "dbg 6");
}

TEST_F(ParameterPagesTest, EditsReachTheCoreAndReadsReachTheWindow) {
  identify(205);
  QTableWidget* timers = named<QTableWidget>(*form.mainPage(), "StringGridTimers");
  ASSERT_EQ(timers->rowCount(), 3);
  {
    // Names take what the value column leaves: width - 48 - 24.
    std::unique_ptr<QTableWidget> grid(ParameterGrid::makeGrid(nullptr));
    new ParameterGrid(grid.get(), core.parameters.state.tables, ParameterTables::Timers);
    grid->resize(300, 200);
    grid->show();
    QCoreApplication::processEvents();
    // With a width of 300 the name column gets 300 - 48 - 24 = 228.
    EXPECT_EQ(grid->columnWidth(0), 300 - 48 - 24);
    EXPECT_GE(grid->columnWidth(1), 48);
  }
  const uint16_t read[] = {10, 20, 30};
  core.parameters.state.tables.storeRead(ParameterTables::Timers, read, 3);
  QCoreApplication::processEvents();
  EXPECT_EQ(timers->item(1, 1)->text(), "20");
  // The cell is trimmed to "25", but the buffer keeps the read value 20 until the value is
  // written.
  timers->item(1, 1)->setText(" 25 ");
  EXPECT_EQ(core.parameters.state.tables.cellText(ParameterTables::Timers, 1), "25");
  EXPECT_EQ(core.parameters.state.tables.bufferValue(ParameterTables::Timers, 1), 20);

  // Choices change inside the callback, and the pages follow after the event pass.
  // motorVoltageType 1 shows as "220V".
  core.parameters.state.tables.updateChoices([](ParameterTables::Choices& c) {
    c.alarmOn = false;
    c.direct = true;
    c.motorVoltageType = 1;
    c.motorVoltageShown = true;
    c.inversionChecked[2] = true;
  });
  QCoreApplication::processEvents();
  MainPage* main = form.mainPage();
  EXPECT_TRUE(named<QRadioButton>(*main, "RadioButtonAlarmOff")->isChecked());
  EXPECT_TRUE(named<QRadioButton>(*main, "RadioButtonDirect")->isChecked());
  EXPECT_EQ(named<QLabel>(*main, "StaticTextMotorVoltage")->text(), "220V");
  EXPECT_EQ(named<QListWidget>(*form.servicePage(), "CheckListBoxInversion")->item(2)->checkState(),
            Qt::Checked);

  // The click and the uncheck reach the choices at once, with no event pass. direct, which nobody
  // touched, stays true.
  named<QRadioButton>(*main, "RadioButtonAlarmOn")->click();
  named<QListWidget>(*form.servicePage(), "CheckListBoxInversion")
      ->item(2)
      ->setCheckState(Qt::Unchecked);
  const ParameterTables::Choices c = core.parameters.state.tables.choices();
  EXPECT_TRUE(c.alarmOn);
  EXPECT_TRUE(c.direct);
  EXPECT_FALSE(c.inversionChecked[2]);
}

TEST_F(ParameterPagesTest, ShowingTheMainTabOffersToReload) {
  form.setAccessLevelSource([] { return 2; });
  form.show();
  QCoreApplication::processEvents();
  // The main tab asks on every entry, so each round first leaves for the errors tab. Ok queues a
  // main read and Cancel does not.
  for (auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
    MessageBoxAnswerer user(answer);
    form.pages()->setCurrentWidget(form.errorsPage());
    form.pages()->setCurrentWidget(form.mainPage());
    // The question may come from a later event, so this waits up to 50 rounds of 20 ms.
    for (int i = 0; i < 50 && user.seen().empty(); ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(user.seen().size(), 1u);
    EXPECT_EQ(user.seen()[0].title, "ВНИМАНИЕ!");
    QStringList buttons = user.seen()[0].buttons;
    // Sorting makes the check independent of the order the buttons are listed in.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"ОК", "Отмена"}));
    EXPECT_EQ(core.link.commands.pending(WorkerCommands::MainRead), answer == QMessageBox::Ok);
  }
  // The service tab asks for its tables without a question.
  form.pages()->setCurrentWidget(form.servicePage());
  // The service tab queues its read as soon as it becomes current.
  EXPECT_TRUE(core.link.commands.pending(WorkerCommands::ServiceRead));
  form.close();
}

}  // namespace
