/*
 * Watches the bus exchanges. Values read and values written successfully fill a map of the last
 * known value for each slave and register. Each write frame becomes one journal line of old and
 * new values, with the password masked, and then goes to the listener.
 */
#include "link/WriteJournal.h"

#include <QStringList>

#include "core/SessionJournal.h"
#include "link/ModbusTexts.h"
#include "registers/ModuleRegisters.h"

void WriteJournal::setListener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void WriteJournal::registersRead(uint8_t slave, uint16_t first, const uint16_t* values, int count) {
  std::lock_guard lock(mutex_);
  // first + i wraps within uint16_t, the same as the register address in the frame.
  for (int i = 0; i < count; ++i) known_[key(slave, uint16_t(first + i))] = values[i];
}

void WriteJournal::registersWritten(uint8_t slave, uint16_t first, const uint16_t* values,
                                    int count, const ModbusResult& result) {
  const bool ok = result.ok();
  QVector<WrittenRegister> written;
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) {
      const uint16_t address = uint16_t(first + i);
      const auto it = known_.find(key(slave, address));
      written.append(
          {address, it == known_.end() ? std::nullopt : std::optional(it->second), values[i]});
      // A failed write keeps the old known value, so the next line still shows what the register
      // held before.
      if (ok) known_[key(slave, address)] = values[i];
    }
    // The listener is copied under the lock and called after the lock is released, so a listener
    // that calls setListener does not block on the mutex.
    listener = listener_;
  }
  QStringList parts;
  // Address 0 is the Modbus broadcast, which also reaches the module, so the password is masked
  // there as well.
  const bool toModule = slave == client_.moduleAddress() || slave == 0;
  for (const WrittenRegister& r : written) {
    if (toModule && r.address == modulemap::MotorPassword) {
      parts << QStringLiteral("рег. %1: ***").arg(r.address);
      continue;
    }
    const QString value = QString::number(r.value);
    parts << QStringLiteral("рег. %1: %2")
                 .arg(r.address)
                 .arg(r.old ? QString::number(*r.old) + QStringLiteral(" -> ") + value : value);
  }
  QString line =
      QStringLiteral("Запись в устройство %1: ").arg(slave) + parts.join(QStringLiteral("; "));
  const QString error = modbusText(result);
  if (!ok) line += QStringLiteral(" [не выполнена: %1]").arg(error);
  journal_.append(line);
  if (listener) listener(slave, written, ok, error);
}
