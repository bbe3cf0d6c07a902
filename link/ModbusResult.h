#pragma once

#include <cstdint>

// What one exchange of the client came to: a code, and what a caller needs besides the
// registers themselves. The user's words for it are one table above the client
// (modbusText); the client itself builds no text.
struct ModbusResult {
  enum class Code : uint8_t {
    Ok,
    PortLost,       // the request could not be started: the port has gone (and is closed)
    SendFailed,     // the request did not leave in time
    NoReply,        // nothing, or not enough, came back in time
    WrongAddress,   // a reply from another slave
    Exception,      // the slave refused with `exceptionCode`
    BadCrc,         //
    WrongLength,    // more registers than asked, half a register, a short echo
    EchoDiffers,    // a write echo that is not the request's
    BadCount,       // refused before the bus: no registers, or more than a frame carries
    BroadcastRead,  // refused before the bus: nobody answers a read of address 0
  };
  Code code = Code::Ok;
  bool write = false;         // a write's: two failures read differently for a write
  uint8_t exceptionCode = 0;  // of an exception reply
  uint16_t count = 0;         // the registers read or written; the count refused
  // NoReply of a function 6 write with "Эхо адаптера" on: the request's copy came back and
  // nothing else. Its reply is that very copy, so the adapter may well not echo at all.
  bool onlyRequestCopy = false;
  // Exception: a whole exception frame came back, the module's own answer to this request, and
  // the line is in step.
  bool answered = false;

  bool ok() const { return code == Code::Ok; }
  explicit operator bool() const { return ok(); }
};
