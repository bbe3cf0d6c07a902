// tarvix-cli reports on a reports/ folder of the working directory: the lines and the totals
// as the line's scripts read them, the filters, a damaged report, and bad usage.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "bench/RecordsFixture.h"
#include "tools/CliTool.h"

namespace {

using Outcome = TestRecord::Outcome;

class CliReports : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString reports = dir.filePath("reports");
    writeReport(reports, recordedRun("A-1", "Иванов", at("2024-12-31 23:50:00"), Outcome::Failed));
    writeReport(reports, recordedRun("A-1", "Иванов", at("2025-01-01 08:05:00"), Outcome::Passed));
    writeReport(reports, recordedRun("СН 12;4", "Петров П. П.", at("2025-01-31 17:00:00"),
                                     Outcome::Aborted));
    writeReport(reports, recordedRun("", "", at("2025-02-01 09:00:00"), Outcome::BenchFault));
    writeBytes(dir.filePath("reports/B-2_2025-01-15_10-00-00.csv"), "\xEF\xBB\xBFПротокол");
  }
  void TearDown() override { QDir::setCurrent(previous_); }

  int run(const QStringList& args) {
    out.clear();
    err.clear();
    QTextStream o(&out), e(&err);
    return CliTool(o, e).run(args);
  }
  QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }

  QTemporaryDir dir;
  QString out, err;

 private:
  QString previous_;
};

TEST_F(CliReports, OneLinePerRecordOldestFirstThenTheTotals) {
  EXPECT_EQ(run({"reports"}), 0) << err.toStdString();
  EXPECT_EQ(lines(),
            (QStringList{
                "2024-12-31;23:50:00;A-1;Иванов;НЕ ПРОЙДЕН;reports/A-1_2024-12-31_23-51-35.csv",
                "2025-01-01;08:05:00;A-1;Иванов;ПРОЙДЕН;reports/A-1_2025-01-01_08-06-35.csv",
                "2025-01-15;10:00:00;;;ПОВРЕЖДЁН;reports/B-2_2025-01-15_10-00-00.csv",
                "2025-01-31;17:00:00;\"СН 12;4\";Петров П. П.;ПРЕРВАН "
                "ОПЕРАТОРОМ;reports/СН_12_4_2025-01-31_17-01-35.csv",
                "2025-02-01;09:00:00;;;НЕИСПРАВНОСТЬ СТЕНДА;reports/2025-02-01_09-01-35.csv",
                "итого 5: пройдено 1, не пройдено 1, прервано 1, неисправность стенда 1, "
                "повреждено 1",
            }));
  EXPECT_EQ(err, "reports/B-2_2025-01-15_10-00-00.csv: повреждён: не протокол испытания\n");
}

TEST_F(CliReports, FiltersTakeWholeDaysAndTheSerialNumber) {
  // The time of each line, then the totals.
  const auto times = [&](const QStringList& args) {
    EXPECT_EQ(run(QStringList{"reports"} + args), 0) << err.toStdString();
    QStringList out = lines();
    for (int i = 0; i + 1 < out.size(); ++i) out[i] = out[i].section(';', 0, 1);
    return out;
  };
  EXPECT_EQ(times({"--since", "2025-01-01", "--until", "2025-01-31"}),
            (QStringList{"2025-01-01;08:05:00", "2025-01-15;10:00:00", "2025-01-31;17:00:00",
                         "итого 3: пройдено 1, не пройдено 0, прервано 1, неисправность стенда 0, "
                         "повреждено 1"}));
  EXPECT_EQ(times({"--until", "2024-12-31"}),
            (QStringList{"2024-12-31;23:50:00",
                         "итого 1: пройдено 0, не пройдено 1, прервано 0, неисправность стенда 0, "
                         "повреждено 0"}));
  // The damaged record's head tells no number; its file's name does: B-2.
  EXPECT_EQ(times({"--serial", "A-1", "--since", "2025-01-02"}),
            QStringList{"итого 0: пройдено 0, не пройдено 0, прервано 0, неисправность стенда 0, "
                        "повреждено 0"});
  EXPECT_EQ(times({"--serial", "B-2"}),
            (QStringList{"2025-01-15;10:00:00",
                         "итого 1: пройдено 0, не пройдено 0, прервано 0, неисправность стенда 0, "
                         "повреждено 1"}));
  EXPECT_EQ(times({"--serial", "СН 12;4"}),
            (QStringList{"2025-01-31;17:00:00",
                         "итого 1: пройдено 0, не пройдено 0, прервано 1, неисправность стенда 0, "
                         "повреждено 0"}));
}

// A report cut short after its head says ПРОЙДЕН there, and is no record: it is listed as
// damaged and counts in no outcome. A FIFO named as a report does not hold the list.
TEST_F(CliReports, ARecordCutShortAfterItsHeadIsDamaged) {
  const QString whole =
      writeReport(dir.filePath("reports"),
                  recordedRun("C-3", "Иванов", at("2025-03-01 10:00:00"), Outcome::Passed));
  QFile f(whole);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray report = f.readAll();
  ASSERT_TRUE(writeBytes(dir.filePath("reports/C-3_2025-03-02_10-00-00.csv"),
                         report.left(report.indexOf("Шаги испытания"))));
#ifndef _WIN32
  ASSERT_EQ(mkfifo(dir.filePath("reports/fifo.csv").toLocal8Bit().constData(), 0600), 0);
#endif
  // Under a serial number: the records of that unit, the damaged one among them; the damaged
  // records of other units (B-2 by its name) or of none (the FIFO) are left out.
  EXPECT_EQ(run({"reports", "--serial", "C-3"}), 0);
  EXPECT_EQ(lines(),
            (QStringList{
                "2025-03-01;10:00:00;C-3;Иванов;ПРОЙДЕН;reports/C-3_2025-03-01_10-01-35.csv",
                "2025-03-01;10:00:00;C-3;Иванов;ПОВРЕЖДЁН;reports/C-3_2025-03-02_10-00-00.csv",
                "итого 2: пройдено 1, не пройдено 0, прервано 0, неисправность стенда 0, "
                "повреждено 1",
            }));
  EXPECT_EQ(err, "reports/C-3_2025-03-02_10-00-00.csv: повреждён: нет строк результатов\n");
#ifndef _WIN32
  EXPECT_EQ(run({"reports"}), 0);
  EXPECT_TRUE(lines().filter("fifo").value(0).endsWith(";;;ПОВРЕЖДЁН;reports/fifo.csv"))
      << out.toStdString();
  EXPECT_TRUE(lines().last().endsWith(", повреждено 3")) << out.toStdString();
#endif
}

TEST_F(CliReports, BadUsageExitsTwo) {
  for (const QStringList& args :
       {QStringList{"--since"}, QStringList{"--since", "2025-13-01"},
        QStringList{"--until", "25-01-01"}, QStringList{"--since", "2025-1-5"},
        QStringList{"--serial", ""}, QStringList{"--what", "1"}, QStringList{"extra"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    EXPECT_EQ(run(QStringList{"reports"} + args), 2);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1)
        << err.toStdString();  // what is wrong, not the usage
  }
  run({"reports", "--since", "2025-13-01"});
  EXPECT_EQ(err,
            "--since: неверная дата «2025-13-01», нужна ГГГГ-ММ-ДД (справка: tarvix-cli --help)\n");
  QDir(dir.filePath("reports")).removeRecursively();
  EXPECT_EQ(run({"reports"}), 0);
  EXPECT_EQ(out,
            "итого 0: пройдено 0, не пройдено 0, прервано 0, неисправность стенда 0, "
            "повреждено 0\n");
}

}  // namespace
