/*
 * Wraps the Modbus client's read, write-one and write-many calls so that each result lands in a
 * ReadExchange or WriteExchange. A failure becomes the user's text, and an exception reply's code
 * is kept. withRetries repeats an attempt and publishes the try number through currentAttempt. The
 * address-setting helpers fill the exchange's request fields, then call a single-attempt operation
 * once or inside withRetries.
 */
#include "link/Exchange.h"

#include <algorithm>

#include "link/ModbusRtuClient.h"
#include "link/ModbusTexts.h"

namespace modbus {

thread_local int currentAttempt = 0;

bool withRetries(const std::function<bool()>& attempt) {
  // Saved and restored so that a retry loop nested inside an attempt leaves the outer loop's try
  // number as it found it.
  const int outer = currentAttempt;
  bool ok = false;
  for (int i = 0; i < kAttempts && !ok; ++i) {
    currentAttempt = i + 1;
    ok = attempt();
  }
  currentAttempt = outer;
  return ok;
}

namespace {

// Keeps the failure in the user's words; true on success.
template <class X>
bool noted(X& x, const ModbusResult& r) {
  if (r.ok()) return true;
  // errorCode changes only on an exception reply, so after a timeout it still holds an earlier
  // exception's code.
  x.error = modbusText(r);
  if (r.code == ModbusResult::Code::Exception) x.errorCode = r.exceptionCode;
  return false;
}

bool readInto(ModbusRtuClient& client, ReadExchange& x, uint32_t probeWaitMs) {
  const ModbusResult r = client.read(x.slaveAddress, x.firstRegister, x.registerCount,
                                     x.registers.data(), probeWaitMs);
  // On failure registers and decodedCount are untouched and still describe the last good reply.
  if (r.ok()) x.decodedCount = uint8_t(r.count);
  return noted(x, r);
}

}  // namespace

bool readRegisters(ModbusRtuClient& client, ReadExchange& x) { return readInto(client, x, 0); }

bool probeRegisters(ModbusRtuClient& client, ReadExchange& x, uint32_t waitMs) {
  // 0 is what readRegisters passes for the ordinary timed read, so the clamp keeps a probe given
  // waitMs 0 from becoming one.
  return readInto(client, x, std::max<uint32_t>(1, waitMs));
}

bool writeRegisters(ModbusRtuClient& client, WriteExchange& x) {
  return noted(x,
               client.writeMany(x.slaveAddress, x.firstRegister, x.values.data(), x.registerCount));
}

bool writeRegister(ModbusRtuClient& client, WriteExchange& x) {
  return noted(x, client.writeOne(x.slaveAddress, x.firstRegister, x.values[0]));
}

bool readModuleRegisters(ModbusRtuClient& client, ReadExchange& x, uint16_t first, uint16_t count) {
  return readRegistersAt(client, x, client.moduleAddress(), first, count);
}

bool readRegistersAt(ModbusRtuClient& client, ReadExchange& x, uint8_t slave, uint16_t first,
                     uint16_t count) {
  x.slaveAddress = slave;
  x.firstRegister = first;
  x.registerCount = count;
  // x is captured by reference, so the caller sees the last attempt's error or reply.
  return withRetries([&] { return readRegisters(client, x); });
}

bool writeRegisterAtRetry(ModbusRtuClient& client, WriteExchange& x, uint8_t slave, uint16_t reg,
                          uint16_t value) {
  x.slaveAddress = slave;
  x.firstRegister = reg;
  x.registerCount = 1;
  x.values[0] = value;
  return withRetries([&] { return writeRegisters(client, x); });
}

bool writeModuleRegister(ModbusRtuClient& client, WriteExchange& x, uint16_t reg, uint16_t value) {
  x.slaveAddress = client.moduleAddress();
  x.firstRegister = reg;
  x.registerCount = 1;
  x.values[0] = value;
  return writeRegister(client, x);
}

bool writeModuleRegisters(ModbusRtuClient& client, WriteExchange& x, uint16_t first,
                          const uint16_t* values, uint16_t count) {
  x.slaveAddress = client.moduleAddress();
  x.firstRegister = first;
  x.registerCount = count;
  std::copy_n(values, std::min<int>(count, int(x.values.size())), x.values.begin());
  return writeRegisters(client, x);
}

}  // namespace modbus
