// The client against the simulated module on the in-memory line: retries, stale replies and
// the line's own timing.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/ModbusRtuClient.h"
#include "link/ModbusTexts.h"
#include "link/SerialPortLink.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"
#include "support/ScriptedLine.h"

namespace {

class SimulatedBus : public ::testing::Test {
 protected:
  SimulatedBus()
      : mem(dir.filePath("mem.ini")),
        line(bus, clock),
        port(line, mem, status),
        client(port, mem, clock) {
    port.openPort("COM1");
  }

  QTemporaryDir dir;
  SettingsStore mem;
  VirtualClock clock;
  SimBus bus;
  StatusLine status;
  RecordingPrompter prompter;
  MemoryLine line;
  SerialPortLink port;
  ModbusRtuClient client;
};

TEST_F(SimulatedBus, DroppedAndCorruptedRepliesAreRetried) {
  bus.module().set(16, 1);
  bus.faults().failNext(FaultKind::Drop, 2);
  bus.faults().failNext(FaultKind::Crc, 2);
  ReadExchange x;
  ASSERT_TRUE(modbus::readModuleRegisters(client, x, 16, 17));
  EXPECT_EQ(line.requestCount(), 5);
  EXPECT_EQ(x.registers[0], 1);

  bus.faults().failNext(FaultKind::Address, 5);
  EXPECT_FALSE(modbus::readModuleRegisters(client, x, 16, 17));
  EXPECT_EQ(x.error, "Ошибочный адрес модуля в ответе от модуля");
}

TEST_F(SimulatedBus, ExceptionFromTheModule) {
  ReadExchange x;
  EXPECT_FALSE(modbus::readModuleRegisters(client, x, 1000, 1));  // not in the register map
  EXPECT_EQ(x.errorCode, 2);
  EXPECT_EQ(x.error, "Ошибка модуля: код 2");
}

// A late reply lands in the port after its exchange gave up; the next exchange (after the
// poll cycle's pause) reads its own reply, not the stale one.
TEST_F(SimulatedBus, StaleReplyIsNotTakenForTheNextBlock) {
  bus.module().set(16, 0x1111);
  bus.module().set(48, 0x2222);
  bus.faults().setLateMs(150);
  bus.faults().failNext(FaultKind::Late);
  ReadExchange inputs, errors;
  inputs.slaveAddress = errors.slaveAddress = 100;
  inputs.firstRegister = 16;
  errors.firstRegister = 48;
  inputs.registerCount = errors.registerCount = 1;
  EXPECT_FALSE(modbus::readRegisters(client, inputs));
  EXPECT_EQ(inputs.error, "Ошибка получения результата из модуля");
  clock.sleep(200);
  ASSERT_TRUE(modbus::readRegisters(client, errors));
  EXPECT_EQ(errors.registers[0], 0x2222);
}

TEST_F(SimulatedBus, EmulatedLineTime) {
  line.setEmulatedBaud(9600);
  line.setTurnaroundMs(5);
  mem.writeInteger("connect", "sleep", 0);
  mem.writeInteger("connect", "receive", 200);
  ReadExchange x;
  // The first exchange on a port just opened waits for the line to fall quiet.
  ASSERT_TRUE(modbus::readModuleRegisters(client, x, 768, 1));
  const uint32_t start = clock.tick();
  ASSERT_TRUE(modbus::readModuleRegisters(client, x, 16, 17));
  // 8 request + 39 reply characters of 11 bits (8N2) at 1.15 ms, the turnaround, then the
  // 10 ms interval.
  EXPECT_NEAR(double(clock.tick() - start), 47 * 11000.0 / 9600 + 5 + 10, 2.0);

  // With the default 50 ms for the reply, 17 registers at 9600 baud cannot arrive in time.
  mem.writeInteger("connect", "receive", 30);
  EXPECT_FALSE(modbus::readModuleRegisters(client, x, 16, 17));
  EXPECT_EQ(x.error, "Ошибка получения результата из модуля");
}

// Fast, a reply is taken as it crosses the line and counts once the frame gap has followed it:
// 8 + 39 characters of 11 bits and the gap, to the microsecond. Once its length is known the
// client sleeps through the line time of the rest instead of waking for every byte.
TEST(SimulatedBusFast, ReplyTakenAtLineTimeWithFewWakeUps) {
  class CountingLine : public MemoryLine {
   public:
    using MemoryLine::MemoryLine;
    int wakeUps = 0;

   protected:
    Wait waitReadable(uint32_t ms) override {
      ++wakeUps;
      return MemoryLine::waitReadable(ms);
    }
  };
  struct Case {
    int speed, baud;
    uint64_t charUs, gapUs;
  } cases[] = {{0, 9600, 1145, 4011}, {4, 115200, 95, 1750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    QTemporaryDir dir;
    SettingsStore mem(dir.filePath("mem.ini"));
    mem.writeInteger("connect", "fast", 1);
    mem.writeInteger("connect", "speed", c.speed);
    VirtualClock clock;
    SimBus bus;
    StatusLine status;
    CountingLine line(bus, clock);
    SerialPortLink port(line, mem, status);
    ModbusRtuClient client(port, mem, clock);
    ASSERT_TRUE(port.openPort("COM1"));
    line.setEmulatedBaud(c.baud);
    ReadExchange x;
    x.slaveAddress = 100;
    x.firstRegister = 16;
    x.registerCount = 17;
    const uint64_t start = clock.tickMicros();
    ASSERT_TRUE(modbus::readRegisters(client, x)) << x.error.toStdString();
    EXPECT_EQ(clock.tickMicros() - start, 47 * c.charUs + c.gapUs);
    EXPECT_LT(line.wakeUps, 39 / 2);  // waking for every byte would take one for each of 39
  }
}

TEST_F(SimulatedBus, VanishedPortClosesOnRead) {
  line.setUnplugged(true);
  ReadExchange x;
  EXPECT_FALSE(modbus::readModuleRegisters(client, x, 16, 1));
  EXPECT_EQ(x.error, "Нет связи с портом");
  EXPECT_FALSE(port.isOpen());
}

}  // namespace

namespace {

// An adapter that echoes hands the request back ahead of the reply: with "Эхо адаптера" those
// bytes are dropped, in both timings and for reads and writes; without it the echo is taken
// for the reply and every exchange fails.
TEST_F(SimulatedBus, AdapterEchoIsDroppedOnlyWhenSet) {
  line.setEmulatedBaud(9600);
  line.setTurnaroundMs(5);
  bus.setAdapterEcho(true);
  bus.module().set(97, 0x1234);
  for (const int fast : {0, 1}) {
    SCOPED_TRACE(fast);
    mem.writeInteger("connect", "fast", fast);
    mem.writeInteger("connect", "echo", 1);
    ReadExchange r;
    r.slaveAddress = 100;
    r.firstRegister = 97;
    r.registerCount = 1;
    ASSERT_TRUE(modbus::readRegisters(client, r)) << r.error.toStdString();
    EXPECT_EQ(r.registers[0], 0x1234);
    const uint16_t value = 0x4321;
    const ModbusResult written = client.writeMany(100, 97, &value, 1);
    EXPECT_TRUE(written.ok()) << modbusText(written).toStdString();
    EXPECT_EQ(bus.module().get(97), 0x4321);
    bus.module().set(97, 0x1234);

    mem.writeInteger("connect", "echo", 0);
    EXPECT_FALSE(modbus::readRegisters(client, r));
    clock.sleep(500);
  }
  // A module that stays silent: the echo alone is no reply.
  mem.writeInteger("connect", "echo", 1);
  bus.setModulePlugged(false);
  ReadExchange r;
  r.slaveAddress = 100;
  r.firstRegister = 97;
  r.registerCount = 1;
  EXPECT_FALSE(modbus::readRegisters(client, r));
  EXPECT_EQ(r.error, "Ошибка получения результата из модуля");
}

}  // namespace

namespace {

// The module as slow as a real one at 9600 baud: 20 ms to turn a request round. Its registers
// 68..76 and 97..109 (a table block of 9 and one of 13, read one after the other) and its
// version and revision (768, 769, read one by one) hold values no other of them holds.
class HostileModule : public SimulatedBus {
 protected:
  HostileModule() {
    line.setEmulatedBaud(9600);
    line.setTurnaroundMs(20);
    bus.module().installFirmware(205, 7);
    for (uint16_t r = 68; r <= 76; ++r) bus.module().set(r, uint16_t(0x4400 + r));
    for (uint16_t r = 97; r <= 109; ++r) bus.module().set(r, uint16_t(0x9700 + r));
  }
  // The block as the module holds it now, read with the retries of every caller.
  bool readsTrue(uint16_t first, uint16_t count) {
    ReadExchange x;
    if (!modbus::readModuleRegisters(client, x, first, count)) return false;
    for (uint16_t i = 0; i < count; ++i)
      if (x.registers[i] != bus.module().get(uint16_t(first + i))) return false;
    return true;
  }
};

// The reply to the read of 68..76 late by 300 ms, or sent twice 60 ms apart, is never taken for
// the reply to the read of 97..109 that follows, in both timings.
TEST_F(HostileModule, ARepliesLateOrTwiceNeverAnswersTheNextBlock) {
  const FaultPlan::Registers block{68, 76};
  for (const bool fast : {false, true}) {
    mem.writeInteger("connect", "fast", fast ? 1 : 0);
    for (const FaultKind kind : {FaultKind::Late, FaultKind::Twice}) {
      SCOPED_TRACE(std::string(fast ? "fast: " : "fixed pause: ") + FaultPlan::name(kind));
      bus.faults().setLateMs(300);
      bus.faults().setTwiceMs(60);
      bus.faults().failNext(kind, 1, block);
      EXPECT_TRUE(readsTrue(68, 9));
      EXPECT_TRUE(readsTrue(97, 13));
      EXPECT_TRUE(readsTrue(68, 9));
      EXPECT_TRUE(readsTrue(97, 13));
      // Every reply to 68..76 faulty: that block fails, the next is still its own.
      bus.faults().failAlways(kind, block);
      if (kind == FaultKind::Late) {
        EXPECT_FALSE(readsTrue(68, 9));
      }
      EXPECT_TRUE(readsTrue(97, 13));
      bus.faults().clear();
      clock.sleep(2000);
    }
  }
}

// Identification reads the version (768) and then the revision (769), one register each: the
// version's reply, late by 300 ms or sent twice 60 ms apart, is never taken for the revision.
TEST_F(HostileModule, TheVersionIsNeverTakenForTheRevision) {
  const FaultPlan::Registers version{768, 768};
  for (const bool fast : {false, true}) {
    mem.writeInteger("connect", "fast", fast ? 1 : 0);
    for (const FaultKind kind : {FaultKind::Late, FaultKind::Twice}) {
      SCOPED_TRACE(std::string(fast ? "fast: " : "fixed pause: ") + FaultPlan::name(kind));
      bus.faults().setLateMs(300);
      bus.faults().setTwiceMs(60);
      bus.faults().failNext(kind, 1, version);
      ReadExchange x;
      ASSERT_TRUE(modbus::readModuleRegisters(client, x, 768, 1));
      EXPECT_EQ(x.registers[0], 205);
      ASSERT_TRUE(modbus::readModuleRegisters(client, x, 769, 1));
      EXPECT_EQ(x.registers[0], 7);
      bus.faults().clear();
      clock.sleep(2000);
    }
  }
}

// Short and empty replies to a block are refused as they come, and retried.
TEST_F(HostileModule, ShortAndEmptyRepliesAreRetried) {
  for (const bool fast : {false, true}) {
    mem.writeInteger("connect", "fast", fast ? 1 : 0);
    for (const FaultKind kind : {FaultKind::Short, FaultKind::Empty}) {
      SCOPED_TRACE(std::string(fast ? "fast: " : "fixed pause: ") + FaultPlan::name(kind));
      bus.faults().failNext(kind, 2, {97, 109});
      EXPECT_TRUE(readsTrue(97, 13));
      bus.faults().failAlways(kind, {97, 109});
      ReadExchange x;
      EXPECT_FALSE(modbus::readModuleRegisters(client, x, 97, 13));
      EXPECT_EQ(x.error, "Ошибочная длина ответа от модуля");
      bus.faults().clear();
    }
  }
}

}  // namespace
