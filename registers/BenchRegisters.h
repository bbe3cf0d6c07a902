#pragma once

#include <cstdint>

// The registers of the bench modules R16 and D8R4, by protocol address: the one map the bench
// and the simulated bench modules share.
namespace benchmap {

enum Register : uint16_t {
  Outputs = 50,  // the output word: bit n drives output n
  Inputs = 51,   // the input word (D8R4): bit k is input k
};

// D8R4 switches four relays: bits 0 to 3 of its output word.
inline constexpr uint16_t kD8r4Relays = 0x000F;

}  // namespace benchmap
