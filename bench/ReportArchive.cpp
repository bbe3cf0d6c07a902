#include "bench/ReportArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "bench/TestReport.h"
#include "core/Cp1251.h"
#include "core/SystemErrorText.h"

namespace {

// The head of a report: the title, then one "name;value" line each up to the first empty line.
constexpr int kHeadRecords = 40;
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// What is read of a report, whatever its size: its first bytes (the head and the heads of the
// tables after it; a head is under a kilobyte unless its serial number or message is long) and
// its last ones (the end line). A long run's report is a few megabytes, and none is read whole.
constexpr qint64 kHeadBytes = 64 * 1024;
constexpr qint64 kTailBytes = 4 * 1024;
// From this version of the format on a report ends with its end line.
constexpr int kEndLineFormat = 2;

// An empty line; a spreadsheet program writes it as empty fields (";;").
bool isBlank(const QStringList& record) {
  return std::all_of(record.begin(), record.end(), [](const QString& f) { return f.isEmpty(); });
}

// The head ended at an empty line (not merely where the bytes read did).
bool headEnds(const QVector<QStringList>& records) {
  return std::any_of(records.begin() + std::min<qsizetype>(1, records.size()), records.end(),
                     isBlank);
}

QString decode(QByteArray bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // A report saved again by a spreadsheet program on Windows may come back in its code page.
  return cp1251::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : cp1251::decode(bytes);
}

// When the head tells no time: the one in the name the report was given, or the file's own.
QDateTime timeOfFile(const QString& path) {
  static const QRegularExpression stamp(
      QStringLiteral("(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})"));
  const QRegularExpressionMatch m = stamp.match(QFileInfo(path).fileName());
  const QDateTime named =
      m.hasMatch() ? QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
                   : QDateTime();
  return named.isValid() ? named : QFileInfo(path).lastModified();
}

// The serial number before the time in a name as TestReport gives it:
// "SERIAL_yyyy-MM-dd_HH-mm-ss.csv", or "..._N.csv" when that name was taken.
QString serialOfName(const QString& path) {
  static const QRegularExpression named(
      QStringLiteral("^(.+)_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}(?:_\\d+)?\\.csv$"),
      QRegularExpression::CaseInsensitiveOption);
  return named.match(QFileInfo(path).fileName()).captured(1);
}

// The bytes of a report that tell whether it is whole: its first ones, up to the last whole line
// read (the head and the heads of the tables), and its last ones.
struct Excerpt {
  QByteArray first, last;
};

std::optional<Excerpt> readExcerpt(QFile& file) {
  const qint64 size = file.size();
  Excerpt e;
  e.first = file.read(kHeadBytes);
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  if (e.first.size() >= size) {  // read whole
    e.last = e.first.right(kTailBytes);
  } else {
    e.first.truncate(e.first.lastIndexOf('\n') + 1);
    if (!file.seek(std::max<qint64>(size - kTailBytes, e.first.size()))) return std::nullopt;
    e.last = file.read(kTailBytes);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
  }
  return e;
}

// The head's records: from its first bytes, or from all that was read when it is longer.
QVector<QStringList> headRecords(const QByteArray& first) {
  constexpr qsizetype kUsualHead = 4096;
  if (first.size() > kUsualHead) {
    const QByteArray start = first.left(first.lastIndexOf('\n', kUsualHead) + 1);
    QVector<QStringList> head = ReportArchive::parseCsv(decode(start), kHeadRecords);
    if (headEnds(head)) return head;
  }
  return ReportArchive::parseCsv(decode(first), kHeadRecords);
}

// `bytes` hold `line` as a line of its own, in UTF-8 or in Windows-1251: found without decoding
// them all (the tables' heads are plain text, never quoted).
bool holdsLine(const QByteArray& bytes, const char* line) {
  const QString text = QString::fromUtf8(line);
  for (const QByteArray& encoded : {text.toUtf8(), cp1251::encode(text)}) {
    const QByteArray needle = '\n' + encoded;
    for (qsizetype at = bytes.indexOf(needle); at >= 0; at = bytes.indexOf(needle, at + 1)) {
      qsizetype after = at + needle.size();
      while (after < bytes.size() && bytes[after] == ';') ++after;  // empty fields after it
      if (after == bytes.size() || bytes[after] == '\r' || bytes[after] == '\n') return true;
    }
  }
  return false;
}

// The last line that is not blank is the end line (a spreadsheet may add empty fields after
// it). Read as bytes: the last bytes may begin inside a quoted field that holds line breaks.
bool endsWithEndLine(const QByteArray& last) {
  QByteArray line = last.trimmed();
  line = line.mid(line.lastIndexOf('\n') + 1).trimmed();
  while (line.endsWith(';')) line.chop(1);
  const QString end = QString::fromUtf8(TestReport::kEndLine);
  return line == end.toUtf8() || line == cp1251::encode(end);
}

}  // namespace

namespace ReportArchive {

QString folder(const QString& settingsPath) {
  return QFileInfo(settingsPath).absoluteDir().filePath(QStringLiteral("reports"));
}

QVector<QStringList> parseCsv(QStringView text, int maxRecords) {
  QVector<QStringList> records;
  QStringList fields;
  QString field;
  bool quoted = false, any = false;
  const auto endRecord = [&] {
    fields << field;
    records << fields;
    fields.clear();
    field.clear();
    any = false;
  };
  for (qsizetype i = 0; i < text.size() && records.size() < maxRecords; ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += c;
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ';') {
      fields << field;
      field.clear();
      any = true;
    } else if (c == '\n') {
      endRecord();
    } else if (c != '\r') {
      field += c;
      any = true;
    }
  }
  if ((any || !fields.isEmpty()) && records.size() < maxRecords) endRecord();
  return records;
}

ArchivedRun readFile(const QString& path) {
  ArchivedRun run;
  run.file = path;
  run.serialInName = serialOfName(path);
  const auto damaged = [&](const QString& why) {
    run.damage = why;
    run.outcome.reset();
    if (!run.started.isValid()) run.started = timeOfFile(path);
    return run;
  };
  // Only a regular file is opened: a FIFO would hold the reader until someone writes to it, a
  // device would never end.
  if (!QFileInfo(path).isFile()) return damaged(QStringLiteral("не обычный файл"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return damaged(QStringLiteral("не читается: ") + systemerror::fromText(file.errorString()));
  const std::optional<Excerpt> excerpt = readExcerpt(file);
  if (!excerpt)
    return damaged(QStringLiteral("не читается: ") + systemerror::fromText(file.errorString()));
  const QVector<QStringList> head = headRecords(excerpt->first);
  if (std::all_of(head.begin(), head.end(),
                  [](const QStringList& r) { return r.join(QString()).trimmed().isEmpty(); }))
    return damaged(QStringLiteral("файл пуст"));
  if (head.first().value(0) != QStringLiteral("Протокол испытания модуля"))
    return damaged(QStringLiteral("не протокол испытания"));
  QString started, outcome;
  bool hasOutcome = false;
  int format = 1;
  for (int r = 1; r < head.size() && !isBlank(head[r]); ++r) {
    const QString name = head[r].value(0);
    const QString value = head[r].value(1);
    if (name == QStringLiteral("Заводской номер"))
      run.serial = value;
    else if (name == QStringLiteral("Оператор"))
      run.operatorName = value;
    else if (name == QStringLiteral("Начало"))
      started = value;
    else if (name == QStringLiteral("Версия формата"))
      format = value.toInt();
    else if (name == QStringLiteral("Итог")) {
      outcome = value;
      hasOutcome = true;
    }
  }
  run.started = QDateTime::fromString(started, kStampFormat);
  if (!run.started.isValid())
    return damaged(started.isEmpty() ? QStringLiteral("нет времени начала")
                                     : QStringLiteral("неверное время начала «%1»").arg(started));
  if (!hasOutcome) return damaged(QStringLiteral("нет итога"));
  run.outcome = TestRecord::outcomeFromText(outcome);
  if (!run.outcome) return damaged(QStringLiteral("неизвестный итог «%1»").arg(outcome));
  if (!headEnds(head)) return damaged(QStringLiteral("заголовок не закончен"));
  // Whole: the rows are there, and so is what the writer wrote last (the end line; the
  // measurements' table in the reports written before it). A report of the old form larger
  // than what is read, with that table in between, cannot be told whole.
  if (!holdsLine(excerpt->first, TestReport::kRowsHead))
    return damaged(QStringLiteral("нет строк результатов"));
  const bool complete = format >= kEndLineFormat
                            ? endsWithEndLine(excerpt->last)
                            : holdsLine(excerpt->first, TestReport::kMeasurementsHead) ||
                                  holdsLine(excerpt->last, TestReport::kMeasurementsHead);
  if (!complete) return damaged(QStringLiteral("протокол оборван: нет его конца"));
  return run;
}

QVector<ArchivedRun> read(const QString& folder) {
  const QDir dir(folder);
  QVector<ArchivedRun> runs;
  // Whatever bears a report's name is listed: what is not a regular file, as damaged.
  for (const QString& name : dir.entryList(
           {QStringLiteral("*.csv")},
           QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
    runs << readFile(dir.filePath(name));
  std::stable_sort(runs.begin(), runs.end(), [](const ArchivedRun& a, const ArchivedRun& b) {
    return a.started < b.started;
  });
  return runs;
}

}  // namespace ReportArchive
