/*
 * Identifies the connected module and builds its parameter tables from that. identify runs three
 * steps in a fixed order. selectFirmwareLayout reads the version and revision, shows them and
 * stores the version and register layout. selectNameSections reads the logic number and input map
 * and picks the settings sections that name inputs and errors. buildTables gives every table its
 * registers and row names. Each step takes the shared firmware record from the tables, changes a
 * copy and stores it back, so each later step sees what the earlier ones decided.
 */
#include "params/Identification.h"

#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/LinkKeys.h"
#include "link/ModbusRtuClient.h"
#include "params/ParameterKeys.h"
#include "registers/ModuleRegisters.h"

namespace {

const QString kInputPrefix = QStringLiteral("ВХОД ");
const QString kOutputPrefix = QStringLiteral("ВЫХОД ");
const QString kErrorPrefix = QStringLiteral("ОШИБКА ");
const QString kParamPrefix = QStringLiteral("Параметр ");

// Row i is read from key "n<i>", counting from 1. A missing key falls back to the prefix and
// number, e.g. row 3 with the input prefix gives "ВХОД 3".
QStringList rowNames(const SettingsStore& mem, const QString& section, int rows,
                     const QString& prefix) {
  QStringList names;
  for (int i = 1; i <= rows; ++i)
    names << mem.readString(section, QStringLiteral("n%1").arg(i), prefix + QString::number(i));
  return names;
}

}  // namespace

bool Identification::identify() {
  const int version = selectFirmwareLayout();
  // The flags get the version before the range check, so a failed read leaves -1 there and an
  // unknown version leaves its own number. In both cases the name sections and tables are left
  // untouched.
  ctx_.link.flags.firmwareVersion = version;
  if (version < 0 || version > ctx_.link.flags.maxFirmwareVersion) return false;
  selectNameSections();
  buildTables();
  return true;
}

int Identification::selectFirmwareLayout() {
  ModbusRtuClient& client = ctx_.link.client;
  ReadExchange x;
  if (!modbus::readModuleRegisters(client, x, modulemap::FirmwareVersion, 1)) {
    ctx_.link.showLinkFailure(x.error);
    ctx_.link.status.setText(StatusLine::Firmware, QStringLiteral("Версия прошивки ------"));
    return -1;
  }
  const int version = x.registers[0];
  // A failed revision read counts as revision 0, and revision 0 is not shown in the status text.
  const int revision =
      modbus::readModuleRegisters(client, x, modulemap::FirmwareRevision, 1) ? x.registers[0] : 0;
  QString text = QStringLiteral("Версия прошивки  ") + QString::number(version);
  // For example, version 204 with revision 13 shows as "Версия прошивки  204.13".
  if (revision != 0) text += QLatin1Char('.') + QString::number(revision);
  ctx_.link.status.setText(StatusLine::Firmware, text);

  ParameterTables::Firmware f = ctx_.tables().firmware();
  f.revision = revision;
  // A version above the limit stores only the new revision; the previous version and layout stay
  // in the record.
  if (version > ctx_.link.flags.maxFirmwareVersion) {
    ctx_.tables().setFirmware(f);
    ctx_.link.showLinkFailure(QStringLiteral("НЕИЗВЕСТНАЯ ВЕРСИЯ ПРОШИВКИ МОДУЛЯ"));
    return version;
  }
  f.version = version;
  // The previous layout is passed in so that versions without their own amps block keep the one
  // they had.
  f.layout = FirmwareLayout::forVersion(version, f.layout);
  ctx_.tables().setFirmware(f);
  return version;
}

int Identification::selectNameSections() {
  ModbusRtuClient& client = ctx_.link.client;
  ReadExchange x;
  // A failed read falls back to logic 1 here and to map 0 below.
  const int logic =
      modbus::readModuleRegisters(client, x, modulemap::LogicNumber, 1) ? x.registers[0] : 1;
  ctx_.link.status.setText(StatusLine::Logic, QStringLiteral("Логика ") + QString::number(logic));
  const int map =
      modbus::readModuleRegisters(client, x, modulemap::InputMap, 1) ? x.registers[0] : 0;
  const bool earthingSwitch = ctx_.link.mem.readInteger(linkkeys::kDriveType) != 0;

  ParameterTables::Firmware f = ctx_.tables().firmware();
  QString di;
  // Traced: logic 3 with map 1 gives di_names3_map1; logic 1 on version 150 gives di_names; logic
  // 1 on version 205 gives di_names3. A nonzero drive type appends "_zn", e.g. di_names2_zn.
  if (logic == 2) {
    di = QStringLiteral("di_names2");
    f.errSection = QStringLiteral("err_names2");
  } else {
    if (logic == 3)
      di = map == 0 ? QStringLiteral("di_names3") : QStringLiteral("di_names3_map1");
    else
      di = f.version < 200 ? QStringLiteral("di_names") : QStringLiteral("di_names3");
    f.errSection = QStringLiteral("err_names");
  }
  f.diSection = earthingSwitch ? di + QStringLiteral("_zn") : di;
  f.logicNumber = logic;
  f.mapVariant = map;
  ctx_.tables().setFirmware(f);
  return logic;
}

void Identification::buildTables() {
  using namespace modulemap;
  const SettingsStore& mem = ctx_.link.mem;
  ParameterTables& t = ctx_.tables();
  ParameterTables::Firmware f = t.firmware();
  const FirmwareLayout& l = f.layout;
  auto build = [&](ParameterTables::Id id, const QString& section, uint16_t start, uint16_t count,
                   const QString& prefix) {
    t.setStructure(id, section, start, count, rowNames(mem, section, count, prefix));
  };
  build(ParameterTables::DigInputs, f.diSection, DigitalInputs, kDigitalInputCount, kInputPrefix);
  build(ParameterTables::DigOutputs, QStringLiteral("do_names"), DigitalOutputs,
        kDigitalOutputCount, kOutputPrefix);
  build(ParameterTables::Errors, f.errSection, Errors, kErrorCount, kErrorPrefix);
  build(ParameterTables::Debug, l.debugSection, Debug, kDebugCount, kParamPrefix);

  // The debug value each diagram samples: the row whose name the settings remember.
  const QStringList debugNames = t.table(ParameterTables::Debug).names;
  // A remembered name that is not in the list gives -1, which is clamped to 0, the first debug
  // row. The Debug table therefore has to be built before these indices are taken.
  auto indexOf = [&](const SettingKey& key) {
    return std::max<int>(0, int(debugNames.indexOf(mem.readString(key))));
  };
  ctx_.state.diagramValueIndex = indexOf(parameterkeys::kDiagramValue);
  ctx_.state.testDiagramValueIndex = indexOf(parameterkeys::kTestDiagramValue);

  build(ParameterTables::DebInpsParam, l.serviceInputsSection, FirmwareLayout::kServiceInputsStart,
        l.serviceInputsCount, kParamPrefix);
  build(ParameterTables::Amps, l.ampsSection, l.ampsStart, l.ampsCount, kParamPrefix);
  build(ParameterTables::Inps, l.inputsSection, FirmwareLayout::kInputsStart,
        FirmwareLayout::kInputsCount, kParamPrefix);
  build(ParameterTables::Timers, l.timersSection, l.timersStart, l.timersCount, kParamPrefix);
  build(ParameterTables::Actu, l.motorSection, l.motorStart, l.motorCount, kParamPrefix);
  build(ParameterTables::AutoReset, QStringLiteral("autoreset"), AutoReset, kAutoResetCount,
        kParamPrefix);
  // The built flag goes in with the same record write, before announceStructure, so listeners see
  // a finished structure.
  f.built = true;
  t.setFirmware(f);
  // Group visibility, selector contents and the inversion list follow in the window.
  t.announceStructure();
}
