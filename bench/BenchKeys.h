#pragma once

#include "core/SettingKey.h"

// The keys of tp.ini of one meaning each that the bench owns; the test settings' edits and the
// steps' switches have tables of their own (TestSettings, TestRunner), the wiring sections are
// data read by their row.
namespace benchkeys {

inline constexpr SettingKey kR16Address{"connect", "r16_addr", "16", 1, 247};
inline constexpr SettingKey kD8r4Address{"connect", "d8r4_addr", "17", 1, 247};
// The current windows shown in their dialog: 0 the fine ones, 1 the coarse ones.
inline constexpr SettingKey kCurrentWindowProfile{"connect", "cur_prof", "0", 0, 1};
// Bits of the D8R4 output word: the motor supply at 220 V and at 24 V, the overload load, the
// short circuit. The D8R4 has four relays, bits 0 to 3.
inline constexpr SettingKey kMotorBit220{"motion", "bit_220", "0", 0, 3};
inline constexpr SettingKey kMotorBit24{"motion", "bit_24", "1", 0, 3};
inline constexpr SettingKey kOverloadBit{"overload", "start_bit", "2", 0, 3};
inline constexpr SettingKey kShortBit{"short", "start_bit", "3", 0, 3};
// Who tests at this bench ("Оператор" on the test tab, tarvix-cli test --operator): kept from
// one run to the next, recorded in each run's report and protocol.
inline constexpr SettingKey kOperator{"protocol", "operator", ""};
// The run time of a 24 V backward run, in percent of the motor run time.
inline constexpr SettingKey kAlign{"motion", "align", "90", 0, 100};

}  // namespace benchkeys
