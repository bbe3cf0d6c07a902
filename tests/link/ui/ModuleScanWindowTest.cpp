// "Поиск модулей": the module whose address and speed were changed is found at its own
// settings, and "Использовать" makes the program talk to it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "core/SettingsStore.h"
#include "link/LinkFlags.h"
#include "link/WorkerActivity.h"
#include "link/ui/ModuleScanWindow.h"
#include "operation/Commands.h"
#include "operation/ui/ControlPage.h"
#include "registers/ModuleRegisters.h"
#include "support/NamedWidget.h"
#include "support/SimCore.h"

namespace {

class ModuleScanWindowTest : public ::testing::Test {
 protected:
  ModuleScanWindowTest() : window(sim.core->link.context()) {
    sim.line->setLineSettingsHeard(true);
    sim.bus.module().setFirmware(204, 13);
    sim.bus.module().setLogicNumber(3);
    // Changed from the console: address 33, 19200 baud, no parity.
    sim.bus.module().setAddress(33);
    sim.bus.module().set(modulemap::SpeedIndex, 1);
    window.firstAddress()->setValue(30);
    window.lastAddress()->setValue(40);
    for (int i : {2, 3, 4}) window.speedBox(i)->setChecked(false);
  }
  // One pass of the worker (the search runs as its job), then what it sent to the window.
  void pass() {
    sim.cycle->pollPass();
    QCoreApplication::processEvents();
  }
  QString cell(int row, int column) const { return window.table()->item(row, column)->text(); }

  SimCore sim;
  ModuleScanWindow window;
};

TEST_F(ModuleScanWindowTest, FindsTheModuleAndUsesIt) {
  EXPECT_FALSE(sim.online());  // the program still talks at 9600 to address 100
  EXPECT_FALSE(window.progressBar()->isTextVisible());  // no "0 из 100" before a search
  window.startButton()->click();
  EXPECT_TRUE(window.running());
  EXPECT_FALSE(window.startButton()->isEnabled());
  pass();
  EXPECT_FALSE(window.running());
  ASSERT_EQ(window.table()->rowCount(), 1);
  EXPECT_EQ(cell(0, 0), "33");
  EXPECT_EQ(cell(0, 1), "19200");
  EXPECT_EQ(cell(0, 2), "нет");
  EXPECT_EQ(cell(0, 3), "2");
  EXPECT_EQ(cell(0, 4), "204.13");
  EXPECT_EQ(cell(0, 5), "3");
  // 2 speeds x 3 parities x 2 stop bit counts x 11 addresses.
  EXPECT_EQ(window.progressBar()->maximum(), 132);
  EXPECT_EQ(window.progressBar()->value(), 132);
  EXPECT_EQ(window.stateLabel()->text(), "Поиск закончен, найдено модулей: 1");

  // Nothing is chosen for the user.
  EXPECT_FALSE(window.useButton()->isEnabled());
  window.table()->selectRow(0);
  ASSERT_TRUE(window.useButton()->isEnabled());
  window.useButton()->click();
  const SettingsStore mem(sim.dir.filePath("mem.ini"));
  EXPECT_EQ(mem.readString("connect", "adr", "-"), "33");
  EXPECT_EQ(mem.readString("connect", "speed", "-"), "1");
  EXPECT_EQ(mem.readString("connect", "parity", "-"), "0");
  EXPECT_EQ(mem.readString("connect", "stopbits", "-"), "1");
  // The poll cycle picks it up: the pass that takes the reopen request reopens the port, the
  // next one polls the module.
  sim.online();
  EXPECT_TRUE(sim.online()) << sim.linkText().toStdString();
}

// A bench module answers as a module does: its row names it and cannot be chosen or used.
TEST_F(ModuleScanWindowTest, ABenchModuleIsNamedAndNeverUsed) {
  window.setBenchModules({{33, "R16"}});
  window.startButton()->click();
  pass();
  ASSERT_EQ(window.table()->rowCount(), 1);
  EXPECT_EQ(cell(0, 0), "33 (R16)");
  window.table()->selectRow(0);
  EXPECT_TRUE(window.table()->selectedItems().isEmpty());
  EXPECT_FALSE(window.useButton()->isEnabled());
  EXPECT_FALSE(window.useSelected());
  EXPECT_NE(SettingsStore(sim.dir.filePath("mem.ini")).readString("connect", "adr", "-"), "33");
}

TEST_F(ModuleScanWindowTest, StopEndsTheSearchWithWhatWasFound) {
  window.startButton()->click();
  pass();  // the search runs, finds the module and is over
  ASSERT_EQ(window.table()->rowCount(), 1);
  window.startButton()->click();
  sim.line->setAbsent(true);  // the adapter is gone: the search waits for its port
  sim.core->link.port().closePort();
  pass();
  EXPECT_TRUE(window.running());
  EXPECT_EQ(window.stateLabel()->text(), "Ожидание порта: поиск начнётся, когда порт будет открыт");
  // "Стоп" ends a search that never began at once, not when the port comes back.
  window.stopButton()->click();
  EXPECT_FALSE(window.running());
  EXPECT_TRUE(window.startButton()->isEnabled());
  EXPECT_EQ(window.stateLabel()->text(), "Поиск остановлен, найдено модулей: 0");
  sim.line->setAbsent(false);  // back: the pass opens the port, the stopped job does nothing
  pass();
  EXPECT_FALSE(window.running());
  EXPECT_EQ(window.table()->rowCount(), 0);
  EXPECT_EQ(window.stateLabel()->text(), "Поиск остановлен, найдено модулей: 0");
}

// Closing the window in any way ends a search in progress, as "Стоп" does: a search nobody
// sees would hold the worker.
TEST_F(ModuleScanWindowTest, ClosingTheWindowEndsTheSearch) {
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"✕ or Alt+F4", [this] { window.close(); }}, {"Esc", [this] {
                                                      QKeyEvent esc(QEvent::KeyPress,
                                                                    Qt::Key_Escape, Qt::NoModifier);
                                                      QCoreApplication::sendEvent(&window, &esc);
                                                    }}};
  for (const auto& [way, closeWindow] : ways) {
    SCOPED_TRACE(way);
    window.show();
    window.startButton()->click();
    // The module answers at 19200, after the tries at 9600: the window is closed then.
    sim.bus.module().setReadHook([&, closeWindow = closeWindow](uint16_t, uint16_t) {
      if (window.isVisible()) closeWindow();
    });
    pass();
    sim.bus.module().setReadHook({});
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.running());
    EXPECT_EQ(window.stateLabel()->text(), "Поиск остановлен, найдено модулей: 1");
    EXPECT_LT(window.progressBar()->value(), 80);  // of 132
    EXPECT_FALSE(sim.core->link.activity.busy());
  }
}

// A push pressed a moment before the search took the worker would go out a minute later: it is
// dropped. Pressed during the search, the button is disabled and the press refused. Nothing
// reaches the module, during the search or after it.
TEST_F(ModuleScanWindowTest, APushAroundASearchNeverReachesTheBus) {
  sim.bus.module().setAddress(100);  // where the program talks to it
  sim.bus.module().set(modulemap::SpeedIndex, 0);
  ASSERT_TRUE(sim.online());
  const OperationContext& ctx = sim.core->operation.context();
  ControlPage page(ctx);
  std::vector<int> commands;
  sim.bus.module().setWriteHook([&](uint16_t first, uint16_t) {
    if (first >= modulemap::PushCommand && first <= modulemap::ResetCommand)
      commands.push_back(first);
  });
  window.firstAddress()->setValue(1);
  window.lastAddress()->setValue(247);
  window.speedBox(1)->setChecked(false);  // 9600 alone: 1482 tries, about a minute

  named<QPushButton>(page, "ButtonPush")->click();
  window.startButton()->click();
  bool pressedDuring = false;
  sim.bus.module().setReadHook([&](uint16_t, uint16_t) {
    if (pressedDuring || !sim.core->link.activity.busy()) return;
    pressedDuring = true;
    QCoreApplication::processEvents();  // the window hears of the search
    EXPECT_FALSE(named<QPushButton>(page, "ButtonPush")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(page, "ButtonPull")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(page, "ButtonRst")->isEnabled());
    EXPECT_EQ(pressCommand(ctx, WorkerCommands::Push), "Команда не отправлена: идёт поиск модулей");
  });
  pass();
  EXPECT_TRUE(pressedDuring);
  EXPECT_FALSE(window.running());
  EXPECT_TRUE(window.stateLabel()->text().startsWith("Поиск закончен"));
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_TRUE(sim.core->link.flags.moduleOnline);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(named<QPushButton>(page, "ButtonPush")->isEnabled());
  ASSERT_EQ(sim.prompter.boxes.size(), 1u);
  EXPECT_TRUE(sim.prompter.boxes[0].text.startsWith(
      "Команда «Вкатить/Включить» не отправлена: за 3 с после нажатия"));
}

}  // namespace
