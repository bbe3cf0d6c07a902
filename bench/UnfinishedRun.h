#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "bench/UnitValues.h"

// The write-ahead record of a production test run: before the run first changes the unit, the
// unit and its own values go into reports/unfinished-run.ini (written whole and synced to disk,
// so a crash, a kill or a power cut leaves the old file or the new one); the run removes it once
// the unit holds its own values again. A record found at the start of a run belongs to a run
// that never ended: its unit may still hold test values, and only these saved values are its
// own.
struct UnfinishedRun {
  QString serial;
  QString operatorName;
  QDateTime started;
  int address = 0;
  int firmwareVersion = 0;
  int firmwareRevision = 0;
  int logicNumber = 0;
  UnitValues own;

  // Beside the reports of the bench whose tp.ini is `settingsPath`.
  static QString path(const QString& settingsPath);
  // False, with the user's text in `why`, when the file could not be written whole.
  bool write(const QString& file, QString* why) const;
  // The record in `file`; nothing when there is none. A file that is there but cannot be read
  // as a whole record gives nothing with `damage` saying why.
  static std::optional<UnfinishedRun> read(const QString& file, QString* damage);
  static bool exists(const QString& file);
  // False when a record stays behind (the user's text in `why`).
  static bool remove(const QString& file, QString* why);

  // "№ 12345, адрес 100, ПО 205, начато 17.05.2024 10:30:00"
  QString unitText() const;
};
