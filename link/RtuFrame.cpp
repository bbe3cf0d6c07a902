/*
 * Builds Modbus RTU requests and judges each reply against the request that was sent. Encoders
 * write words high byte first through putWord and end with appendCrc. Decoders copy the reply into
 * a zero-padded buffer so reads at fixed offsets never run past what arrived, then test address,
 * function, CRC and length in that order. replyLength and fullReplyLength tell a reader how many
 * bytes to wait for.
 */
#include "link/RtuFrame.h"

#include <algorithm>
#include <cstring>

#include "link/ModbusCrc.h"

namespace rtu {
namespace {

void putWord(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value >> 8);
  at[1] = uint8_t(value);
}

// Appends the CRC, low byte first, after `length` bytes; returns the new length.
int appendCrc(uint8_t* frame, int length) {
  const uint16_t crc = modbusCrc(frame, size_t(length));
  frame[length] = uint8_t(crc);
  frame[length + 1] = uint8_t(crc >> 8);
  return length + 2;
}

bool crcMatches(const uint8_t* frame, int lengthBeforeCrc) {
  const uint16_t crc = modbusCrc(frame, size_t(lengthBeforeCrc));
  return frame[lengthBeforeCrc] == uint8_t(crc) && frame[lengthBeforeCrc + 1] == uint8_t(crc >> 8);
}

// The reply as the checks see it: what arrived, then zeros.
struct Padded {
  uint8_t bytes[kMaxFrame + 8] = {};
  Padded(const uint8_t* reply, int received) {
    // A negative count copies nothing and a large one is cut to the buffer. The 8 spare bytes keep
    // the CRC of a 255-byte count, at r[258] and r[259], inside the buffer.
    std::memcpy(bytes, reply, size_t(std::clamp(received, 0, int(sizeof bytes))));
  }
};

}  // namespace

// Slave, function, two words, CRC: the requests of functions 3 and 6.
int encodeTwoWords(uint8_t* out, uint8_t slave, uint8_t function, uint16_t a, uint16_t b) {
  out[0] = slave;
  out[1] = function;
  putWord(out + 2, a);
  putWord(out + 4, b);
  return appendCrc(out, 6);
}

int encodeRead(uint8_t* out, uint8_t slave, uint16_t first, uint16_t count) {
  return encodeTwoWords(out, slave, 3, first, count);
}

int encodeWriteSingle(uint8_t* out, uint8_t slave, uint16_t reg, uint16_t value) {
  return encodeTwoWords(out, slave, 6, reg, value);
}

int encodeWriteMultiple(uint8_t* out, uint8_t slave, uint16_t first, uint16_t count,
                        const uint16_t* values) {
  // The clamp keeps the frame within kMaxFrame: 123 registers make 7 + 246 + 2 = 255 bytes, and
  // 246 still fits the one-byte byte count.
  count = std::min(count, kMaxWriteCount);
  out[0] = slave;
  out[1] = 16;
  putWord(out + 2, first);
  putWord(out + 4, count);
  out[6] = uint8_t(2 * count);
  for (int i = 0; i < count; ++i) putWord(out + 7 + 2 * i, values[i]);
  return appendCrc(out, 7 + 2 * count);
}

bool mayBeAFrame(const uint8_t* tail, int count, uint8_t slave) {
  // Five or more bytes could hold a whole frame. Fewer could only start one if the first is the
  // slave's address. For example, a lone 0x00 after a reply from slave 1 passes as noise.
  return count >= kShortestReply || (count > 0 && tail[0] == slave);
}

bool isExceptionFrame(const uint8_t* request, const uint8_t* reply, int received) {
  return received >= kShortestReply && reply[0] == request[0] && reply[1] == (request[1] | 0x80) &&
         crcMatches(reply, 3) &&
         !mayBeAFrame(reply + kShortestReply, received - kShortestReply, request[0]);
}

ReadReply decodeReadReply(const uint8_t* reply, int received, uint8_t slave, uint16_t asked,
                          uint16_t* registers) {
  const Padded p(reply, received);
  const uint8_t* r = p.bytes;
  ReadReply out;
  const int n = r[2];
  if (r[0] != slave) {
    out.verdict = Verdict::WrongAddress;
  } else if (r[1] != 3) {
    out.verdict = Verdict::Exception;
    out.exceptionCode = r[2];
  } else if (!crcMatches(r, n + 3)) {
    out.verdict = Verdict::BadCrc;
  } else if (n != 2 * asked || received < n + 5 ||
             mayBeAFrame(reply + n + 5, received - (n + 5), slave)) {
    // A frame shorter than its byte count says was padded with zeros that passed the CRC.
    out.verdict = Verdict::WrongLength;
  } else {
    out.count = asked;
    for (int i = 0; i < out.count; ++i) registers[i] = uint16_t(r[3 + 2 * i] << 8 | r[4 + 2 * i]);
  }
  return out;
}

WriteReply decodeWriteReply(const uint8_t* reply, int received, const uint8_t* request) {
  // Only the first 8 bytes are padded. Anything after the frame is judged by mayBeAFrame on the
  // raw reply, not by the field checks.
  const Padded p(reply, std::min(received, 8));
  const uint8_t* r = p.bytes;
  WriteReply out;
  if (r[0] != request[0]) {
    out.verdict = Verdict::WrongAddress;
  } else if (r[1] != request[1]) {
    out.verdict = Verdict::Exception;
    out.exceptionCode = r[2];
  } else if (!crcMatches(r, 6)) {
    out.verdict = Verdict::BadCrc;
  } else if (received < 8 || mayBeAFrame(reply + 8, received - 8, request[0])) {
    out.verdict = Verdict::WrongLength;
  } else if (!std::equal(r + 2, r + 6, request + 2)) {
    out.verdict = Verdict::EchoDiffers;
  }
  return out;
}

int replyLength(const uint8_t* request, const uint8_t* reply, int received) {
  if (received < 2) return kShortestReply;
  if (reply[1] != request[1]) return kShortestReply;  // an exception, or not this request's
  if (request[1] != 3) return 8;
  if (received < 3) return kShortestReply;
  // Example: a byte count of 4 gives 9, the same as fullReplyLength for a read request of 2
  // registers.
  return 5 + reply[2];
}

int fullReplyLength(const uint8_t* request) {
  return request[1] == 3 ? 5 + 2 * (request[4] << 8 | request[5]) : 8;
}

}  // namespace rtu
