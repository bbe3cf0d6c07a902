// A reply answers its request or it is refused, and stale frames never meet the next request:
// every shape a hostile line gives a reply, in both timings, at 9600 baud, where the request
// takes 8.3 ms to leave and the module's reply is there 25 ms after it was written.
#include "link/Exchange.h"
#include "link/LinkFixture.h"
#include "support/Frames.h"

namespace {

const QString kLength = QStringLiteral("Ошибочная длина ответа от модуля");
const QString kNoReply = QStringLiteral("Ошибка получения результата из модуля");

class HostileRepliesTest : public LinkFixture {
 protected:
  ReadExchange read(uint16_t first, uint16_t count) {
    ReadExchange x;
    x.slaveAddress = 100;
    x.firstRegister = first;
    x.registerCount = count;
    x.registers.fill(0xAAAA);
    return x;
  }
  // The module's answer to a read of `count` registers from `first`: register r holds r * 257.
  static QByteArray answer(uint16_t first, int count) {
    QByteArray frame;
    frame.append(char(100));
    frame.append(char(3));
    frame.append(char(2 * count));
    for (int i = 0; i < count; ++i) frame.append(2, char(first + i));
    return withCrc(frame);
  }
  // Reads 18..19 with its own reply scripted; true when it got exactly that.
  bool nextReadGetsItsOwn() {
    line.script(answer(18, 2));
    ReadExchange x = read(18, 2);
    return modbus::readRegisters(client, x) && x.registers[0] == 18 * 257 &&
           x.registers[1] == 19 * 257;
  }
  // Writes 5 into register 96 of module 100 by function 6 (`single`) or 16; the error text
  // into `error`.
  bool writeFiveTo96(bool single, QString& error) {
    WriteExchange x;
    x.slaveAddress = 100;
    x.firstRegister = 96;
    x.registerCount = 1;
    x.values[0] = 5;
    const bool ok = single ? modbus::writeRegister(client, x) : modbus::writeRegisters(client, x);
    error = x.error;
    return ok;
  }
  void setFast(bool fast) { mem.writeInteger("connect", "fast", fast ? 1 : 0); }
  // The first exchange on the port just opened waits for a quiet line; done, the next ones
  // start at once.
  void warmUp() {
    EXPECT_TRUE(nextReadGetsItsOwn());
    clock.sleep(1000);
  }
  uint64_t lastRequestUs() const { return line.requestTimes.back(); }
};

// The reply to a read of 16..17, whole in its reply window; then the next read of 18..19 gets
// its own reply, after the line was quiet for the drain when the first failed.
TEST_F(HostileRepliesTest, ReplyShapesToARead) {
  const QByteArray own = answer(16, 2);
  struct Case {
    const char* name;
    QByteArray reply;
    QByteArray rest;  // 2 ms after the reply
    QString error;    // empty: taken
  } cases[] = {
      {"its own reply", own, {}, ""},
      {"noise after it", own, QByteArray(2, '\0'), ""},
      {"fewer registers", answer(16, 1), {}, kLength},
      {"no registers", withCrc({100, 3, 0}), {}, kLength},
      {"more registers", answer(16, 3), {}, kLength},
      {"half a register", withCrc({100, 3, 3, 1, 2, 3}), {}, kLength},
      {"repeated right behind", own, own, kLength},
      {"another frame right behind", own, withCrc({16, 3, 2, 0, 0}), kLength},
      {"a frame shorter than its byte count", own.left(6), {}, "Ошибочный CRC в ответе от модуля"},
      {"foreign address",
       withCrc({101, 3, 4, 0, 1, 0, 2}),
       {},
       "Ошибочный адрес модуля в ответе от модуля"},
      {"nothing", {}, {}, kNoReply},
  };
  for (const bool fast : {false, true}) {
    setFast(fast);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fast ? "fast: " : "fixed pause: ") + c.name);
      if (c.reply.isEmpty())
        line.silence();
      else
        line.scriptSplit(c.reply, ScriptedLine::kReplyMs, c.rest, 2);
      ReadExchange x = read(16, 2);
      const bool ok = modbus::readRegisters(client, x);
      EXPECT_EQ(ok, c.error.isEmpty());
      EXPECT_EQ(x.error, ok ? QString() : c.error);
      EXPECT_EQ(x.registers[0], ok ? 16 * 257 : 0xAAAA);  // a refused reply changes nothing
      const uint32_t failedAt = clock.tick();
      EXPECT_TRUE(nextReadGetsItsOwn());
      if (!ok) {
        EXPECT_EQ(lastRequestUs() / 1000 - failedAt, 300u);  // the drain
      }
      clock.sleep(1000);
    }
  }
}

// A reply later than the drain meets the next request: the frames in that request's window
// are not its own reply alone, so they are refused, and a retry after the drain gets its own.
TEST_F(HostileRepliesTest, LateReplyBeyondTheDrainIsRefusedByTheNextRequest) {
  struct Case {
    const char* name;
    bool fast;
    QByteArray stale;  // lands 12 ms after the next request was written, ahead of its reply
  } cases[] = {
      {"other length, fixed pause", false, answer(16, 3)},
      {"other length, fast", true, answer(16, 3)},
      // Both frames come within the one reply window of the fixed pause. In fast exchange the
      // first complete frame is taken: RTU has no transaction number to tell a late reply of
      // the same length from the answer, which is what the soak measures.
      {"same length, fixed pause", false, answer(16, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setFast(c.fast);
    line.silence();
    ReadExchange x = read(16, 2);
    EXPECT_FALSE(modbus::readRegisters(client, x));
    // The next request leaves once the line was quiet for 300 ms.
    line.arriveLater(c.stale, 300 + 12);
    line.script(answer(18, 2));
    ReadExchange next = read(18, 2);
    EXPECT_FALSE(modbus::readRegisters(client, next));
    EXPECT_EQ(next.error, kLength);
    EXPECT_EQ(next.registers[0], 0xAAAA);
    EXPECT_TRUE(nextReadGetsItsOwn());
    clock.sleep(1000);
  }
}

// Bytes that come while the request is being sent are nobody's answer to it; with "Эхо
// адаптера" the adapter's copy of the request comes then and is kept for the reader to drop.
TEST_F(HostileRepliesTest, WhatComesWhileTheRequestIsSentIsDropped) {
  warmUp();
  line.writeMs = 9;  // the 8 bytes at 9600 baud
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "fixed pause");
    setFast(fast);
    line.arriveLater(answer(16, 2), 5);  // a stale reply of the right length
    EXPECT_TRUE(nextReadGetsItsOwn());

    mem.writeInteger("connect", "echo", 1);
    uint8_t request[rtu::kMaxFrame];
    const int length = rtu::encodeRead(request, 100, 18, 2);
    line.arriveLater(QByteArray(reinterpret_cast<const char*>(request), length), 8);
    EXPECT_TRUE(nextReadGetsItsOwn());
    mem.writeInteger("connect", "echo", 0);
    clock.sleep(1000);
  }
}

// With "Эхо адаптера" on, the request's copy coming back alone is no reply. A function 6 reply
// is byte for byte its request, so an adapter that does not echo makes it look like that: the
// write says to check the setting. A function 16 or read request's copy alone is the module's
// silence behind an echoing adapter, and reads as such.
TEST_F(HostileRepliesTest, OnlyTheRequestsCopyWithEchoOn) {
  warmUp();
  mem.writeInteger("connect", "echo", 1);
  const QByteArray single = withCrc({100, 6, 0, 96, 0, 5});
  const QByteArray multiple = withCrc({100, 16, 0, 96, 0, 1, 2, 0, 5});
  const QString hint = QStringLiteral(
      "Ошибка подтверждения записи из модуля: пришла только копия запроса: проверьте «Эхо "
      "адаптера»");
  const QString writeNoReply = QStringLiteral("Ошибка подтверждения записи из модуля");
  struct Case {
    const char* name;
    int function;
    QByteArray reply;
    QString error;
  } cases[] = {
      {"function 6, its copy alone", 6, single, hint},
      {"function 6, the echo and the reply", 6, single + single, ""},
      {"function 6, nothing", 6, {}, writeNoReply},
      {"function 16, its copy alone", 16, multiple, writeNoReply},
      {"function 16, the echo and the reply", 16, multiple + withCrc({100, 16, 0, 96, 0, 1}), ""},
      {"read, its copy alone", 3, withCrc({100, 3, 0, 18, 0, 2}), kNoReply},
  };
  for (const bool fast : {false, true}) {
    setFast(fast);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fast ? "fast: " : "fixed pause: ") + c.name);
      line.script(c.reply);
      QString error;
      if (c.function == 3) {
        ReadExchange x = read(18, 2);
        modbus::readRegisters(client, x);
        error = x.error;
      } else {
        const bool ok = writeFiveTo96(c.function == 6, error);
        EXPECT_EQ(ok, c.error.isEmpty());
      }
      EXPECT_EQ(error, c.error);
      clock.sleep(1000);
    }
  }
}

// A write is confirmed by the exact echo (function 6) or the exact register and count (16),
// 8 bytes and no second frame behind them.
TEST_F(HostileRepliesTest, WriteReplyShapes) {
  const QByteArray single = withCrc({100, 6, 0, 96, 0, 5});
  const QByteArray multiple = withCrc({100, 16, 0, 96, 0, 1});
  struct Case {
    const char* name;
    bool single;
    QByteArray reply;
    QString error;
  } cases[] = {
      {"exact echo", true, single, ""},
      {"echo with noise after it", true, single + QByteArray(1, '\xFF'), ""},
      {"echo of another value", true, withCrc({100, 6, 0, 96, 0, 6}),
       "Ошибка в данных в ответе от модуля"},
      {"echo of another register", true, withCrc({100, 6, 0, 97, 0, 5}),
       "Ошибка в данных в ответе от модуля"},
      {"echo twice", true, single + single, kLength},
      {"register and count", false, multiple, ""},
      {"another count", false, withCrc({100, 16, 0, 96, 0, 2}),
       "Ошибка в данных в ответе от модуля"},
      {"register and count twice", false, multiple + multiple, kLength},
      {"a read reply instead", false, answer(96, 1), "Ошибка модуля: код 2"},
  };
  for (const bool fast : {false, true}) {
    setFast(fast);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fast ? "fast: " : "fixed pause: ") + c.name);
      line.script(c.reply);
      QString error;
      const bool ok = writeFiveTo96(c.single, error);
      EXPECT_EQ(ok, c.error.isEmpty());
      EXPECT_EQ(error, ok ? QString() : c.error);
      clock.sleep(1000);
    }
  }
}

// After a failure the next request waits until the line has been quiet for the drain of
// mem.ini, never less than sleep + receive nor than the line time of the failed request and
// its reply.
TEST_F(HostileRepliesTest, QuietKeptAfterAFailure) {
  struct Case {
    const char* name;
    int drain, sleep, receive;  // -1: not in mem.ini
    uint16_t count;             // registers of the failed read
    uint32_t quietMs;
  } cases[] = {
      {"default", -1, -1, -1, 2, 300},
      {"longer drain", 500, -1, -1, 2, 500},
      {"no drain: sleep + receive", 0, -1, -1, 2, 120},
      {"sleep + receive longer than the drain", 100, 300, 200, 2, 500},
      // 8 + 255 characters of 11 bits at 9600 baud.
      {"a long block's line time", 0, -1, -1, 125, 302},
  };
  for (const bool fast : {false, true}) {
    setFast(fast);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fast ? "fast: " : "fixed pause: ") + c.name);
      for (const auto& [key, value] :
           {std::pair{"drain", c.drain}, {"sleep", c.sleep}, {"receive", c.receive}}) {
        if (value >= 0)
          mem.writeInteger("connect", key, value);
        else
          mem.writeString("connect", key, "");
      }
      line.silence();
      ReadExchange x = read(16, c.count);
      EXPECT_FALSE(modbus::readRegisters(client, x));
      const uint32_t failedAt = clock.tick();
      line.script(answer(16, 2));
      x = read(16, 2);
      EXPECT_TRUE(modbus::readRegisters(client, x));
      EXPECT_EQ(lastRequestUs() / 1000 - failedAt, c.quietMs);
      clock.sleep(1000);
    }
  }
}

// What the drain costs a module that has stopped answering: 5 attempts of a read, with the
// quiet of the drain between them.
TEST_F(HostileRepliesTest, ASilentModuleCostsFiveAttemptsAndFourDrains) {
  warmUp();
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "fixed pause");
    setFast(fast);
    ReadExchange x;
    const uint32_t start = clock.tick();
    EXPECT_FALSE(modbus::readModuleRegisters(client, x, 16, 1));
    // An attempt waits sleep + receive (and in fast exchange the 18 ms the request and its
    // reply take on the line), and the next begins 300 ms after it gave up.
    EXPECT_EQ(clock.tick() - start, fast ? 5 * 138u + 4 * 300u : 5 * 120u + 4 * 300u);
    clock.sleep(1000);
  }
}

}  // namespace
