/*
 * Renders a UnitValues as one line: each block's values are joined by spaces, and the motor
 * voltage name is added only when motorType is not negative.
 */
#include "bench/UnitValues.h"

#include <QStringList>

#include "params/TableTransfer.h"

QString blockText(const QVector<uint16_t>& values) {
  QStringList out;
  for (uint16_t v : values) out << QString::number(v);
  return out.join(' ');
}

QString UnitValues::text(const SettingsStore& mem) const {
  QString out =
      QStringLiteral("времена %1, токи %2, попыток %3")
          .arg(blockText(times.values), blockText(currents.values), blockText(attempts.values));
  if (motorType >= 0)
    out += QStringLiteral(", напряжение мотора ") + TableTransfer::motorVoltageName(mem, motorType);
  return out;
}
