#include "link/ReplyReader.h"

#include <algorithm>
#include <cstring>

#include "core/Clock.h"
#include "link/RtuFrame.h"
#include "link/SerialLine.h"

namespace {

// Room for an echoed request ahead of the longest reply.
constexpr int kRoom = 2 * rtu::kMaxFrame + 8;

}  // namespace

bool ReplyReader::awaitGap(uint8_t* bytes, int& got, uint64_t gapMicros) {
  // Nothing can answer in the gap, so there is nothing to wake for: the gap passes, then what
  // came meanwhile is taken.
  clock_.sleepMicros(gapMicros);
  int n = 0;
  if (got >= kRoom || line_.read(bytes + got, kRoom - got, 0, &n) == IoResult::Failed) return false;
  got += n;
  return n == 0;
}

int ReplyReader::stripEcho(const Request& request, uint8_t* bytes, int& got, bool& decided) {
  if (decided) return 0;
  const int compared = std::min(got, request.length);
  if (!std::equal(bytes, bytes + compared, request.bytes)) {
    decided = true;  // not an echo: these bytes are the reply's
    return 0;
  }
  if (got < request.length) return request.length - got;
  std::memmove(bytes, bytes + request.length, size_t(got - request.length));
  got -= request.length;
  decided = true;
  echoTaken_ = true;
  return 0;
}

ReplyReader::Result ReplyReader::afterPause(const Request& request, uint8_t* reply, int capacity,
                                            uint32_t waitMs, int wanted) {
  const int first = wanted > 0 ? std::min(wanted, capacity) : capacity;
  Result result = readAfterPause(request, reply, first, waitMs);
  if (result.arrived && result.received == first && first < capacity) {
    int n = 0;
    if (line_.read(reply + first, capacity - first, 0, &n) != IoResult::Failed)
      result.received += n;
  }
  return result;
}

ReplyReader::Result ReplyReader::readAfterPause(const Request& request, uint8_t* reply,
                                                int capacity, uint32_t waitMs) {
  Result result;
  if (!request.echoed) {
    result.arrived = line_.read(reply, capacity, waitMs, &result.received) == IoResult::Completed;
    return result;
  }
  uint8_t bytes[kRoom];
  const int room = std::min(kRoom, request.length + capacity);
  const uint32_t start = clock_.tick();
  int got = 0;
  bool decided = false;
  for (;;) {
    int n = 0;
    const uint32_t elapsed = clock_.tick() - start;
    const uint32_t left = elapsed >= waitMs ? 0 : waitMs - elapsed;
    const IoResult r = line_.read(bytes + got, room - got, left, &n);
    got += n;
    stripEcho(request, bytes, got, decided);
    if (r != IoResult::Completed) {
      result.onlyEcho = r == IoResult::Pending && echoTaken_ && got == 0;
      return result;
    }
    // The echo alone came within this read: the reply may still be on its way.
    if (got > 0 || n == 0 || clock_.tick() - start >= waitMs) break;
  }
  // Nothing but the request's own copy is no reply.
  if (echoTaken_ && got == 0) {
    result.onlyEcho = true;
    return result;
  }
  result.arrived = true;
  result.received = std::min(got, capacity);
  std::copy_n(bytes, result.received, reply);
  return result;
}

ReplyReader::Result ReplyReader::fast(const Request& request, uint8_t* reply, int capacity,
                                      uint32_t waitMs, uint32_t characterTimeoutMs,
                                      uint64_t gapMicros, uint32_t characterMicros) {
  uint8_t bytes[kRoom];
  const uint32_t start = clock_.tick();
  int got = 0;
  bool decided = !request.echoed;
  Result result;
  for (;;) {
    const int echoLeft = stripEcho(request, bytes, got, decided);
    const int need = std::min(
        kRoom, echoLeft > 0 ? got + echoLeft : rtu::replyLength(request.bytes, bytes, got));
    if (got >= need) {
      result.quietAfter = awaitGap(bytes, got, gapMicros);
      break;
    }
    const uint32_t elapsed = clock_.tick() - start;
    if (elapsed >= waitMs) break;
    // Once a frame has begun (the echo or the reply), a silence longer than a character
    // time-out ends it; before that the module's turnaround may take the whole wait.
    const bool begun = got > 0;
    const uint32_t left = waitMs - elapsed;
    // The rest of a frame under way comes a character time a byte: what is there is taken, and
    // the line time of all but the last of the rest is slept through at once. The sleep is part
    // of the character time-out, which keeps at least 2 ms of its own to notice a frame that
    // stopped.
    uint64_t slept = 0;
    if (begun && characterMicros > 0 && need - got > 1) {
      int n = 0;
      if (line_.read(bytes + got, need - got, 0, &n) == IoResult::Failed) return result;
      got += n;
      if (got >= need) continue;
      uint64_t cap = uint64_t(left) * 1000;
      if (characterTimeoutMs > 0)
        cap = std::min<uint64_t>(cap, characterTimeoutMs > 2 ? (characterTimeoutMs - 2) * 1000 : 0);
      slept = std::min(cap, uint64_t(need - got - 1) * characterMicros);
      clock_.sleepMicros(slept);
    }
    uint32_t wait = left;
    if (begun && characterTimeoutMs > 0)
      wait = std::min(left, uint32_t((uint64_t(characterTimeoutMs) * 1000 - slept + 999) / 1000));
    int n = 0;
    const IoResult r = line_.read(bytes + got, need - got, wait, &n);
    if (r == IoResult::Failed) return result;
    got += n;
    // The port ended the read on a silence (its interval time-out), or nothing came within the
    // character time-out: the frame has stopped short.
    if ((r == IoResult::Completed && got > 0 && got < need) || (n == 0 && begun)) break;
  }
  if (got == 0) {
    result.onlyEcho = echoTaken_;
    return result;
  }
  result.arrived = true;
  result.received = std::min(got, capacity);
  std::copy_n(bytes, result.received, reply);
  return result;
}
