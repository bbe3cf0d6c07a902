// tarvix-cli test against the simulated module on the simulated bench of the demo's tp.ini.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/InterruptGuard.h"
#include "core/SettingsStore.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"
#include "support/CliFixture.h"
#include "support/DemoBenchFiles.h"
#include "support/FileSizeLimit.h"
#include "tools/CliTool.h"

namespace {

class CliTest : public CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(writeDemoBenchFiles(QDir(dir.path()), TARVIX_DEMO_TP));
    bus.attachBench(BenchDescription::read(SettingsStore(dir.filePath("tp.ini"))));
  }

  QStringList outLines() const { return out.split('\n', Qt::SkipEmptyParts); }
  // The line before the outcome, which comes last, as in the report.
  QString beforeOutcome() const { return outLines().value(outLines().size() - 2); }
  static bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }
};

TEST_F(CliTest, APassedUnitPrintsItsRowsTheMessageAndExitsZero) {
  EXPECT_EQ(run({"test", "--serial", "77-1", "--report", "unit.csv"}), 0) << err.toStdString();
  const QStringList lines = outLines();
  ASSERT_EQ(lines.size(), 32);  // 30 rows, the message, the outcome
  EXPECT_EQ(lines[0], "Дискретные входы: прогон 1;;");
  EXPECT_EQ(lines[1], "ВХОД 1;1 1 1 1 1 1 1 1 ;");
  EXPECT_TRUE(lines[16].startsWith("Тест мотора-220В-вперед-прогон 1;Ток 2"));
  EXPECT_TRUE(lines[16].endsWith("  ОК;ok"));
  EXPECT_EQ(lines[20], "Тест перегрузки-220В-вперед-прогон 1;АВАРИЯ ПО ПРЕПЯТСТВИЮ - ТЕСТ ОК;ok");
  EXPECT_EQ(lines[30], "Тест завершен: Ток мотора на тесте 24В В ТОЧНОМ окне");
  EXPECT_EQ(lines.last(), "Итог;ПРОЙДЕН");
  EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  QFile report(dir.filePath("unit.csv"));
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(report.readAll());
  EXPECT_TRUE(text.contains("Заводской номер;77-1\r\n"));
  EXPECT_TRUE(QFile::exists(dir.filePath("unit.pdf")));
  EXPECT_TRUE(text.contains("Итог;ПРОЙДЕН\r\n"));
  // The report is for people; the lines above keep their ok/fail for scripts.
  EXPECT_TRUE(
      text.contains("Тест перегрузки-220В-вперед-прогон 1;АВАРИЯ ПО ПРЕПЯТСТВИЮ - ТЕСТ "
                    "ОК;норма\r\n"));
  // Nothing in reports/: the write-ahead record of the run went with the run.
  EXPECT_TRUE(QDir(dir.filePath("reports")).entryList(QDir::Files).isEmpty());
}

TEST_F(CliTest, AFailedUnitExitsOneWithTheClosingTextOnStandardError) {
  bus.bench()->defect({"output", "1", "dead"});
  EXPECT_EQ(run({"test"}), 1);
  EXPECT_EQ(beforeOutcome(), "Реле «Включено»;0 0 0 0 0 0 0 0 ;fail");
  EXPECT_EQ(outLines().last(), "Итог;НЕ ПРОЙДЕН");
  EXPECT_EQ(err, "Прервано по ошибке\n");
  EXPECT_EQ(QDir(dir.filePath("reports")).entryList({"*.csv"}).size(), 1);
}

// Ctrl-C stops the test as "Стоп" does: the step in progress ends it through the stop routine,
// which resets the bench and the module.
TEST_F(CliTest, CtrlCStopsTheTestAsStopDoes) {
  bool interrupted = false;
  bus.r16().setWriteHook([&](uint16_t, uint16_t) {
    if (bus.r16().outputs() == 4 && !interrupted) {  // input 5 is being held
      interrupted = true;
#ifdef _WIN32
      // A headless Windows process has no console to send Ctrl-C to: the guard is told as the
      // console's handler tells it.
      InterruptGuard::interrupt();
#else
      raise(SIGINT);
#endif
    }
  });
  EXPECT_EQ(run({"test"}), 1);
  EXPECT_EQ(err, "Прервано пользователем\n");
  EXPECT_EQ(beforeOutcome(), "ВХОД 5;1 ;");
  EXPECT_EQ(outLines().last(), "Итог;ПРЕРВАН ОПЕРАТОРОМ");
  EXPECT_EQ(bus.r16().outputs(), 0);
  EXPECT_EQ(bus.d8r4().outputs(), 0);
}

// SIGTERM (a stopped service, a shut-down PC) and SIGHUP (a closed terminal) while the unit holds
// the overload step's test values: the run ends as "Стоп" ends it, the unit gets its own values
// back and the run is recorded.
TEST_F(CliTest, TerminationSignalsStopTheTestAndRestoreTheUnit) {
#ifdef _WIN32
  const int endings[] = {0};  // the console's close event tells the guard as Ctrl-C does
#else
  const int endings[] = {SIGTERM, SIGHUP};
#endif
  for (int ending : endings) {
    SCOPED_TRACE(ending);
    std::vector<uint16_t> own;
    for (uint16_t r = 97; r <= 119; ++r) own.push_back(bus.module().get(r));
    bool sent = false;
    bus.module().setWriteHook([&](uint16_t first, uint16_t) {
      if (first != 117 || bus.module().get(117) != 0 || sent) return;  // test values in place
      sent = true;
#ifdef _WIN32
      InterruptGuard::interrupt();
#else
      raise(ending);
#endif
    });
    EXPECT_EQ(run({"test"}), 1);
    EXPECT_TRUE(sent);
    EXPECT_EQ(err, "Прервано пользователем\n");
    std::vector<uint16_t> after;
    for (uint16_t r = 97; r <= 119; ++r) after.push_back(bus.module().get(r));
    EXPECT_EQ(after, own);
    EXPECT_FALSE(QFile::exists(dir.filePath("reports/unfinished-run.ini")));
    const QStringList reports =
        QDir(dir.filePath("reports")).entryList({"*.csv"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(reports.isEmpty());
    QFile report(dir.filePath("reports/" + reports.last()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(report.readAll()).contains("Итог;ПРЕРВАН ОПЕРАТОРОМ\r\n"));
    QFile::remove(report.fileName());
  }
}

// SIGTERM at each stage of a run: whatever the run was doing (preparing, driving inputs,
// watching outputs, running the motor at the other motor voltage, holding the overload step's
// test values, closing the short circuit, the final motor test), the unit leaves with its own
// protection values and motor voltage type, the bench off, the run recorded as stopped, and no
// record left to restore.
TEST_F(CliTest, SigtermAtEveryStageRestoresTheUnitAndRecordsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "SIGTERM is a POSIX signal; the console events are tested above";
#else
  // The n-th write on the bus (bench words, module commands and blocks) of the demo run.
  const int stages[] = {1, 10, 28, 40, 66, 70, 105, 140};
  for (int stage : stages) {
    SCOPED_TRACE(stage);
    std::vector<uint16_t> own;
    for (uint16_t r = 97; r <= 119; ++r) own.push_back(bus.module().get(r));
    int writes = 0;
    const auto count = [&](uint16_t, uint16_t) {
      if (++writes == stage) raise(SIGTERM);
    };
    bus.r16().setWriteHook(count);
    bus.d8r4().setWriteHook(count);
    bus.module().setWriteHook(count);
    EXPECT_EQ(run({"test"}), 1);
    EXPECT_GE(writes, stage);
    bus.r16().setWriteHook({});
    bus.d8r4().setWriteHook({});
    bus.module().setWriteHook({});
    EXPECT_EQ(err, "Прервано пользователем\n");
    std::vector<uint16_t> after;
    for (uint16_t r = 97; r <= 119; ++r) after.push_back(bus.module().get(r));
    EXPECT_EQ(after, own);
    EXPECT_EQ(bus.r16().outputs(), 0);
    EXPECT_EQ(bus.d8r4().outputs(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("reports/unfinished-run.ini")));
    const QStringList reports =
        QDir(dir.filePath("reports")).entryList({"*.csv"}, QDir::Files, QDir::Name);
    ASSERT_EQ(reports.size(), 1);
    QFile report(dir.filePath("reports/" + reports.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(report.readAll()).contains("Итог;ПРЕРВАН ОПЕРАТОРОМ\r\n"));
    report.remove();
  }
#endif
}

// A run that never ended (the process killed while the unit held test values): no test runs
// until the unit has its own values back; --restore-pending puts them back and records the run.
TEST_F(CliTest, ARunLeftUnfinishedIsRestoredBeforeAnyOther) {
  std::vector<uint16_t> own;
  for (uint16_t r = 97; r <= 119; ++r) own.push_back(bus.module().get(r));
  bool killed = false;
  bus.module().setWriteHook([&](uint16_t first, uint16_t) {
    // What a kill leaves: the run stops dead with the test values in the unit.
    if (first == 117 && bus.module().get(117) == 0) {
      killed = true;
      bus.setModulePlugged(false);
    }
  });
  run({"test", "--serial", "K-9"});
  ASSERT_TRUE(killed);
  bus.module().setWriteHook({});
  bus.setModulePlugged(true);
  // The killed run could still restore on its way out here; the file and the values a kill
  // leaves are put back as they were.
  {
    SettingsStore wal(dir.filePath("reports/unfinished-run.ini"));
    ASSERT_EQ(wal.readString("run", "serial", {}), "K-9");
  }
  bus.module().set(97, 4000);
  bus.module().set(117, 0);
  for (const QString& f : QDir(dir.filePath("reports")).entryList({"*.csv", "*.pdf"}))
    QFile::remove(dir.filePath("reports/" + f));

  EXPECT_EQ(run({"test"}), 2);
  EXPECT_TRUE(
      err.startsWith("Испытание не начато: не завершено испытание модуля (№ K-9, адрес "
                     "100, ПО 205"))
      << err.toStdString();
  EXPECT_EQ(bus.module().get(97), 4000);  // nothing done

  EXPECT_EQ(run({"test", "--restore-pending"}), 0) << err.toStdString();
  EXPECT_TRUE(out.startsWith("Испытание прервано: программа завершилась во время испытания."));
  std::vector<uint16_t> after;
  for (uint16_t r = 97; r <= 119; ++r) after.push_back(bus.module().get(r));
  EXPECT_EQ(after, own);
  EXPECT_EQ(QDir(dir.filePath("reports")).entryList({"K-9_*.csv"}).size(), 1);

  EXPECT_EQ(run({"test", "--restore-pending"}), 0);
  EXPECT_EQ(out, "Незавершённого испытания нет\n");
  EXPECT_EQ(run({"reports"}), 0);
  EXPECT_TRUE(out.contains(";K-9;;ПРЕРВАН;")) << out.toStdString();
}

// --operator goes into the report and the protocol beside it, and is kept in tp.ini for the
// runs without it.
TEST_F(CliTest, TheOperatorIsRecordedAndKeptAndTheProtocolLiesBesideTheReport) {
  EXPECT_EQ(run({"test", "--serial", "77-2", "--operator", "Иванов И. И."}), 0)
      << err.toStdString();
  bus.bench()->defect({"output", "1", "dead"});
  EXPECT_EQ(run({"test", "--serial", "77-2"}), 1);
  const QStringList reports =
      QDir(dir.filePath("reports")).entryList({"77-2_*"}, QDir::Files, QDir::Name);
  ASSERT_EQ(reports.size(), 4);  // two runs, each a CSV and its PDF
  for (const QString& name : reports) {
    if (!name.endsWith(".csv")) continue;
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(reports.contains(name.chopped(4) + ".pdf"));
    QFile report(dir.filePath("reports/" + name));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(report.readAll()).contains("Оператор;Иванов И. И.\r\n"));
  }
  EXPECT_EQ(SettingsStore(dir.filePath("tp.ini")).readString("protocol", "operator", {}),
            "Иванов И. И.");
  EXPECT_EQ(run({"reports"}), 0);
  EXPECT_EQ(outLines().last(),
            "итого 2: пройдено 1, не пройдено 1, прервано 0, неисправность стенда 0, "
            "повреждено 0");
}

// A protocol that cannot be written (a folder took its name during the run): said on standard
// error; the report is written and the exit is the run's.
TEST_F(CliTest, AProtocolThatCannotBeWrittenLeavesTheReportAndTheExit) {
  bus.r16().setWriteHook([&](uint16_t, uint16_t) { QDir().mkpath(dir.filePath("unit.pdf")); });
  EXPECT_EQ(run({"test", "--report", "unit.csv"}), 0);
  EXPECT_TRUE(err.startsWith("Протокол PDF не сохранён: ")) << err.toStdString();
  EXPECT_EQ(beforeOutcome(), "Тест завершен: Ток мотора на тесте 24В В ТОЧНОМ окне");
  EXPECT_EQ(outLines().last(), "Итог;ПРОЙДЕН");
  QFile report(dir.filePath("unit.csv"));
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(report.readAll()).contains("Итог;ПРОЙДЕН\r\n"));
}

// A run whose record cannot be written exits 4 whatever its outcome: a unit without its record
// must not go on down the line. The reason is on standard error, the outcome where it always is.
TEST_F(CliTest, ARunWhoseReportCannotBeWrittenExitsFour) {
  // No reports/ to be had: not even the record that would put the unit back can be kept, so the
  // run changes nothing, and nothing of it is filed.
  ASSERT_TRUE(writeFile(dir.filePath("reports"), "a file where the folder should be"));
  EXPECT_EQ(run({"test", "--serial", "77-4"}), 4);
  EXPECT_TRUE(err.startsWith("Протокол не сохранён: ")) << err.toStdString();
  EXPECT_TRUE(
      err.endsWith("Испытание не начато: запись для их восстановления не сохранена: Не "
                   "удалось создать папку " +
                   QDir::toNativeSeparators(dir.filePath("reports")) + ". Модуль не изменялся\n"))
      << err.toStdString();
  EXPECT_TRUE(bus.module().get(97) == 200 && bus.module().get(119) == 0);
#ifdef _WIN32
  GTEST_SKIP() << "no per-process file size limit on Windows";
#else
  // A passed unit whose report does not fit on the disk: passed, and not filed.
  QFile::remove(dir.filePath("reports"));
  const FileSizeLimit fullDisk(3000);
  EXPECT_EQ(run({"test", "--serial", "77-4"}), 4);
  EXPECT_TRUE(err.contains("\nПротокол не сохранён: ")) << err.toStdString();
  EXPECT_EQ(beforeOutcome(), "Тест завершен: Ток мотора на тесте 24В В ТОЧНОМ окне");
  EXPECT_EQ(outLines().last(), "Итог;ПРОЙДЕН");
#endif
}

// Bench settings the run cannot take refuse it before the port opens: exit 2, every bad setting
// on standard error, nothing on the bus, no record.
TEST_F(CliTest, BadBenchSettingsRefuseTheRunBeforeThePortOpens) {
  {
    SettingsStore tp(dir.filePath("tp.ini"));
    tp.writeString("di", "number", "1000");
    tp.writeString("connect", "r16_addr", "0");
    tp.writeString("do", "time1", "1OOO");
    ASSERT_TRUE(tp.flush());
  }
  EXPECT_EQ(run({"test", "--serial", "77-5"}), 2);
  EXPECT_EQ(err,
            "Испытание не начато: неверные настройки стенда (tp.ini)\n"
            "[connect] r16_addr = «0»: допустимо от 1 до 247\n"
            "[di] number = «1000»: допустимо от 1 до 12\n"
            "[do] time1 = «1OOO»: не целое число; допустимо от 1 до 3600000 мс\n");
  EXPECT_TRUE(out.isEmpty());
  EXPECT_EQ(line.openCount(), 0);
  EXPECT_EQ(line.requestCount(), 0);
  EXPECT_FALSE(QDir(dir.filePath("reports")).exists());
}

// --report never writes over a record or its protocol: refused before the port opens, the file
// left as it was.
TEST_F(CliTest, AnExistingReportOrProtocolIsNeverWrittenOver) {
  for (const char* taken : {"unit.csv", "unit.pdf"}) {
    SCOPED_TRACE(taken);
    const QString path = dir.filePath(QString::fromLatin1(taken));
    ASSERT_TRUE(writeFile(path, "signed and filed"));
    EXPECT_EQ(run({"test", "--report", "unit.csv"}), 2);
    EXPECT_TRUE(err.startsWith("Испытание не начато: файл ")) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromLatin1(taken) + " уже существует")) << err.toStdString();
    EXPECT_EQ(line.requestCount(), 0);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "signed and filed");
    kept.close();
    QFile::remove(path);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("unit.csv")));
}

TEST_F(CliTest, BadUsageExitsTwoAndAnAbsentModuleOne) {
  EXPECT_EQ(run({"test", "--report"}), 2);
  EXPECT_EQ(run({"test", "--verbose", "1"}), 2);
  EXPECT_EQ(run({"test", "--operator"}), 2);
  bus.setModulePlugged(false);
  EXPECT_EQ(run({"test"}), 1);
  EXPECT_TRUE(out.isEmpty());
}

}  // namespace
