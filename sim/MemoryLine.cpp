#include "sim/MemoryLine.h"

#include <algorithm>

#include "link/LineTiming.h"
#include "sim/SimBus.h"

MemoryLine::MemoryLine(SimBus& bus, Clock& clock) : TimedSerialLine(clock), bus_(bus) {
  bus_.setClock(clock);
}

bool MemoryLine::open(const QString& device) {
  // A path that names no port fails as the system fails it: an empty one, and on Windows the
  // device prefix of an empty port name with no number after it.
  if (absent_ || device.isEmpty() || device == QLatin1String("\\\\.\\COM")) {
    error_ = QStringLiteral("The system cannot find the file specified.");
    return false;
  }
  open_ = true;
  ++openCount_;
  return true;
}

void MemoryLine::close() {
  open_ = false;
  incoming_.clear();
}

bool MemoryLine::applyLineSettings(const LineSettings& settings) {
  if (!open_ || unplugged_ || rejectSettings_) {
    error_ = QStringLiteral("The parameter is incorrect.");
    return false;
  }
  if (settings.baudRate) settings_.baudRate = settings.baudRate;
  if (settings.parity) settings_.parity = settings.parity;
  settings_.twoStopBits = settings.twoStopBits;
  return true;
}

void MemoryLine::discardInput() {
  // Only what has already arrived; bytes still on their way (a late reply) come in later.
  const uint64_t now = clock_.tickMicros();
  std::erase_if(incoming_, [&](const Arrival& a) { return arrived(a, now); });
}

bool MemoryLine::arrived(const Arrival& a, uint64_t nowUs) const {
  // With no turnaround and no line time a reply would be due the instant its request left, or
  // on a real clock a moment before the port is next looked at: it is still on its way until
  // somebody waits for it.
  if (holdingReply_ && a.reply && a.request == requestCount_) return false;
  return a.atUs <= nowUs;
}

uint32_t MemoryLine::charTimeMicros() const {
  if (emulatedBaud_ <= 0) return 0;
  // A character takes the bits the port was set to send; a parity it was not told is the
  // module's.
  LineSettings character = settings_;
  if (!character.parity) character.parity = bus_.module().lineFormat().parity;
  return uint32_t(uint64_t(linetime::bitsPerCharacter(character)) * 1'000'000ULL /
                  uint64_t(emulatedBaud_));
}

void MemoryLine::schedule(const QByteArray& bytes, uint64_t startUs, bool reply) {
  const uint64_t charUs = charTimeMicros();
  for (int i = 0; i < bytes.size(); ++i) {
    const uint64_t due = startUs + charUs * uint64_t(reply ? i + 1 : 1);
    const Arrival a{due, uint8_t(bytes[i]), requestCount_, reply};
    const auto at = std::upper_bound(incoming_.begin(), incoming_.end(), a.atUs,
                                     [](uint64_t t, const Arrival& x) { return t < x.atUs; });
    incoming_.insert(at, a);
  }
}

IoResult MemoryLine::write(const uint8_t* data, int size, uint32_t waitMs) {
  if (!open_ || unplugged_) {
    error_ = QStringLiteral("The device does not recognize the command.");
    return IoResult::Failed;
  }
  ++requestCount_;
  const uint64_t sendUs = uint64_t(charTimeMicros()) * uint64_t(size);
  if (waitMs > 0 && sendUs > uint64_t(waitMs) * 1000) {
    // The request is still leaving when the caller stops waiting: it is cut off.
    clock_.sleep(waitMs);
    return IoResult::Pending;
  }
  const QByteArray request(reinterpret_cast<const char*>(data), size);
  clock_.sleepMicros(sendUs);
  // An echoing adapter hands the request back once it has left, in one piece as a USB adapter
  // passes on what its receiver heard, ahead of any reply.
  if (bus_.adapterEcho()) schedule(request, clock_.tickMicros(), false);
  holdingReply_ = true;
  const SimBus::Reply reply = bus_.respond(request, settingsHeard_ ? &settings_ : nullptr);
  const uint64_t start = clock_.tickMicros() + 1000ULL * (turnaroundMs_ + reply.extraDelayMs);
  schedule(reply.bytes, start, true);
  if (reply.repeatAfterMs > 0 && !reply.bytes.isEmpty()) {
    const uint64_t end = start + uint64_t(charTimeMicros()) * uint64_t(reply.bytes.size());
    schedule(reply.bytes, end + 1000ULL * reply.repeatAfterMs, true);
  }
  return IoResult::Completed;
}

int MemoryLine::takeAvailable(uint8_t* buffer, int maxBytes) {
  if (!open_ || unplugged_) return -1;
  const uint64_t now = clock_.tickMicros();
  int n = 0;
  while (n < maxBytes && !incoming_.empty() && arrived(incoming_.front(), now)) {
    buffer[n++] = incoming_.front().byte;
    incoming_.pop_front();
  }
  return n;
}

TimedSerialLine::Wait MemoryLine::waitReadable(uint32_t ms) {
  if (!open_ || unplugged_) return Wait::Failed;
  holdingReply_ = false;
  const uint64_t now = clock_.tickMicros();
  if (!incoming_.empty()) {
    const uint64_t until = incoming_.front().atUs > now ? incoming_.front().atUs - now : 0;
    if (until <= uint64_t(ms) * 1000) {
      clock_.sleepMicros(until);
      return Wait::Readable;
    }
  }
  clock_.sleep(ms);
  return Wait::TimedOut;
}
