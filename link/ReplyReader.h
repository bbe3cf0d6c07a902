#pragma once

#include <cstdint>

class Clock;
class SerialLine;

// Takes the reply to one request off the line, one of two ways:
//  - after the fixed pause (the default timing): one read of up to the reply buffer's capacity,
//    ended by the port's time-outs, within `receive`;
//  - fast: bytes are taken as they come and the reply is complete the moment it has the length
//    its function code and byte count give (rtu::replyLength), and the line then stays silent
//    for the frame gap; what comes within the gap is part of the reply window and is handed
//    on after the frame, for the checks to judge (a repeated or stale frame right behind it).
//    A reply that stops half way ends after the character time-out with what came. Once the
//    frame's length is known the reader sleeps through the line time of all but its last byte
//    rather than waking for every byte.
// With an adapter that echoes, the request's own bytes are dropped when they come back first;
// anything else is the reply.
class ReplyReader {
 public:
  ReplyReader(SerialLine& line, Clock& clock) : line_(line), clock_(clock) {}

  struct Request {
    const uint8_t* bytes = nullptr;
    int length = 0;
    bool echoed = false;  // the adapter sends the request back ahead of the reply
  };
  struct Result {
    bool arrived = false;     // false: no reply within the wait ("no reply" to the user)
    int received = 0;         // reply bytes in the buffer, the echo not counted
    bool quietAfter = false;  // fast: the frame gap of silence followed the complete frame
    // With an echoing adapter: the request's copy came back and nothing after it. A function 6
    // reply is byte for byte its request, so with an adapter that does not echo this is the
    // module's reply taken for the echo.
    bool onlyEcho = false;
  };

  // A read of `wanted` bytes (0: up to `capacity`) within `waitMs`; when it got them all, what
  // already waits behind them is taken too, up to `capacity`, for the checks to see.
  Result afterPause(const Request& request, uint8_t* reply, int capacity, uint32_t waitMs,
                    int wanted = 0);
  // `waitMs` bounds the wait for the frame; `characterTimeoutMs` (0: none) ends a reply that
  // stopped; `gapMicros` is the silence that must follow a complete frame; `characterMicros`
  // (0: unknown) the time a byte takes on the line.
  Result fast(const Request& request, uint8_t* reply, int capacity, uint32_t waitMs,
              uint32_t characterTimeoutMs, uint64_t gapMicros, uint32_t characterMicros = 0);

 private:
  // Drops the echo from the head of `bytes` (`got` of them) once it is certain; returns the
  // number of echo bytes still possible at the head (0 once it is known there is none).
  int stripEcho(const Request& request, uint8_t* bytes, int& got, bool& decided);

  Result readAfterPause(const Request& request, uint8_t* reply, int capacity, uint32_t waitMs);
  // Takes what comes within `gapMicros` after a complete frame; true when nothing did.
  bool awaitGap(uint8_t* bytes, int& got, uint64_t gapMicros);

  SerialLine& line_;
  Clock& clock_;
  bool echoTaken_ = false;  // the request's copy was dropped from the head
};
