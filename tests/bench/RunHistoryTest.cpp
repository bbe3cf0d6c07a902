// The history of the line from the reports in reports/: what a report holds comes back as it
// was written, damaged records are listed and left alone, the filters take whole days across
// month and year ends, and the first-pass yield counts each unit by its first run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "BenchSim.h"
#include "RecordsFixture.h"
#include "bench/BenchKeys.h"
#include "bench/ReportArchive.h"
#include "bench/RunHistory.h"
#include "core/Cp1251.h"
#include "support/FileSizeLimit.h"

namespace {

using Outcome = TestRecord::Outcome;

QStringList shownSerials(const RunHistory& h, const HistoryFilter& f) {
  QStringList out;
  for (int i : h.select(f)) out << h.runs()[i].serial;
  return out;
}

// Serial numbers and operators as people type and scan them come back from the CSV unchanged.
TEST(ReportArchive, TheUnitAndTheOperatorSurviveTheReport) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("reports");
  struct Case {
    const char* serial;
    const char* operatorName;
  } cases[] = {
      {"12345", "Иванов"},
      {"СН 12;4", "Петров П. П.; смена 2"},
      {"A-17/5 \"эксп.\"", "О'Брайен ; \"Ё\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    const TestRecord::Data run =
        recordedRun(QString::fromUtf8(c.serial), QString::fromUtf8(c.operatorName),
                    at("2024-05-17 10:30:00"), Outcome::Failed);
    const ArchivedRun read = ReportArchive::readFile(writeReport(folder, run));
    EXPECT_FALSE(read.damaged()) << read.damage.toStdString();
    EXPECT_EQ(read.serial, run.unit.serial);
    EXPECT_EQ(read.operatorName, run.operatorName);
    EXPECT_EQ(read.started, run.started);
    EXPECT_EQ(read.outcome, Outcome::Failed);
  }
  // A head longer than the first read, empty lines in a quoted field, still reads whole.
  const QString longSerial = QString(500, QChar(u'Ж')) + "\r\n\r\n" + QString(1500, QChar(u'Ж'));
  const ArchivedRun read = ReportArchive::readFile(writeReport(
      folder, recordedRun(longSerial, "Иванов", at("2024-05-17 10:30:00"), Outcome::Passed)));
  EXPECT_FALSE(read.damaged()) << read.damage.toStdString();
  EXPECT_EQ(read.serial, longSerial);
  EXPECT_EQ(read.outcome, Outcome::Passed);
}

// What cannot be read is listed as damaged, with why and whatever could be read, under the
// time its name tells; the file stays as it was. A report of before the operator was recorded
// reads as it is.
TEST(ReportArchive, DamagedRecordsAreListedWithWhyAndLeftAlone) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("reports");
  const QString good = writeReport(
      folder, recordedRun("OK-1", "Иванов", at("2024-05-17 10:30:00"), Outcome::Passed));
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray report = f.readAll();
  f.close();
  const auto cut = [&](const char* from) { return report.left(report.indexOf(QByteArray(from))); };
  QByteArray withoutOperator = report;
  withoutOperator.replace("Оператор;Иванов\r\n", "");
  // As reports were written before they ended with their end line.
  QByteArray oldForm = report;
  oldForm.replace("Версия формата;2\r\n", "").replace("\r\nКонец протокола\r\n", "");
  const QByteArray oldCut = oldForm.left(oldForm.indexOf("Шаг;Величина"));
  // Saved again by a spreadsheet program on Windows: its code page, empty fields added.
  const QByteArray resaved =
      cp1251::encode(QString::fromUtf8(report.mid(3)).replace("\r\n", ";;\r\n"));
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* damage;  // empty: read
    const char* serial;
    QDate day;  // of the start the report tells, else of its name; none: the file's own time
  } cases[] = {
      {"empty_2024-06-01_08-00-00.csv", "", "файл пуст", "", {2024, 6, 1}},
      {"garbage_2024-06-01_08-00-01.csv",
       QByteArray("\x00\xff\x13\x07PK\x03\x04", 9),
       "не протокол испытания",
       "",
       {2024, 6, 1}},
      {"other.csv", "a;b;c\r\n1;2;3\r\n", "не протокол испытания", "", {}},
      {"cut_2024-06-01_08-00-02.csv", cut("Начало"), "нет времени начала", "OK-1", {2024, 6, 1}},
      {"no-outcome_2024-06-01_08-00-03.csv", cut("Итог"), "нет итога", "OK-1", {2024, 5, 17}},
      {"odd_2024-06-01_08-00-04.csv",
       QByteArray(report).replace("ПРОЙДЕН", "ГОДЕН"),
       "неизвестный итог «ГОДЕН»",
       "OK-1",
       {2024, 5, 17}},
      {"date_2024-06-01_08-00-05.csv",
       QByteArray(report).replace("2024-05-17 10:30:00", "17.05.2024"),
       "неверное время начала «17.05.2024»",
       "OK-1",
       {2024, 6, 1}},
      {"old_2024-06-01_08-00-06.csv", withoutOperator, "", "OK-1", {2024, 5, 17}},
      // A head that says ПРОЙДЕН is not a record: the rows and the end must be there too.
      {"head-only_2024-06-01_08-00-07.csv",
       cut("Шаги испытания"),
       "нет строк результатов",
       "OK-1",
       {2024, 5, 17}},
      {"no-end_2024-06-01_08-00-08.csv",
       cut("Конец протокола"),
       "протокол оборван: нет его конца",
       "OK-1",
       {2024, 5, 17}},
      {"old-form_2024-06-01_08-00-09.csv", oldForm, "", "OK-1", {2024, 5, 17}},
      {"resaved_2024-06-01_08-00-11.csv", resaved, "", "OK-1", {2024, 5, 17}},
      {"old-cut_2024-06-01_08-00-10.csv",
       oldCut,
       "протокол оборван: нет его конца",
       "OK-1",
       {2024, 5, 17}},
  };
  for (const Case& c : cases) ASSERT_TRUE(writeBytes(QDir(folder).filePath(c.name), c.bytes));

  const QVector<ArchivedRun> runs = ReportArchive::read(folder);
  ASSERT_EQ(runs.size(), 14);  // the good one too
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto it = std::find_if(runs.begin(), runs.end(), [&](const ArchivedRun& r) {
      return r.file.endsWith(QString::fromUtf8(c.name));
    });
    ASSERT_NE(it, runs.end());
    EXPECT_EQ(it->damage, QString::fromUtf8(c.damage));
    EXPECT_EQ(it->serial, QString::fromUtf8(c.serial));
    EXPECT_EQ(it->damaged(), !it->outcome.has_value());
    if (c.day.isValid()) {
      EXPECT_EQ(it->started.date(), c.day);
    } else {
      EXPECT_TRUE(it->started.isValid());
    }
    QFile kept(it->file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.bytes);
  }
  const auto old = std::find_if(runs.begin(), runs.end(),
                                [](const ArchivedRun& r) { return r.file.contains("old_"); });
  EXPECT_EQ(old->outcome, Outcome::Passed);
  EXPECT_TRUE(old->operatorName.isEmpty());
}

// What bears a report's name but is no regular file is damaged, and never opened: a FIFO would
// hold the reader until someone writes to it, a device would never end. Of a huge file only
// the head and the end are read, so it takes no time and no memory.
TEST(ReportArchive, OnlyRegularFilesAreReadAndOnlyTheirHeadAndEnd) {
  QTemporaryDir dir;
  const QDir folder(dir.filePath("reports"));
  const QString good = writeReport(
      folder.path(), recordedRun("OK-1", "Иванов", at("2024-05-17 10:30:00"), Outcome::Passed));
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray report = f.readAll();
  f.close();
  ASSERT_TRUE(folder.mkdir("folder_2024-06-01_08-00-00.csv"));
#ifndef _WIN32
  ASSERT_EQ(mkfifo(folder.filePath("fifo_2024-06-01_08-00-01.csv").toLocal8Bit().constData(), 0600),
            0);
  ASSERT_TRUE(QFile::link("/dev/zero", folder.filePath("zero_2024-06-01_08-00-02.csv")));
  constexpr qint64 kHuge = 300LL * 1024 * 1024;  // sparse: it takes no room on the disk
#else
  constexpr qint64 kHuge = 4LL * 1024 * 1024;
#endif
  // A whole report with a hole of zeros among its rows, and one cut short inside it.
  const qsizetype rowsEnd = report.indexOf("\r\n\r\nШаг;Величина");
  for (const char* name : {"huge_2024-06-01_08-00-03.csv", "huge-cut_2024-06-01_08-00-04.csv"}) {
    QFile huge(folder.filePath(name));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_EQ(huge.write(report.left(rowsEnd)), rowsEnd);
    ASSERT_TRUE(huge.resize(kHuge));
    ASSERT_TRUE(huge.seek(kHuge));
    if (QByteArray(name).startsWith("huge_")) huge.write(report.mid(rowsEnd));
  }

  QStringList listed;
  for (const ArchivedRun& run : ReportArchive::read(folder.path()))
    listed << QFileInfo(run.file).fileName() + ": " +
                  (run.damaged() ? run.damage : TestRecord::outcomeText(*run.outcome));
  QStringList expected = {
      QFileInfo(good).fileName() + ": ПРОЙДЕН",
      "folder_2024-06-01_08-00-00.csv: не обычный файл",
#ifndef _WIN32
      "fifo_2024-06-01_08-00-01.csv: не обычный файл",
      "zero_2024-06-01_08-00-02.csv: не обычный файл",
#endif
      "huge_2024-06-01_08-00-03.csv: ПРОЙДЕН",
      "huge-cut_2024-06-01_08-00-04.csv: протокол оборван: нет его конца",
  };
  listed.sort();
  expected.sort();
  EXPECT_EQ(listed, expected);
}

// The totals of a selection: every record in one field of the line, damaged ones as damaged
// only; the units apart; a damaged record under a serial filter only when its head or its
// file's name gives that number; the yield of the units shown, each by its first run that
// passed or failed in the whole archive (a stopped or bench-fault run is not the first).
TEST(RunHistory, TotalsOfASelection) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("reports");
  const auto run = [&](const char* serial, const char* stamp, Outcome o) {
    return writeReport(folder, recordedRun(QString::fromUtf8(serial), "Иванов", at(stamp), o));
  };
  // Written out of order: the history sorts by the start.
  run("A-1", "2024-03-04 09:00:00", Outcome::Passed);
  run("A-1", "2024-03-01 09:00:00", Outcome::Failed);
  run("B-2", "2024-03-02 09:00:00", Outcome::Aborted);  // stopped: B-2 passed first time
  run("B-2", "2024-03-02 10:00:00", Outcome::Passed);
  run("E-5", "2024-03-03 09:00:00", Outcome::Failed);
  run("", "2024-03-04 10:00:00", Outcome::Passed);  // without a number: a unit each
  run("", "2024-03-04 11:00:00", Outcome::Aborted);
  run(" C-3 ", "2024-03-05 09:00:00", Outcome::BenchFault);  // not C-3's first run
  run("C-3", "2024-03-05 10:00:00", Outcome::Failed);
  run("C-3", "2024-03-06 09:00:00", Outcome::Passed);
  run("D-4", "2024-03-06 10:00:00", Outcome::Interrupted);  // a unit with no first run yet
  // Damaged: a head that gives the number, names that give it, and two that give none.
  const QString cut = run("A-1", "2024-03-07 09:00:00", Outcome::Passed);
  QFile f(cut);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  ASSERT_TRUE(writeBytes(cut, whole.left(whole.indexOf("Шаги испытания"))));
  for (const char* name : {"B-2_2024-03-08_09-00-00.csv", "СН_12_4_2024-03-08_10-00-00_2.csv",
                           "2024-03-09_09-00-00.csv", "other.csv"})
    ASSERT_TRUE(writeBytes(QDir(folder).filePath(QString::fromUtf8(name)), "мусор"));
  const RunHistory history(ReportArchive::read(folder));
  ASSERT_EQ(history.runs().size(), 16);

  const auto filter = [](const char* serial, QDate since, QDate until,
                         std::optional<Outcome> o = std::nullopt) {
    HistoryFilter f;
    f.serial = QString::fromUtf8(serial);
    f.since = since;
    f.until = until;
    f.outcome = o;
    return f;
  };
  struct Case {
    const char* name;
    HistoryFilter filter;
    const char* line;
    int units;
    const char* yield;
  } cases[] = {
      {"all", filter("", {}, {}),
       "итого 16: пройдено 4, не пройдено 3, прервано 3, неисправность стенда 1, повреждено 5", 7,
       "2 из 5 (40 %)"},
      // Only the units shown: E-5, D-4 and the stopped unit without a number drop out.
      {"passed", filter("", {}, {}, Outcome::Passed),
       "итого 9: пройдено 4, не пройдено 0, прервано 0, неисправность стенда 0, повреждено 5", 4,
       "2 из 4 (50 %)"},
      {"stopped", filter("", {}, {}, Outcome::Aborted),
       "итого 7: пройдено 0, не пройдено 0, прервано 2, неисправность стенда 0, повреждено 5", 2,
       "1 из 1 (100 %)"},
      {"B-2", filter("B-2", {}, {}),
       "итого 3: пройдено 1, не пройдено 0, прервано 1, неисправность стенда 0, повреждено 1", 1,
       "1 из 1 (100 %)"},
      {"C-3", filter(" C-3", {}, {}),
       "итого 3: пройдено 1, не пройдено 1, прервано 0, неисправность стенда 1, повреждено 0", 1,
       "0 из 1 (0 %)"},
      // Only A-1's second run and its damaged record: its first run failed, before the period.
      {"A-1 later", filter("A-1", {2024, 3, 4}, {}),
       "итого 2: пройдено 1, не пройдено 0, прервано 0, неисправность стенда 0, повреждено 1", 1,
       "0 из 1 (0 %)"},
      {"by the name", filter("СН 12;4", {}, {}),
       "итого 1: пройдено 0, не пройдено 0, прервано 0, неисправность стенда 0, повреждено 1", 0,
       "—"},
      {"D-4", filter("D-4", {}, {}),
       "итого 1: пройдено 0, не пройдено 0, прервано 1, неисправность стенда 0, повреждено 0", 1,
       "—"},
      {"until", filter("", {}, {2024, 3, 2}),
       "итого 3: пройдено 1, не пройдено 1, прервано 1, неисправность стенда 0, повреждено 0", 2,
       "1 из 2 (50 %)"},
      {"none", filter("Z-9", {}, {}),
       "итого 0: пройдено 0, не пройдено 0, прервано 0, неисправность стенда 0, повреждено 0", 0,
       "—"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HistoryTotals t = history.totals(history.select(c.filter));
    EXPECT_EQ(RunHistory::totalsLine(t), QString::fromUtf8(c.line));
    EXPECT_EQ(t.records, t.passed + t.failed + t.aborted + t.benchFault + t.damaged);
    EXPECT_EQ(t.units, c.units);
    EXPECT_EQ(RunHistory::firstPassYieldText(t), QString::fromUtf8(c.yield));
  }
}

// Whole days at both ends, oldest first, across the end of a month and of a year.
TEST(RunHistory, DatesAcrossAMonthAndAYearEnd) {
  QVector<ArchivedRun> runs;
  for (const char* stamp : {"2025-02-01 00:00:00", "2024-12-31 23:59:59", "2025-01-31 23:59:59",
                            "2025-01-01 00:00:00", "2024-11-30 12:00:00"}) {
    ArchivedRun r;
    r.serial = QString::fromLatin1(stamp).left(10);
    r.started = at(stamp);
    r.outcome = Outcome::Passed;
    runs << r;
  }
  const RunHistory history(runs);
  const auto days = [&](QDate since, QDate until) {
    HistoryFilter f;
    f.since = since;
    f.until = until;
    return shownSerials(history, f);
  };
  EXPECT_EQ(days({}, {}),
            (QStringList{"2024-11-30", "2024-12-31", "2025-01-01", "2025-01-31", "2025-02-01"}));
  EXPECT_EQ(days(QDate(2024, 12, 31), QDate(2025, 1, 1)),
            (QStringList{"2024-12-31", "2025-01-01"}));
  EXPECT_EQ(days(QDate(2025, 1, 1), {}), (QStringList{"2025-01-01", "2025-01-31", "2025-02-01"}));
  EXPECT_EQ(days({}, QDate(2024, 12, 31)), (QStringList{"2024-11-30", "2024-12-31"}));
  EXPECT_EQ(days(QDate(2025, 1, 31), QDate(2025, 1, 31)), QStringList{"2025-01-31"});
  EXPECT_EQ(days(QDate(2025, 2, 2), {}), QStringList{});
}

// A session journal that cannot be written is told once, and the run goes on to its verdict and
// its record: a folder where the file should be, or the file at the process's size limit.
TEST(RunHistory, AJournalThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
  for (const bool sizeLimit : {false, true}) {
    SCOPED_TRACE(sizeLimit ? "size limit" : "folder");
#ifdef _WIN32
    if (sizeLimit) continue;  // Windows has no file size limit
#endif
    BenchSim sim;
    const QString journal = sim.dir.filePath("tarvix.log");
    QFile::remove(journal);
    constexpr qint64 kJournalBytes = 64 * 1024;  // more than any other file of the run
    if (sizeLimit)
      ASSERT_TRUE(writeBytes(journal, QByteArray(kJournalBytes, 'x')));
    else
      ASSERT_TRUE(QDir().mkpath(journal));
    {
      std::optional<FileSizeLimit> full;
      if (sizeLimit) full.emplace(rlim_t(kJournalBytes));
      ASSERT_TRUE(sim.startAndRun());
    }
    const QStringList boxes = sim.boxes();
    ASSERT_EQ(boxes.size(), 2) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith("Журнал сеанса: Файл журнала " + journal + " не записывается"))
        << boxes[0].toStdString();
    EXPECT_EQ(boxes[1], "ОК: Тест завершен: Ток мотора на тесте 24В В ТОЧНОМ окне");
    ASSERT_EQ(sim.reports().size(), 1);
    EXPECT_TRUE(sim.reports()[0].contains("Итог;ПРОЙДЕН"));
    if (sizeLimit) {
      EXPECT_EQ(QFileInfo(journal).size(), kJournalBytes);
    }
  }
}

// The operator goes with the run: into its report and the session journal, and tp.ini keeps
// the name for the next run.
TEST(RunHistory, TheOperatorIsRecordedAndKept) {
  BenchSim sim;
  sim.serial = "СН 7";
  sim.operatorName = "  Сидорова А. ; смена 1 ";
  ASSERT_TRUE(sim.startAndRun());
  ASSERT_EQ(sim.reports().size(), 1);
  EXPECT_TRUE(sim.reports()[0].contains("Оператор;\"Сидорова А. ; смена 1\""));
  EXPECT_EQ(SettingsStore(sim.dir.filePath("tp.ini")).readString(benchkeys::kOperator),
            "Сидорова А. ; смена 1");
  QFile journal(sim.dir.filePath("tarvix.log"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  EXPECT_TRUE(
      QString::fromUtf8(journal.readAll())
          .contains("Испытание начато, заводской номер СН 7, оператор Сидорова А. ; смена 1"));
  const QVector<ArchivedRun> runs = ReportArchive::read(sim.dir.filePath("reports"));
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].operatorName, "Сидорова А. ; смена 1");
  EXPECT_EQ(runs[0].serial, "СН 7");
}

}  // namespace
