/*
 * Tests firmware identification against the simulated module on a virtual clock. `start` builds a
 * ParameterSession whose MemoryLine talks to the test's SimBus, then opens COM1. An optional empty
 * marker file, trv102.txt, changes which versions count as known. Identification runs
 * selectFirmwareLayout, selectNameSections and buildTables in that order, and each step writes
 * into the shared parameter state and the status line. FirmwareFeatures checks plain version
 * predicates that need no module.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/Exchange.h"
#include "params/Identification.h"
#include "params/ParameterSession.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"
#include "support/ScriptedLine.h"

namespace {

// The core on the simulated module, virtual time, an open port.
class IdentificationTest : public ::testing::Test {
 protected:
  void start(bool morvex = false) {
    // The marker file is created before the session is built, so the session sees it from the
    // start. Version 209 is reported unknown without it and known with it.
    if (morvex) {
      QFile marker(dir.filePath("trv102.txt"));
      ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    core = std::make_unique<ParameterSession>(dir.path(), prompter,
                                              std::make_unique<MemoryLine>(bus, clock), clock);
    core->link.port().openPort("COM1");
  }

  QTemporaryDir dir;
  VirtualClock clock;
  SimBus bus;
  RecordingPrompter prompter;
  std::unique_ptr<ParameterSession> core;
};

TEST_F(IdentificationTest, LayoutByVersion) {
  struct Case {
    int version;
    int timersStart, timersCount, motorStart, motorCount, serviceCount, ampsStart, ampsCount;
    const char* debug;
  } cases[] = {
      {0, 96, 12, 112, 6, 6, 64, 4, "debug_names"},
      {100, 96, 10, 112, 6, 8, 64, 4, "debug_names"},
      {101, 96, 11, 112, 6, 8, 64, 4, "debug_names"},
      {102, 97, 10, 113, 5, 8, 64, 4, "debug_names_v102"},
      {104, 94, 13, 112, 6, 8, 64, 4, "debug_names"},
      {200, 97, 10, 113, 5, 8, 64, 4, "debug_names_v102"},
      {203, 97, 13, 113, 5, 8, 64, 4, "debug_names_v102"},
      {209, 97, 13, 113, 5, 8, 66, 2, "debug_names_v102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Each row is derived from an empty previous layout. For example, 102 moves timers to 97 and
    // the motor block to 113 with five rows, and uses debug_names_v102.
    const FirmwareLayout l = FirmwareLayout::forVersion(c.version, FirmwareLayout());
    EXPECT_EQ(l.timersStart, c.timersStart);
    EXPECT_EQ(l.timersCount, c.timersCount);
    EXPECT_EQ(l.motorStart, c.motorStart);
    EXPECT_EQ(l.motorCount, c.motorCount);
    EXPECT_EQ(l.serviceInputsCount, c.serviceCount);
    EXPECT_EQ(l.ampsStart, c.ampsStart);
    EXPECT_EQ(l.ampsCount, c.ampsCount);
    EXPECT_EQ(l.debugSection, c.debug);
  }
  // 103 and the versions without a row keep the amps block of the previous identification.
  const FirmwareLayout v209 = FirmwareLayout::forVersion(209, FirmwareLayout());
  // The previous layout passed in supplies the amps block: from v209 it keeps start 66 and count
  // 2, and from an empty layout the count is 0.
  for (int v : {103, 1, 150, 207}) {
    const FirmwareLayout l = FirmwareLayout::forVersion(v, v209);
    EXPECT_EQ(l.ampsStart, 66) << v;
    EXPECT_EQ(l.ampsCount, 2) << v;
    EXPECT_EQ(FirmwareLayout::forVersion(v, FirmwareLayout()).ampsCount, 0) << v;
  }
  // Version 207, which has no row of its own, still uses the main_timers_v201 timer section.
  EXPECT_EQ(FirmwareLayout::forVersion(207, FirmwareLayout()).timersSection, "main_timers_v201");
}

TEST_F(IdentificationTest, VersionShownAndCheckedAgainstTheMaximum) {
  struct Case {
    int version, revision;
    bool morvex;
    int returned;
    const char* panel;
    bool unknown;
  } cases[] = {
      {204, 13, false, 204, "Версия прошивки  204.13", false},
      {104, 0, false, 104, "Версия прошивки  104", false},
      {209, 0, false, 209, "Версия прошивки  209", true},
      {209, 0, true, 209, "Версия прошивки  209", false},
      {207, 0, true, 207, "Версия прошивки  207", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    // The directory is emptied and recreated for each case, so a marker file left by an earlier
    // case cannot leak into the next one.
    dir.remove();
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    start(c.morvex);
    bus.module().installFirmware(c.version, c.revision);
    Identification id(core->parameters.context());
    EXPECT_EQ(id.selectFirmwareLayout(), c.returned);
    // The panel shows two spaces before the version, and ".revision" only when the revision is
    // non-zero: 204.13 but plain 104.
    EXPECT_EQ(core->link.status.text(StatusLine::Firmware), c.panel);
    EXPECT_EQ(core->link.status.text(StatusLine::Link) == "НЕИЗВЕСТНАЯ ВЕРСИЯ ПРОШИВКИ МОДУЛЯ",
              c.unknown);
  }
}

TEST_F(IdentificationTest, SilentModuleGivesMinusOne) {
  start();
  bus.setModulePlugged(false);
  Identification id(core->parameters.context());
  // With no answer from the module, the result is -1, the panel shows dashes and the module is
  // marked offline.
  EXPECT_EQ(id.selectFirmwareLayout(), -1);
  EXPECT_EQ(core->link.status.text(StatusLine::Firmware), "Версия прошивки ------");
  EXPECT_EQ(core->link.status.text(StatusLine::Link), "Ошибка получения результата из модуля");
  EXPECT_FALSE(core->link.flags.moduleOnline);
}

TEST_F(IdentificationTest, NameSections) {
  struct Case {
    int version, logic, map, type;
    bool logicReadFails;
    const char* di;
    const char* err;
    const char* panel;
  } cases[] = {
      {205, 2, 0, 0, false, "di_names2", "err_names2", "Логика 2"},
      {205, 2, 0, 1, false, "di_names2_zn", "err_names2", "Логика 2"},
      {205, 3, 0, 0, false, "di_names3", "err_names", "Логика 3"},
      {205, 3, 1, 1, false, "di_names3_map1_zn", "err_names", "Логика 3"},
      {104, 4, 0, 0, false, "di_names", "err_names", "Логика 4"},
      {104, 4, 0, 1, false, "di_names_zn", "err_names", "Логика 4"},
      {200, 5, 0, 1, false, "di_names3_zn", "err_names", "Логика 5"},
      {205, 0, 0, 0, true, "di_names3", "err_names", "Логика 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.di);
    start();
    // A measure type of 1 in the memory store selects the "_zn" variant of the input-name section.
    core->link.mem.writeInteger("measure", "type", c.type);
    bus.module().installFirmware(c.version, 0);
    bus.module().setLogicNumber(c.logic);
    bus.module().setInputMap(c.map);
    Identification id(core->parameters.context());
    id.selectFirmwareLayout();
    // The fault is set up after identification, so that only the logic read fails, on all
    // modbus::kAttempts tries. The result then falls back to logic 1 with di_names3 and err_names.
    if (c.logicReadFails) bus.faults().failNext(FaultKind::Drop, modbus::kAttempts);
    EXPECT_EQ(id.selectNameSections(), c.logicReadFails ? 1 : c.logic);
    EXPECT_EQ(core->parameters.state.tables.firmware().diSection, c.di);
    EXPECT_EQ(core->parameters.state.tables.firmware().errSection, c.err);
    EXPECT_EQ(core->link.status.text(StatusLine::Logic), c.panel);
  }
}

TEST_F(IdentificationTest, TablesBuiltWithNamesAndDefaults) {
  start();
  {
    // Name keys are 1-based: n2 names timer row 1, and row 0 with no name gets "Параметр 1". The
    // diag name equals the debug name under n3, which the test expects to give index 2.
    core->link.mem.writeString("main_timers_v201", "n2", "Время вката");
    core->link.mem.writeString("debug_names_v102", "n3", "Ток мотора");
    core->link.mem.writeString("measure", "diag", "Ток мотора");
  }
  bus.module().installFirmware(205, 0);
  Identification id(core->parameters.context());
  id.selectFirmwareLayout();
  id.selectNameSections();
  id.buildTables();
  const ParameterTables& t = core->parameters.state.tables;
  EXPECT_EQ(t.rowCount(ParameterTables::DigInputs), 17);
  EXPECT_EQ(t.name(ParameterTables::DigInputs, 0), "ВХОД 1");
  EXPECT_EQ(t.name(ParameterTables::DigOutputs, 2), "ВЫХОД 3");
  EXPECT_EQ(t.name(ParameterTables::Errors, 2), "ОШИБКА 3");
  EXPECT_EQ(t.rowCount(ParameterTables::Timers), 13);
  EXPECT_EQ(t.name(ParameterTables::Timers, 0), "Параметр 1");
  EXPECT_EQ(t.name(ParameterTables::Timers, 1), "Время вката");
  EXPECT_EQ(t.table(ParameterTables::Timers).start, 97);
  EXPECT_EQ(t.rowCount(ParameterTables::Actu), 5);
  EXPECT_EQ(t.rowCount(ParameterTables::AutoReset), 2);
  EXPECT_EQ(core->parameters.state.diagramValueIndex, 2);
  EXPECT_EQ(core->parameters.state.testDiagramValueIndex, 0);
}

TEST_F(IdentificationTest, EmptyBuildAtStartUp) {
  start();
  // Without identification, the version-dependent tables stay empty, while digital inputs (17
  // rows) and debug (16 rows) are still built.
  Identification(core->parameters.context()).buildTables();
  const ParameterTables& t = core->parameters.state.tables;
  EXPECT_EQ(t.rowCount(ParameterTables::DigInputs), 17);
  EXPECT_EQ(t.rowCount(ParameterTables::Timers), 0);
  EXPECT_EQ(t.rowCount(ParameterTables::Amps), 0);
  EXPECT_EQ(t.rowCount(ParameterTables::Debug), 16);
}

TEST(FirmwareFeatures, VersionDependentGroups) {
  // Inversion starts at 204.13, and its mask row is 7 for 208 but 0 for 209. Auto reset holds for
  // 104 and 203 but not for 202, and output logic starts at 103.
  EXPECT_TRUE(firmware::hasInputInversion(204, 13));
  EXPECT_FALSE(firmware::hasInputInversion(204, 12));
  EXPECT_TRUE(firmware::hasInputInversion(205, 0));
  EXPECT_EQ(firmware::inversionMaskRow(208), 7);
  EXPECT_EQ(firmware::inversionMaskRow(209), 0);
  EXPECT_TRUE(firmware::hasAutoReset(104));
  EXPECT_FALSE(firmware::hasAutoReset(202));
  EXPECT_TRUE(firmware::hasAutoReset(203));
  EXPECT_FALSE(firmware::hasOutputLogic(102));
  EXPECT_TRUE(firmware::hasOutputLogic(103));
  EXPECT_TRUE(firmware::hasMotorVoltage(200));
}

}  // namespace
