#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>

#include "params/ParameterTables.h"

struct ParameterContext;

// Parameter files: the main tab's tables (inputs, timers, motor, output logic) in an INI text
// file with the firmware version they came from. A file is saved only from values the module
// gave whole in that save; loading touches only the tables, nothing is written to the module.

// The tables a parameter file holds, in the order of its sections.
inline constexpr std::array<ParameterTables::Id, 3> kParameterFileTables = {
    ParameterTables::Inps, ParameterTables::Timers, ParameterTables::Actu};

// What a parameter file holds for the identified module's tables.
struct ParameterFileValues {
  // Per table of kParameterFileTables: one text per row of the table as built now, as the file
  // has it, "---" for a row it lacks.
  std::array<QStringList, kParameterFileTables.size()> values;
  // do_settings, meaningful from firmware 103 on (non-zero counts as set).
  bool alarmOn = false;
  bool direct = false;
};

// The main tab's registers as the module holds them, every block read whole in one go.
struct ModuleParameters {
  std::array<QVector<uint16_t>, kParameterFileTables.size()> tables;  // per kParameterFileTables
  uint16_t alarm = 0;  // registers 131 and 132, read from firmware 103 on
  uint16_t power = 0;
};

// Reads every block of the main tab afresh; false at the first block that cannot be read whole
// (shown as a link failure), with its text in `error`. A module whose layout is not known yet
// has no blocks to read, and fails too.
bool readModuleParameters(const ParameterContext& ctx, ModuleParameters* out, QString* error);

// Reads the module's main tab whole and saves it into the file at `path`, keeping the sections
// of an existing file that this save does not write. Nothing is written unless every block was
// read; a failure is shown through the link's prompter; false then.
bool saveParameterFile(const ParameterContext& ctx, const QString& path);
// The worker's side of "Сохранить параметры в файл": saveParameterFile into the file the
// dialog chose, then "Данные сохранены в файл".
bool serveParameterFileSave(const ParameterContext& ctx);

// Writes `values` into the file as saveParameterFile does, whatever they came from.
bool writeParameterFile(const ParameterContext& ctx, const QString& path,
                        const ParameterFileValues& values);
// The value cells and output-logic choices the tables show now, as a file would hold them.
ParameterFileValues shownParameterValues(const ParameterContext& ctx);

// Reads the file when its version is the identified module's; a mismatch or an unreadable file
// is shown through the link's prompter, exactly as loadParameterFile shows it; false then.
bool readParameterFile(const ParameterContext& ctx, const QString& path, ParameterFileValues* out);

// Fills the tables from the file when its version is the identified module's; a mismatch or
// an unreadable file is shown through the link's prompter and leaves the tables alone.
bool loadParameterFile(const ParameterContext& ctx, const QString& path);
