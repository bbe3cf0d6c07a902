/*
 * Checks the Modbus RTU frame decoders and the client against an independent oracle, answers(),
 * using generated replies. Fuzzer owns a virtual clock, a scripted line, the serial link and the
 * client. Each case encodes a request with the rtu encoders and builds a valid reply for it, then
 * mutates that reply by shape. The reply goes to the decoder directly and to the client through
 * FuzzLine. Disagreements, refused good replies and accepted non-answers are all recorded through
 * fault().
 */
#include "perf/ReplyFuzz.h"

#include <QTemporaryDir>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/ModbusCrc.h"
#include "link/ModbusRtuClient.h"
#include "link/RtuFrame.h"
#include "link/SerialPortLink.h"

namespace {

// Answers every request with the bytes set for it, the moment anyone waits for them after the
// request has left; what a read leaves stays on the line until discarded or drained, as on a
// real port.
class FuzzLine : public TimedSerialLine {
 public:
  using TimedSerialLine::TimedSerialLine;
  // Whatever this holds leaves with the next write and is then cleared, so a second write before
  // it is set again gets no answer.
  QByteArray nextReply;

  bool open(const QString&) override { return open_ = true; }
  bool isOpen() const override { return open_; }
  void close() override { open_ = false; }
  bool applyLineSettings(const LineSettings&) override { return true; }
  bool isAlive() override { return open_; }
  void discardInput() override { arrived_.clear(); }
  IoResult write(const uint8_t*, int, uint32_t) override {
    onTheWay_ += nextReply;
    nextReply.clear();
    return IoResult::Completed;
  }
  QString errorString() const override { return QString(); }

 protected:
  // At most maxBytes are copied out; the rest stays in arrived_ for the next read.
  int takeAvailable(uint8_t* buffer, int maxBytes) override {
    const int n = std::min<int>(maxBytes, int(arrived_.size()));
    std::copy_n(arrived_.constData(), n, buffer);
    arrived_.remove(0, n);
    return n;
  }
  Wait waitReadable(uint32_t ms) override {
    // Bytes become readable only at the first wait after the write. With nothing pending, the wait
    // is spent on the line's clock and reports a timeout.
    arrived_ += std::exchange(onTheWay_, QByteArray());
    if (!arrived_.isEmpty()) return Wait::Readable;
    clock_.sleep(ms);
    return Wait::TimedOut;
  }

 private:
  bool open_ = false;
  QByteArray onTheWay_;
  QByteArray arrived_;
};

// The enumerator values are the function codes themselves and are cast straight into reply frames.
enum class Function { Read = 3, WriteMultiple = 16, WriteSingle = 6 };

struct Request {
  Function function;
  uint8_t slave;
  uint16_t first;
  uint16_t count;  // registers; 1 for function 6
  std::vector<uint16_t> values;
  std::vector<uint8_t> bytes;  // as encoded
};

// These values are pre-filled so that any register or count the code under test writes, when it
// should not, shows up as a change.
constexpr uint16_t kSentinel = 0xA5C3;
constexpr uint8_t kCountSentinel = 77;

// Reads a big-endian word, high byte first.
uint16_t word(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }

// The CRC is computed over the first length bytes and must follow them low byte first, so frame
// needs length + 2 bytes.
bool crcAt(const uint8_t* frame, int length) {
  const uint16_t crc = modbusCrc(frame, size_t(length));
  return frame[length] == uint8_t(crc) && frame[length + 1] == uint8_t(crc >> 8);
}

class Fuzzer {
 public:
  explicit Fuzzer(uint32_t seed)
      : random_(seed),
        mem_(dir_.filePath("mem.ini")),
        line_(clock_),
        port_(line_, mem_, status_),
        client_(port_, mem_, clock_) {
    port_.openPort(QStringLiteral("fuzz"));
  }

  ReplyFuzzResult run(int cases) {
    for (int i = 0; i < cases; ++i) {
      const Request request = makeRequest(Function(kFunctions[i % 3]));
      // Functions cycle every case and shapes every three cases, so cases 0-2 are random for 3, 16
      // and 6, and cases 3-5 are bit flips. Every shape meets every function, and the pattern
      // repeats every 15 cases.
      const int shape = (i / 3) % ReplyFuzzResult::ShapeCount;
      const QByteArray reply = makeReply(request, shape);
      ++result_.cases;
      ++result_.casesOf[shape];
      const bool decoded = checkDecoder(request, reply);
      const bool accepted = checkClient(request, reply);
      if (accepted) ++result_.acceptedOf[shape];
      if (decoded != accepted) fault(request, reply, "the decoder and the client disagree");
      // answers() is consulted because an extended tail can make even a valid reply something
      // other than a lone answer, and refusing that is allowed.
      if ((shape == ReplyFuzzResult::Valid || shape == ReplyFuzzResult::Extended) && !accepted &&
          answers(request, reply))
        fault(request, reply, "a good reply refused");
    }
    return result_;
  }

 private:
  static constexpr int kFunctions[] = {3, 16, 6};

  // below must not be 0. For example, 1 + next(247) gives slave addresses 1..247.
  uint32_t next(uint32_t below) { return uint32_t(random_() % below); }
  uint8_t byte() { return uint8_t(random_()); }

  Request makeRequest(Function f) {
    Request r{f, uint8_t(1 + next(247)), uint16_t(random_()), 1, {}, {}};
    if (f == Function::Read) r.count = uint16_t(1 + next(rtu::kMaxReadCount));
    if (f == Function::WriteMultiple) r.count = uint16_t(1 + next(rtu::kMaxWriteCount));
    // Reads carry no values. Write-single keeps count 1, so values[0] exists.
    for (int i = 0; i < (f == Function::Read ? 0 : r.count); ++i)
      r.values.push_back(uint16_t(random_()));
    uint8_t frame[rtu::kMaxFrame];
    int length = 0;
    switch (f) {
      case Function::Read:
        length = rtu::encodeRead(frame, r.slave, r.first, r.count);
        break;
      case Function::WriteMultiple:
        length = rtu::encodeWriteMultiple(frame, r.slave, r.first, r.count, r.values.data());
        break;
      case Function::WriteSingle:
        length = rtu::encodeWriteSingle(frame, r.slave, r.first, r.values[0]);
        break;
    }
    r.bytes.assign(frame, frame + length);
    return r;
  }

  static QByteArray withCrc(QByteArray frame) {
    const uint16_t crc =
        modbusCrc(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
  }

  QByteArray validReply(const Request& r) {
    // A write-single reply is an echo of the request. A write-multiple reply copies the request's
    // bytes 2..5 (first register and count) after the slave and function. A read reply has a byte
    // count of 2 * count followed by random data.
    if (r.function == Function::WriteSingle)
      return QByteArray(reinterpret_cast<const char*>(r.bytes.data()), int(r.bytes.size()));
    QByteArray frame;
    frame.append(char(r.slave));
    frame.append(char(r.function));
    if (r.function == Function::Read) {
      frame.append(char(2 * r.count));
      for (int i = 0; i < 2 * r.count; ++i) frame.append(char(byte()));
    } else {
      frame.append(reinterpret_cast<const char*>(r.bytes.data()) + 2, 4);
    }
    return withCrc(frame);
  }

  QByteArray makeReply(const Request& r, int shape) {
    QByteArray reply = validReply(r);
    switch (shape) {
      case ReplyFuzzResult::Random: {
        // Every length in turn; half of them start as an answer would, to get past the
        // first checks.
        const int length = randomLengths_++ % 301;
        QByteArray bytes(length, '\0');
        for (char& c : bytes) c = char(byte());
        if (length >= 3 && next(2)) {
          bytes[0] = char(r.slave);
          bytes[1] = char(r.function);
          if (r.function == Function::Read) bytes[2] = char(2 * r.count);
        }
        return bytes;
      }
      case ReplyFuzzResult::BitFlip: {
        // The flipped bit may fall anywhere, including in the CRC.
        const uint32_t bit = next(uint32_t(reply.size()) * 8);
        reply[int(bit / 8)] = char(uint8_t(reply[int(bit / 8)]) ^ uint8_t(1u << (bit % 8)));
        return reply;
      }
      case ReplyFuzzResult::Truncated:
        // The kept length is 0..size-1, so at least one byte is always missing.
        return reply.left(int(next(uint32_t(reply.size()))));
      case ReplyFuzzResult::Extended:
        // Between 1 and 40 random bytes are appended.
        for (uint32_t n = 1 + next(40); n > 0; --n) reply.append(char(byte()));
        return reply;
      default:
        return reply;
    }
  }

  // A well-formed answer to the request heads the reply, and what follows it cannot be another
  // frame: fewer bytes than the shortest one, and not starting with the slave's address.
  static bool answers(const Request& r, const QByteArray& reply) {
    const auto* b = reinterpret_cast<const uint8_t*>(reply.constData());
    // A read answer is the slave, function and byte count, then the data and the CRC. For example,
    // 2 registers give 9 bytes; writes are 8.
    const int length = r.function == Function::Read ? 5 + 2 * r.count : 8;
    if (reply.size() < length) return false;
    const int tail = int(reply.size()) - length;
    // A tail of 5 or more bytes could hold a whole frame, and one starting with the slave address
    // could begin one.
    if (tail >= 5 || (tail > 0 && b[length] == r.slave)) return false;
    if (r.function == Function::Read)
      return b[0] == r.slave && b[1] == 3 && b[2] == 2 * r.count && crcAt(b, length - 2);
    return b[0] == r.slave && b[1] == uint8_t(r.function) &&
           std::equal(b + 2, b + 6, r.bytes.begin() + 2) && crcAt(b, 6);
  }

  // The decoders on buffers of exactly the bytes they are given.
  bool checkDecoder(const Request& r, const QByteArray& reply) {
    // The buffers are sized exactly to the reply, so a read past its end leaves the allocation.
    const auto bytes = std::make_unique<uint8_t[]>(size_t(reply.size()));
    std::copy_n(reply.constData(), reply.size(), bytes.get());
    if (r.function == Function::Read) {
      const auto registers = std::make_unique<uint16_t[]>(r.count);
      std::fill_n(registers.get(), r.count, kSentinel);
      const rtu::ReadReply d =
          rtu::decodeReadReply(bytes.get(), int(reply.size()), r.slave, r.count, registers.get());
      if (d.verdict != rtu::Verdict::Ok) return false;
      // Even after a fault the function returns true, so `decoded` reports what the decoder did
      // and can still be compared with the client.
      if (!answers(r, reply) || d.count != r.count) fault(r, reply, "decoder took a non-answer");
      for (int i = 0; i < d.count; ++i)
        if (registers[size_t(i)] != word(bytes.get() + 3 + 2 * i))
          return fault(r, reply, "decoder misread a register"), true;
      return true;
    }
    const auto request = std::make_unique<uint8_t[]>(r.bytes.size());
    std::copy(r.bytes.begin(), r.bytes.end(), request.get());
    const rtu::WriteReply d = rtu::decodeWriteReply(bytes.get(), int(reply.size()), request.get());
    if (d.verdict != rtu::Verdict::Ok) return false;
    if (!answers(r, reply)) fault(r, reply, "decoder took a non-answer");
    return true;
  }

  bool checkClient(const Request& r, const QByteArray& reply) {
    line_.nextReply = reply;
    if (r.function == Function::Read) {
      auto x = std::make_unique<ReadExchange>();
      x->slaveAddress = r.slave;
      x->firstRegister = r.first;
      x->registerCount = r.count;
      x->registers.fill(kSentinel);
      x->decodedCount = kCountSentinel;
      const bool ok = modbus::readRegisters(client_, *x);
      // On success the first r.count registers must match the reply data and the rest keep the
      // sentinel. On refusal every register keeps it. Only the first mismatch is reported.
      const int kept = ok ? r.count : 0;
      for (int i = 0; i < int(x->registers.size()); ++i) {
        const uint16_t expected =
            i < kept ? word(reinterpret_cast<const uint8_t*>(reply.constData()) + 3 + 2 * i)
                     : kSentinel;
        if (x->registers[size_t(i)] != expected) {
          fault(r, reply,
                ok ? "a register of the reply misread or one beyond it changed"
                   : "a refused reply changed a register");
          break;
        }
      }
      if (ok && (!answers(r, reply) || x->decodedCount != r.count))
        fault(r, reply, "the client took a non-answer");
      // A refusal must leave decodedCount at kCountSentinel and give error text.
      if (!ok && (x->decodedCount != kCountSentinel || x->error.isEmpty()))
        fault(r, reply, "a refused reply without its text, or with a count");
      return ok;
    }
    auto x = std::make_unique<WriteExchange>();
    x->slaveAddress = r.slave;
    x->firstRegister = r.first;
    x->registerCount = r.count;
    std::copy(r.values.begin(), r.values.end(), x->values.begin());
    const bool ok = r.function == Function::WriteSingle ? modbus::writeRegister(client_, *x)
                                                        : modbus::writeRegisters(client_, *x);
    if (ok && !answers(r, reply)) fault(r, reply, "the client took a non-answer");
    if (!ok && x->error.isEmpty()) fault(r, reply, "a refused reply without its text");
    return ok;
  }

  void fault(const Request& r, const QByteArray& reply, const char* what) {
    // Every fault is counted, not only wrong accepts, and one case can add several. Only the first
    // five are described.
    ++result_.wrongAccepts;
    if (result_.examples.size() < 5)
      result_.examples << QStringLiteral("%1: function %2, %3 registers, reply %4")
                              .arg(QLatin1String(what))
                              .arg(int(r.function))
                              .arg(r.count)
                              .arg(QString::fromLatin1(reply.toHex(' ')));
  }

  // Members are built in declaration order, so dir_ exists before mem_ uses its path, and clock_,
  // status_, line_ and port_ exist before the parts that take them.
  std::mt19937 random_;
  int randomLengths_ = 0;
  QTemporaryDir dir_;
  SettingsStore mem_;
  VirtualClock clock_;
  StatusLine status_;
  FuzzLine line_;
  SerialPortLink port_;
  ModbusRtuClient client_;
  ReplyFuzzResult result_;
};

}  // namespace

const char* ReplyFuzzResult::shapeName(int shape) {
  static const char* const kNames[ShapeCount] = {"random", "bit flip", "truncated", "extended",
                                                 "valid"};
  // Any shape outside 0..ShapeCount-1 is named "?".
  return shape >= 0 && shape < ShapeCount ? kNames[shape] : "?";
}

// A fresh Fuzzer serves each call, so equal cases and seed give the same result.
ReplyFuzzResult runReplyFuzz(int cases, uint32_t seed) { return Fuzzer(seed).run(cases); }
