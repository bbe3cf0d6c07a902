// The module's link parameters (registers 0 to 3) read and written by the poll pass, and the
// drive type change served by the next pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/SimCore.h"

namespace {

// Every block the module was asked to read, as (first, count).
struct ReadLog {
  std::vector<std::pair<uint16_t, uint16_t>> blocks;
  // Counts every logged block that starts at `first`, whatever its length. For example, blocks
  // {(0,4),(16,17),(0,3)} give reads(0) == 2.
  int reads(uint16_t first) const {
    return int(std::count_if(blocks.begin(), blocks.end(),
                             [&](const auto& b) { return b.first == first; }));
  }
};

// A simulated core whose module runs the given firmware. Registers 1 to 3 are preset to non-zero
// values, so a read shows whether each register was really fetched.
struct LinkParamsCore : SimCore {
  explicit LinkParamsCore(int firmware) {
    // The firmware number decides how many link registers the pass reads and writes: 201 gives
    // three, 202 and later give four.
    bus.module().installFirmware(uint16_t(firmware));
    bus.module().set(1, 2);  // 38400
    bus.module().set(2, 1);  // even
    bus.module().set(3, 1);  // two stop bits
    // The hook is installed before the first online(), so the identification reads are logged too.
    // Tests clear `blocks` when only later reads matter.
    bus.module().setReadHook(
        [this](uint16_t first, uint16_t count) { log.blocks.emplace_back(first, count); });
    // Only the texts shown while the panel is visible are collected. Hiding the panel is not
    // recorded, so panelTexts is the sequence of messages the user saw.
    QObject::connect(&core->link.progress, &ProgressLine::changed,
                     [this](bool visible, const QString& text) {
                       if (visible) panelTexts << text;
                     });
  }
  // Queues one request and runs a single poll pass. The module must already be on line, because
  // the pass is expected to serve the request and leave none pending.
  void serve(WorkerCommands::Request request) {
    core->link.commands.ask(request);
    cycle->pollPass();
    EXPECT_FALSE(core->link.commands.pending(request));
  }
  // mem.ini as the file on disk has it.
  SettingsStore fileOnDisk() const { return SettingsStore(dir.filePath("mem.ini")); }

  // Filled by the read hook for the whole life of the core.
  ReadLog log;
  QStringList panelTexts;
};

TEST(ModuleLinkParamsTest, StopBitsOnlyFromFirmware202) {
  struct Case {
    int firmware, count;
  };
  // Before 202 the block stops at register 2. From 202 on it includes register 3 as well.
  for (const Case c : {Case{201, 3}, Case{202, 4}, Case{205, 4}}) {
    SCOPED_TRACE(c.firmware);
    LinkParamsCore sim(c.firmware);
    ASSERT_TRUE(sim.online());
    // Dropping the identification reads leaves only the blocks of this request in the log.
    sim.log.blocks.clear();
    sim.serve(WorkerCommands::LinkParamsRead);
    // Exactly one read starts at register 0, so the parameters come in a single block. For
    // example, firmware 201 reads (0, 3).
    ASSERT_EQ(sim.log.reads(0), 1);
    EXPECT_EQ(sim.log.blocks.back(), std::make_pair(uint16_t(0), uint16_t(c.count)));
    const auto read = sim.core->link.linkParams.registersRead();
    EXPECT_EQ(read[0], 100);
    EXPECT_EQ(read[1], 2);
    EXPECT_EQ(read[2], 1);
    // Before 202, register 3 is never read, so its slot stays 0 even though the module holds 1.
    EXPECT_EQ(read[3], c.count == 4 ? 1 : 0);

    // The address is text; the three numbers go to registers 1, 2 and 3, as the assertions below
    // show.
    sim.core->link.linkParams.setEntry({QStringLiteral("100"), 4, 2, 0});
    sim.serve(WorkerCommands::LinkParamsWrite);
    EXPECT_EQ(sim.bus.module().get(1), 4);
    EXPECT_EQ(sim.bus.module().get(2), 2);
    EXPECT_EQ(sim.bus.module().get(3), c.count == 4 ? 0 : 1);  // register 3 untouched before 202
    // The file is read again from disk, so this checks what was saved, not only what is held in
    // memory.
    const SettingsStore mem = sim.fileOnDisk();
    EXPECT_EQ(mem.readString("connect", "speed", "-"), "4");
    EXPECT_EQ(mem.readString("connect", "parity", "-"), "2");
    // The "-" default means the key was never written: before 202 no stop bits are stored.
    EXPECT_EQ(mem.readString("connect", "stopbits", "-"), c.count == 4 ? "0" : "-");
    EXPECT_EQ(sim.panelTexts, QStringList({"Запись параметров связи в модуль...", "УСПЕШНО!!!"}));
    EXPECT_FALSE(sim.core->link.progress.visible());
  }
}

TEST(ModuleLinkParamsTest, NewAddressIsUsedFromTheNextExchange) {
  LinkParamsCore sim(205);
  ASSERT_TRUE(sim.online());
  // The spaces around the address are accepted, and "7" is what gets stored.
  sim.core->link.linkParams.setEntry({QStringLiteral(" 7 "), 0, 0, 1});
  const uint32_t before = sim.clock.tick();
  sim.serve(WorkerCommands::LinkParamsWrite);
  EXPECT_GE(sim.clock.tick() - before, 1000u);  // "УСПЕШНО!!!" stays for a second
  EXPECT_EQ(sim.fileOnDisk().readString("connect", "adr", "-"), "7");
  // The client switches to the new address at once, and the next online() check passes through it.
  EXPECT_EQ(sim.core->link.client().moduleAddress(), 7);
  EXPECT_TRUE(sim.online());
  EXPECT_EQ(sim.linkText(), "МОДУЛЬ НА СВЯЗИ");
}

TEST(ModuleLinkParamsTest, FailedWriteKeepsMemIni) {
  LinkParamsCore sim(205);
  ASSERT_TRUE(sim.online());
  // The reply to the write is lost: without it the program cannot know the module took the
  // values, so it keeps using and storing the old ones.
  sim.cycle->setOperation(WorkerCommands::LinkParamsWrite, [&] {
    sim.bus.faults().failAlways(FaultKind::Drop);
    return writeModuleLinkParams(sim.core->link.context(), sim.core->link.linkParams);
  });
  sim.core->link.linkParams.setEntry({QStringLiteral("7"), 4, 2, 0});
  sim.serve(WorkerCommands::LinkParamsWrite);
  EXPECT_EQ(sim.panelTexts, QStringList({"Запись параметров связи в модуль...", "Ошибка!!!"}));
  EXPECT_FALSE(sim.core->link.progress.visible());
  const SettingsStore mem = sim.fileOnDisk();
  // Neither the file nor, below, the in-memory settings gained an address, and the client stays at
  // 100.
  EXPECT_EQ(mem.readString("connect", "adr", "-"), "-");
  EXPECT_EQ(mem.readString("connect", "speed", "-"), "-");
  EXPECT_EQ(sim.core->link.mem.readString("connect", "adr", "-"), "-");
  EXPECT_EQ(sim.core->link.client().moduleAddress(), 100);
}

TEST(ModuleLinkParamsTest, AddressThatCannotBeSentIsNotSent) {
  // A non-number, an empty string, a value beyond 16 bits and a negative value. Each must be
  // refused before any exchange.
  for (const char* address : {"1a", "", "70000", "-1"}) {
    SCOPED_TRACE(address);
    LinkParamsCore sim(205);
    ASSERT_TRUE(sim.online());
    int writes = 0;
    sim.bus.module().setWriteHook([&](uint16_t, uint16_t) { ++writes; });
    sim.core->link.linkParams.setEntry({QString::fromLatin1(address), 4, 2, 0});
    sim.serve(WorkerCommands::LinkParamsWrite);
    EXPECT_EQ(writes, 0);
    // value(1) gives an empty string when fewer than two texts were shown, so a missing text fails
    // the check instead of crashing.
    EXPECT_EQ(sim.panelTexts.value(1), "Ошибка!!!");
    ASSERT_EQ(sim.prompter.boxes.size(), 1u);
    EXPECT_EQ(sim.prompter.boxes[0].text, "Некорректное значение адреса модуля");
    EXPECT_EQ(sim.fileOnDisk().readString("connect", "adr", "-"), "-");
  }
}

TEST(ModuleLinkParamsTest, FailedReadShowsTheErrorAndKeepsTheLastGoodValues) {
  LinkParamsCore sim(205);
  ASSERT_TRUE(sim.online());
  // The first read stores register 1 as 2, the last good value.
  sim.serve(WorkerCommands::LinkParamsRead);
  // With 3 in the module, a read that wrongly succeeded would show up as 3.
  sim.bus.module().set(1, 3);
  sim.cycle->setOperation(WorkerCommands::LinkParamsRead, [&] {
    sim.bus.faults().failAlways(FaultKind::Drop);
    return readModuleLinkParams(sim.core->link.context(), sim.core->link.linkParams);
  });
  sim.serve(WorkerCommands::LinkParamsRead);
  EXPECT_EQ(sim.linkText(), "Ошибка получения результата из модуля");
  EXPECT_FALSE(sim.core->link.flags.moduleOnline);
  // The failed read leaves the last good value, 2, in place.
  EXPECT_EQ(sim.core->link.linkParams.registersRead()[1], 2);
}

TEST(ModuleLinkParamsTest, DriveTypeChangeRebuildsTheInputNamesAtTheNextPass) {
  LinkParamsCore sim(205);
  // The test expects the first input name from this section before the type change and from the
  // section below after it.
  sim.core->link.mem.writeString("di_names3", "n1", "Выкатной элемент в рабочем");
  sim.core->link.mem.writeString("di_names3_zn", "n1", "Нож включен");
  ASSERT_TRUE(sim.online());
  const auto firstName = [&] {
    return sim.core->parameters.state.tables.table(ParameterTables::DigInputs).names[0];
  };
  EXPECT_EQ(firstName(), "Выкатной элемент в рабочем");

  // Accepted with the same type: no identification request, the version is not read again.
  sim.log.blocks.clear();
  ASSERT_TRUE(sim.online());
  EXPECT_EQ(sim.log.reads(768), 0);

  // The type is written to the settings, and the request only asks the next pass to identify
  // again.
  sim.core->link.mem.writeInteger("measure", "type", 1);
  sim.core->link.commands.reidentify();
  ASSERT_TRUE(sim.online());
  // Serving the request reads the 768 block once and rebuilds the names from the other section.
  EXPECT_EQ(sim.log.reads(768), 1);
  EXPECT_EQ(firstName(), "Нож включен");
  // The request was taken by the pass that served it, so nothing is left for later.
  EXPECT_FALSE(sim.core->link.commands.takeReidentify());
}

}  // namespace
