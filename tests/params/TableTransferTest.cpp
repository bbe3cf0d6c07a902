// Reading and writing the parameter tables of the main and service tabs against the simulated
// module, on virtual time.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>

#include "params/ParameterSession.h"
#include "params/TableTransfer.h"
#include "support/SimSession.h"

namespace {

// Tests the TableTransfer reads and writes of the main tab (Inps, Timers, Actu and the
// output-logic choices) and of the service tab against a simulated module. start builds a fresh
// session for each run, installs the firmware and reads both tabs. It then hooks the module so
// that every register written is recorded in writes as a Write of the register and the value the
// module stored. Through kept it can put back another value, to mimic a module that acknowledges a
// frame yet holds something else. Shown progress texts collect in panel and message boxes in the
// prompter, and tests check frames, panel, boxes and cells.
struct Write {
  uint16_t reg, value;
  bool operator==(const Write&) const = default;
};
// Lets gtest print a mismatched Write as reg=value.
std::ostream& operator<<(std::ostream& os, const Write& w) { return os << w.reg << '=' << w.value; }

// Holds the session by pointer so that start can replace it, which the tests that loop over
// firmware versions rely on.
class TableTransferTest : public ::testing::Test {
 protected:
  // The module online with `version`, its main and service tables read.
  void start(int version, int revision = 0) {
    // Clearing writes and kept keeps one loop iteration's frames and override out of the next.
    writes.clear();
    kept.reset();
    // The callback prepares the settings store before the session starts; above version 205 it
    // creates an empty trv102.txt next to the store's file.
    sim = std::make_unique<SimSession<ParameterSession>>([&](SettingsStore& mem) {
      if (version > 205)
        QFile(QFileInfo(mem.path()).dir().filePath("trv102.txt")).open(QIODevice::WriteOnly);
    });
    sim->bus.module().installFirmware(uint16_t(version), uint16_t(revision));
    ASSERT_TRUE(sim->online());
    ASSERT_TRUE(io().readMainTables());
    // Its result is not checked: some firmware reads the service tab with no Amps rows.
    io().readServiceTables();
    // Called for each written range. It records what the module stored for each register, and for
    // the kept register puts kept's value back, so the read-back after the write sees that value.
    sim->bus.module().setWriteHook([this](uint16_t first, uint16_t count) {
      for (int i = 0; i < count; ++i) {
        const uint16_t reg = uint16_t(first + i);
        writes.push_back({reg, sim->bus.module().get(reg)});
        // A module that acknowledges the frame but keeps another value.
        if (kept && kept->reg == reg) sim->bus.module().set(reg, kept->value);
      }
    });
    // Only shown texts are collected, so panel lists, in order, each message the progress line
    // displayed.
    QObject::connect(&core().link.progress, &ProgressLine::changed,
                     [this](bool visible, const QString& text) {
                       if (visible) panel << text;
                     });
    // Drops boxes from connecting and reading, so tests count only their own.
    sim->prompter.boxes.clear();
  }
  ParameterSession& core() { return *sim->core; }
  TableTransfer io() { return TableTransfer(core().parameters.context()); }
  ParameterTables& tables() { return core().parameters.state.tables; }
  QStringList boxTexts() const {
    QStringList texts;
    for (const auto& b : sim->prompter.boxes) texts << b.text;
    return texts;
  }

  std::unique_ptr<SimSession<ParameterSession>> sim;
  std::vector<Write> writes;
  std::optional<Write> kept;  // the register the module keeps at its own value
  QStringList panel;
};

TEST_F(TableTransferTest, NothingEditedSendsNothingAndSucceeds) {
  start(205);
  sim->prompter.answer = false;  // Cancel on the reload prompt
  // With nothing edited no frame goes out, yet the panel still reports success, the progress line
  // hides, and the reload prompt appears.
  io().writeMainTables();
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(panel, QStringList({"Запись параметров в модуль...", "УСПЕШНО!!!"}));
  EXPECT_FALSE(core().link.progress.visible());
  ASSERT_EQ(sim->prompter.boxes.size(), 1u);
  EXPECT_EQ(sim->prompter.boxes[0].caption, "ВНИМАНИЕ!");
  // Cancelling the prompt queues no main-table read; answering yes below queues one.
  EXPECT_FALSE(core().link.commands.pending(WorkerCommands::MainRead));

  sim->prompter.answer = true;
  io().writeMainTables();
  EXPECT_TRUE(core().link.commands.pending(WorkerCommands::MainRead));
}

TEST_F(TableTransferTest, ChangedCellsAreSentAndBecomeWhatTheModuleHolds) {
  start(205);
  const ParameterTables::Table timers = tables().table(ParameterTables::Timers);
  const uint16_t old = sim->bus.module().get(timers.start);
  // Inps rows start at register 68, so row 2 is 70, and -1 goes out as its 16-bit pattern 65535.
  tables().setCellText(ParameterTables::Inps, 2, "-1");
  tables().setCellText(ParameterTables::Timers, 0, "260");
  EXPECT_TRUE(io().writeMainTableBlocks());
  EXPECT_EQ(writes, (std::vector<Write>{{70, 65535}, {timers.start, 260}}));
  // The cells show what the module reads back: -1 as the register holds it.
  EXPECT_EQ(tables().cellText(ParameterTables::Inps, 2), "65535");
  EXPECT_EQ(tables().bufferValue(ParameterTables::Inps, 2), 65535);
  writes.clear();
  // After the read-back the cell and buffer agree, so a second write with nothing changed sends no
  // frame.
  EXPECT_TRUE(io().writeMainTableBlocks());
  EXPECT_TRUE(writes.empty());
  // Back to the value read before the write: the module holds 260, so it is sent.
  tables().setCellText(ParameterTables::Timers, 0, QString::number(old));
  EXPECT_TRUE(io().writeMainTableBlocks());
  EXPECT_EQ(writes, (std::vector<Write>{{timers.start, old}}));
  EXPECT_EQ(sim->bus.module().get(timers.start), old);
  // So are the output-logic choices.
  writes.clear();
  // Toggling alarmOn twice sends register 131 twice, the second value the complement of the first:
  // 0 then 1, or 1 then 0.
  tables().updateChoices([](ParameterTables::Choices& c) { c.alarmOn = !c.alarmOn; });
  EXPECT_TRUE(io().writeMainTableBlocks());
  tables().updateChoices([](ParameterTables::Choices& c) { c.alarmOn = !c.alarmOn; });
  EXPECT_TRUE(io().writeMainTableBlocks());
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].reg, 131);
  EXPECT_EQ(writes[1].value, 1 - writes[0].value);
}

// Values a register cannot hold are refused like any other bad text; the signed and unsigned
// readings of 16 bits both go.
TEST_F(TableTransferTest, ValuesBeyondSixteenBitsAreRefused) {
  start(205);
  const QString name = tables().name(ParameterTables::Inps, 0);
  struct Case {
    const char* text;
    int sent;  // -1: refused
  } cases[] = {{"70000", -1},    {"65536", -1},     {"-32769", -1}, {"2147483648", -1},
               {"65535", 65535}, {"-32768", 32768}, {"-1", 65535},  {"0x10", 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    writes.clear();
    sim->prompter.boxes.clear();
    tables().setCellText(ParameterTables::Inps, 0, c.text);
    // A buffer of 1 differs from every accepted value, so each valid text is actually sent.
    tables().setBufferValue(ParameterTables::Inps, 0, 1);
    EXPECT_EQ(io().writeChangedCells(ParameterTables::Inps), c.sent >= 0);
    if (c.sent < 0) {
      ASSERT_EQ(sim->prompter.boxes.size(), 1u);
      EXPECT_EQ(sim->prompter.boxes[0].text, "Некорректное значение параметра " + name);
      EXPECT_TRUE(writes.empty());
    } else {
      EXPECT_EQ(writes, (std::vector<Write>{{68, uint16_t(c.sent)}}));
    }
  }
}

// Firmware without a gain block of its own: the service tab reads and writes the rest.
TEST_F(TableTransferTest, ServiceTabWithoutAmpsBlock) {
  // Both 103 and 207 give an Amps table with no rows.
  for (int version : {103, 207}) {
    SCOPED_TRACE(version);
    start(version);
    EXPECT_EQ(tables().rowCount(ParameterTables::Amps), 0);
    // Reading again with no Amps rows keeps the link online and the status text unchanged.
    io().readServiceTables();
    EXPECT_TRUE(core().link.flags.moduleOnline);
    EXPECT_EQ(sim->linkText(), "МОДУЛЬ НА СВЯЗИ");
    tables().setCellText(ParameterTables::DebInpsParam, 0, "12");
    io().writeServiceTables();
    EXPECT_TRUE(sim->prompter.boxes.empty());
    EXPECT_TRUE(panel.contains("УСПЕШНО!!!"));
    // DebInpsParam row 0 is register 77.
    EXPECT_EQ(sim->bus.module().get(77), 12);
  }
}

TEST_F(TableTransferTest, BadCellStopsOnlyItsOwnTable) {
  start(205);
  const ParameterTables::Table timers = tables().table(ParameterTables::Timers);
  const ParameterTables::Table motor = tables().table(ParameterTables::Actu);
  tables().setCellText(ParameterTables::Inps, 0, "7");
  tables().setCellText(ParameterTables::Timers, 1, "11");
  // "1x" is not a number, so Timers stops there and row 1 ("11") is not sent either. Inps before
  // it and Actu after it are still written.
  tables().setCellText(ParameterTables::Timers, 3, "1x");
  tables().setCellText(ParameterTables::Actu, 0, "9");
  sim->prompter.answer = false;
  io().writeMainTables();
  EXPECT_EQ(writes, (std::vector<Write>{{68, 7}, {motor.start, 9}}));
  ASSERT_GE(sim->prompter.boxes.size(), 1u);
  EXPECT_EQ(sim->prompter.boxes[0].caption, "Ошибка");
  EXPECT_EQ(sim->prompter.boxes[0].text, "Некорректное значение параметра " + timers.names[3]);
  // One failed table turns the panel's result into the error text.
  EXPECT_TRUE(panel.contains("Ошибка!!!"));
  EXPECT_FALSE(panel.contains("УСПЕШНО!!!"));
}

TEST_F(TableTransferTest, RefusedWriteKeepsEarlierRowsAndStopsTheTable) {
  start(205);
  tables().setCellText(ParameterTables::Inps, 0, "3");
  tables().setCellText(ParameterTables::Inps, 1, "4");
  tables().setCellText(ParameterTables::Inps, 2, "5");
  // The second frame is not acknowledged (the module has taken it all the same).
  sim->bus.faults().failEvery(FaultKind::Exception, 2);
  EXPECT_FALSE(io().writeChangedCells(ParameterTables::Inps));
  // The hook records rows 68 and 69 even though the second reply was an error; row 70 is never
  // sent.
  EXPECT_EQ(writes, (std::vector<Write>{{68, 3}, {69, 4}}));
  ASSERT_EQ(sim->prompter.boxes.size(), 1u);
  EXPECT_TRUE(sim->prompter.boxes[0].text.startsWith("Ошибка модуля: код"))
      << sim->prompter.boxes[0].text.toStdString();
}

TEST_F(TableTransferTest, OutputLogicFromFirmware103) {
  for (int version : {102, 103}) {
    SCOPED_TRACE(version);
    writes.clear();
    start(version);
    // Sets the module side, 131 to 0 and 132 to 1, before a fresh read.
    sim->bus.module().set(131, 0);
    sim->bus.module().set(132, 1);
    ASSERT_TRUE(io().readMainTables());
    const ParameterTables::Choices c = tables().choices();
    tables().updateChoices([](ParameterTables::Choices& c) {
      c.alarmOn = true;
      c.direct = true;
    });
    EXPECT_TRUE(io().writeMainTableBlocks());
    // Firmware 102 has no output-logic registers: both choices stay false after the read, and
    // setting them sends nothing.
    if (version == 102) {
      EXPECT_FALSE(c.alarmOn);
      EXPECT_FALSE(c.direct);  // never read
      EXPECT_TRUE(writes.empty());
    } else {
      EXPECT_FALSE(c.alarmOn);
      EXPECT_TRUE(c.direct);
      EXPECT_EQ(writes, (std::vector<Write>{{131, 1}}));  // 132 already 1
    }
  }
}

TEST_F(TableTransferTest, ReadSucceedsByItsLastBlock) {
  start(205);
  // Register 119 holds the motor voltage type, and type 1 is named "220V".
  sim->bus.module().set(119, 1);
  ASSERT_TRUE(io().readMainTables());
  EXPECT_EQ(tables().choices().motorVoltageType, 1);
  EXPECT_EQ(TableTransfer::motorVoltageName(core().link.mem, 1), "220V");
  // The motor voltage read decides from firmware 200.
  sim->bus.faults().failAlways(FaultKind::Drop);
  EXPECT_FALSE(io().readMainTables());
  EXPECT_FALSE(core().link.flags.moduleOnline);
  EXPECT_EQ(sim->linkText(), "Ошибка получения результата из модуля");
}

TEST_F(TableTransferTest, InversionMaskGoesToItsRow) {
  struct Case {
    int version;
    uint16_t reg;
  };
  // The mask register is 84 at version 205 and 77 at version 209; the DebInpsParam row is reg -
  // 77.
  for (const Case& c : {Case{205, 84}, Case{209, 77}}) {
    SCOPED_TRACE(c.version);
    writes.clear();
    start(c.version);
    auto checks = TableTransfer::inversionChecks(0);  // all checked
    // Unchecks entries 0 and 2 of the ten. The mask written is 5 = 0b101, so a set bit means
    // unchecked.
    checks[0] = checks[2] = false;
    tables().updateChoices([&](ParameterTables::Choices& ch) { ch.inversionChecked = checks; });
    tables().setCellText(ParameterTables::DebInpsParam, c.reg - 77, "999");  // the list decides
    io().writeServiceTables();
    EXPECT_EQ(writes, (std::vector<Write>{{c.reg, 5}}));
    EXPECT_TRUE(panel.contains("УСПЕШНО!!!"));
  }
  // 0xFFFF gives all ten entries unchecked, and the mask keeps only the low ten bits, 0x3FF.
  EXPECT_EQ(TableTransfer::inversionMask(TableTransfer::inversionChecks(0xFFFF)), 0x3FF);
}

TEST_F(TableTransferTest, InversionListFollowsTheReadMask) {
  start(205);
  // Bits 1 and 9 are set, so those two entries come out unchecked and the others checked.
  sim->bus.module().set(84, 0b1000000010);
  io().readServiceTables();
  const auto checked = tables().choices().inversionChecked;
  EXPECT_FALSE(checked[1]);
  EXPECT_FALSE(checked[9]);
  EXPECT_TRUE(checked[0]);
}

TEST_F(TableTransferTest, WriteAfterLinkLossWithoutReload) {
  start(205);
  // Unplugging and replugging takes the link down and up again without reading the tables.
  sim->bus.setModulePlugged(false);
  sim->online();
  sim->bus.setModulePlugged(true);
  ASSERT_TRUE(sim->online());
  // The first write fails on Inps row 0, with that row's name, and sends nothing.
  EXPECT_FALSE(io().writeMainTableBlocks());
  ASSERT_FALSE(sim->prompter.boxes.empty());
  EXPECT_EQ(sim->prompter.boxes[0].text,
            "Некорректное значение параметра " + tables().name(ParameterTables::Inps, 0));
  EXPECT_TRUE(writes.empty());
  // Values put in from a file compare against the cleared buffers: every non-zero cell goes.
  for (int row = 0; row < tables().rowCount(ParameterTables::Inps); ++row)
    tables().setCellText(ParameterTables::Inps, row, row == 4 ? "0" : "1");
  for (ParameterTables::Id id : {ParameterTables::Timers, ParameterTables::Actu})
    for (int row = 0; row < tables().rowCount(id); ++row) tables().setCellText(id, row, "0");
  sim->prompter.boxes.clear();
  EXPECT_TRUE(io().writeMainTableBlocks());
  // Eight frames: eight of the nine Inps rows hold 1, while Timers and Actu hold 0 like the
  // cleared buffers.
  EXPECT_EQ(writes.size(), 8u);
}

// A module that takes the frame but keeps another value: the write fails with the row, the value
// sent and the value held, and the table shows what the module holds.
TEST_F(TableTransferTest, ValueTheModuleDoesNotKeepFailsTheWrite) {
  struct Case {
    const char* what;
    // Edits one value; returns the register and the value the module keeps in its place.
    std::function<Write()> edit;
    bool serviceTab;
    QString name;                // empty: the name of the table's first row
    std::function<int()> shown;  // what the table shows afterwards
  };
  // Builds a getter for row 0's shown value as a number.
  const auto cell = [this](ParameterTables::Id id) {
    return [this, id] { return tables().cellText(id, 0).toInt(); };
  };
  const Case cases[] = {
      {"a timer altered",
       [this] {
         tables().setCellText(ParameterTables::Timers, 0, "1200");
         // The module keeps 1100 instead of the 1200 typed.
         return Write{tables().table(ParameterTables::Timers).start, 1100};
       },
       false, "", cell(ParameterTables::Timers)},
      {"a gain ignored",
       [this] {
         const uint16_t first = tables().table(ParameterTables::Amps).start;
         tables().setCellText(ParameterTables::Amps, 0, "1200");
         // The module keeps its old value, as if the write had not been made.
         return Write{first, sim->bus.module().get(first)};
       },
       true, "", cell(ParameterTables::Amps)},
      {"the alarm relay logic ignored",
       [this] {
         tables().updateChoices([](ParameterTables::Choices& c) { c.alarmOn = !c.alarmOn; });
         // Register 131 keeps the value it had before the toggle.
         return Write{131, sim->bus.module().get(131)};
       },
       false, "Логика сигнального реле", [this] { return int(tables().choices().alarmOn); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(205);
    sim->prompter.answer = false;
    // edit returns the override, which the write hook then applies.
    kept = c.edit();
    const ParameterTables::Id id = c.serviceTab ? ParameterTables::Amps : ParameterTables::Timers;
    const QString name = c.name.isEmpty() ? tables().name(id, 0) : c.name;
    // Amps is written through the service tab, the other cases through the main tab.
    const bool ok = c.serviceTab ? io().writeServiceTables() : io().writeMainTables();
    EXPECT_FALSE(ok);
    // Exactly one frame: the write stops at the first value the module did not keep.
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_FALSE(sim->prompter.boxes.empty());
    EXPECT_EQ(sim->prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(sim->prompter.boxes[0].text,
              QStringLiteral("Значение не записано в модуль: %1 (записано %2, в модуле %3)")
                  .arg(name)
                  .arg(writes[0].value)
                  .arg(kept->value));
    EXPECT_TRUE(panel.contains("Ошибка!!!"));
    EXPECT_FALSE(panel.contains("УСПЕШНО!!!"));
    // A table cell shows the kept number, while the choice shows whether the kept register value
    // is non-zero.
    EXPECT_EQ(c.shown(), c.name.isEmpty() ? kept->value : int(kept->value != 0));
  }
}

// A read-back that fails leaves the write unconfirmed: a failure with the exchange's text, and
// the typed value stays unwritten for the next write to send again.
TEST_F(TableTransferTest, ReadBackThatFailsFailsTheWrite) {
  const struct {
    FaultKind kind;
    const char* error;  // empty: any text
  } cases[] = {{FaultKind::Drop, "Ошибка получения результата из модуля"},
               {FaultKind::Exception, "Ошибка модуля: код 4"},
               {FaultKind::Short, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(FaultPlan::name(c.kind));
    start(205);
    const ParameterTables::Table timers = tables().table(ParameterTables::Timers);
    tables().setCellText(ParameterTables::Timers, 0, "1200");
    // Arms a fault only for the read of the timers block, so the frame itself goes through and
    // only its read-back fails.
    sim->bus.module().setReadHook([&](uint16_t first, uint16_t) {
      if (first == timers.start) sim->bus.faults().failNext(c.kind);
    });
    EXPECT_FALSE(io().writeChangedCells(ParameterTables::Timers));
    EXPECT_EQ(writes, (std::vector<Write>{{timers.start, 1200}}));
    ASSERT_EQ(sim->prompter.boxes.size(), 1u);
    const QString text = sim->prompter.boxes[0].text;
    EXPECT_TRUE(text.startsWith("Запись не подтверждена чтением: ")) << text.toStdString();
    if (*c.error) {
      EXPECT_EQ(text, QStringLiteral("Запись не подтверждена чтением: ") + c.error);
    }
    EXPECT_EQ(tables().cellText(ParameterTables::Timers, 0), "1200");
    // The buffer keeps the value read at start, so cell and buffer still differ.
    EXPECT_EQ(tables().bufferValue(ParameterTables::Timers, 0), timers.buffer[0]);
    // The row counts as unwritten, so the next write sends it again.
    EXPECT_EQ(tables().unwrittenRows(ParameterTables::Timers), 1);
  }
}

}  // namespace
