#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "link/SerialLine.h"

class SettingsStore;
struct SettingKey;

// The `connect` keys of mem.ini as the link uses them. Every call reads the store afresh, so
// a value changed in a dialog applies to the next exchange (timing, address) or the next open
// of the port (line settings, time-outs).
class LinkSettings {
 public:
  explicit LinkSettings(const SettingsStore& mem) : mem_(mem) {}

  // send, sleep and receive of one exchange, in milliseconds.
  struct Timing {
    uint32_t send, sleep, receive;
  };
  Timing timing() const;
  // What one exchange takes from mem.ini, read at once under the store's lock: a save in the
  // middle of an exchange applies whole to the next one, never half to this one.
  struct Exchange {
    Timing timing;
    uint32_t drainMs;
    bool fast, echo;
    PortTimeouts timeouts;
    uint8_t moduleAddress;
  };
  Exchange exchange() const;
  // With the fixed pause, a block whose request and reply together take longer on the line than
  // sleep + receive is never answered in time: by how many ms it does not fit, 0 when it fits
  // (or the exchange is fast). `lineMs` gets the line time.
  uint32_t blockShortfallMs(int requestBytes, int replyBytes, uint32_t* lineMs = nullptr) const;
  // The quiet the line must keep after a failed exchange (drain), in milliseconds.
  uint32_t drainMs() const;
  // "Быстрый обмен" and "Эхо адаптера"; any value but 1 is off.
  bool fastExchange() const;
  bool adapterEcho() const;
  // The module's slave address: the low 8 bits of adr (default 100).
  uint8_t moduleAddress() const;
  // The device path of the port named by connect/port.
  QString devicePath() const;
  LineSettings lineSettings() const;
  PortTimeouts timeouts() const;
  // A timing of linkkeys::kTimingKeys, in milliseconds: the value mem.ini holds when it is a
  // number within the key's range, else the key's default; a value refused never reaches the
  // line.
  uint32_t milliseconds(const SettingKey& key) const;
  // One text for each timing mem.ini holds out of its range (or not as a number), naming the
  // key, the value, the range and the default used instead.
  QStringList refusals() const;

  // The device path for a port name of mem.ini: a name HOST:PORT (a serial device server) as
  // it stands, a serial port's as the system line names it (systemSerialDevicePath).
  static QString devicePath(const QString& portName);
  // A serial device server's address in a port name: "192.168.0.10:4001", "box.local:4001",
  // "[fe80::1]:4001". False for every serial port name.
  struct NetworkPort {
    QString host;
    quint16 port = 0;
  };
  static bool isNetworkPort(const QString& portName, NetworkPort* address = nullptr);

 private:
  const SettingsStore& mem_;
};
