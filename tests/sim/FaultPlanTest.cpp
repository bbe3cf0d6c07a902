/*
 * Checks the fault plan of the simulated bus by sending raw request frames and comparing the hex
 * of each reply. The fixture puts 1 in the input-map register, so a one-register read of it has
 * one known good reply, and pattern() reduces a run of replies to '.' and 'x'. The tests cover
 * what each fault kind does to a reply, the settings that tune it, rules narrowed to register
 * ranges, and the next, every, always and random schedules with their precedence. They also cover
 * seeding, bench addresses, short and empty replies, lateness ranges, exception replies to writes
 * and name parsing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/SimBus.h"
#include "sim/SimFrames.h"

namespace {

// Register 76 (the input map) holds 1: the good reply is "64 03 02 00 01 35 8C".
class FaultPlanTest : public ::testing::Test {
 protected:
  FaultPlanTest() { bus.module().setInputMap(1); }

  // Each call is one more reply for the plan's schedules and counters.
  SimBus::Reply read() { return bus.respond(frame("64 03 00 4C 00 01")); }
  // One character per reply: '.' good, 'x' faulty.
  std::string pattern(int replies) {
    std::string out;
    // Only the bytes are compared, so Late and Twice faults, whose bytes are the good ones, show
    // as '.'.
    for (int i = 0; i < replies; ++i) out += hex(read().bytes) == kGood ? '.' : 'x';
    return out;
  }

  static constexpr const char* kGood = "64 03 02 00 01 35 8C";
  SimBus bus;
};

TEST_F(FaultPlanTest, EachKindChangesTheReplyAsItSays) {
  struct Case {
    FaultKind kind;
    const char* reply;
    uint32_t extraDelayMs;
    uint32_t repeatAfterMs;
  };
  // Defaults as the rows show: Late adds 180 ms, Twice repeats after 60 ms, Exception sets the
  // high bit of the function (03 becomes 83) with code 04, Garbage prepends 00 FF A5, Crc alters
  // only the last two bytes, Address turns 64 into 65, and Empty answers with a byte count of 0.
  const Case cases[] = {
      {FaultKind::Drop, "", 0, 0},
      {FaultKind::Late, "64 03 02 00 01 35 8C", 180, 0},
      {FaultKind::Crc, "64 03 02 00 01 CA 73", 0, 0},
      {FaultKind::Address, "65 03 02 00 01 08 4C", 0, 0},
      {FaultKind::Exception, "64 83 04 50 EC", 0, 0},
      {FaultKind::Garbage, "00 FF A5 64 03 02 00 01 35 8C", 0, 0},
      {FaultKind::Twice, "64 03 02 00 01 35 8C", 0, 60},
      {FaultKind::Empty, "64 03 00 30 EF", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FaultPlan::name(c.kind));
    bus.faults().failNext(c.kind);
    const SimBus::Reply faulty = read();
    EXPECT_EQ(hex(faulty.bytes), c.reply);
    EXPECT_EQ(faulty.extraDelayMs, c.extraDelayMs);
    EXPECT_EQ(faulty.repeatAfterMs, c.repeatAfterMs);
    // Each kind is used once in the loop, so its count is 1.
    EXPECT_EQ(bus.faults().injected(c.kind), 1);

    // A failNext without a count spends itself on one reply, and the next reply is good again.
    const SimBus::Reply next = read();
    EXPECT_EQ(hex(next.bytes), kGood);
    EXPECT_EQ(next.extraDelayMs, 0u);
    EXPECT_EQ(next.repeatAfterMs, 0u);
  }
}

TEST_F(FaultPlanTest, SettingsOfTheFaultsApply) {
  FaultPlan& plan = bus.faults();
  plan.setLateMs(40);
  plan.setTwiceMs(300);
  plan.setExceptionCode(0x0B);
  plan.setGarbage(QByteArray::fromHex("AA"));
  // Four pending rules: each reply takes the earliest one, so the four reads below get Late,
  // Twice, Exception and Garbage in that order.
  plan.failNext(FaultKind::Late);
  plan.failNext(FaultKind::Twice);
  plan.failNext(FaultKind::Exception);
  plan.failNext(FaultKind::Garbage);
  EXPECT_EQ(read().extraDelayMs, 40u);
  EXPECT_EQ(read().repeatAfterMs, 300u);
  // Code 0x0B replaces the default 04, and AA replaces the default garbage prefix.
  EXPECT_EQ(hex(read().bytes.left(3)), "64 83 0B");
  EXPECT_EQ(hex(read().bytes), "AA 64 03 02 00 01 35 8C");
}

// A rule narrowed to registers fires only on replies to requests that touch them, reads and
// writes alike, and counts only those replies.
TEST_F(FaultPlanTest, RulesNarrowedToRegisters) {
  FaultPlan& plan = bus.faults();
  // The range 97..109 is inclusive: 95..96 misses it, 96..97 and 109 touch it, and 110..113 misses
  // it.
  plan.failAlways(FaultKind::Drop, {97, 109});
  EXPECT_TRUE(readModule(bus, 95, 2).answered);    // 95..96
  EXPECT_FALSE(readModule(bus, 96, 2).answered);   // 96..97
  EXPECT_FALSE(readModule(bus, 109, 1).answered);  // 109
  EXPECT_TRUE(readModule(bus, 110, 4).answered);
  // Function 06 writes register 0x64 (100), inside the range, and 0x6E (110), outside it; function
  // 10 writes 0x60..0x61 (96..97), which touches 97.
  EXPECT_FALSE(bus.respond(frame("64 06 00 64 00 01")).bytes.size());  // write of 100
  EXPECT_TRUE(bus.respond(frame("64 06 00 6E 00 01")).bytes.size());   // write of 110
  EXPECT_FALSE(bus.respond(frame("64 10 00 60 00 02 04 00 01 00 02")).bytes.size());  // 96..97

  plan.clear();
  // Only replies that touch 768 count toward every-second: the reads of 16 neither fault nor
  // advance the count, so every second read of 768 is dropped.
  plan.failEvery(FaultKind::Drop, 2, {768, 768});
  std::string out;
  for (int i = 0; i < 6; ++i) {
    out += readModule(bus, 16, 1).answered ? '.' : 'x';
    out += readModule(bus, 768, 1).answered ? '.' : 'x';
  }
  EXPECT_EQ(out, "...x...x...x");
  plan.clear();
  // A narrowed failNext lets the read of 768 pass and takes the first reply touching 769.
  plan.failNext(FaultKind::Drop, 1, {769, 769});
  EXPECT_TRUE(readModule(bus, 768, 1).answered);
  EXPECT_FALSE(readModule(bus, 769, 1).answered);
  EXPECT_TRUE(readModule(bus, 769, 1).answered);
}

TEST_F(FaultPlanTest, DeterministicSchedules) {
  FaultPlan& plan = bus.faults();
  plan.failNext(FaultKind::Drop, 2);
  // A count of 2 drops two replies in a row and then stops.
  EXPECT_EQ(pattern(4), "xx..");

  plan.failEvery(FaultKind::Crc, 3);
  // failEvery counts from when it is set: the third and sixth of these replies fault.
  EXPECT_EQ(pattern(8), "..x..x..");

  // The first rule that fires decides (reply 9 is the third CRC fault); a pending "next" waits
  // for replies no earlier rule takes (10 and 11).
  plan.failNext(FaultKind::Address, 2);
  // After replies 9, 10 and 11, reply 12 is the fourth fault of the every-third rule and reply 13
  // is good.
  EXPECT_EQ(pattern(5), "xxxx.");
  EXPECT_EQ(plan.injected(FaultKind::Crc), 4);
  EXPECT_EQ(plan.injected(FaultKind::Address), 2);

  plan.clear();
  // With no range, failAlways hits every reply until clear().
  plan.failAlways(FaultKind::Drop);
  EXPECT_EQ(pattern(3), "xxx");
  plan.clear();
  EXPECT_EQ(pattern(2), "..");
}

TEST_F(FaultPlanTest, RandomRateIsReproducibleFromTheSeed) {
  // Builds its own bus, so each run starts from a fresh plan with the given seed.
  auto run = [](uint32_t seed, double rate) {
    SimBus other;
    other.module().setInputMap(1);
    other.faults().setSeed(seed);
    other.faults().failRandomly(FaultKind::Drop, rate);
    std::string out;
    for (int i = 0; i < 400; ++i)
      out += other.respond(frame("64 03 00 4C 00 01")).bytes.isEmpty() ? 'x' : '.';
    return out;
  };
  const std::string first = run(7, 0.25);
  EXPECT_EQ(first, run(7, 0.25));
  EXPECT_NE(first, run(8, 0.25));
  const auto hits = std::count(first.begin(), first.end(), 'x');
  // 400 replies at 0.25 give about 100 drops; 60..140 allows for spread without resting on the
  // exact draws.
  EXPECT_GT(hits, 60);
  EXPECT_LT(hits, 140);
  EXPECT_EQ(run(7, 0.0), std::string(400, '.'));
  EXPECT_EQ(run(7, 1.0), std::string(400, 'x'));
}

TEST_F(FaultPlanTest, BenchRepliesAreOutOfScopeUnlessAsked) {
  bus.faults().failAlways(FaultKind::Drop);
  // Address 0x10 is not the module's 0x64: such replies escape the rule and are not counted as
  // seen.
  EXPECT_FALSE(bus.respond(frame("10 03 00 32 00 01")).bytes.isEmpty());
  EXPECT_EQ(bus.faults().repliesSeen(), 0);

  bus.faults().setBenchInScope(true);
  // With bench replies in scope, the drop also reaches another such address, 0x11.
  EXPECT_TRUE(bus.respond(frame("11 03 00 32 00 01")).bytes.isEmpty());
}

// Half the registers asked (empty: none), in a frame whose CRC matches; a reply without
// registers to leave out goes out unchanged and counts as no fault.
TEST_F(FaultPlanTest, ShortRepliesCarryHalfTheRegisters) {
  bus.faults().failAlways(FaultKind::Short);
  // Four registers are asked and two come back, the same values as a plain read of 16..17.
  const RegisterRead four = readModule(bus, 16, 4);
  bus.faults().clear();
  EXPECT_EQ(four.values, (readModule(bus, 16, 2).values));
  bus.faults().failAlways(FaultKind::Short);
  // One register halves to none, so the reply keeps the address and function with a byte count of
  // 0 under a matching CRC.
  EXPECT_EQ(hex(read().bytes), hex(withCrc({0x64, 3, 0})));
  // Both reads count; the write below does not.
  EXPECT_EQ(bus.faults().injected(FaultKind::Short), 2);

  // A single-register write (06) echoes the request and carries no register list, so Short leaves
  // it unchanged and uncounted.
  EXPECT_EQ(hex(bus.respond(frame("64 06 00 08 00 01")).bytes), hex(frame("64 06 00 08 00 01")));
  EXPECT_EQ(bus.faults().injected(FaultKind::Short), 2);

  bus.faults().clear();
  bus.faults().failAlways(FaultKind::Empty);
  // Empty leaves out all four registers and gives the same zero-count frame; the write again
  // passes unchanged, so the count stays 1.
  EXPECT_EQ(hex(bus.respond(frame("64 03 00 10 00 04")).bytes), hex(withCrc({0x64, 3, 0})));
  EXPECT_EQ(hex(bus.respond(frame("64 06 00 08 00 01")).bytes), hex(frame("64 06 00 08 00 01")));
  EXPECT_EQ(bus.faults().injected(FaultKind::Empty), 1);
}

// A lateness range spreads the late replies over it, and leaves which replies are late as a
// fixed lateness has them.
TEST_F(FaultPlanTest, LatenessRangeKeepsTheScheduleOfFaults) {
  auto lateness = [](bool range) {
    SimBus other;
    other.faults().failRandomly(FaultKind::Late, 0.5);
    // Neither run sets a seed, so the two runs differ only in the range.
    if (range) other.faults().setLateRangeMs(10, 20);
    std::vector<uint32_t> out;
    for (int i = 0; i < 200; ++i)
      out.push_back(other.respond(frame("64 03 00 4C 00 01")).extraDelayMs);
    return out;
  };
  const std::vector<uint32_t> fixed = lateness(false), spread = lateness(true);
  std::set<uint32_t> seen;
  for (size_t i = 0; i < fixed.size(); ++i) {
    // Late replies fall on the same indices in both runs; only their delays change.
    EXPECT_EQ(fixed[i] == 0, spread[i] == 0);
    if (spread[i] != 0) seen.insert(spread[i]);
  }
  EXPECT_EQ(*seen.begin(), 10u);
  EXPECT_EQ(*seen.rbegin(), 20u);
  // 10..20 inclusive is 11 values, and every one of them occurred.
  EXPECT_EQ(seen.size(), 11u);
}

TEST_F(FaultPlanTest, ExceptionFaultKeepsTheFunctionOfTheRequest) {
  bus.faults().failNext(FaultKind::Exception);
  // Writes 1 to register 8 with function 06; the fault answers 86 with code 04.
  EXPECT_EQ(hex(bus.respond(frame("64 06 00 08 00 01")).bytes.left(3)), "64 86 04");
  EXPECT_EQ(bus.module().get(ModuleModel::PushCommand), 1);  // the module did act
}

TEST(FaultKindNames, ParseTheirOwnNames) {
  // Each kind's name parses back to that kind.
  for (int i = 0; i < kFaultKindCount; ++i)
    EXPECT_EQ(FaultPlan::parse(FaultPlan::name(FaultKind(i))), FaultKind(i));
  // An unknown name yields no kind.
  EXPECT_FALSE(FaultPlan::parse("delay"));
}

}  // namespace
