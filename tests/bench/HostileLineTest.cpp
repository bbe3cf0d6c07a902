// The production test through a hostile line, as a proxy between the program and the module
// would make it: replies late, repeated, cut short or empty on chosen registers, at 9600 baud
// with a module that takes 20 ms to answer. However the line behaves, the unit leaves the bench
// with its own protection values and motor voltage type, and no run is passed on values it did
// not read.
#include <gtest/gtest.h>

#include <QFile>

#include "BenchSim.h"

namespace {

struct Case {
  const char* name;
  std::function<void(FaultPlan&)> fault;
};

TEST(HostileLine, TheUnitLeavesWithItsOwnValuesWhateverTheLineDoes) {
  const Case cases[] = {
      {"the inputs block answered 300 ms late",
       [](FaultPlan& f) {
         f.setLateMs(300);
         f.failNext(FaultKind::Late, 1, {68, 76});
       }},
      {"the inputs block answered twice, 60 ms apart",
       [](FaultPlan& f) {
         f.setTwiceMs(60);
         f.failNext(FaultKind::Twice, 2, {68, 76});
       }},
      {"the timers block answered late, every time",
       [](FaultPlan& f) {
         f.setLateMs(300);
         f.failEvery(FaultKind::Late, 2, {97, 109});
       }},
      {"the motor block answered with 2 of its 5 registers",
       [](FaultPlan& f) {
         f.failNext(FaultKind::Short, 3, {113, 117});
       }},
      {"the motor voltage type answered empty",
       [](FaultPlan& f) {
         f.failNext(FaultKind::Empty, 2, {119, 119});
       }},
      {"5 % of all replies empty", [](FaultPlan& f) { f.failRandomly(FaultKind::Empty, 0.05); }},
      {"5 % of all replies late by up to a second",
       [](FaultPlan& f) {
         f.setLateRangeMs(0, 1000);
         f.failRandomly(FaultKind::Late, 0.05);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int type : {0, 1}) {
      SCOPED_TRACE(type == 0 ? "24 V unit" : "220 V unit");
      BenchSim sim;
      sim.line->setEmulatedBaud(9600);
      sim.line->setTurnaroundMs(20);
      sim.bus.module().set(119, uint16_t(type));
      const std::vector<uint16_t> own = sim.unitValues();
      ASSERT_TRUE(sim.online());
      c.fault(sim.bus.faults());
      ASSERT_TRUE(sim.startAndRun());
      EXPECT_FALSE(sim.core->link.flags.testRunning);
      EXPECT_EQ(sim.unitValues(), own);
      // A good unit on a bad line passes; what it must never do is pass with other values.
      EXPECT_EQ(sim.lastOutcome(), "ПРОЙДЕН") << sim.rows().join('\n').toStdString();
      EXPECT_FALSE(QFile::exists(sim.dir.filePath("reports/unfinished-run.ini")));
      int injected = 0;
      for (int k = 0; k < kFaultKindCount; ++k) injected += sim.bus.faults().injected(FaultKind(k));
      EXPECT_GT(injected, 0);  // the line did misbehave
    }
  }
}

// "Эхо адаптера" ticked for an adapter that does not echo: reads work, and every single-register
// write's reply, byte for byte its request, is dropped as the echo, so each of the run's commands
// would fail with a box of its own. The run does not start: one message says to check the
// setting, the unit is left as it came, and the record puts it on the bench. With an adapter
// that does echo, the same setting runs the test through.
TEST(HostileLine, EchoTickedForAnAdapterThatDoesNotEcho) {
  for (const bool echoes : {false, true}) {
    SCOPED_TRACE(echoes ? "the adapter echoes" : "the adapter does not echo");
    BenchSim sim;
    sim.bus.setAdapterEcho(echoes);
    const std::vector<uint16_t> own = sim.unitValues();
    sim.core->link.mem.writeInteger("connect", "echo", 1);
    ASSERT_TRUE(sim.online());
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_FALSE(sim.core->link.flags.testRunning);
    EXPECT_EQ(sim.unitValues(), own);
    if (echoes) {
      EXPECT_EQ(sim.boxes(),
                QStringList{"ОК: Тест завершен: Ток мотора на тесте 24В В ТОЧНОМ окне"});
      EXPECT_EQ(sim.lastOutcome(), "ПРОЙДЕН");
      continue;
    }
    EXPECT_EQ(sim.boxes(), QStringList{"Ошибка: Испытание не начато: Ошибка подтверждения записи "
                                       "из модуля: пришла только копия запроса: проверьте «Эхо "
                                       "адаптера». Модуль не изменялся"});
    EXPECT_EQ(sim.lastOutcome(), "НЕИСПРАВНОСТЬ СТЕНДА");
    EXPECT_FALSE(QFile::exists(sim.dir.filePath("reports/unfinished-run.ini")));
  }
}

}  // namespace
