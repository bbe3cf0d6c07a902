/*
 * Keeps on disk, before a run changes the unit, the unit's own values together with who ran it,
 * when and on which module, so that a run that never ended can be recognised and its values put
 * back. write() stores the run's identity in the "run" section. It stores each value block (first
 * register and a space-separated list) and the motor type in "values", through SettingsStore.
 * read() loads the file with sentinel defaults and returns nothing, with a damage text, when the
 * address or firmware version is missing or the blocks do not fit the firmware version. remove()
 * deletes the file, and unitText() sums the run up for messages.
 */
#include "bench/UnfinishedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "bench/ReportArchive.h"
#include "core/SettingsStore.h"
#include "core/SystemErrorText.h"

namespace {

const QString kRun = QStringLiteral("run");
const QString kValues = QStringLiteral("values");
// Shared by write() and read(), so started round-trips only to the second.
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A list of 16-bit values as written; nothing when one of them is not such a value.
std::optional<QVector<uint16_t>> parseList(const QString& text) {
  QVector<uint16_t> out;
  // Spaces only, decimal only, empties skipped: "1  65535" gives {1, 65535}, "65536" or "1 x"
  // gives nothing, and an empty text gives an empty list.
  for (const QString& part : text.split(' ', Qt::SkipEmptyParts)) {
    bool ok = false;
    const uint value = part.toUInt(&ok, 10);
    if (!ok || value > 0xFFFF) return std::nullopt;
    out << uint16_t(value);
  }
  return out;
}

// Two keys per block, name_first and name, which readBlock() reads back.
void writeBlock(SettingsStore& s, const QString& name, const UnitValues::Block& b) {
  s.writeInteger(kValues, name + QStringLiteral("_first"), b.first);
  s.writeString(kValues, name, blockText(b.values));
}

// The -1 default marks a missing name_first; the length must equal count exactly, and b stays
// untouched on failure.
bool readBlock(const SettingsStore& s, const QString& name, int count, UnitValues::Block* b) {
  const int first = s.readInteger(kValues, name + QStringLiteral("_first"), -1);
  const std::optional<QVector<uint16_t>> values = parseList(s.readString(kValues, name, QString()));
  if (first < 0 || first > 0xFFFF || !values || values->size() != count) return false;
  b->first = uint16_t(first);
  b->values = *values;
  return true;
}

}  // namespace

QString UnfinishedRun::path(const QString& settingsPath) {
  return QDir(ReportArchive::folder(settingsPath)).filePath(QStringLiteral("unfinished-run.ini"));
}

bool UnfinishedRun::exists(const QString& file) { return QFileInfo::exists(file); }

// why must not be null: every failure writes into it.
bool UnfinishedRun::write(const QString& file, QString* why) const {
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
    *why = QStringLiteral("Не удалось создать папку %1")
               .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    return false;
  }
  SettingsStore s(file);
  // One line each: a line end typed into a name would break the record in two.
  const auto oneLine = [](QString text) { return text.replace('\r', ' ').replace('\n', ' '); };
  s.writeString(kRun, QStringLiteral("serial"), oneLine(serial));
  s.writeString(kRun, QStringLiteral("operator"), oneLine(operatorName));
  s.writeString(kRun, QStringLiteral("started"), started.toString(kStamp));
  s.writeInteger(kRun, QStringLiteral("address"), address);
  s.writeInteger(kRun, QStringLiteral("firmware"), firmwareVersion);
  s.writeInteger(kRun, QStringLiteral("revision"), firmwareRevision);
  s.writeInteger(kRun, QStringLiteral("logic"), logicNumber);
  writeBlock(s, QStringLiteral("times"), own.times);
  writeBlock(s, QStringLiteral("currents"), own.currents);
  writeBlock(s, QStringLiteral("attempts"), own.attempts);
  s.writeInteger(kValues, QStringLiteral("motor_type"), own.motorType);
  // The store writes a temporary file, syncs it and renames it over the old one.
  if (s.flush()) return true;
  *why = s.saveFailureText();
  return false;
}

// Nothing back in both cases: for a missing file damage stays as it was, for a damaged one it is
// set, so damage must not be null then.
std::optional<UnfinishedRun> UnfinishedRun::read(const QString& file, QString* damage) {
  if (!exists(file)) return std::nullopt;
  const auto damaged = [&](const QString& text) {
    *damage = QStringLiteral("Файл %1 повреждён: %2").arg(QDir::toNativeSeparators(file), text);
    return std::nullopt;
  };
  // An unreadable file is reported with the system's reason before any key is read.
  QFile probe(file);
  if (!probe.open(QIODevice::ReadOnly)) return damaged(systemerror::fromText(probe.errorString()));
  probe.close();
  const SettingsStore s(file);
  UnfinishedRun r;
  r.serial = s.readString(kRun, QStringLiteral("serial"), QString());
  r.operatorName = s.readString(kRun, QStringLiteral("operator"), QString());
  r.started =
      QDateTime::fromString(s.readString(kRun, QStringLiteral("started"), QString()), kStamp);
  // The -1 defaults make a missing address or firmware fail below; revision and logic default to 0
  // and are not checked; the motor_type default -2 is below any value accepted.
  r.address = s.readInteger(kRun, QStringLiteral("address"), -1);
  r.firmwareVersion = s.readInteger(kRun, QStringLiteral("firmware"), -1);
  r.firmwareRevision = s.readInteger(kRun, QStringLiteral("revision"), 0);
  r.logicNumber = s.readInteger(kRun, QStringLiteral("logic"), 0);
  r.own.motorType = s.readInteger(kValues, QStringLiteral("motor_type"), -2);
  // 1 to 247 is the Modbus range of single-device addresses.
  if (r.address < 1 || r.address > 247 || r.firmwareVersion < 0)
    return damaged(QStringLiteral("нет адреса или версии ПО модуля"));
  // times and currents must each hold protectionCount(firmware) values, and attempts exactly one.
  const int n = UnitValues::protectionCount(r.firmwareVersion);
  if (!readBlock(s, QStringLiteral("times"), n, &r.own.times) ||
      !readBlock(s, QStringLiteral("currents"), n, &r.own.currents) ||
      !readBlock(s, QStringLiteral("attempts"), 1, &r.own.attempts) || r.own.motorType < -1 ||
      r.own.motorType > 0xFFFF || (r.firmwareVersion >= 200) != (r.own.motorType >= 0))
    return damaged(QStringLiteral("значения модуля не читаются"));
  return r;
}

bool UnfinishedRun::remove(const QString& file, QString* why) {
  QFile f(file);
  // A file already missing counts as removed.
  if (!f.exists() || f.remove()) return true;
  *why = QStringLiteral("Не удалось удалить файл %1: %2")
             .arg(QDir::toNativeSeparators(file), systemerror::fromText(f.errorString()));
  return false;
}

QString UnfinishedRun::unitText() const {
  QStringList parts;
  // Without a serial the text starts at the address; the start time is given as dd.MM.yyyy
  // HH:mm:ss.
  if (!serial.isEmpty()) parts << QStringLiteral("№ ") + serial;
  parts << QStringLiteral("адрес %1").arg(address) << QStringLiteral("ПО %1").arg(firmwareVersion)
        << QStringLiteral("начато %1").arg(started.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
  return parts.join(QStringLiteral(", "));
}
