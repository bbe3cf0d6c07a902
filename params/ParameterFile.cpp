/*
 * Moves parameter values between the module, the main-tab tables and parameter files in
 * settings-file form. readModuleParameters reads each table named in kParameterFileTables, and the
 * two output-logic registers when the firmware has them. saveParameterFile turns those readings
 * into text and stores them through writeParameterFile. readParameterFile checks the file's
 * version against the connected firmware and returns one text per table row, and loadParameterFile
 * puts those texts into the cells and choices. Index i of every values or tables array follows the
 * order of kParameterFileTables. Each failure goes to both the journal and a message box through
 * reportError.
 */
#include "params/ParameterFile.h"

#include <QFile>
#include <QFileInfo>

#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "core/SystemErrorText.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "params/ParameterState.h"
#include "params/ReadBack.h"
#include "registers/ModuleRegisters.h"

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kVersionSection = QStringLiteral("version");
const QString kVersionKey = QStringLiteral("ver");
const QString kOutputsSection = QStringLiteral("do_settings");
const QString kAlarmKey = QStringLiteral("alarm");
const QString kPowerKey = QStringLiteral("power");
const QString kMissingCell = QStringLiteral("---");

// Rows count from 0 and keys from 1, so row 0 is stored under "n1".
QString rowKey(int row) { return QStringLiteral("n%1").arg(row + 1); }

// The journal keeps the failure on one line, as the box said it.
void reportError(const ParameterContext& ctx, const QString& text) {
  // For example, "...параметров X\nreason" goes to the journal as "...параметров X: reason".
  ctx.link.journal.append(QString(text).replace(QLatin1Char('\n'), QLatin1String(": ")));
  ctx.link.prompter.showMessage(kError, text, Prompter::Icon::Error);
}

// Opening tells apart a missing, unreadable or folder path from a readable file, which the
// settings store alone would all take for an empty document.
bool canRead(const QString& path, QString* why) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) return true;
  *why = systemerror::fromText(file.errorString());
  return false;
}

}  // namespace

bool readModuleParameters(const ParameterContext& ctx, ModuleParameters* out, QString* error) {
  const auto failed = [&](const QString& text) {
    *error = text;
    ctx.link.showLinkFailure(text);
    return false;
  };
  ReadExchange x;
  for (size_t i = 0; i < kParameterFileTables.size(); ++i) {
    const ParameterTables::Table table = ctx.tables().table(kParameterFileTables[i]);
    // An empty section or a zero count means identification has not yet set the table up, so this
    // is refused before any register is read.
    if (table.section.isEmpty() || table.count == 0)
      return failed(QStringLiteral("Модуль не опознан"));
    if (!readWholeBlock(ctx.link.client, x, table.start, table.count)) return failed(x.error);
    // Only the first table.count registers of the exchange are kept for this table.
    out->tables[i] = QVector<uint16_t>(x.registers.begin(), x.registers.begin() + table.count);
  }
  // Firmware without output logic has no such registers, so alarm and power are not read at all.
  if (firmware::hasOutputLogic(ctx.link.flags.firmwareVersion)) {
    if (!readWholeBlock(ctx.link.client, x, modulemap::AlarmRelayLogic, 2)) return failed(x.error);
    out->alarm = x.registers[0];
    out->power = x.registers[1];
  }
  return true;
}

bool saveParameterFile(const ParameterContext& ctx, const QString& path) {
  ModuleParameters module;
  QString error;
  if (!readModuleParameters(ctx, &module, &error)) {
    reportError(
        ctx,
        QStringLiteral("Параметры не сохранены в файл: чтение из модуля не удалось: ") + error);
    return false;
  }
  ParameterFileValues values;
  for (size_t i = 0; i < kParameterFileTables.size(); ++i)
    for (uint16_t value : module.tables[i]) values.values[i] << QString::number(value);
  // Any nonzero register value counts as on.
  values.alarmOn = module.alarm != 0;
  values.direct = module.power != 0;
  return writeParameterFile(ctx, path, values);
}

bool serveParameterFileSave(const ParameterContext& ctx) {
  // The success box appears only after the file is written; failures have already been reported
  // inside saveParameterFile.
  if (!saveParameterFile(ctx, ctx.state.fileToSave())) return false;
  ctx.link.prompter.showMessage(QStringLiteral("OK"), QStringLiteral("Данные сохранены в файл"),
                                Prompter::Icon::Information);
  return true;
}

// Takes the values as the tables and choices hold them now, without reading the module.
ParameterFileValues shownParameterValues(const ParameterContext& ctx) {
  ParameterFileValues shown;
  for (size_t i = 0; i < kParameterFileTables.size(); ++i)
    shown.values[i] = ctx.tables().table(kParameterFileTables[i]).values;
  const ParameterTables::Choices c = ctx.tables().choices();
  shown.alarmOn = c.alarmOn;
  shown.direct = c.direct;
  return shown;
}

bool writeParameterFile(const ParameterContext& ctx, const QString& path,
                        const ParameterFileValues& values) {
  QString why;
  // The other sections of an existing file must survive the save; one we cannot read would
  // be rewritten without them.
  if (QFileInfo::exists(path) && !QFileInfo(path).isDir() && !canRead(path, &why)) {
    reportError(ctx, QStringLiteral("Не удалось прочитать файл параметров %1\n%2").arg(path, why));
    return false;
  }
  SettingsStore file(path);
  file.setBlankLineAfterNewSections(true);
  const int version = ctx.link.flags.firmwareVersion;
  // The version stored is the connected module's, and readParameterFile later requires it to
  // match.
  file.writeInteger(kVersionSection, kVersionKey, version);
  for (size_t i = 0; i < kParameterFileTables.size(); ++i) {
    const QString section = ctx.tables().table(kParameterFileTables[i]).section;
    // Before the first identification the layout has no section names; there is nowhere to
    // put those rows.
    if (section.isEmpty()) continue;
    const QStringList& rows = values.values[i];
    for (int row = 0; row < rows.size(); ++row) {
      QString text = rows[row];
      // A line break would end the line and could start a section of its own.
      text.replace(QLatin1Char('\r'), QLatin1Char(' '))
          .replace(QLatin1Char('\n'), QLatin1Char(' '));
      file.writeString(section, rowKey(row), text);
    }
  }
  // Firmware without output logic writes no do_settings section.
  if (firmware::hasOutputLogic(version)) {
    file.writeInteger(kOutputsSection, kAlarmKey, values.alarmOn ? 1 : 0);
    file.writeInteger(kOutputsSection, kPowerKey, values.direct ? 1 : 0);
  }
  // A failed flush reports the store's last error and writes no success entry to the journal.
  if (!file.flush()) {
    reportError(
        ctx,
        QStringLiteral("Не удалось сохранить файл параметров %1\n%2").arg(path, file.lastError()));
    return false;
  }
  ctx.link.journal.append(QStringLiteral("Параметры сохранены в файл %1").arg(path));
  return true;
}

bool readParameterFile(const ParameterContext& ctx, const QString& path, ParameterFileValues* out) {
  QString why;
  if (!canRead(path, &why)) {
    reportError(ctx, QStringLiteral("Не удалось открыть файл параметров %1\n%2").arg(path, why));
    return false;
  }
  const SettingsStore file(path);
  // A file with no version key reads as 0 and is refused unless the connected version is also 0.
  const int fileVersion = file.readInteger(kVersionSection, kVersionKey, 0);
  const int version = ctx.link.flags.firmwareVersion;
  if (fileVersion != version) {
    reportError(ctx, QStringLiteral("Версия файла параметров ") + QString::number(fileVersion) +
                         QStringLiteral(" не соответствует версии текущего подключенного блока ") +
                         QString::number(version));
    // Only this refusal switches the poll timer on; a file that cannot be opened leaves the timer
    // as it was.
    ctx.link.status.setPollTimerActive(true);
    return false;
  }
  const ParameterTables& tables = ctx.tables();
  for (size_t i = 0; i < kParameterFileTables.size(); ++i) {
    const ParameterTables::Id id = kParameterFileTables[i];
    const QString section = tables.table(id).section;
    // The row count comes from the current tables, not from the file. Missing keys read as "---",
    // so each list holds exactly that many entries.
    const int rows = tables.rowCount(id);
    QStringList& values = out->values[i];
    values.clear();
    for (int row = 0; row < rows; ++row)
      values << file.readString(section, rowKey(row), kMissingCell);
  }
  // Missing keys read as off. These are read whatever the firmware; loadParameterFile applies them
  // only when output logic exists.
  out->alarmOn = file.readInteger(kOutputsSection, kAlarmKey, 0) != 0;
  out->direct = file.readInteger(kOutputsSection, kPowerKey, 0) != 0;
  return true;
}

bool loadParameterFile(const ParameterContext& ctx, const QString& path) {
  ParameterFileValues file;
  if (!readParameterFile(ctx, path, &file)) return false;
  ParameterTables& tables = ctx.tables();
  for (size_t i = 0; i < kParameterFileTables.size(); ++i) {
    const ParameterTables::Id id = kParameterFileTables[i];
    const QStringList& values = file.values[i];
    for (int row = 0; row < values.size(); ++row) tables.setCellText(id, row, values[row]);
    // Each table is announced once, after all its cells are set.
    emit tables.valuesChanged(id);
  }
  // On firmware without output logic, the file's alarm and power states are ignored and the
  // choices are left unchanged.
  if (firmware::hasOutputLogic(ctx.link.flags.firmwareVersion)) {
    tables.updateChoices([&](ParameterTables::Choices& c) {
      c.alarmOn = file.alarmOn;
      c.direct = file.direct;
    });
  }
  ctx.link.journal.append(QStringLiteral("Параметры загружены из файла %1").arg(path));
  return true;
}
