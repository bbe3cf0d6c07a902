#pragma once

#include <QString>

#include "bench/TestRecord.h"

// The report of one tested unit, as hardware test frameworks keep them: a CSV file (";"
// separated, UTF-8 with a byte-order mark so that spreadsheet programs show the Cyrillic) with
// the unit, the operator, the times, the outcome and final message, the enabled steps and
// settings, every result row with its verdict, and every measurement with the limits it was
// judged against. Its protocol as PDF goes beside it under the same name (TestProtocol).
namespace TestReport {

// A file of the run as written: its path, and when it could not be written the user's text
// saying so (empty when it was).
struct SavedFile {
  QString path;
  QString failure;
  bool saved() const { return failure.isEmpty(); }
};

// The file's text.
QString format(const TestRecord::Data& run);
// A field as the report writes it: quoted when it holds ";", a quote or a line end.
QString field(QString text);
// The serial number as a report's file name carries it: letters, digits, "-" and "_" kept,
// anything else made "_", cut to a length every file system takes.
QString serialInName(const QString& serial);
// A new file in reports/ beside `settingsPath` (the working directory), named by the serial
// number (when given), the date and the time; neither it nor its PDF exists yet.
QString defaultPath(const TestRecord::Data& run, const QString& settingsPath);
// The protocol's path beside the report: the same name, ".pdf" in place of ".csv".
QString protocolPath(const QString& reportPath);
// Writes the report to `file`, or to defaultPath() when `file` is empty. A record is never
// replaced: a file already there under that name is a failure, and stays as it was.
SavedFile write(const TestRecord::Data& run, const QString& file, const QString& settingsPath);
// A file or a link is there under `path` (a link that leads nowhere counts).
bool taken(const QString& path);

// The version of the report's form, in its head ("Версия формата"); reports without it are of
// version 1. From version 2 on the last line of a report is kEndLine: a report without it was
// cut short. Version 1 reports end with the measurements' table.
inline constexpr int kFormat = 2;
inline constexpr char kEndLine[] = "Конец протокола";
// The heads of the table of result rows and of the measurements.
inline constexpr char kRowsHead[] = "Шаг;Состояние;Вердикт";
inline constexpr char kMeasurementsHead[] = "Шаг;Величина;Значение;Пределы;Вердикт";

}  // namespace TestReport
