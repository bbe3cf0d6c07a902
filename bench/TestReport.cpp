/*
 * Builds the semicolon-separated text of one test record and writes it to disk as a report.
 * format() puts together the head lines, steps, settings, result rows and measurements, and ends
 * with the end line; every line passes through line(), which quotes each field with field() and
 * ends it with CRLF. write() takes the given path, or builds one with defaultPath(). defaultPath()
 * takes the cleaned serial from serialInName() and the end time, and adds a counter until taken()
 * finds neither the CSV nor its protocolPath() PDF. write() refuses a name already taken, then
 * writes a byte-order mark and the UTF-8 text through QSaveFile. Any failure comes back as text in
 * SavedFile.
 */
#include "bench/TestReport.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "core/SystemErrorText.h"

namespace {

using TestReport::field;

// Joins the quoted fields with ';' and ends the line with CRLF; {"a;b", "1"} gives
// "\"a;b\";1\r\n".
QString line(const QStringList& fields) {
  QStringList out;
  for (const QString& f : fields) out << field(f);
  return out.join(';') + QStringLiteral("\r\n");
}

// Only "1" and "0" map to a verdict text; any other value, including an empty one, leaves the
// field empty.
QString verdict(const ResultGrid::Row& row) {
  if (row.verdict == QLatin1String("1")) return TestRecord::verdictText(true);
  if (row.verdict == QLatin1String("0")) return TestRecord::verdictText(false);
  return QString();
}

// Counted in QChars after replacement, so a name of 64 Cyrillic letters takes 128 bytes before the
// date and suffix are added.
constexpr int kSerialInName = 64;

QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

namespace TestReport {

// The text is taken by value, so doubling its quotes changes only the copy; He said "hi" becomes
// "He said ""hi""".
QString field(QString text) {
  if (!text.contains(';') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
    return text;
  return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

QString format(const TestRecord::Data& run) {
  const TestRecord::Unit& u = run.unit;
  QString out;
  out += line({QStringLiteral("Протокол испытания модуля")});
  out += line({QStringLiteral("Версия формата"), QString::number(kFormat)});
  out += line({QStringLiteral("Заводской номер"), u.serial});
  out += line({QStringLiteral("Оператор"), run.operatorName});
  out += line({QStringLiteral("Версия ПО модуля"), QString::number(u.firmwareVersion)});
  out += line({QStringLiteral("Ревизия ПО модуля"), QString::number(u.firmwareRevision)});
  out += line({QStringLiteral("Логика"), QString::number(u.logicNumber)});
  out += line({QStringLiteral("Адрес модуля"), QString::number(u.address)});
  out += line({QStringLiteral("Начало"), stamp(run.started)});
  out += line({QStringLiteral("Окончание"), stamp(run.ended)});
  out += line({QStringLiteral("Запусков"), QString::number(run.attempts)});
  out += line({QStringLiteral("Итог"), TestRecord::outcomeText(run.outcome)});
  out += line({QStringLiteral("Сообщение"), run.message});
  // Both motor voltage lines appear together, and only motorTypeFound decides it; an empty
  // motorTypeLeft still gets its line.
  if (!run.motorTypeFound.isEmpty()) {
    out += line({QStringLiteral("Напряжение мотора до испытания"), run.motorTypeFound});
    out += line({QStringLiteral("Напряжение мотора после испытания"), run.motorTypeLeft});
  }
  out += QStringLiteral("\r\n");
  out += line({QStringLiteral("Шаги испытания")});
  for (const QString& s : run.steps) out += line({s});
  out += QStringLiteral("\r\n");
  out += line({QStringLiteral("Настройки"), QStringLiteral("Значение")});
  // Splits at the first '=' only, so "do/name1=a=b" gives the fields "do/name1" and "a=b".
  for (const QString& s : run.settings) out += line({s.section('=', 0, 0), s.section('=', 1)});
  out += QStringLiteral("\r\n");
  // The heads go in raw, not through field(): their ';' are the column separators and must stay
  // unquoted.
  out += QString::fromUtf8(kRowsHead) + QStringLiteral("\r\n");
  for (int r = 1; r < run.rows.size(); ++r) {
    const ResultGrid::Row& row = run.rows[r];
    if (!row.empty()) out += line({row.step, row.state, verdict(row)});
  }
  out += QStringLiteral("\r\n");
  out += QString::fromUtf8(kMeasurementsHead) + QStringLiteral("\r\n");
  for (const TestRecord::Measurement& m : run.measurements)
    out += line({m.step, m.quantity, m.value, m.limits, m.verdict});
  out += QStringLiteral("\r\n");
  out += line({QString::fromUtf8(kEndLine)});
  return out;
}

// Trims first, then replaces each character; "АБ 12/3" becomes "АБ_12_3", since isLetterOrNumber
// keeps Cyrillic letters.
QString serialInName(const QString& serial) {
  QString out;
  for (const QChar c : serial.trimmed())
    out += c.isLetterOrNumber() || c == '-' || c == '_' ? c : QChar('_');
  // A name stays well within what file systems take (255 bytes; a Cyrillic letter is two).
  out.truncate(kSerialInName);
  return out;
}

QString defaultPath(const TestRecord::Data& run, const QString& settingsPath) {
  const QString serial = serialInName(run.unit.serial);
  // With an empty serial the name starts straight with the date, with no leading "_".
  const QString base = (serial.isEmpty() ? QString() : serial + '_') +
                       run.ended.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  // reports/ is resolved against the absolute folder of the settings file, not the current
  // directory.
  const QDir dir(QFileInfo(settingsPath).absoluteDir().filePath(QStringLiteral("reports")));
  QString path = dir.filePath(base + QStringLiteral(".csv"));
  // The protocol takes the same name: a name whose PDF is there already is taken too.
  for (int n = 2; taken(path) || taken(protocolPath(path)); ++n)
    path = dir.filePath(base + QStringLiteral("_%1.csv").arg(n));
  return path;
}

// The ".csv" is matched without regard to case: "r.CSV" gives "r.pdf", while "r.txt" gives
// "r.txt.pdf".
QString protocolPath(const QString& reportPath) {
  const QString csv = QStringLiteral(".csv");
  const bool named = reportPath.endsWith(csv, Qt::CaseInsensitive);
  return (named ? reportPath.chopped(csv.size()) : reportPath) + QStringLiteral(".pdf");
}

// QFileInfo::exists() follows a link, so a dangling link is caught only by isSymLink().
bool taken(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

SavedFile write(const TestRecord::Data& run, const QString& file, const QString& settingsPath) {
  // The returned path is filled on success and on every failure alike.
  const QString path = file.isEmpty() ? defaultPath(run, settingsPath) : file;
  // The record of another run is never written over (tarvix-cli test --report refuses such a
  // name before the run; this holds for one that appeared since).
  if (taken(path))
    return {path, QStringLiteral("Протокол не сохранён: %1 (файл уже существует)")
                      .arg(QDir::toNativeSeparators(path))};
  QDir().mkpath(QFileInfo(path).absolutePath());
  QByteArray bytes("\xEF\xBB\xBF");
  bytes += format(run).toUtf8();
  QSaveFile out(path);
  // Unbuffered, every byte checked before the commit: a full disk must not leave a report cut
  // short in place of the run (QSaveFile commits a buffer it could not write out).
  bool ok = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  // write() may take fewer bytes than asked, so the loop moves on by what was taken; a return of
  // zero or -1 stops it with ok false, and max keeps -1 from moving done backwards.
  for (qint64 done = 0; ok && done < bytes.size();) {
    const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
    ok = n > 0;
    done += std::max<qint64>(n, 0);
  }
  // commit() puts the file under path only after every byte went out.
  if (ok && out.commit()) return {path, QString()};
  const QString why = systemerror::fromText(out.errorString());
  // The reason is taken before cancelWriting(), which drops the temporary file so nothing appears
  // under path.
  out.cancelWriting();
  return {path,
          QStringLiteral("Протокол не сохранён: %1 (%2)").arg(QDir::toNativeSeparators(path), why)};
}

}  // namespace TestReport
