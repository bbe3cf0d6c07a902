// The unit under test leaves the bench as it came, however the run ends: with its own
// protection values (the overload step replaces them for its runs) and its own motor voltage
// type (the motor runs change it), or with a red row, a line of the closing message and a
// verdict other than passed.
#include <gtest/gtest.h>

#include "BenchSim.h"

namespace {

// The protection values alone (registers 94 to 118).
std::vector<uint16_t> protection(BenchSim& sim) {
  std::vector<uint16_t> values = sim.unitValues();
  values.pop_back();
  return values;
}

// A restore that fails in the middle of the overload step (every attempt at the times block),
// then the next overload run: its load must not take the test values the module still holds
// for the unit's own, or the final restore would write the test values "back".
TEST(UnitRestore, AFailedRestoreIsNotOverwrittenByTheNextLoad) {
  BenchSim sim;
  const std::vector<uint16_t> own = sim.unitValues();
  bool failed = false;
  sim.bus.d8r4().setWriteHook([&](uint16_t, uint16_t) {
    // The first overload run switched the motor off: its restore comes next.
    if (!failed && sim.core->bench.state.unit.protectionChanged && sim.bus.d8r4().outputs() == 0) {
      failed = true;
      sim.bus.faults().failNext(FaultKind::Exception, 5);
    }
  });
  ASSERT_TRUE(sim.startAndRun());
  ASSERT_TRUE(failed);
  EXPECT_TRUE(sim.rows().contains("|Ошибка восстановления значений времени в блоке|1"));
  // The backward run's restore put the unit's own values back: it leaves as it came.
  EXPECT_EQ(sim.unitValues(), own);
  EXPECT_FALSE(sim.core->bench.state.unit.protectionChanged);
  EXPECT_EQ(sim.lastOutcome(), "ПРОЙДЕН");
}

// A run that ends with the test values in the module (it stops answering while it holds them)
// leaves its write-ahead record; the next start puts the unit's values back once the operator
// confirms it is that unit (the run is recorded as ПРЕРВАН), and starts no run while the operator
// does not: nothing it finds in the unit is taken for its own.
TEST(UnitRestore, ValuesLeftInTheModuleGoBackOnlyToTheUnitConfirmed) {
  for (bool sameUnit : {true, false}) {
    SCOPED_TRACE(sameUnit ? "same unit" : "another unit");
    BenchSim sim;
    const std::vector<uint16_t> own = protection(sim);
    sim.bus.d8r4().setWriteHook([&](uint16_t, uint16_t) {
      if (sim.bus.d8r4().outputs() == 5) sim.bus.faults().failAlways(FaultKind::Exception);
    });
    ASSERT_TRUE(sim.startAndRun());
    ASSERT_NE(protection(sim), own);
    EXPECT_EQ(sim.lastOutcome(), "НЕ ПРОЙДЕН");
    const QString pending = sim.dir.filePath("reports/unfinished-run.ini");
    ASSERT_TRUE(QFile::exists(pending));
    sim.bus.d8r4().setWriteHook({});
    sim.bus.faults().clear();
    const std::vector<uint16_t> left = protection(sim);

    sim.prompter.answer = sameUnit;
    sim.prompter.boxes.clear();
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_FALSE(sim.core->link.flags.testRunning);
    ASSERT_EQ(sim.boxes().size(), 2);
    EXPECT_TRUE(
        sim.boxes()[0].startsWith("Незавершённое испытание: Испытание модуля не было "
                                  "завершено (адрес 100, ПО 205, начато 17.05.2024 "
                                  "10:30:00)"));
    EXPECT_TRUE(
        sim.boxes()[0].contains("Собственные значения модуля: времена 200 300 400, токи "
                                "600 700 800, попыток 3, напряжение мотора 24V."));
    if (!sameUnit) {
      EXPECT_TRUE(sim.boxes()[1].startsWith("Незавершённое испытание: Испытание не начато"));
      EXPECT_EQ(protection(sim), left);  // untouched
      EXPECT_TRUE(QFile::exists(pending));
      EXPECT_EQ(sim.reports().size(), 1);
      continue;
    }
    EXPECT_TRUE(sim.boxes()[1].startsWith("Незавершённое испытание: Испытание прервано"));
    EXPECT_EQ(protection(sim), own);
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_EQ(sim.lastOutcome(), "ПРЕРВАН");
    EXPECT_EQ(sim.rows(), (QStringList{"Восстановление значений незавершённого испытания|Значения "
                                       "модуля восстановлены|0",
                                       "||"}));
    // The next start is a run of its own again.
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_EQ(protection(sim), own);
    EXPECT_EQ(sim.lastOutcome(), "ПРОЙДЕН");
  }
}

// The motor voltage type the unit came with goes back however the run ends, and the report
// records the type found and the type left.
TEST(UnitRestore, TheMotorVoltageTypeGoesBackOnEveryExit) {
  struct Case {
    const char* name;
    int type;  // the unit's own; the run leaves the other one where it ends
    std::function<void(BenchSim&)> breakIt;
    const char* outcome;
  };
  const Case cases[] = {
      {"passed", 1, [](BenchSim&) {}, "ПРОЙДЕН"},  // the final test ends at 24 V
      {"failed", 0, [](BenchSim& s) { s.bus.bench()->defect({"no-trip"}); }, "НЕ ПРОЙДЕН"},
      {"stopped", 0,
       [](BenchSim& s) {
         s.bus.module().setWriteHook([&s](uint16_t first, uint16_t) {
           if (first == 118 && s.bus.module().get(119) == 1) TestRunner::stopTest(s.ctx());
         });
       },
       "ПРЕРВАН ОПЕРАТОРОМ"},
      {"bench fault", 1,
       [](BenchSim& s) {
         s.bus.d8r4().setWriteHook([&s](uint16_t, uint16_t) {
           if (s.bus.d8r4().outputs() == 2)
             s.core->bench.tp.writeInteger("connect", "d8r4_addr", 31);
         });
       },
       "НЕИСПРАВНОСТЬ СТЕНДА"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BenchSim sim;
    sim.bus.module().set(119, uint16_t(c.type));
    c.breakIt(sim);
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_FALSE(sim.core->link.flags.testRunning);
    EXPECT_EQ(sim.bus.module().get(119), c.type);
    // The main tab shows the type the unit left with, and reads its tables anew.
    EXPECT_EQ(sim.core->parameters.state.tables.choices().motorVoltageType, c.type);
    EXPECT_TRUE(sim.core->link.commands.pending(WorkerCommands::MainRead));
    ASSERT_EQ(sim.reports().size(), 1);
    const QStringList report = sim.reports().last();
    EXPECT_EQ(BenchSim::reportField(report, "Итог"), QString::fromUtf8(c.outcome));
    const QString name = c.type == 0 ? "24V" : "220V";
    EXPECT_EQ(BenchSim::reportField(report, "Напряжение мотора до испытания"), name);
    EXPECT_EQ(BenchSim::reportField(report, "Напряжение мотора после испытания"), name);
  }
  // Below firmware 200 the module has no such register: the report does not speak of it.
  BenchSim old(150);
  ASSERT_TRUE(old.startAndRun());
  EXPECT_EQ(BenchSim::reportField(old.reports().last(), "Итог"), "ПРОЙДЕН");
  EXPECT_EQ(BenchSim::reportField(old.reports().last(), "Напряжение мотора до испытания"),
            "(нет строки)");
}

// The module refuses the test password once the final test has set 24 V: the type cannot go
// back, which is a red row, a line of the closing message and a unit not passed.
TEST(UnitRestore, AMotorTypeThatCannotGoBackIsARedRowAndNamed) {
  BenchSim sim;
  sim.bus.module().set(119, 1);
  sim.bus.module().setWriteHook([&sim](uint16_t first, uint16_t) {
    if (first == 118 && sim.core->bench.state.plotFinalRun && sim.bus.module().get(119) == 0)
      sim.bus.module().setMotorPassword(1);
  });
  ASSERT_TRUE(sim.startAndRun());
  EXPECT_EQ(sim.bus.module().get(119), 0);
  EXPECT_TRUE(sim.rows().contains("|Ошибка восстановления напряжения мотора|1"));
  EXPECT_EQ(sim.boxes(), QStringList{"ОК: Тест завершен: Ток мотора на тесте 24В В ТОЧНОМ окне\n"
                                     "Напряжение мотора модуля не восстановлено (до испытания "
                                     "220V)\nОни сохранены в reports/unfinished-run.ini и будут "
                                     "восстановлены при следующем запуске испытания"});
  const QStringList report = sim.reports().last();
  EXPECT_EQ(BenchSim::reportField(report, "Итог"), "НЕ ПРОЙДЕН");
  EXPECT_EQ(BenchSim::reportField(report, "Напряжение мотора до испытания"), "220V");
  EXPECT_EQ(BenchSim::reportField(report, "Напряжение мотора после испытания"), "24V");
}

}  // namespace
