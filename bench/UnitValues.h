#pragma once

#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

class SettingsStore;

// What the production test changes in the unit under test and must put back: the protection
// block (the first N times of the timers table, the first N current thresholds of the motor
// table, the attempt count after them; N = 3 from firmware 200 on, 4 before) and the motor
// voltage type (register 119, from firmware 200 on).
struct UnitValues {
  struct Block {
    uint16_t first = 0;
    QVector<uint16_t> values;
    bool operator==(const Block&) const = default;
  };
  Block times;
  Block currents;
  Block attempts;
  int motorType = -1;  // -1: the firmware has no such register
  bool operator==(const UnitValues&) const = default;

  static int protectionCount(int firmwareVersion) { return firmwareVersion >= 200 ? 3 : 4; }
  // "времена 1000 1000 500, токи 900 1000 1100, попыток 3, напряжение мотора 220V"
  QString text(const SettingsStore& mem) const;
};

// "1000 1000 500": the values of a block as the rows and messages give them.
QString blockText(const QVector<uint16_t>& values);
