#pragma once

#include <QString>
#include <QVector>
#include <cstdint>

class ModbusRtuClient;
struct ReadExchange;

// A write to the module counts as done only when a read of the same registers shows the value
// sent: an echo can be a stale frame on a bad line, and a module may take a frame but keep
// another value.

// Reads `count` registers from `first` (with the client's retries) and takes the reply only when
// it holds every register asked: a short block would leave rows unknown. On failure `x.error`
// holds the user's text.
bool readWholeBlock(ModbusRtuClient& client, ReadExchange& x, uint16_t first, uint16_t count);

// One register a write sent, and the name the user knows it by.
struct SentRegister {
  uint16_t reg = 0;
  uint16_t value = 0;
  QString name;
};

// What a read-back found.
struct ReadBack {
  bool read = false;        // the block was read whole; `held` is valid
  QVector<uint16_t> held;   // the block as the module holds it
  QVector<uint16_t> equal;  // the registers sent that hold what was sent
  QString failure;          // the user's text; empty when every register sent holds its value
};

// Reads the block [first, first + count) after its writes and checks every register sent.
ReadBack readBack(ModbusRtuClient& client, uint16_t first, uint16_t count,
                  const QVector<SentRegister>& sent);

// "Значение не записано в модуль: NAME (записано 1200, в модуле 1100)".
QString notWrittenText(const QString& name, uint16_t sent, uint16_t held);
// "Запись не подтверждена чтением: " and the exchange's text.
QString notConfirmedText(const QString& error);
// Two failure texts of one step on lines of their own; either may be empty.
QString joinedFailures(const QString& first, const QString& second);
