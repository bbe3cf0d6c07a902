/*
 * Applies the PortTimeouts rules over two primitives, takeAvailable and waitReadable. Each loop
 * pass takes what has arrived, then works out the nearest deadline. It then sleeps in waitReadable
 * no longer than that deadline. Port deadlines end a read as Completed; the caller's waitMs ends
 * it as Pending.
 */
#include "link/SerialLine.h"

#include <algorithm>

bool TimedSerialLine::applyTimeouts(const PortTimeouts& timeouts) {
  if (!isOpen()) return false;
  timeouts_ = timeouts;
  return true;
}

IoResult TimedSerialLine::read(uint8_t* buffer, int maxBytes, uint32_t waitMs, int* received) {
  *received = 0;
  if (!isOpen()) return IoResult::Failed;
  const uint32_t start = clock_.tick();
  // Example: readTotalPerByte 0 and readTotalConstant 1000 give 1000 ms for any size. When both
  // are 0 the limit is 0, which means no total limit.
  const uint64_t totalLimit =
      uint64_t(timeouts_.readTotalPerByte) * uint64_t(maxBytes) + timeouts_.readTotalConstant;
  uint32_t lastByteAt = start;
  int got = 0;
  for (;;) {
    const int n = takeAvailable(buffer + got, maxBytes - got);
    if (n < 0) return IoResult::Failed;
    const uint32_t now = clock_.tick();
    if (n > 0) {
      got += n;
      lastByteAt = now;
      *received = got;
    }
    if (got >= maxBytes) return IoResult::Completed;

    // Time left until the port itself completes the read, and until the caller gives up.
    uint64_t toCompletion = UINT64_MAX;
    if (totalLimit > 0) {
      const uint32_t elapsed = now - start;
      toCompletion = elapsed >= totalLimit ? 0 : totalLimit - elapsed;
    }
    // The interval clock runs only once a byte has come, so an empty line is ended by the total
    // limit or waitMs.
    if (got > 0 && timeouts_.readInterval > 0) {
      const uint32_t quiet = now - lastByteAt;
      const uint64_t left = quiet >= timeouts_.readInterval ? 0 : timeouts_.readInterval - quiet;
      toCompletion = std::min(toCompletion, left);
    }
    if (toCompletion == 0) return IoResult::Completed;
    const uint32_t elapsed = now - start;
    if (elapsed >= waitMs) return IoResult::Pending;
    const uint32_t toGiveUp = waitMs - elapsed;
    const uint32_t wait = uint32_t(std::min<uint64_t>(toCompletion, toGiveUp));
    if (waitReadable(wait) == Wait::Failed) return IoResult::Failed;
  }
}

void TimedSerialLine::drainUntilQuiet(uint32_t quietMs, uint32_t quietSince) {
  if (!isOpen()) return;
  const uint32_t start = clock_.tick();
  uint32_t lastByteAt = quietSince;
  uint8_t scratch[256];
  for (;;) {
    const int n = takeAvailable(scratch, int(sizeof scratch));
    if (n < 0) return;
    const uint32_t now = clock_.tick();
    if (n > 0) {
      lastByteAt = now;
      // Reading again at once empties a full buffer without a wait. Only an empty take measures
      // quiet.
      continue;  // empty what is there before waiting
    }
    const uint32_t quiet = now - lastByteAt;
    // The second test bounds a line that never falls silent to quietMs + kMaxDrainMs from the
    // call.
    if (quiet >= quietMs || now - start >= quietMs + kMaxDrainMs) return;
    if (waitReadable(quietMs - quiet) == Wait::Failed) return;
  }
}
