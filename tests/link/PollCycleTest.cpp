// The link states of the poll pass, driven through the simulated module on virtual time.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "link/ModuleScan.h"
#include "link/WorkerActivity.h"
#include "operation/EventLog.h"
#include "params/TableTransfer.h"
#include "support/SimCore.h"

namespace {

// Mixing SimCore into the fixture makes the simulated bus, line, clock and core direct members of
// each test.
class PollCycleTest : public ::testing::Test, public SimCore {};

TEST_F(PollCycleTest, LinkStates) {
  // With no port present the pass fails to open it and reports that. No exchange takes place.
  line->setAbsent(true);
  cycle->pollPass();
  EXPECT_EQ(linkText(), "Ошибка открытия порта");
  EXPECT_FALSE(core->link.port().isOpen());

  line->setAbsent(false);
  // Register 16 appears as the first digital input cell once the pass has identified the module
  // and polled it.
  bus.module().set(16, 2);
  cycle->pollPass();
  EXPECT_EQ(linkText(), "МОДУЛЬ НА СВЯЗИ");
  EXPECT_TRUE(core->link.flags.moduleOnline);
  EXPECT_TRUE(core->link.flags.valuesShown);
  EXPECT_EQ(core->link.flags.firmwareVersion, 205);
  EXPECT_EQ(core->link.status.text(StatusLine::Firmware), "Версия прошивки  205");
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::DigInputs, 0), "2");

  bus.setModulePlugged(false);  // silent module: blanked once, the port stays open
  cycle->pollPass();
  EXPECT_EQ(linkText(), "Ошибка получения результата из модуля");
  EXPECT_FALSE(core->link.flags.moduleOnline);
  EXPECT_FALSE(core->link.flags.valuesShown);
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::DigInputs, 0), "---");
  // A blanked cell shows "---" and also zeroes its buffered value, so nothing stale can be written
  // back.
  EXPECT_EQ(core->parameters.state.tables.bufferValue(ParameterTables::DigInputs, 0), 0);
  EXPECT_TRUE(core->link.port().isOpen());

  bus.setModulePlugged(true);
  cycle->pollPass();
  EXPECT_EQ(linkText(), "МОДУЛЬ НА СВЯЗИ");

  line->setUnplugged(true);  // the adapter vanished: the alive check closes the port
  cycle->pollPass();
  EXPECT_FALSE(core->link.port().isOpen());
  line->setUnplugged(false);
  // One pass is enough to reopen the port, identify the module and poll it.
  cycle->pollPass();
  EXPECT_EQ(linkText(), "МОДУЛЬ НА СВЯЗИ");
}

// The port closed while the module was shown on line, and it does not open again: the value
// columns are blanked as for a silent module, once.
TEST_F(PollCycleTest, PortThatFailsToOpenBlanksTheShownValuesOnce) {
  bus.module().set(16, 2);
  ASSERT_TRUE(online());
  // A main read fills the timer table, so the test can see whether it gets blanked later.
  core->link.commands.ask(WorkerCommands::MainRead);
  ASSERT_TRUE(online());
  ParameterTables& tables = core->parameters.state.tables;
  ASSERT_NE(tables.cellText(ParameterTables::Timers, 0), "---");
  // After the reopen request the pass leaves the port closed, yet the values stay shown; only a
  // failed open blanks them.
  core->link.commands.reopenPort();
  cycle->pollPass();
  ASSERT_FALSE(core->link.port().isOpen());
  ASSERT_EQ(tables.cellText(ParameterTables::DigInputs, 0), "2");

  int blanked = 0;
  // Counts every change signal, to prove the blanking happens once and not on every failing pass.
  QObject::connect(&tables, &ParameterTables::valuesChanged, [&] { ++blanked; });
  line->setAbsent(true);
  cycle->pollPass();
  EXPECT_EQ(linkText(), "Ошибка открытия порта");
  EXPECT_FALSE(core->link.flags.moduleOnline);
  EXPECT_FALSE(core->link.flags.valuesShown);
  EXPECT_EQ(tables.cellText(ParameterTables::DigInputs, 0), "---");
  EXPECT_EQ(tables.bufferValue(ParameterTables::DigInputs, 0), 0);
  EXPECT_EQ(tables.cellText(ParameterTables::Timers, 0), "---");
  EXPECT_GT(blanked, 0);
  const int once = blanked;
  // A second failing pass must emit nothing more.
  cycle->pollPass();
  EXPECT_EQ(blanked, once);
}

TEST_F(PollCycleTest, SuspendedDuringAPassAndRestored) {
  core->link.commands.ask(WorkerCommands::MainRead);
  // The handler suspends the link from inside the pass, as a user action arriving mid-pass would.
  cycle->setOperation(WorkerCommands::MainRead, [&] {
    core->link.commands.suspendLink(true);  // the user breaks the link while the pass runs
    return true;
  });
  cycle->pollPass();
  EXPECT_EQ(linkText(), "Связь прервана пользователем");
  EXPECT_FALSE(core->link.port().isOpen());
  const int requests = line->requestCount();
  cycle->pollPass();
  EXPECT_EQ(line->requestCount(), requests);  // nothing happens while suspended

  core->link.commands.suspendLink(false);
  cycle->pollPass();
  EXPECT_EQ(linkText(), "МОДУЛЬ НА СВЯЗИ");
  // Two opens: the first one, and the reopen after the link is resumed.
  EXPECT_EQ(line->openCount(), 2);
}

TEST_F(PollCycleTest, RequestsWaitForTheModuleAndResetIsRetriedUntilItWorks) {
  bus.setModulePlugged(false);
  int pushes = 0, resets = 0;
  // The comma operator counts the call and then reports success.
  cycle->setOperation(WorkerCommands::Push, [&] { return ++pushes, true; });
  // The reset fails on its first call and succeeds on its second. Its request must therefore
  // survive one served pass.
  cycle->setOperation(WorkerCommands::ResetCommand, [&] { return ++resets >= 2; });
  core->link.commands.ask(WorkerCommands::Push);
  core->link.commands.ask(WorkerCommands::ResetCommand);
  cycle->pollPass();
  // With the module silent, no queued request is run; both stay pending.
  EXPECT_EQ(pushes, 0);
  EXPECT_TRUE(core->link.commands.pending(WorkerCommands::Push));
  // The user is told the request waits, rather than seeing nothing happen.
  EXPECT_TRUE(core->link.progress.visible());
  EXPECT_TRUE(core->link.progress.text().startsWith("Ожидание связи с модулем"));

  bus.setModulePlugged(true);
  cycle->pollPass();
  EXPECT_FALSE(core->link.progress.visible());
  EXPECT_EQ(pushes, 1);
  EXPECT_FALSE(core->link.commands.pending(WorkerCommands::Push));
  // The push was served, but the reset failed once, so it stays queued for the next pass.
  EXPECT_TRUE(core->link.commands.pending(WorkerCommands::ResetCommand));
  cycle->pollPass();
  EXPECT_EQ(resets, 2);
  EXPECT_FALSE(core->link.commands.pending(WorkerCommands::ResetCommand));
}

TEST_F(PollCycleTest, UnsupportedVersionIsNeverPolled) {
  // An unsupported version is installed. The loop checks that the second pass still refuses to
  // poll, instead of treating the module as on line.
  bus.module().installFirmware(209, 0);
  for (int pass = 0; pass < 2; ++pass) {
    cycle->pollPass();
    EXPECT_EQ(linkText(), "НЕИЗВЕСТНАЯ ВЕРСИЯ ПРОШИВКИ МОДУЛЯ");
    EXPECT_FALSE(core->link.flags.moduleOnline);
  }
}

TEST_F(PollCycleTest, StatusReadsOnlyTheVisiblePage) {
  // Register 48 appears in the first error row, but only on the Firm page. Register 256 appears in
  // the first debug row, but only on the Service page.
  bus.module().set(48, 1);
  bus.module().set(256, 77);
  core->parameters.state.activePage = ParameterState::Page::Main;
  cycle->pollPass();
  // On the main page the error table is not read, so its cell stays empty.
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Errors, 0), "");
  core->parameters.state.activePage = ParameterState::Page::Firm;
  cycle->pollPass();
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Errors, 0), "1");
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Debug, 0), "");
  core->parameters.state.activePage = ParameterState::Page::Service;
  cycle->pollPass();
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Debug, 0), "77");

  // Register 128 holds 3 and shows "1"; register 129 holds 2 and shows "0", since only bit 0 is
  // kept.
  bus.module().set(128, 3);
  bus.module().set(129, 2);
  cycle->pollPass();
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::DigOutputs, 0), "1");
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::DigOutputs, 1),
            "0");  // only bit 0 counts
  // A motion drawn on the diagram: the outputs are not read while it records.
  core->operation.state.diagram.drawing = true;
  // Register 11 at 1 is the motion state, as ControlStateTexts shows. Together with drawing, it
  // pauses the output reads.
  bus.module().set(11, 1);
  cycle->pollPass();
  // The module now reports 0, but the cell keeps "1" because the outputs are paused.
  bus.module().set(128, 0);
  cycle->pollPass();
  EXPECT_TRUE(core->parameters.state.outputsPaused);
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::DigOutputs, 0), "1");
}

TEST_F(PollCycleTest, BenchWordsAreWrittenWhileTheModuleIsOffline) {
  bus.setModulePlugged(false);
  WorkerCommands& commands = core->link.commands;
  commands.setBenchOutputs(WorkerCommands::BenchModule::R16, 0x00A5);
  cycle->pollPass();
  // Bench words go out even while the module is silent. The flag taken below is already cleared by
  // the pass.
  EXPECT_EQ(bus.r16().outputs(), 0x00A5);
  EXPECT_FALSE(commands.takeBenchOutputs(WorkerCommands::BenchModule::R16));
}

}  // namespace

namespace {

TEST_F(PollCycleTest, ControlStateTexts) {
  core->operation.state.control.loadTexts({"0=нет", "1=вкат", "2=выкат", "3=сброс"},
                                          {"0=Готов", "1=Движение"});
  // Register 11 picks the state line "1=..." and the status line shows the same text.
  bus.module().set(9, 1);
  bus.module().set(11, 1);
  cycle->pollPass();
  EXPECT_EQ(core->operation.state.control.commandText(), "2=выкат");
  EXPECT_EQ(core->operation.state.control.stateText(), "1=Движение");
  EXPECT_EQ(core->link.status.text(StatusLine::Control), "1=Движение");

  bus.module().set(11, 7);  // no such line
  cycle->pollPass();
  EXPECT_EQ(core->link.status.text(StatusLine::Control), "???????");

  bus.setModulePlugged(false);
  // Off line, both the state text and the status line fall back to "---".
  cycle->pollPass();
  EXPECT_EQ(core->operation.state.control.stateText(), "---");
  EXPECT_EQ(core->link.status.text(StatusLine::Control), "---");
}

}  // namespace

namespace {

// A module that answers wrongly: the failing exchange's text, the tables blanked once, and
// identification again once the answers are right.
TEST_F(PollCycleTest, WrongAnswersTakeTheModuleOffline) {
  struct Case {
    FaultKind kind;
    const char* text;
  };
  // Each case starts on line, so the second case also checks the recovery after the first.
  for (const Case& c : {Case{FaultKind::Crc, "Ошибочный CRC в ответе от модуля"},
                        Case{FaultKind::Address, "Ошибочный адрес модуля в ответе от модуля"}}) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(online());
    // The fault stays on until clear(), so every exchange of the pass fails the same way.
    bus.faults().failAlways(c.kind);
    cycle->pollPass();
    EXPECT_EQ(linkText(), c.text);
    EXPECT_FALSE(core->link.flags.moduleOnline);
    EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::DigInputs, 0), "---");
    bus.faults().clear();
    // online() identifies the module again once the answers are right.
    EXPECT_TRUE(online());
    EXPECT_EQ(linkText(), "МОДУЛЬ НА СВЯЗИ");
  }
}

}  // namespace

namespace {

// Replies that come after their exchange gave up, of every lateness inside the quiet time
// that follows and against every block of the pass: no value ever lands in another block.
TEST_F(PollCycleTest, LateRepliesNeverLandInAnotherBlock) {
  ModuleModel& m = bus.module();
  // Every polled register holds a value no other block has.
  m.set(ModuleModel::FirmwareRevision, 7);
  m.set(11, 3);
  // Value ranges of 1000+r, 2000+r, r and 3000+r keep every block distinct. A value that landed in
  // the wrong block would therefore fail to match its own register.
  for (uint16_t r = 16; r <= 32; ++r) m.set(r, uint16_t(1000 + r));
  for (uint16_t r = 48; r <= 59; ++r) m.set(r, uint16_t(2000 + r));
  for (uint16_t r = 128; r <= 130; ++r) m.set(r, uint16_t(r));
  for (uint16_t r = 256; r <= 271; ++r) m.set(r, uint16_t(3000 + r));
  m.setClockSeconds(0x12345678);
  // Rotating the visible page means each page-dependent block is polled in turn.
  const ParameterState::Page pages[] = {ParameterState::Page::Firm, ParameterState::Page::Service,
                                        ParameterState::Page::LogTime, ParameterState::Page::Main};
  struct Shown {
    ParameterTables::Id id;
    uint16_t first;
  };
  // Maps each shown table to the register its first row comes from, so row n must hold register
  // first+n.
  const Shown shown[] = {{ParameterTables::DigInputs, 16},
                         {ParameterTables::DigOutputs, 128},
                         {ParameterTables::Errors, 48},
                         {ParameterTables::Debug, 256}};
  int failures = 0;
  for (uint32_t lateMs : {60u, 121u, 150u, 180u, 239u}) {
    SCOPED_TRACE(lateMs);
    bus.faults().clear();
    // Seeding per lateness keeps each run of random faults reproducible.
    bus.faults().setSeed(lateMs);
    bus.faults().setLateMs(lateMs);
    // About 30 percent of replies arrive late.
    bus.faults().failRandomly(FaultKind::Late, 0.3);
    for (int pass = 0; pass < 200; ++pass) {
      core->parameters.state.activePage = pages[pass % 4];
      if (!online()) ++failures;
      for (const Shown& s : shown) {
        for (int row = 0; row < core->parameters.state.tables.rowCount(s.id); ++row) {
          // A cell may be blanked (0) or hold exactly its own register's value. Anything else came
          // from another block.
          const uint16_t held = core->parameters.state.tables.bufferValue(s.id, row);
          ASSERT_TRUE(held == 0 || held == m.get(uint16_t(s.first + row)))
              << ParameterTables::objectName(s.id) << " row " << row << " holds " << held;
        }
      }
      const auto block = core->operation.state.control.block();
      // The control block is either blanked or holds 3 in its last word, as register 11 was set.
      ASSERT_TRUE(block == (std::array<uint16_t, 4>{}) ||
                  block == (std::array<uint16_t, 4>{0, 0, 0, 3}));
      const uint32_t clock = core->parameters.state.moduleClockSeconds;
      ASSERT_TRUE(clock == 0 || clock == 0x12345678u) << clock;
      const QString firmware = core->link.status.text(StatusLine::Firmware);
      ASSERT_TRUE(firmware == "Версия прошивки  205.7" || firmware == "Версия прошивки ------")
          << firmware.toStdString();
      ASSERT_EQ(core->link.status.text(StatusLine::Logic), "Логика 1");
    }
  }
  // Over 1000 passes more than 500 late replies were injected, and some passes failed. The
  // blanking path was therefore exercised too.
  EXPECT_GT(bus.faults().injected(FaultKind::Late), 500);
  EXPECT_GT(failures, 0);
}

// A drive-type change rebuilds the names in the pass that serves it, once, and keeps what
// the tables hold: typed values, blanked cells and the service inputs.
TEST_F(PollCycleTest, RebuildKeepsValuesAndServesTheIdentifyRequestOnce) {
  int identifications = 0;
  // Counts the identification reads, recognised by the block starting at the firmware version
  // register.
  bus.module().setReadHook([&](uint16_t first, uint16_t) {
    if (first == ModuleModel::FirmwareVersion) ++identifications;
  });
  // Register 78 appears as the second row of the service input table, checked below.
  bus.module().set(78, 55);
  ASSERT_TRUE(online());
  TableTransfer(core->parameters.context()).readMainTables();
  TableTransfer(core->parameters.context()).readServiceTables();
  ASSERT_EQ(core->parameters.state.tables.cellText(ParameterTables::DebInpsParam, 1), "55");
  core->parameters.state.tables.setCellText(ParameterTables::Inps, 0,
                                            "42");  // typed, not yet written
  identifications = 0;
  // The rebuild must not lose the value typed but not yet written.
  core->link.commands.reidentify();
  ASSERT_TRUE(online());
  EXPECT_EQ(identifications, 1);
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Inps, 0), "42");

  bus.setModulePlugged(false);
  // A silent module blanks the tables, the typed cell included.
  cycle->pollPass();
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Inps, 0), "---");
  core->link.commands.reidentify();  // the drive type changed while the module was away
  bus.setModulePlugged(true);
  // The count is reset after the silent pass, so only the identification done on reconnecting is
  // counted.
  identifications = 0;
  ASSERT_TRUE(online());
  EXPECT_EQ(identifications, 1);
  EXPECT_FALSE(core->link.commands.takeReidentify());
  // The rebuild keeps the blank cell blank, and the service inputs keep what was read.
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Inps, 0), "---");
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::DebInpsParam, 1), "55");
}

}  // namespace

namespace {

// Line settings the driver refuses are told once per open, in a box, and journalled.
TEST_F(PollCycleTest, RefusedLineSettingsAreToldOncePerOpen) {
  // The driver refuses the line settings. The two online() calls show that the box is shown for
  // the open, not for every pass.
  line->setRejectLineSettings(true);
  ASSERT_TRUE(online());
  ASSERT_TRUE(online());
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].caption, "GetLastError");
  // A reopen is a new open, so the refusal is told again, once more.
  core->link.commands.reopenPort();
  cycle->pollPass();
  cycle->pollPass();
  EXPECT_EQ(prompter.boxes.size(), 2u);
}

// Every request the pass serves reports what really happened: a write refused or failed, a
// read or a log fetch that broke off, a clock the module never got all say so.
TEST_F(PollCycleTest, ServedRequestsReportTheirRealOutcome) {
  using R = WorkerCommands;
  ParameterTables& t = core->parameters.state.tables;
  // Every reply from the first touch of `reg` on is lost.
  const auto dropFrom = [this](uint16_t reg) {
    const auto drop = [this, reg](uint16_t first, uint16_t) {
      if (first == reg) bus.faults().failAlways(FaultKind::Drop);
    };
    bus.module().setReadHook(drop);
    bus.module().setWriteHook(drop);
  };
  struct Case {
    const char* name;
    R::Request request;
    std::function<void()> prepare;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"a main table written", R::MainWrite, [&] { t.setCellText(ParameterTables::Inps, 0, "7"); },
       true},
      {"a main table value that is no number", R::MainWrite,
       [&] { t.setCellText(ParameterTables::Inps, 0, "abc"); }, false},
      {"a service table value that is no number", R::ServiceWrite,
       [&] { t.setCellText(ParameterTables::DebInpsParam, 0, "abc"); }, false},
      {"the service tables lost on the way", R::ServiceRead,
       [&] { dropFrom(t.table(ParameterTables::DebInpsParam).start); }, false},
      {"a clock with month 13", R::SetClock,
       [&] {
         // Month 13 cannot be sent, so the clock request must report failure without an exchange.
         core->operation.state.clock.setNewValues({"2026", "13", "01", "00", "00", "00"});
       },
       false},
      {"the clock write lost", R::SetClock,
       [&] {
         core->operation.state.clock.setNewValues({"2026", "12", "01", "00", "00", "00"});
         // The values are valid, but the write starting at register 4 and everything after it lose
         // their replies.
         dropFrom(4);
       },
       false},
      {"a log fetch lost on the way", R::ReadLog,
       [&] {
         // A non-zero unread count gives the fetch something to read.
         core->operation.state.log.unreadCounter = 2;
         dropFrom(EventLog::RecordBlock);
       },
       false},
  };
  core->operation.state.clock.updateFromPc = false;
  ASSERT_TRUE(online());
  core->link.commands.ask(WorkerCommands::MainRead);
  core->link.commands.ask(WorkerCommands::ServiceRead);
  // These reads fill the tables, and the cases then rewrite the module's own values.
  cycle->pollPass();  // the tables hold the module's values
  std::map<int, bool> served;
  // Records the outcome of each served request; clearing it before each case leaves only that
  // case's report.
  QObject::connect(&core->link.commands, &WorkerCommands::served,
                   [&](int request, bool ok) { served[request] = ok; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the faults and hooks the previous case left behind.
    bus.faults().clear();
    bus.module().setReadHook({});
    bus.module().setWriteHook({});
    // The first pass after a drop may only find the module silent, so a second attempt is allowed.
    ASSERT_TRUE(online() || online());
    // Puts back the buffered values, so a previous case's "abc" cannot make this case's write
    // fail.
    t.setCellText(ParameterTables::Inps, 0,
                  QString::number(t.bufferValue(ParameterTables::Inps, 0)));
    t.setCellText(ParameterTables::DebInpsParam, 0,
                  QString::number(t.bufferValue(ParameterTables::DebInpsParam, 0)));
    served.clear();
    c.prepare();
    core->link.commands.ask(c.request);
    cycle->pollPass();
    // The request is reported exactly once, with the outcome the case expects.
    ASSERT_EQ(served.count(c.request), 1u);
    EXPECT_EQ(served[c.request], c.ok);
  }
}

}  // namespace

namespace {

// The program closing in the middle of a long job: the job stops before its next exchange and
// the pass after it, so the worker ends within the exchange in hand, on the virtual clock as on
// the bus; while it ran the worker said what held it.
TEST_F(PollCycleTest, LongJobsEndWithTheExchangeInHandWhenTheProgramCloses) {
  ASSERT_TRUE(online());
  // The tables need the module's values before the parameter write case can change them.
  core->link.commands.ask(WorkerCommands::MainRead);
  ASSERT_TRUE(online());
  uint32_t stoppedAt = 0;
  int requestsAtStop = 0;
  QStringList jobs;
  QObject::connect(&core->link.activity, &WorkerActivity::changed,
                   [&](const QString& job) { jobs << job; });
  // Asks the worker to stop, and notes the time and the request count at that moment.
  const auto closeNow = [&] {
    core->worker.requestStop();
    stoppedAt = clock.tick();
    requestsAtStop = line->requestCount();
  };
  struct Case {
    const char* name;
    QString job;
    std::function<void()> start;
  };
  ParameterTables& t = core->parameters.state.tables;
  const std::vector<Case> cases = {
      {"the search for modules", "поиск модулей",
       [&] {
         // Runs the scan on the worker inside the next pass. The scan stops itself after its
         // twentieth probe.
         core->link.commands.post([&] {
           ModuleScan::Listener listener;
           listener.progress = [&](int done, int, uint32_t) {
             if (done == 20) closeNow();
           };
           // A stopped scan must say so rather than report that it finished.
           EXPECT_EQ(ModuleScan(core->link.context()).run(ScanPlan(), listener, {}),
                     ModuleScan::Outcome::Stopped);
         });
       }},
      {"the log read", "чтение журнала событий",
       [&] {
         // A hundred events make the log read take many record blocks, so the stop falls in the
         // middle of it.
         for (int i = 0; i < 100; ++i) bus.module().logEvent(ModuleLog::Command, 1, 0);
         core->operation.state.log.unreadCounter = 100;
         core->operation.state.log.setReadCountText("100");
         int records = 0;
         // The counter is captured by value and the lambda is mutable, so each case counts from
         // zero. The stop comes on the third record read.
         bus.module().setReadHook([&, records](uint16_t first, uint16_t) mutable {
           if (first == EventLog::RecordBlock && ++records == 3) closeNow();
         });
         core->link.commands.ask(WorkerCommands::ReadLog);
       }},
      {"a parameter write", "запись параметров в модуль",
       [&] {
         // Raising every timer by one gives the write several registers to send.
         for (int row = 0; row < t.rowCount(ParameterTables::Timers); ++row)
           t.setCellText(ParameterTables::Timers, row,
                         QString::number(t.bufferValue(ParameterTables::Timers, row) + 1));
         int writes = 0;
         bus.module().setWriteHook([&, writes](uint16_t, uint16_t) mutable {
           if (++writes == 2) closeNow();
         });
         core->link.commands.ask(WorkerCommands::MainWrite);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the stop left by the previous case, and its hooks, so this case starts from a working
    // worker.
    core->link.flags.workerStopRequest = false;
    bus.module().setReadHook({});
    bus.module().setWriteHook({});
    ASSERT_TRUE(online());
    jobs.clear();
    stoppedAt = 0;
    c.start();
    cycle->pollPass();
    ASSERT_NE(stoppedAt, 0u);
    // No request follows the stop: the exchange that triggered the hook is the last one.
    EXPECT_EQ(line->requestCount(), requestsAtStop);
    // The job ends less than a second of virtual time after the stop.
    EXPECT_LT(clock.tick() - stoppedAt, 1000u);
    // The activity names the job while it runs and then clears to an empty string.
    EXPECT_EQ(jobs, (QStringList{c.job, ""}));
  }
}

}  // namespace
