#include "link/ModbusRtuClient.h"

#include <algorithm>

#include "core/Clock.h"
#include "link/Exchange.h"
#include "link/LineTiming.h"
#include "link/ReplyReader.h"
#include "link/RtuFrame.h"
#include "link/SerialPortLink.h"

namespace {

using Code = ModbusResult::Code;

Code codeOf(const rtu::Verdict verdict) {
  switch (verdict) {
    case rtu::Verdict::Ok:
      return Code::Ok;
    case rtu::Verdict::WrongAddress:
      return Code::WrongAddress;
    case rtu::Verdict::Exception:
      return Code::Exception;
    case rtu::Verdict::BadCrc:
      return Code::BadCrc;
    case rtu::Verdict::WrongLength:
      return Code::WrongLength;
    case rtu::Verdict::EchoDiffers:
      return Code::EchoDiffers;
  }
  return Code::WrongLength;
}

// The monitor's kind of an exchange that reached the bus.
ExchangeOutcome outcomeOf(Code code) {
  switch (code) {
    case Code::Ok:
      return ExchangeOutcome::Ok;
    case Code::PortLost:
      return ExchangeOutcome::PortLost;
    case Code::SendFailed:
      return ExchangeOutcome::SendFailed;
    case Code::NoReply:
      return ExchangeOutcome::NoReply;
    case Code::WrongAddress:
      return ExchangeOutcome::WrongAddress;
    case Code::Exception:
      return ExchangeOutcome::Exception;
    case Code::BadCrc:
      return ExchangeOutcome::BadCrc;
    case Code::EchoDiffers:
      return ExchangeOutcome::EchoDiffers;
    default:
      return ExchangeOutcome::WrongLength;
  }
}

// Big enough for a reply and a repeated one behind it, for the checks and the monitor to see.
constexpr int kReplyCapacity = 1024;

// Its reply is byte for byte its request.
constexpr uint8_t kWriteSingleFunction = 6;

}  // namespace

ModbusRtuClient::ModbusRtuClient(SerialPortLink& port, const SettingsStore& mem, Clock& clock)
    : port_(port), settings_(mem), clock_(clock) {}

void ModbusRtuClient::traced(const ModbusResult& result, const uint8_t* request, int requestLength,
                             const uint8_t* reply, int replyLength, uint32_t startedAt) {
  if (!frameObserver_) return;
  ExchangeTrace trace;
  trace.request = request;
  trace.requestLength = requestLength;
  trace.reply = reply;
  trace.replyLength = replyLength;
  trace.startedAt = startedAt;
  trace.endedAt = clock_.tick();
  trace.outcome = outcomeOf(result.code);
  trace.result = result;
  trace.attempt = std::max(1, modbus::currentAttempt);
  frameObserver_->exchanged(trace);
}

// A reply that came after its exchange gave up must not pass for this one: what the port
// holds goes, and after a failure the line must first fall quiet for as long as a slow
// module's late reply may take (see the quiet set in transact), since one may still be on its
// way. A port just opened may carry the tail of an exchange another program began: with the
// fixed pause the line must be quiet for sleep + receive first; in fast exchange it is only
// flushed. In fast exchange the next request waits for the frame gap since the last byte.
void ModbusRtuClient::prepareLine(SerialLine& line, const LinkSettings::Exchange& s, bool fast,
                                  const LineSettings& lineSettings) {
  const bool fresh = port_.takeFreshlyOpened();
  if (fresh && !recoveryPending_) {
    if (fast) {
      line.discardInput();
      return;
    }
    recoveryPending_ = true;
    failedAt_ = clock_.tick();
    recoveryQuietMs_ = s.timing.sleep + s.timing.receive;
  }
  if (recoveryPending_) {
    line.drainUntilQuiet(recoveryQuietMs_, failedAt_);
    recoveryPending_ = false;
    return;
  }
  if (fast) {
    const uint64_t gap = linetime::frameGapMicros(lineSettings);
    const uint64_t quiet = clock_.tickMicros() - lastByteMicros_;
    if (quiet < gap) clock_.sleepMicros(gap - quiet);
  }
  line.discardInput();
}

ModbusResult ModbusRtuClient::failed(Code code, bool write) {
  recoveryPending_ = true;
  failedAt_ = clock_.tick();
  ModbusResult r;
  r.code = code;
  r.write = write;
  return r;
}

ReplyReader::Result ModbusRtuClient::takeReply(const Transaction& t, SerialLine& line,
                                               uint8_t* reply, int capacity,
                                               const LinkSettings::Exchange& s, bool fast,
                                               const LineSettings& lineSettings) {
  ReplyReader reader(line, clock_);
  const ReplyReader::Request request{t.request, t.requestLength, s.echo};
  if (!fast) {
    clock_.sleep(s.timing.sleep);
    return reader.afterPause(request, reply, capacity, s.timing.receive, t.replyLength);
  }
  // The request may still be leaving when write() returns: its line time counts too.
  const uint32_t lineMs =
      linetime::bytesMs(t.requestLength + rtu::fullReplyLength(t.request), lineSettings);
  const uint32_t wait =
      t.probeWaitMs > 0 ? t.probeWaitMs : s.timing.sleep + s.timing.receive + lineMs;
  return reader.fast(request, reply, capacity, wait, s.timeouts.readInterval,
                     linetime::frameGapMicros(lineSettings),
                     linetime::characterMicros(lineSettings));
}

ModbusResult ModbusRtuClient::transact(const Transaction& t) {
  std::lock_guard lock(port_.mutex());
  // The one read of mem.ini for this exchange.
  const LinkSettings::Exchange s = settings_.exchange();
  const bool fast = t.probeWaitMs > 0 || s.fast;
  const LineSettings lineSettings = port_.lineSettings();
  SerialLine& line = port_.line();
  prepareLine(line, s, fast, lineSettings);
  const uint32_t startedAt = clock_.tick();
  uint32_t sentAt = startedAt;
  uint8_t reply[kReplyCapacity];
  int received = 0;
  bool quietAfter = false;
  const ModbusResult result = [&] {
    const IoResult sent = line.write(t.request, t.requestLength, s.timing.send);
    if (sent == IoResult::Failed && !t.write) {
      port_.closePort();
      return failed(Code::PortLost, t.write);
    }
    if (sent != IoResult::Completed) return failed(Code::SendFailed, t.write);
    sentAt = clock_.tick();
    // Nothing that came while the request was being handed to the port can be its reply: the
    // module has not heard it whole yet, and what is there is the tail of a late reply to an
    // earlier request. An echoing adapter hands the request back just now, and the reader
    // needs the echo to tell it from the reply.
    if (!s.echo) line.discardInput();
    std::fill_n(reply, kReplyCapacity, uint8_t(0));
    // Every slave takes a broadcast and none answers it; the pause lets them act on it before
    // the next request.
    if (t.request[0] == kBroadcastAddress) {
      clock_.sleep(s.timing.sleep);
      return ModbusResult{Code::Ok, t.write};
    }
    const ReplyReader::Result got =
        takeReply(t, line, reply, kReplyCapacity, s, fast, lineSettings);
    received = got.received;
    quietAfter = got.quietAfter;
    if (!got.arrived) {
      ModbusResult r = failed(Code::NoReply, t.write);
      r.onlyRequestCopy = got.onlyEcho && t.write && t.request[1] == kWriteSingleFunction;
      return r;
    }
    uint8_t exceptionCode = 0;
    const rtu::Verdict verdict = t.check(reply, received, exceptionCode);
    if (verdict == rtu::Verdict::Ok) return ModbusResult{Code::Ok, t.write};
    // A whole exception frame answers this request and ends the exchange as a good reply
    // does: nothing more is on its way, so the next request need not wait for a quiet line.
    const bool answered =
        verdict == rtu::Verdict::Exception && rtu::isExceptionFrame(t.request, reply, received);
    ModbusResult r =
        answered ? ModbusResult{Code::Exception, t.write} : failed(codeOf(verdict), t.write);
    r.exceptionCode = exceptionCode;
    r.answered = answered;
    return r;
  }();
  // A frame followed by the gap's silence leaves the next request free to go at once.
  lastByteMicros_ =
      clock_.tickMicros() - (quietAfter ? linetime::frameGapMicros(lineSettings) : uint64_t(0));
  if (recoveryPending_) {
    // A probe asks many addresses nobody has: a late reply to it can take no longer than its
    // own wait, and a silent line has been quiet since the request left. Else the quiet is
    // the drain of mem.ini, and never less than the wait for a reply (sleep + receive) nor
    // than the line time of the failed request and its reply.
    const int frames = t.requestLength + rtu::fullReplyLength(t.request);
    recoveryQuietMs_ = t.probeWaitMs > 0 ? t.probeWaitMs
                                         : std::max({s.drainMs, s.timing.sleep + s.timing.receive,
                                                     linetime::bytesMs(frames, lineSettings)});
    if (t.probeWaitMs > 0 && received == 0) failedAt_ = sentAt;
  }
  if (t.done) t.done(result);
  traced(result, t.request, t.requestLength, reply, received, startedAt);
  return result;
}

ModbusResult ModbusRtuClient::read(uint8_t slave, uint16_t first, uint16_t count, uint16_t* values,
                                   uint32_t probeWaitMs) {
  if (count == 0 || count > rtu::kMaxReadCount)
    return ModbusResult{Code::BadCount, false, 0, count};
  if (slave == kBroadcastAddress) return ModbusResult{Code::BroadcastRead};
  uint8_t request[rtu::kMaxFrame];
  const int length = rtu::encodeRead(request, slave, first, count);
  // Decoded aside: a failed read leaves the registers as they were.
  uint16_t decoded[rtu::kMaxReadCount];
  int got = 0;
  Transaction t;
  t.request = request;
  t.requestLength = length;
  t.probeWaitMs = probeWaitMs;
  t.check = [&](const uint8_t* reply, int received, uint8_t& exceptionCode) {
    const rtu::ReadReply r = rtu::decodeReadReply(reply, received, slave, count, decoded);
    exceptionCode = r.exceptionCode;
    got = r.count;
    return r.verdict;
  };
  t.done = [&](const ModbusResult& r) {
    if (!r.ok()) return;
    std::copy_n(decoded, got, values);
    if (observer_) observer_->registersRead(slave, first, decoded, got);
  };
  ModbusResult result = transact(t);
  if (result.ok()) result.count = uint16_t(got);
  return result;
}

namespace {

// The reply a write waits for with the fixed pause: the echo of a write, whichever function.
constexpr int kWriteReplyLength = 8;

}  // namespace

ModbusResult ModbusRtuClient::writeOne(uint8_t slave, uint16_t reg, uint16_t value) {
  uint8_t request[rtu::kMaxFrame];
  return write(request, rtu::encodeWriteSingle(request, slave, reg, value), slave, reg, &value, 1);
}

ModbusResult ModbusRtuClient::writeMany(uint8_t slave, uint16_t first, const uint16_t* values,
                                        uint16_t count) {
  if (count == 0 || count > rtu::kMaxWriteCount)
    return ModbusResult{Code::BadCount, true, 0, count};
  uint8_t request[rtu::kMaxFrame];
  return write(request, rtu::encodeWriteMultiple(request, slave, first, count, values), slave,
               first, values, count);
}

ModbusResult ModbusRtuClient::write(const uint8_t* request, int length, uint8_t slave,
                                    uint16_t first, const uint16_t* values, uint16_t count) {
  Transaction t;
  t.request = request;
  t.requestLength = length;
  t.replyLength = kWriteReplyLength;
  t.write = true;
  t.check = [&](const uint8_t* reply, int received, uint8_t& exceptionCode) {
    const rtu::WriteReply r = rtu::decodeWriteReply(reply, received, request);
    exceptionCode = r.exceptionCode;
    return r.verdict;
  };
  t.done = [&](const ModbusResult& r) {
    if (observer_) observer_->registersWritten(slave, first, values, count, r);
  };
  ModbusResult result = transact(t);
  result.count = count;
  return result;
}
