#pragma once

#include <cstdint>
#include <functional>

#include "link/BusFrame.h"
#include "link/LinkSettings.h"
#include "link/ModbusResult.h"
#include "link/ReplyReader.h"
#include "link/RtuFrame.h"

class Clock;
class SerialLine;
class SerialPortLink;
class SettingsStore;

// Told of every exchange that reached the bus; called on the exchanging thread, under the
// port lock, so it must be quick.
class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // A read reply that passed every check.
  virtual void registersRead(uint8_t slave, uint16_t first, const uint16_t* values, int count) = 0;
  // A write frame, done or not.
  virtual void registersWritten(uint8_t slave, uint16_t first, const uint16_t* values, int count,
                                const ModbusResult& result) = 0;
};

// Modbus RTU master: one exchange of function 3, 6 or 16 at a time on the shared port, with the
// reply checks (RtuFrame), each returning what it came to. Texts for the user, the module's
// address and the retry policy belong to the callers (link/Exchange.h). Each exchange takes one
// snapshot of the link's settings in mem.ini, so a save in its middle applies to the next one.
class ModbusRtuClient {
 public:
  ModbusRtuClient(SerialPortLink& port, const SettingsStore& mem, Clock& clock);

  // Function 3: `count` registers from `first` into `values`, which a failed read leaves as they
  // were. `probeWaitMs` other than 0 makes it a probe: the reply is taken the moment it is
  // complete, within that whole wait, whatever "Быстрый обмен" says (the search for modules).
  ModbusResult read(uint8_t slave, uint16_t first, uint16_t count, uint16_t* values,
                    uint32_t probeWaitMs = 0);
  // Function 6.
  ModbusResult writeOne(uint8_t slave, uint16_t reg, uint16_t value);
  // Function 16; a block a frame cannot carry whole is refused, never cut short.
  ModbusResult writeMany(uint8_t slave, uint16_t first, const uint16_t* values, uint16_t count);

  // Address 0 is the broadcast: a write to it is taken by every slave and answered by none, so
  // it succeeds once sent; a read of it is refused before anything is sent.
  static constexpr uint8_t kBroadcastAddress = 0;
  // The module's slave address in mem.ini (connect/adr), for the callers' requests.
  uint8_t moduleAddress() const { return settings_.moduleAddress(); }

  void setObserver(ExchangeObserver* observer) { observer_ = observer; }
  // Told of every frame exchange, failed ones included (the traffic monitor, --trace).
  void setFrameObserver(FrameObserver* observer) { frameObserver_ = observer; }

 private:
  // Makes the line ready for a request: what it holds goes; after a failure the line must
  // first fall quiet, and in fast exchange the frame gap since the last byte must have passed.
  void prepareLine(SerialLine& line, const LinkSettings::Exchange& s, bool fast,
                   const LineSettings& lineSettings);
  // Notes a failure: the next exchange waits for the line to fall quiet first.
  ModbusResult failed(ModbusResult::Code code, bool write);
  // One request and its reply on the line, whatever the function: the send, the pause, the
  // reply up to its capacity, its checks, and the recovery after a failure. What differs
  // between a read and a write is said by the transaction.
  struct Transaction {
    const uint8_t* request = nullptr;
    int requestLength = 0;
    // With the fixed pause the read ends once it has this many bytes (0: by the port's
    // time-outs); what already waits behind them is taken too.
    int replyLength = 0;
    bool write = false;  // a write: its failure texts, and a failed send keeps the port
    // The reply's checks on `received` bytes; sets the exception code of an exception reply.
    std::function<rtu::Verdict(const uint8_t* reply, int received, uint8_t& exceptionCode)> check;
    // Told of the outcome under the port lock, before the frame observer.
    std::function<void(const ModbusResult&)> done;
    uint32_t probeWaitMs = 0;  // a probe: fast, with this whole wait
  };
  ModbusResult transact(const Transaction& t);
  // A write request already encoded: the echo checked, the observer told.
  ModbusResult write(const uint8_t* request, int length, uint8_t slave, uint16_t first,
                     const uint16_t* values, uint16_t count);
  // The reply to the request just sent, in the exchange's timing.
  ReplyReader::Result takeReply(const Transaction& t, SerialLine& line, uint8_t* reply,
                                int capacity, const LinkSettings::Exchange& s, bool fast,
                                const LineSettings& lineSettings);

  // Tells the frame observer of an exchange that began at `startedAt`.
  void traced(const ModbusResult& result, const uint8_t* request, int requestLength,
              const uint8_t* reply, int replyLength, uint32_t startedAt);

  SerialPortLink& port_;
  LinkSettings settings_;
  Clock& clock_;
  ExchangeObserver* observer_ = nullptr;
  FrameObserver* frameObserver_ = nullptr;
  // Under the port lock: the last exchange failed at failedAt_.
  bool recoveryPending_ = false;
  uint32_t failedAt_ = 0;
  uint32_t recoveryQuietMs_ = 0;  // the quiet the next exchange waits for then
  uint64_t lastByteMicros_ = 0;   // the end of the last exchange on the line
};
