#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "link/ModbusResult.h"
#include "link/RtuFrame.h"

class ModbusRtuClient;

// What the operations keep of one read: the request, the registers of the last good reply, and
// the last failure in the user's words (modbusText).
struct ReadExchange {
  uint8_t slaveAddress = 0;
  uint16_t firstRegister = 0;
  uint16_t registerCount = 0;
  QString error;                                         // left as it was on success
  std::array<uint16_t, rtu::kMaxReadCount> registers{};  // values of the last good reply
  uint8_t decodedCount = 0;  // registers in it: a good reply holds exactly the count asked
  uint16_t errorCode = 0;    // code byte of the last exception reply
};

// The same of one write (function 16, or 6 for the first value alone).
struct WriteExchange {
  uint8_t slaveAddress = 0;
  std::array<uint16_t, rtu::kMaxWriteCount> values{};
  uint16_t firstRegister = 0;
  uint16_t registerCount = 0;
  QString error;
  uint16_t errorCode = 0;
};

// The operations' calls on the client: the module's address from mem.ini, the retry policy and
// the user's text of a failure, on top of its read / write-one / write-many.
namespace modbus {

// The retry policy of every caller: up to kAttempts tries, stopping at the first success.
constexpr int kAttempts = 5;
bool withRetries(const std::function<bool()>& attempt);
// The attempt of the innermost retry loop running on this thread, from 1; 0 outside any. The
// client tells the frame observer with it which try a frame was.
extern thread_local int currentAttempt;

// One attempt each, at the exchange's own address.
bool readRegisters(ModbusRtuClient& client, ReadExchange& x);
bool writeRegisters(ModbusRtuClient& client, WriteExchange& x);  // function 16
bool writeRegister(ModbusRtuClient& client, WriteExchange& x);   // function 6, values[0]
// A read that takes its reply the moment it is complete, within `waitMs` for the whole reply.
bool probeRegisters(ModbusRtuClient& client, ReadExchange& x, uint32_t waitMs);

// At the module's address (connect/adr); reads retried.
bool readModuleRegisters(ModbusRtuClient& client, ReadExchange& x, uint16_t first, uint16_t count);
bool readRegistersAt(ModbusRtuClient& client, ReadExchange& x, uint8_t slave, uint16_t first,
                     uint16_t count);
// One register with function 16; retried.
bool writeRegisterAtRetry(ModbusRtuClient& client, WriteExchange& x, uint8_t slave, uint16_t reg,
                          uint16_t value);
// One attempt: one register with function 6, a block with function 16.
bool writeModuleRegister(ModbusRtuClient& client, WriteExchange& x, uint16_t reg, uint16_t value);
bool writeModuleRegisters(ModbusRtuClient& client, WriteExchange& x, uint16_t first,
                          const uint16_t* values, uint16_t count);

}  // namespace modbus
