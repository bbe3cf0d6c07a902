#pragma once

#include <cstdint>

#include "core/SettingKey.h"

// The keys of mem.ini the link owns: the program's link settings ([connect]) and the program
// settings ([measure] period and type).
namespace linkkeys {

// A Modbus slave address the module can answer from: 0 is the broadcast (no module replies
// to it, and a module given it could no longer be reached), 248 and up are reserved.
inline constexpr SettingKey kPort{"connect", "port", ""};
inline constexpr SettingKey kAddress{"connect", "adr", "100", 1, 247};
inline constexpr SettingKey kSpeed{"connect", "speed", "0", 0, 4};        // 9600 .. 115200
inline constexpr SettingKey kParity{"connect", "parity", "0", 0, 2};      // none, even, odd
inline constexpr SettingKey kStopBits{"connect", "stopbits", "1", 0, 1};  // one, two
// One exchange's timing, in milliseconds: the send, the pause before the reply is read, and
// the wait for it. The longest request and reply take 0.3 s at 9600 baud and a serial device
// server far away adds some; 2 s each leaves room for that, while a value beyond would hold one
// read of a silent module (5 attempts) for minutes. A value outside is refused: its default
// applies.
inline constexpr SettingKey kSend{"connect", "send", "50", 0, 2000};
inline constexpr SettingKey kSleep{"connect", "sleep", "70", 0, 2000};
inline constexpr SettingKey kReceive{"connect", "receive", "50", 0, 2000};
// After a failed exchange the line must have been quiet this long (ms) before the next request
// leaves, so that a slow module's late reply comes and goes meanwhile and is never taken for
// the next request's answer; never less than sleep + receive, nor than the line time of the
// failed request and its reply. At 9600 baud with the default timing a read gives up 120 ms
// after its request left and the next one leaves 300 ms later at the earliest: a reply 300 ms
// late from a module that takes up to 100 ms to turn round begins within that quiet and is
// drained with it. A module that has gone silent pays 4 x 300 ms between the 5 attempts of a
// read (1.8 s a read instead of 1.08 s).
inline constexpr SettingKey kDrain{"connect", "drain", "300", 0, 2000};
// "Быстрый обмен": a reply is taken the moment it is complete instead of after the fixed
// pause; 0 keeps the pause and the whole receive wait.
inline constexpr SettingKey kFast{"connect", "fast", "0", 0, 1};
// "Эхо адаптера": the RS-485 adapter hears its own request; those bytes are dropped when they
// come back ahead of the reply.
inline constexpr SettingKey kEcho{"connect", "echo", "0", 0, 1};
// The port's five time-outs, in milliseconds; a value outside its range is refused and its
// default applies. The port takes the read interval as an unsigned time-out, so -1 would
// become its "no wait" value. Long read time-outs are harmless (receive bounds the wait, and
// the link dialog takes any read interval from 0); a write total bounds the send when send is 0.
inline constexpr SettingKey kReadInterval{"connect", "cto1", "10", 0};
inline constexpr SettingKey kReadTotalPerByte{"connect", "cto2", "0", 0, 1000};
inline constexpr SettingKey kReadTotalConstant{"connect", "cto3", "1000", 0, 60000};
inline constexpr SettingKey kWriteTotalPerByte{"connect", "cto4", "100", 0, 1000};
inline constexpr SettingKey kWriteTotalConstant{"connect", "cto5", "1000", 0, 10000};
// The link's timings that mem.ini may hold out of range, in the order they are told.
inline constexpr const SettingKey* kTimingKeys[] = {&kSend,
                                                    &kSleep,
                                                    &kReceive,
                                                    &kDrain,
                                                    &kReadInterval,
                                                    &kReadTotalPerByte,
                                                    &kReadTotalConstant,
                                                    &kWriteTotalPerByte,
                                                    &kWriteTotalConstant};
// The window's poll timer: 0 would wake the window thread without pause, a negative value
// stops the timer.
inline constexpr SettingKey kPollPeriod{"measure", "period", "1000", 1};
// The drive: 0 "Выкатной элемент", 1 "Заземляющий нож"; it decides the input names.
inline constexpr SettingKey kDriveType{"measure", "type", "0", 0, 1};

}  // namespace linkkeys
