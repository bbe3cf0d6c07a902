/*
 * Reads and writes the unit's protection block and motor voltage type over Modbus. registers()
 * builds an empty layout from the firmware version and table layout. readOnce fills that layout
 * with one pass of block reads, and readOwn repeats the pass until two consecutive passes agree.
 * write sends one block with retries, then reads it back, so Written means the module holds
 * exactly what was sent.
 */
#include "bench/UnitValuesIo.h"

#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "params/ParameterTables.h"
#include "registers/ModuleRegisters.h"

UnitValues UnitValuesIo::registers() const {
  const int version = ctx_.link().flags.firmwareVersion;
  const FirmwareLayout layout = ctx_.params().tables().firmware().layout;
  const int n = UnitValues::protectionCount(version);
  UnitValues u;
  u.times.first = layout.timersStart;
  u.times.values.resize(n);
  u.currents.first = layout.motorStart;
  u.currents.values.resize(n);
  // The attempt count is one register past the end of the n current thresholds. With motorStart 40
  // and n 3, the currents are at 40..42 and attempts is read at 44.
  u.attempts.first = uint16_t(layout.motorStart + n + 1);
  u.attempts.values.resize(1);
  // 0 only marks that the register exists; readOnce replaces it with the value read.
  u.motorType = version >= 200 ? 0 : -1;
  return u;
}

std::optional<QVector<uint16_t>> UnitValuesIo::readBlock(uint16_t first, int count,
                                                         QString* error) {
  ReadExchange x;
  if (!modbus::readModuleRegisters(ctx_.link().client, x, first, uint16_t(count))) {
    *error = x.error;
    return std::nullopt;
  }
  // Only the first count registers of the exchange are taken.
  return QVector<uint16_t>(x.registers.begin(), x.registers.begin() + count);
}

std::optional<UnitValues> UnitValuesIo::readOnce(const UnitValues& layout, QString* why) {
  UnitValues u = layout;
  for (UnitValues::Block* b : {&u.times, &u.currents, &u.attempts}) {
    const std::optional<QVector<uint16_t>> values = readBlock(b->first, b->values.size(), why);
    if (!values) return std::nullopt;
    b->values = *values;
  }
  if (u.motorType >= 0) {
    const std::optional<QVector<uint16_t>> type = readBlock(modulemap::MotorVoltageType, 1, why);
    if (!type) return std::nullopt;
    u.motorType = type->first();
  }
  return u;
}

std::optional<UnitValues> UnitValuesIo::readOwn(QString* why) {
  const UnitValues layout = registers();
  std::optional<UnitValues> last;
  for (int i = 0; i < kReads; ++i) {
    QString error;
    const std::optional<UnitValues> now = readOnce(layout, &error);
    if (!now) {
      *why = error;
      last.reset();  // agreement is between two reads in a row
      continue;
    }
    if (last && *last == *now) return now;
    last = now;
  }
  // why is never cleared, so it keeps the error of the latest failed read. The disagreement text
  // appears only when every read succeeded, assuming the caller passed an empty why.
  if (why->isEmpty()) *why = QStringLiteral("два чтения подряд дали разные значения");
  return std::nullopt;
}

UnitValuesIo::Outcome UnitValuesIo::write(const UnitValues::Block& block, QVector<uint16_t>* held,
                                          QString* error) {
  WriteExchange x;
  ModbusRtuClient& client = ctx_.link().client;
  const uint16_t count = uint16_t(block.values.size());
  if (!modbus::withRetries([&] {
        return modbus::writeModuleRegisters(client, x, block.first, block.values.data(), count);
      })) {
    *error = x.error;
    return Outcome::WriteFailed;
  }
  const std::optional<QVector<uint16_t>> back = readBlock(block.first, count, error);
  if (!back) return Outcome::ReadBackFailed;
  // A write the module accepted but shows with other values is Differs; those values go to held.
  if (*back == block.values) return Outcome::Written;
  *held = *back;
  return Outcome::Differs;
}
