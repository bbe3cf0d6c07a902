#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

enum class FaultKind {
  Drop,       // no reply at all
  Late,       // the reply comes lateMs() after the normal turnaround
  Crc,        // both CRC bytes inverted
  Address,    // the reply names another slave (CRC made to match)
  Exception,  // an exception reply with exceptionCode() in place of the answer
  Garbage,    // garbage() bytes ahead of the reply
  Short,      // a register read answered with half the registers asked (CRC made to match);
              // replies to anything else go out unchanged
  Twice,      // the reply, and the same frame again twiceMs() after it
  Empty,      // a register read answered with no registers: byte count 0, CRC made to match;
              // replies to anything else go out unchanged
};
constexpr int kFaultKindCount = 9;

// The registers a fault rule is narrowed to, first..last, both included; the default takes in
// every request.
struct FaultRegisters {
  uint16_t first = 0;
  uint16_t last = 0xFFFF;
  bool all() const { return first == 0 && last == 0xFFFF; }
};

// Faults injected into the replies of the simulated bus. Rules are checked in the order they
// were added; the first that fires on a reply decides its fault, so a reply carries at most one.
// Every reply in scope counts, faulty or not: failEvery(kind, 3) hits replies 3, 6, 9, ...
// counted from when the rule was added. By default only the module's replies are in scope, so
// a test can break the module's link while the bench keeps working; setBenchInScope(true)
// brings the bench modules in. A rule may be narrowed to the replies to requests that touch
// chosen registers (a read of 97..109 touches 100; a write of one register touches it alone);
// replies to other requests are not in its scope and do not count for it. Random rules use their
// own generator with a fixed seed, so a run of tarvix-sim with the same options and traffic
// injects the same faults.
class FaultPlan {
 public:
  struct Outcome {
    QByteArray bytes;  // empty: no reply
    uint32_t extraDelayMs = 0;
    uint32_t repeatAfterMs = 0;  // not 0: the same bytes go out again this long after them
    std::optional<FaultKind> fault;
  };

  using Registers = FaultRegisters;

  // The next `count` replies in scope get `kind`.
  void failNext(FaultKind kind, int count = 1, Registers on = {});
  void failAlways(FaultKind kind, Registers on = {});
  // Every k-th reply in scope from now on (k >= 1).
  void failEvery(FaultKind kind, int k, Registers on = {});
  // Each reply in scope with probability `rate` (0..1).
  void failRandomly(FaultKind kind, double rate, Registers on = {});
  void clear();
  bool empty() const { return rules_.empty(); }

  void setSeed(uint32_t seed) {
    random_.seed(seed);
    lateness_.seed(seed);
  }
  void setLateMs(uint32_t ms) { lateMs_ = lateMaxMs_ = ms; }
  uint32_t lateMs() const { return lateMs_; }
  // Each late reply is late by a lateness drawn evenly from minMs..maxMs, from a generator of
  // its own, so the choice of faults stays the same as with a fixed lateness.
  void setLateRangeMs(uint32_t minMs, uint32_t maxMs) {
    lateMs_ = minMs;
    lateMaxMs_ = maxMs < minMs ? minMs : maxMs;
  }
  uint32_t lateMaxMs() const { return lateMaxMs_; }
  // From the end of a reply to the start of its copy; a range spreads it as lateness is spread.
  void setTwiceMs(uint32_t ms) { twiceMs_ = twiceMaxMs_ = ms; }
  void setTwiceRangeMs(uint32_t minMs, uint32_t maxMs) {
    twiceMs_ = minMs;
    twiceMaxMs_ = maxMs < minMs ? minMs : maxMs;
  }
  void setExceptionCode(uint8_t code) { exceptionCode_ = code; }
  uint8_t exceptionCode() const { return exceptionCode_; }
  void setGarbage(const QByteArray& bytes) { garbage_ = bytes; }
  const QByteArray& garbage() const { return garbage_; }
  void setBenchInScope(bool inScope) { benchInScope_ = inScope; }
  bool benchInScope() const { return benchInScope_; }

  // Takes one complete request and its reply frame (both with CRC) and returns what goes on
  // the line.
  Outcome apply(const QByteArray& request, const QByteArray& reply);

  int injected(FaultKind kind) const { return injected_[size_t(kind)]; }
  int repliesSeen() const { return repliesSeen_; }

  static const char* name(FaultKind kind);
  static std::optional<FaultKind> parse(const char* name);

 private:
  enum class Mode { Next, Always, Every, Random };
  struct Rule {
    FaultKind kind;
    Mode mode;
    Registers on;
    int remaining = 0;  // Next
    int period = 1;     // Every
    int seen = 0;       // Every: replies in scope counted since the rule was added
    double rate = 0;    // Random
  };

  // The registers a request touches; none for a function that names no registers.
  static std::optional<Registers> touched(const QByteArray& request);
  std::optional<FaultKind> pick(const std::optional<Registers>& touched);
  uint32_t draw(uint32_t min, uint32_t max);
  static QByteArray withCrc(QByteArray frame);
  // The reply with `kept` of its registers (-1: half of them), or an empty array for a reply
  // that is no register read, or has no registers to leave out.
  static QByteArray shortened(const QByteArray& reply, int kept);

  std::vector<Rule> rules_;
  std::mt19937 random_{1};
  // With default timings a master gives up 120 ms after its request: a reply 180 ms late comes
  // after that, while the master waits for the line to fall quiet before its next request.
  uint32_t lateMs_ = 180;
  uint32_t lateMaxMs_ = 180;
  uint32_t twiceMs_ = 60;
  uint32_t twiceMaxMs_ = 60;
  std::mt19937 lateness_{1};
  uint8_t exceptionCode_ = 4;  // slave device failure
  QByteArray garbage_ = QByteArray("\x00\xFF\xA5", 3);
  bool benchInScope_ = false;
  std::array<int, kFaultKindCount> injected_{};
  int repliesSeen_ = 0;
};
