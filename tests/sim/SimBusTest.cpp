/*
 * Drives the simulated bus with whole Modbus RTU frames and compares the exact reply bytes. The
 * first group covers module reads and writes, exception replies, the register map that changes
 * with the firmware version, silence for frames nobody should answer, broadcasts and the two bench
 * modules. Requests go in as hex text and replies come back as hex text, so each expectation is a
 * full frame with its CRC. The second group runs the in-memory line on a virtual clock and checks
 * when reply bytes arrive: repeated and late replies in time order, and character times counted
 * from the line's bit settings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/SimBus.h"
#include "sim/SimFrames.h"

namespace {

class SimBusTest : public ::testing::Test {
 protected:
  // The reply's bytes become spaced hex text, so an empty string means the bus stayed silent.
  std::string ask(const char* request) { return hex(bus.respond(frame(request)).bytes); }

  SimBus bus;
};

TEST_F(SimBusTest, ReadsHoldingRegistersHighByteFirstWithCrcLowByteFirst) {
  // Address 0x64 is 100, and the read starts at 0x0300; the byte count 04 is two registers of two
  // bytes each.
  EXPECT_EQ(ask("64 03 03 00 00 02"), "64 03 04 00 CD 00 00 5E CA");  // 768, 769: 205.0
  EXPECT_EQ(ask("64 03 00 40 00 02"), "64 03 04 00 0A 00 14 EF 38");  // gains 64, 65
}

TEST_F(SimBusTest, WriteSingleEchoesTheRequestAndStoresTheValue) {
  EXPECT_EQ(ask("64 06 00 08 00 01"), "64 06 00 08 00 01 C0 3D");
  EXPECT_EQ(bus.module().get(ModuleModel::PushCommand), 1);
}

TEST_F(SimBusTest, WriteMultipleEchoesAddressAndCountAndCallsTheHookOnce) {
  std::vector<std::pair<int, int>> writes;
  bus.module().setWriteHook([&](uint16_t first, uint16_t count) {
    writes.push_back({first, count});
  });

  // Registers 4 and 5 get 0x5A00 and 0x65A1, and the clock takes them as one 32-bit value with
  // register 4 as the low word, giving 0x65A15A00. The reply repeats only address, function, start
  // and count, and the hook sees the two-register block as a single call.
  EXPECT_EQ(ask("64 10 00 04 00 02 04 5A 00 65 A1"), "64 10 00 04 00 02 09 FC");
  EXPECT_EQ(bus.module().clockSeconds(), 0x65A15A00u);
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{4, 2}}));
}

TEST_F(SimBusTest, RefusedRequestsGetExceptionRepliesAndChangeNothing) {
  struct Case {
    const char* what;
    const char* request;
    const char* reply;
  };
  // A refusal sets the high bit of the function code, so 03 becomes 83, and carries the Modbus
  // exception code: 01 for a function not served, 02 for an address off the map, 03 for a bad
  // count or byte count. 0xFFFF plus two registers runs past the 16-bit range. 126 is one more
  // than the 125 registers a read may ask for.
  const Case cases[] = {
      {"unknown function", "64 04 00 00 00 01", "64 84 01 92 DF"},
      {"register outside the map", "64 03 00 06 00 01", "64 83 02 D0 EE"},
      {"block running into a hole", "64 03 00 3A 00 03", "64 83 02 D0 EE"},
      {"block past the last register", "64 03 FF FF 00 02", "64 83 02 D0 EE"},
      {"count 0", "64 03 00 00 00 00", "64 83 03 11 2E"},
      {"count 126", "64 03 00 00 00 7E", "64 83 03 11 2E"},
      {"write to the firmware version", "64 06 03 00 00 01", "64 86 02 D3 BE"},
      {"write to a digital input", "64 06 00 10 00 01", "64 86 02 D3 BE"},
      {"byte count not twice the count", "64 10 00 08 00 01 04 00 01 00 01", "64 90 03 1C 1E"},
      {"write ending on a read-only register", "64 10 00 0A 00 02 04 00 01 00 07",
       "64 90 02 DD DE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ask(c.request), c.reply);
  }
  // These are checked once every case has run, so none of the refused writes may have touched
  // them.
  EXPECT_EQ(bus.module().get(ModuleModel::ResetCommand), 0);  // the refused block wrote nothing
  EXPECT_EQ(bus.module().get(ModuleModel::ControlState), 0);
  EXPECT_EQ(bus.module().firmwareVersion(), 205);
}

TEST_F(SimBusTest, RegisterMapFollowsTheFirmwareVersion) {
  struct Case {
    int firmware;
    uint16_t reg;
    bool mapped;
  };
  // The cases run in order on one bus, and each sets its own firmware first, so a case depends
  // only on its own version. The same register can be mapped on one version and not on another, as
  // 64 is on 205 but not on 209.
  const Case cases[] = {
      {205, 64, true},   {209, 64, false},  {209, 65, false},  {209, 66, true},   {209, 67, true},
      {0, 82, true},     {0, 83, false},    {100, 84, true},   {205, 85, false},  {205, 93, false},
      {102, 96, false},  {102, 97, true},   {102, 106, true},  {102, 107, false}, {100, 96, true},
      {100, 105, true},  {100, 106, false}, {104, 94, true},   {104, 106, true},  {205, 109, true},
      {205, 110, false}, {201, 94, false},  {203, 95, true},   {0, 107, true},    {101, 112, true},
      {102, 112, false}, {205, 113, true},  {205, 117, true},  {104, 119, false}, {200, 118, true},
      {200, 119, true},  {102, 131, false}, {103, 132, true},  {205, 133, false}, {205, 255, false},
      {205, 271, true},  {205, 272, false}, {205, 334, false}, {205, 345, true},  {205, 346, false},
      {205, 592, true},  {205, 769, true},  {205, 770, false}, {150, 97, true},   {150, 96, false},
      {0, 3, true},      {0, 7, false},     {0, 12, false},    {0, 33, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "firmware " << c.firmware << " register " << c.reg);
    bus.module().setFirmware(uint16_t(c.firmware));
    // The register becomes four hex digits, 271 as 010F, and serves as the start address of a
    // one-register read.
    const QByteArray request = QByteArray::number(c.reg, 16).rightJustified(4, '0');
    const std::string reply = ask(("64 03 " + request + " 00 01").constData());
    // Characters 3 and 4 of the hex text are the function byte: 03 for a normal reply, 83 for an
    // exception.
    EXPECT_EQ(reply.substr(3, 2), c.mapped ? "03" : "83");
  }
}

TEST_F(SimBusTest, ConfigurationShowsInTheModuleRegisters) {
  ModuleModel& m = bus.module();
  // Once the address is 1, frames to 100 get no reply and the same read at 01 is answered. Its
  // data starts at byte offset 3, after address, function and byte count.
  m.setAddress(1);
  m.setFirmware(204, 13);
  m.setLogicNumber(3);
  m.setInputMap(1);
  EXPECT_EQ(hex(bus.respond(frame("64 03 00 00 00 01")).bytes), "");  // 100 is nobody now
  const QByteArray reply = bus.respond(frame("01 03 00 00 00 01")).bytes;
  EXPECT_EQ(hex(reply.mid(3, 2)), "00 01");
  EXPECT_EQ(m.get(ModuleModel::FirmwareVersion), 204);
  EXPECT_EQ(m.get(ModuleModel::FirmwareRevision), 13);
  EXPECT_EQ(m.get(ModuleModel::LogicNumber), 3);
  EXPECT_EQ(m.get(ModuleModel::InputMap), 1);
}

TEST_F(SimBusTest, FramesNobodyShouldAnswerGetNoReply) {
  QByteArray badCrc = frame("64 03 00 00 00 01");
  badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x01);
  EXPECT_TRUE(bus.respond(badCrc).bytes.isEmpty());
  EXPECT_TRUE(bus.respond(frame("63 03 00 00 00 01")).bytes.isEmpty());  // no such address
  EXPECT_TRUE(bus.respond(QByteArray::fromHex("64 03 00")).bytes.isEmpty());

  // A bad-CRC write is not carried out either.
  QByteArray badWrite = frame("64 06 00 08 00 01");
  // Byte 2 is the high byte of the register address. Changing it without a new CRC makes the frame
  // fail its check, so register 8 keeps 0.
  badWrite[2] = char(0x01);
  EXPECT_TRUE(bus.respond(badWrite).bytes.isEmpty());
  EXPECT_EQ(bus.module().get(ModuleModel::PushCommand), 0);
}

TEST_F(SimBusTest, BroadcastWriteReachesEveryDeviceWithoutReply) {
  // Address 00 is the Modbus broadcast: each device carries out the write to register 0x32, and
  // none replies.
  EXPECT_TRUE(bus.respond(frame("00 06 00 32 00 07")).bytes.isEmpty());
  EXPECT_EQ(bus.r16().outputs(), 7);
  EXPECT_EQ(bus.d8r4().outputs(), 7);
  EXPECT_EQ(bus.module().get(50), 0);  // an error flag: read-only on the module
}

TEST_F(SimBusTest, BenchModulesServeTheirOutputAndInputWords) {
  bus.d8r4().setInputs(0x000C);
  bus.d8r4().setOutputs(0x0005);
  // The D8R4 answers at 0x11. A two-register read from 0x32 gives its output word, 0x0005, and
  // then its input word, 0x000C.
  EXPECT_EQ(ask("11 03 00 32 00 02"), "11 03 04 00 05 00 0C FB F6");
  EXPECT_EQ(ask("10 10 00 32 00 01 02 80 01"), "10 10 00 32 00 01 A3 47");
  EXPECT_EQ(bus.r16().outputs(), 0x8001);
  EXPECT_EQ(bus.d8r4().outputs(), 0x0005);  // the other module is untouched

  EXPECT_EQ(ask("11 06 00 33 00 01"), "11 86 02 C2 64");  // inputs are wired, not written
  // A two-register write from 0x32 would reach the input word at 0x33, so the whole write is
  // refused with exception 02.
  EXPECT_EQ(ask("10 10 00 32 00 02 04 00 01 00 01"), "10 90 02 9D C4");
  EXPECT_EQ(hex(bus.respond(frame("10 03 00 31 00 01")).bytes.mid(1, 2)), "83 02");
  EXPECT_EQ(hex(bus.respond(frame("10 01 00 32 00 01")).bytes.mid(1, 2)), "81 01");
}

}  // namespace

#include "core/Clock.h"
#include "sim/MemoryLine.h"

#include <optional>

namespace {

// What one read of the in-memory line took within `ms`, as hex.
std::string arrivedWithin(MemoryLine& line, uint32_t ms) {
  uint8_t buffer[256];
  int got = 0;
  line.read(buffer, sizeof buffer, ms, &got);
  return hex(QByteArray(reinterpret_cast<const char*>(buffer), got));
}

// The in-memory line delivers bytes in the order of their times, whichever request they
// answer, a repeated reply a second time, and no reply before somebody waits for it.
TEST(MemoryLineTimes, RepeatedAndLateRepliesComeInTimeOrder) {
  SimBus bus;
  VirtualClock clock;
  MemoryLine line(bus, clock);
  ASSERT_TRUE(line.open("COM1"));
  line.applyTimeouts({5, 0, 0, 100, 1000});                // no turnaround and no line time
  const QByteArray version = frame("64 03 03 00 00 01");   // 205
  const QByteArray revision = frame("64 03 03 01 00 01");  // 0
  bus.faults().setTwiceMs(30);
  // Only the next module reply is doubled, and its copy is due 30 ms after it.
  bus.faults().failNext(FaultKind::Twice);
  line.write(reinterpret_cast<const uint8_t*>(version.constData()), int(version.size()), 0);
  line.discardInput();  // due the instant the request left, the reply is still on its way
  // The first copy arrives within 20 ms. A further 20 ms brings nothing, because the copy is due
  // 30 ms after the first, and a 30 ms wait reaches it.
  EXPECT_EQ(arrivedWithin(line, 20), "64 03 02 00 CD 35 D9");
  EXPECT_EQ(arrivedWithin(line, 20), "");
  EXPECT_EQ(arrivedWithin(line, 30), "64 03 02 00 CD 35 D9");  // 30 ms after the first

  bus.faults().setLateMs(50);
  // The version reply is held 50 ms back. The revision reply is answered at once, so it is read
  // first although its request went second, and a 60 ms wait then covers the held one.
  bus.faults().failNext(FaultKind::Late);
  line.write(reinterpret_cast<const uint8_t*>(version.constData()), int(version.size()), 0);
  line.write(reinterpret_cast<const uint8_t*>(revision.constData()), int(revision.size()), 0);
  EXPECT_EQ(arrivedWithin(line, 20), "64 03 02 00 00 F4 4C");  // the revision first
  EXPECT_EQ(arrivedWithin(line, 60), "64 03 02 00 CD 35 D9");
}

// A character on the emulated line takes the bits the port sends: a start bit, 8 data bits, the
// parity bit when there is one and the stop bits; a parity the port was not told is the
// module's (none). The 8 bytes of a request leave in 8 character times, and the 7 of the reply
// follow one character apart after the request.
TEST(MemoryLineTimes, CharacterTimeCountsEveryBit) {
  struct Case {
    const char* format;
    std::optional<Parity> parity;
    bool twoStopBits;
    int bits;
  } cases[] = {
      {"8N2, the default", Parity::None, true, 11},
      {"8E1", Parity::Even, false, 11},
      {"8O1", Parity::Odd, false, 11},
      {"8N1", Parity::None, false, 10},
      {"8E2", Parity::Even, true, 12},
      {"parity not told, two stop bits", std::nullopt, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    SimBus bus;
    VirtualClock clock;
    MemoryLine line(bus, clock);
    ASSERT_TRUE(line.open("COM1"));
    line.applyTimeouts({0, 0, 0, 100, 1000});
    LineSettings settings;
    settings.baudRate = 9600;
    settings.parity = c.parity;
    settings.twoStopBits = c.twoStopBits;
    ASSERT_TRUE(line.applyLineSettings(settings));
    line.setEmulatedBaud(9600);
    // Whole microseconds per character: 11 bits give 11000000 / 9600 = 1145. The 8-byte write
    // should therefore take 9160 us, and the reply should end at 15 × 1145 = 17175 us.
    const uint64_t charUs = uint64_t(c.bits) * 1'000'000 / 9600;
    const QByteArray request = frame("64 03 03 00 00 01");
    const uint64_t start = clock.tickMicros();
    ASSERT_EQ(line.write(reinterpret_cast<const uint8_t*>(request.constData()), 8, 0),
              IoResult::Completed);
    EXPECT_EQ(clock.tickMicros() - start, 8 * charUs);
    uint8_t reply[16];
    int got = 0;
    line.read(reply, 7, 100, &got);
    EXPECT_EQ(got, 7);
    EXPECT_EQ(clock.tickMicros() - start, 15 * charUs);
  }
}

}  // namespace
