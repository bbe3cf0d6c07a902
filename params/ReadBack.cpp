/*
 * Confirms writes by reading back. readWholeBlock turns a short reply into a failure, readBack
 * compares each register sent with the block as the module holds it, and the text helpers build
 * the messages the user sees.
 */
#include "params/ReadBack.h"

#include <QStringList>

#include "link/Exchange.h"
#include "link/ModbusRtuClient.h"

bool readWholeBlock(ModbusRtuClient& client, ReadExchange& x, uint16_t first, uint16_t count) {
  if (!modbus::readModuleRegisters(client, x, first, count)) return false;
  // The exchange itself succeeded here, but fewer registers were decoded than were asked for, so
  // the text is set here.
  if (x.decodedCount >= count) return true;
  x.error = QStringLiteral("Ошибка получения результата из модуля");
  return false;
}

ReadBack readBack(ModbusRtuClient& client, uint16_t first, uint16_t count,
                  const QVector<SentRegister>& sent) {
  ReadBack out;
  ReadExchange x;
  if (!readWholeBlock(client, x, first, count)) {
    out.failure = notConfirmedText(x.error);
    return out;
  }
  out.read = true;
  // held keeps exactly count registers. A sent register outside the block reads as 0 through
  // value(), so it counts as a mismatch unless 0 was sent.
  out.held = QVector<uint16_t>(x.registers.begin(), x.registers.begin() + count);
  QStringList mismatches;
  for (const SentRegister& s : sent) {
    const uint16_t held = out.held.value(s.reg - first);
    if (held == s.value)
      out.equal.append(s.reg);
    else
      mismatches << notWrittenText(s.name, s.value, held);
  }
  // One line per mismatch; empty when every register sent holds its value, which is how callers
  // tell success.
  out.failure = mismatches.join(QLatin1Char('\n'));
  return out;
}

QString notWrittenText(const QString& name, uint16_t sent, uint16_t held) {
  return QStringLiteral("Значение не записано в модуль: %1 (записано %2, в модуле %3)")
      .arg(name, QString::number(sent), QString::number(held));
}

QString notConfirmedText(const QString& error) {
  return QStringLiteral("Запись не подтверждена чтением: ") + error;
}

QString joinedFailures(const QString& first, const QString& second) {
  if (first.isEmpty()) return second;
  if (second.isEmpty()) return first;
  return first + QLatin1Char('\n') + second;
}
