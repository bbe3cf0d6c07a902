/*
 * Feeds command lines to the simulator's console and checks both the reply text and what changed
 * on the bus. It covers registers set by name, toggles, refused commands that change nothing,
 * firmware swaps, the motor password, the pulled cable, faults and their register targets, the
 * status summary, drifting debug values and help. Registers are read straight from the model, or
 * as a client would through readModule, which reports whether the module answered, its exception
 * code and the values. Time moves only when the test advances the virtual clock and calls the
 * console's tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Clock.h"
#include "sim/SimBus.h"
#include "sim/SimConsole.h"
#include "sim/SimFrames.h"

namespace {

class SimConsoleTest : public ::testing::Test {
 protected:
  std::string run(const char* line) {
    return console.execute(QString::fromUtf8(line)).toStdString();
  }
  uint16_t reg(uint16_t r) { return bus.module().get(r); }
  // Registers 0 to 1023 at once, so a refused command can be shown to have changed none of them.
  std::vector<uint16_t> snapshot() {
    std::vector<uint16_t> all;
    for (int r = 0; r < 1024; ++r) all.push_back(bus.module().get(uint16_t(r)));
    return all;
  }

  SimBus bus;
  VirtualClock clock;
  SimConsole console{bus, clock};
};

TEST_F(SimConsoleTest, CommandsSetTheirRegisterAndSaySo) {
  struct Case {
    const char* line;
    uint16_t reg;
    uint16_t value;
    const char* reply;
  };
  // Each named item sits at a fixed offset: input n is register 15 + n, error n is 47 + n, output
  // n is 127 + n and debug n is 255 + n, so input 17 lands on 32 and debug 16 on 271. Numbers are
  // decimal unless written with 0x, words match in any case, and extra spaces are ignored.
  const Case cases[] = {
      {"input 1 on", 16, 1, "input 1 on (register 16 = 1)"},
      {"input 17 on", 32, 1, "input 17 on (register 32 = 1)"},
      {"input 010 on", 25, 1, "input 10 on (register 25 = 1)"},  // decimal, not octal
      {"  INPUT   3  ON ", 18, 1, "input 3 on (register 18 = 1)"},
      {"input 17 off", 32, 0, "input 17 off (register 32 = 0)"},
      {"error 1 on", 48, 1, "error 1 on (register 48 = 1)"},
      {"error 12 on", 59, 1, "error 12 on (register 59 = 1)"},
      {"output 1 on", 128, 1, "output 1 on (register 128 = 1)"},
      {"output 3 on", 130, 1, "output 3 on (register 130 = 1)"},
      {"debug 1 500", 256, 500, "debug 1 = 500 (register 256)"},
      {"debug 16 0x10", 271, 16, "debug 16 = 16 (register 271)"},
      {"state 4", 11, 4, "control state 4 (register 11)"},
      {"set 97 321", 97, 321, "97 = 321"},
      {"set 0x61 65535", 97, 65535, "97 = 65535"},
      {"set 768 209", 768, 209, "768 = 209"},  // raw: the map follows, the values do not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.line), c.reply);
    EXPECT_EQ(reg(c.reg), c.value);
  }
  EXPECT_EQ(run("get 97"), "97 = 65535");
  // Register 64 is off the map of firmware 209, so the raw write to 768 switched the map.
  EXPECT_EQ(readModule(bus, 64, 1).exception, 2);  // 209's map after the raw set
}

TEST_F(SimConsoleTest, ToggleFlipsAndOutputsKeepTheirOtherBits) {
  run("input 5 toggle");
  EXPECT_EQ(reg(20), 1);
  bus.module().set(20, 2);  // any non-zero value is an active input
  // Toggle takes any non-zero value as on, so 2 toggles to 0 and the reply says off.
  EXPECT_EQ(run("input 5 toggle"), "input 5 off (register 20 = 0)");
  EXPECT_EQ(reg(20), 0);

  run("set 129 0x0100");
  // Output on sets only bit 0, so 0x0100 becomes 0x0101, which is 257. Off clears the same bit and
  // leaves 0x0100.
  EXPECT_EQ(run("output 2 on"), "output 2 on (register 129 = 257)");
  run("output 2 off");
  EXPECT_EQ(reg(129), 0x0100);
}

TEST_F(SimConsoleTest, BadCommandsChangeNothingAndSayWhy) {
  // The lines cover unknown words, missing and extra arguments, and numbers out of range: input 0
  // and 18, values past 16 bits, a fault rate of 2, a reversed range 9-8. They also cover actions
  // an item does not take, such as toggling an error.
  const char* lines[] = {
      "input 0 on",
      "input 18 on",
      "input 1 maybe",
      "input 1",
      "error 13 on",
      "error 1 toggle",
      "output 4 on",
      "output 1 toggle",
      "debug 17 1",
      "debug 1 65536",
      "debug 1 -1",
      "set 65536 1",
      "set 1",
      "set x 1",
      "get",
      "state",
      "state 70000",
      "firmware",
      "firmware x",
      "firmware 205 1 2",
      "fault",
      "fault smoke",
      "fault drop:2",
      "fault drop:x",
      "drift maybe",
      "fault late@",
      "fault late@x",
      "fault late@9-8",
      "fault late@70000",
      "fault late-ms",
      "fault late-ms -1",
      "fault twice-ms 60001",
      "fault twice-ms 5-1",
      "frobnicate",
      "unplug now",
      "password x",
      "password 70000",
      "password 1 2",
      "travel -1",
      "travel 600001",
      "travel 1 2",
      "alarm",
      "alarm maybe",
      "cable",
      "cable loose",
      "unplug",
      "plug",
  };
  // Every refusal starts with "? ". Afterwards the registers, password, faults, plug state and
  // quit flag are all as before. An empty line gets an empty reply, not a refusal.
  const std::vector<uint16_t> before = snapshot();
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line).substr(0, 2), "? ");
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(bus.module().motorPassword(), ModuleModel::kDefaultMotorPassword);
  EXPECT_TRUE(bus.faults().empty());
  EXPECT_TRUE(bus.modulePlugged());
  EXPECT_FALSE(console.quitRequested());
  EXPECT_EQ(run(""), "");
}

TEST_F(SimConsoleTest, FirmwareSwapsTheRegisterMap) {
  EXPECT_EQ(readModule(bus, 64, 4).values.size(), 4u);
  // Unlike the raw set, the firmware command also loads power-on values, so 768 and 769 read 209
  // and 0.
  EXPECT_EQ(run("firmware 209"), "firmware 209 plugged in: its register map and power-on values");
  EXPECT_EQ(readModule(bus, 64, 1).exception, 2);
  EXPECT_EQ(readModule(bus, 66, 2).values.size(), 2u);
  EXPECT_EQ(readModule(bus, 768, 2).values, (std::vector<uint16_t>{209, 0}));

  EXPECT_EQ(run("firmware 104 13"),
            "firmware 104.13 plugged in: its register map and power-on values");
  EXPECT_EQ(readModule(bus, 768, 2).values, (std::vector<uint16_t>{104, 13}));
  EXPECT_EQ(readModule(bus, 94, 13).values.size(), 13u);
  EXPECT_EQ(readModule(bus, 118, 2).exception, 2);  // no motor voltage before 200
}

TEST_F(SimConsoleTest, PasswordDecidesWhichMotorVoltageChangeTheModuleTakes) {
  EXPECT_EQ(run("password"), "motor voltage password 5249");
  EXPECT_EQ(run("password 0x10"), "motor voltage password 16");
  // The two-register write from 0x76 (118) carries a password and then a voltage type. Once the
  // password is 16, a write carrying 0x1481 = 5249 is refused and both result registers stay 0,
  // while one carrying 0x0010 = 16 is taken and sets both to 1.
  bus.respond(frame("64 10 00 76 00 02 04 14 81 00 01"));  // 5249: refused now
  EXPECT_EQ(reg(ModuleModel::MotorChangeResult), 0);
  EXPECT_EQ(reg(ModuleModel::MotorVoltageType), 0);
  bus.respond(frame("64 10 00 76 00 02 04 00 10 00 01"));
  EXPECT_EQ(reg(ModuleModel::MotorChangeResult), 1);
  EXPECT_EQ(reg(ModuleModel::MotorVoltageType), 1);
  EXPECT_EQ(run("firmware 205"), "firmware 205 plugged in: its register map and power-on values");
  EXPECT_EQ(run("password"), "motor voltage password 16");  // the module's, not the firmware's
}

TEST_F(SimConsoleTest, PulledCableSilencesTheModuleWhileTheBenchAnswers) {
  EXPECT_EQ(run("cable off"), "module cable pulled: address 100 stays silent");
  // With the cable out, reads, writes and even broadcasts go unheard, while the R16 at 0x10 still
  // answers.
  EXPECT_FALSE(readModule(bus, 768, 1).answered);
  EXPECT_FALSE(bus.respond(frame("64 06 00 08 00 01")).bytes.size());
  EXPECT_TRUE(bus.respond(frame("00 06 00 08 00 01")).bytes.isEmpty());  // broadcast
  EXPECT_EQ(reg(ModuleModel::PushCommand), 0);                           // not heard either
  EXPECT_EQ(hex(bus.respond(frame("10 03 00 32 00 01")).bytes).substr(0, 8), "10 03 02");

  run("input 2 on");  // the console still reaches the module
  EXPECT_EQ(run("cable on"), "module cable in: answering at address 100");
  // Input 2 is register 17. It was set while the cable was out and shows once the cable is back.
  EXPECT_EQ(readModule(bus, 16, 2).values, (std::vector<uint16_t>{0, 1}));
}

TEST_F(SimConsoleTest, FaultsComeAndGoAtRunTime) {
  EXPECT_EQ(run("fault drop"), "fault drop on every module reply");
  EXPECT_FALSE(readModule(bus, 768, 1).answered);
  EXPECT_EQ(run("fault clear"), "faults cleared");
  EXPECT_EQ(readModule(bus, 768, 1).values, (std::vector<uint16_t>{205}));

  // A rate of 0 is accepted but adds no fault, so the set stays empty. Rate 1 turns every reply
  // into exception 4.
  EXPECT_EQ(run("fault crc:0"), "fault crc at rate 0: nothing added");
  EXPECT_TRUE(bus.faults().empty());
  EXPECT_EQ(run("fault exception:1"), "fault exception on every module reply");
  EXPECT_EQ(readModule(bus, 768, 1).exception, 4);
  run("fault clear");
  EXPECT_EQ(run("fault late:0.25"), "fault late on a share 0.25 of module replies");
  EXPECT_FALSE(bus.faults().empty());
}

// Each hostile reply on chosen registers, as the demo shows them: late, twice, short, empty.
TEST_F(SimConsoleTest, FaultsOnChosenRegisters) {
  EXPECT_EQ(run("fault late-ms 300"), "late replies come 300 ms late");
  // The reply repeats the number as typed, but the delay stored is 0x3C, which is 60 ms.
  EXPECT_EQ(run("fault twice-ms 0x3C"), "a repeated reply comes again 0x3C ms after its end");
  EXPECT_EQ(run("fault late@97"), "fault late on every module reply to register 97");
  EXPECT_EQ(run("fault twice@68-76"), "fault twice on every module reply to registers 68..76");
  EXPECT_EQ(run("fault short:0.5@0x10-0x20"),
            "fault short on a share 0.5 of module replies to registers 16..32");
  EXPECT_EQ(run("fault empty@119"), "fault empty on every module reply to register 119");
  EXPECT_EQ(bus.respond(frame("64 03 00 61 00 01")).extraDelayMs, 300u);  // 97
  EXPECT_EQ(bus.respond(frame("64 03 00 62 00 01")).extraDelayMs, 0u);    // 98
  // Nine registers from 0x38 cover 56 to 64 and miss the range 68 to 76, so there is no repeat.
  // From 0x44 they cover exactly 68 to 76 and get the 60 ms repeat.
  EXPECT_EQ(bus.respond(frame("64 03 00 38 00 09")).repeatAfterMs, 0u);   // 56..64
  EXPECT_EQ(bus.respond(frame("64 03 00 44 00 09")).repeatAfterMs, 60u);  // 68..76
  // The empty fault still yields a well-formed reply, with byte count 0 and no data.
  EXPECT_EQ(hex(bus.respond(frame("64 03 00 77 00 01")).bytes), hex(withCrc({0x64, 3, 0})));
  EXPECT_EQ(run("fault clear"), "faults cleared");
  EXPECT_EQ(bus.respond(frame("64 03 00 61 00 01")).extraDelayMs, 0u);
}

TEST_F(SimConsoleTest, StatusSummarisesTheModule) {
  run("firmware 204 13");
  run("input 2 on");
  run("output 3 on");
  run("error 12 on");
  run("state 1");
  run("password 42");
  bus.respond(frame("64 10 00 76 00 02 04 00 2A 00 01"));  // accepted: 220 V
  run("cable off");
  run("echo on");
  bus.r16().setInputs(0x00A5);
  const std::string status = run("status");
  // Input 2 shows as the second of 17 digits, and output 3 and error 12 as the last digits of
  // theirs. The accepted write of 0x002A = 42 gives voltage type and change result 1. Bench words
  // are lowercase hex.
  EXPECT_EQ(status,
            "module at 100: firmware 204.13, logic 1, input map 0, control state 1, cable pulled, "
            "faults none, debug values steady, line 9600 baud, parity none, 2 stop bits, adapter "
            "echo\n"
            "inputs 1-17 01000000000000000  outputs 1-3 001  errors 1-12 000000000001\n"
            "motor: voltage type 1 (register 119), change result 1 (register 269), password 42\n"
            "drive: at rest, travel 3000 ms, motor current 0 (register 264)\n"
            "bench: R16 at 16 out 0000 in 00a5, D8R4 at 17 out 0000 in 0000");
}

TEST_F(SimConsoleTest, DebugValuesDriftOnlyWhenAsked) {
  const std::vector<uint16_t> atRest = readModule(bus, 256, 16).values;
  // Without drift, a minute of virtual time changes none of the 16 debug registers.
  clock.advance(60'000);
  console.tick();
  EXPECT_EQ(readModule(bus, 256, 16).values, atRest);

  // Debug value 1 rests at 241: it swings by 241 / 20 = 12 over a 30 s period.
  ASSERT_EQ(atRest[0], 241);
  run("drift on");
  console.tick();
  EXPECT_EQ(readModule(bus, 256, 16).values, atRest);  // the wave starts at the centres
  clock.advance(7'500);
  console.tick();
  // 7.5 s is a quarter of the 30 s period, the wave's top at 241 + 12 = 253. 15 s later it is at
  // three quarters, the bottom at 241 - 12 = 229.
  EXPECT_EQ(reg(256), 253);
  clock.advance(15'000);
  console.tick();
  EXPECT_EQ(reg(256), 229);
  EXPECT_EQ(reg(ModuleModel::MotorChangeResult), atRest[13]);  // a result code, not a reading

  run("debug 1 1000");  // the new centre: amplitude 50, at three quarters of the period now
  console.tick();
  // The new centre 1000 gives amplitude 1000 / 20 = 50. Still at three quarters of the period, the
  // value is 1000 - 50 = 950.
  EXPECT_EQ(reg(256), 950);

  run("drift off");
  clock.advance(7'500);
  console.tick();
  EXPECT_EQ(reg(256), 950);
}

TEST_F(SimConsoleTest, HelpNamesEveryCommandAndQuitAsksToStop) {
  const std::string help = run("help");
  for (const char* command :
       {"set",      "get",      "input",  "error", "output", "debug", "state",
        "firmware", "password", "unplug", "plug",  "cable",  "fault", "drift",
        "travel",   "alarm",    "status", "log",   "damage", "clock", "quit"}) {
    SCOPED_TRACE(command);
    // Each command must open an indented help line and be followed by a space, so a name found
    // only inside another word does not count.
    EXPECT_NE(help.find(std::string("\n  ") + command + ' '), std::string::npos);
  }
  EXPECT_EQ(run("quit"), "bye");
  EXPECT_TRUE(console.quitRequested());
}

}  // namespace
