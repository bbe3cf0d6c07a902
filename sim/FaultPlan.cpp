/*
 * Decides, for each reply frame of the simulated bus, whether one fault applies and rewrites the
 * frame to show it. apply() counts the reply, works out which registers the request touched, and
 * asks pick() to walk the rules in order; the first rule that fires sets the fault. Short and
 * Empty build their cut-down frame before anything is counted, and drop the fault when there is
 * nothing to cut. Frames that are changed get a fresh CRC through withCrc(), except Crc, which
 * spoils the existing one.
 */
#include "sim/FaultPlan.h"

#include <algorithm>
#include <cstring>

#include "link/ModbusCrc.h"

namespace {

// Indexed by FaultKind, so the order must follow the enum; name() and parse() both depend on it.
constexpr const char* kNames[kFaultKindCount] = {
    "drop", "late", "crc", "address", "exception", "garbage", "short", "twice", "empty"};

// Big-endian, as Modbus sends it; the caller must make sure that bytes at and at + 1 exist.
uint16_t word(const QByteArray& frame, int at) {
  return uint16_t(uint8_t(frame[at]) << 8 | uint8_t(frame[at + 1]));
}

}  // namespace

const char* FaultPlan::name(FaultKind kind) { return kNames[size_t(kind)]; }

std::optional<FaultKind> FaultPlan::parse(const char* name) {
  for (int i = 0; i < kFaultKindCount; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return FaultKind(i);
  return std::nullopt;
}

// A count of zero or less adds no rule at all.
void FaultPlan::failNext(FaultKind kind, int count, Registers on) {
  if (count > 0) rules_.push_back({kind, Mode::Next, on, count});
}

void FaultPlan::failAlways(FaultKind kind, Registers on) {
  rules_.push_back({kind, Mode::Always, on});
}

void FaultPlan::failEvery(FaultKind kind, int k, Registers on) {
  Rule rule{kind, Mode::Every, on};
  // Any k below 1 becomes 1, so the rule fires on every reply in scope.
  rule.period = k < 1 ? 1 : k;
  rules_.push_back(rule);
}

void FaultPlan::failRandomly(FaultKind kind, double rate, Registers on) {
  Rule rule{kind, Mode::Random, on};
  rule.rate = rate;
  rules_.push_back(rule);
}

void FaultPlan::clear() { rules_.clear(); }

std::optional<FaultPlan::Registers> FaultPlan::touched(const QByteArray& request) {
  // A request of 8 bytes or more has room for slave, function, two words and the CRC. Example:
  // function 3 at 97 with count 13 touches 97..109; a last register past 0xFFFF is clamped to
  // 0xFFFF.
  if (request.size() < 8) return std::nullopt;
  const uint16_t first = word(request, 2);
  switch (uint8_t(request[1])) {
    case 6:
      return Registers{first, first};
    case 3:
    case 16: {
      const uint16_t count = word(request, 4);
      if (count == 0) return std::nullopt;
      const uint32_t last = uint32_t(first) + count - 1;
      return Registers{first, uint16_t(last > 0xFFFF ? 0xFFFF : last)};
    }
    default:
      return std::nullopt;
  }
}

std::optional<FaultKind> FaultPlan::pick(const std::optional<Registers>& request) {
  std::optional<FaultKind> chosen;
  for (auto it = rules_.begin(); it != rules_.end();) {
    const Registers& on = it->on;
    // A rule covering all registers is in scope even for requests that name no registers.
    if (!on.all() && (!request || request->last < on.first || request->first > on.last)) {
      ++it;  // not this rule's reply: it neither fires nor counts
      continue;
    }
    bool fires = false;
    switch (it->mode) {
      case Mode::Next:
        // Only fires when no earlier rule has won, so a Next rule's remaining count is spent only
        // on replies it actually faults.
        fires = !chosen;
        break;
      case Mode::Always:
        fires = true;
        break;
      case Mode::Every:
        // Counted whether or not an earlier rule wins, so the period stays exact.
        fires = ++it->seen % it->period == 0;
        break;
      case Mode::Random:
        // One draw per rule and reply keeps the sequence independent of the other rules.
        // Compared on the raw 32-bit draw: the distributions' results differ between libraries.
        fires = double(random_()) < it->rate * 4294967296.0;
        break;
    }
    if (fires && !chosen) {
      chosen = it->kind;
      // A Next rule leaves the list once its last reply has been used up.
      if (it->mode == Mode::Next && --it->remaining == 0) {
        it = rules_.erase(it);
        continue;
      }
    }
    ++it;
  }
  return chosen;
}

QByteArray FaultPlan::withCrc(QByteArray frame) {
  const uint16_t crc =
      modbusCrc(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()));
  // Modbus sends the CRC low byte first.
  frame.append(char(crc & 0xFF));
  frame.append(char(crc >> 8));
  return frame;
}

uint32_t FaultPlan::draw(uint32_t min, uint32_t max) {
  if (max <= min) return min;
  // On the raw draw, as the rates are: the distributions' results differ between libraries.
  return min + uint32_t(lateness_() % (uint64_t(max - min) + 1));
}

QByteArray FaultPlan::shortened(const QByteArray& reply, int kept) {
  // Slave, function 3, byte count, the registers, CRC.
  const int bytes = reply.size() >= 5 ? uint8_t(reply[2]) : -1;
  if (uint8_t(reply[1]) != 3 || bytes < 2 || bytes % 2 != 0 || reply.size() != bytes + 5)
    return QByteArray();
  // Half is rounded down: 3 registers keep 1, and a single register keeps 0, the same result as
  // Empty.
  if (kept < 0) kept = bytes / 2 / 2;
  QByteArray frame = reply.left(3 + 2 * kept);
  frame[2] = char(2 * kept);
  return withCrc(frame);
}

FaultPlan::Outcome FaultPlan::apply(const QByteArray& request, const QByteArray& reply) {
  ++repliesSeen_;
  Outcome out;
  out.bytes = reply;
  // Frames this short pass through unchanged; they count in repliesSeen_ but pick() never sees
  // them.
  if (reply.size() < 4) return out;
  out.fault = pick(touched(request));
  if (!out.fault) return out;
  QByteArray fewer;
  const bool cuts = *out.fault == FaultKind::Short || *out.fault == FaultKind::Empty;
  if (cuts && (fewer = shortened(reply, *out.fault == FaultKind::Empty ? 0 : -1)).isEmpty()) {
    // pick() has already counted this reply against the rule that won.
    out.fault.reset();  // nothing to leave out of this reply
    return out;
  }
  ++injected_[size_t(*out.fault)];
  const int body = int(reply.size()) - 2;  // without the CRC
  switch (*out.fault) {
    case FaultKind::Drop:
      out.bytes.clear();
      break;
    case FaultKind::Late:
      out.extraDelayMs = draw(lateMs_, lateMaxMs_);
      break;
    case FaultKind::Crc:
      out.bytes[body] = char(~uint8_t(reply[body]));
      out.bytes[body + 1] = char(~uint8_t(reply[body + 1]));
      break;
    case FaultKind::Address: {
      QByteArray frame = reply.left(body);
      // Example: slave 100 becomes 101, and 255 wraps to 1 instead of 0, the broadcast address.
      const uint8_t other = uint8_t(uint8_t(reply[0]) + 1);
      frame[0] = char(other == 0 ? 1 : other);
      out.bytes = withCrc(frame);
      break;
    }
    case FaultKind::Exception: {
      QByteArray frame;
      frame.append(reply[0]);
      frame.append(char(uint8_t(reply[1]) | 0x80));
      frame.append(char(exceptionCode_));
      out.bytes = withCrc(frame);
      break;
    }
    case FaultKind::Garbage:
      // The original reply, CRC included, follows the junk bytes unchanged.
      out.bytes = garbage_ + reply;
      break;
    case FaultKind::Short:
    case FaultKind::Empty:
      out.bytes = fewer;
      break;
    case FaultKind::Twice:
      // Never 0: a copy that comes with no gap at all is still a second frame.
      out.repeatAfterMs = std::max<uint32_t>(1, draw(twiceMs_, twiceMaxMs_));
      break;
  }
  return out;
}
