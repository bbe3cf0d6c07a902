// The unit's own values are trusted only when read whole and twice alike; a run that cannot
// have them changes nothing; every value the run writes is read back; a run left unfinished
// finds its unit again through its write-ahead record.
#include <gtest/gtest.h>

#include <QFile>

#include "BenchSim.h"
#include "bench/PendingRun.h"
#include "bench/UnfinishedRun.h"

namespace {

QString pendingPath(const BenchSim& sim) { return sim.dir.filePath("reports/unfinished-run.ini"); }

// Without its own values the run must not change the unit: no write reaches the module (only
// the bench is switched off) and the bench, not the unit, is blamed.
TEST(UnitValues, ARunThatCannotReadTheUnitsOwnValuesChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(BenchSim&)> breakIt;
    const char* why;
  };
  const Case cases[] = {
      {"the timers block never answers",
       [](BenchSim& s) {
         s.bus.module().setReadHook([&s](uint16_t first, uint16_t) {
           if (first == 97) s.bus.faults().failNext(FaultKind::Drop);
         });
       },
       "собственные значения модуля не прочитаны: Ошибка получения результата из модуля"},
      {"the values differ at every read",
       [](BenchSim& s) {
         s.bus.module().setReadHook([&s](uint16_t first, uint16_t) {
           if (first == 113) s.bus.module().set(113, uint16_t(s.bus.module().get(113) + 1));
         });
       },
       "собственные значения модуля не прочитаны: два чтения подряд дали разные значения"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BenchSim sim;
    c.breakIt(sim);
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_FALSE(sim.core->link.flags.testRunning);
    EXPECT_TRUE(sim.writes.filter(" module ").isEmpty());
    EXPECT_TRUE(sim.writes.filter(" cmd ").isEmpty());
    EXPECT_TRUE(sim.rows().contains(QStringLiteral("Значения модуля|%1|1").arg(c.why)));
    EXPECT_EQ(sim.boxes(), QStringList{QStringLiteral("Ошибка: Испытание не начато: %1. Модуль не "
                                                      "изменялся")
                                           .arg(c.why)});
    EXPECT_EQ(sim.lastOutcome(), "НЕИСПРАВНОСТЬ СТЕНДА");
    EXPECT_FALSE(QFile::exists(pendingPath(sim)));
  }
}

// A module that takes a frame but keeps another value: the write fails with what it holds, and
// the unit leaves with its own values; a restore the module does not keep is no restore.
TEST(UnitValues, EveryProtectionWriteIsReadBack) {
  struct Case {
    const char* name;
    uint16_t keptWhenWritten;  // the module keeps 999 in register 99 when 97 is written so
    const char* row;
    const char* outcome;
    bool restored;
  };
  const Case cases[] = {
      {"test values not kept", 4000,
       "Тест перегрузки-220В-вперед-прогон 1|В модуле не то, что записано (значения времени): "
       "записано 4000 4000 1000, в модуле 4000 4000 999|1",
       "НЕ ПРОЙДЕН", true},
      {"own values not kept", 200,
       "|Не восстановлено (значения времени): должно быть 200 300 400, в модуле 200 300 999|1",
       "НЕ ПРОЙДЕН", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BenchSim sim;
    const std::vector<uint16_t> own = sim.unitValues();
    sim.bus.module().setWriteHook([&sim, &c](uint16_t first, uint16_t) {
      if (first == 97 && sim.bus.module().get(97) == c.keptWhenWritten)
        sim.bus.module().set(99, 999);
    });
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_FALSE(sim.core->link.flags.testRunning);
    EXPECT_TRUE(sim.rows().contains(QString::fromUtf8(c.row)))
        << sim.rows().join('\n').toStdString();
    EXPECT_EQ(sim.lastOutcome(), QString::fromUtf8(c.outcome));
    EXPECT_EQ(sim.unitValues() == own, c.restored);
    // Until the unit holds its own values again, the record of them stays on disk.
    EXPECT_EQ(QFile::exists(pendingPath(sim)), !c.restored);
  }
}

// A record that cannot be read whole, or a unit on the bench that is not the recorded one: no
// run starts and the unit is not written to.
TEST(UnitValues, ARecordThatDoesNotFitTheBenchStartsNothing) {
  const auto record = [](BenchSim& sim, int firmware) {
    UnfinishedRun r;
    r.serial = "S-1";
    r.started = QDateTime(QDate(2024, 5, 16), QTime(9, 0));
    r.address = 100;
    r.firmwareVersion = firmware;
    r.own.times = {97, {1, 2, 3}};
    r.own.currents = {113, {4, 5, 6}};
    r.own.attempts = {117, {7}};
    r.own.motorType = 1;
    QString why;
    ASSERT_TRUE(r.write(pendingPath(sim), &why)) << why.toStdString();
  };
  {
    SCOPED_TRACE("damaged");
    BenchSim sim;
    record(sim, 205);
    SettingsStore s(pendingPath(sim));
    s.writeString("values", "times", "1 2 x");
    ASSERT_TRUE(s.flush());
    const std::vector<uint16_t> before = sim.unitValues();
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_TRUE(sim.writes.isEmpty());
    EXPECT_EQ(sim.unitValues(), before);
    ASSERT_EQ(sim.boxes().size(), 1);
    EXPECT_TRUE(
        sim.boxes()[0].contains("unfinished-run.ini повреждён: значения модуля не читаются"));
    EXPECT_TRUE(QFile::exists(pendingPath(sim)));
  }
  {
    SCOPED_TRACE("another firmware");
    BenchSim sim;
    record(sim, 204);
    const std::vector<uint16_t> before = sim.unitValues();
    ASSERT_TRUE(sim.startAndRun());  // the operator answers OK
    EXPECT_EQ(sim.unitValues(), before);
    ASSERT_EQ(sim.boxes().size(), 2);
    EXPECT_TRUE(
        sim.boxes()[1].startsWith("Незавершённое испытание: На стенде другой модуль: адрес "
                                  "100, ПО 205 (ожидается адрес 100, ПО 204)"));
    EXPECT_TRUE(QFile::exists(pendingPath(sim)));
    EXPECT_TRUE(sim.reports().isEmpty());
  }
  {
    SCOPED_TRACE("the recorded unit");
    BenchSim sim;
    record(sim, 205);
    ASSERT_TRUE(sim.startAndRun());
    EXPECT_EQ(sim.bus.module().get(97), 1);
    EXPECT_EQ(sim.bus.module().get(115), 6);
    EXPECT_EQ(sim.bus.module().get(117), 7);
    EXPECT_EQ(sim.bus.module().get(119), 1);
    EXPECT_FALSE(QFile::exists(pendingPath(sim)));
    ASSERT_EQ(sim.reports().size(), 1);
    const QStringList report = sim.reports().first();
    EXPECT_EQ(BenchSim::reportField(report, "Итог"), "ПРЕРВАН");
    EXPECT_EQ(BenchSim::reportField(report, "Заводской номер"), "S-1");
    EXPECT_EQ(BenchSim::reportField(report, "Начало"), "2024-05-16 09:00:00");
    EXPECT_EQ(BenchSim::reportField(report, "Напряжение мотора после испытания"), "220V");
  }
}

}  // namespace
