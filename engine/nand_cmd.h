// Command bytes and status bits of the part, in one place for every path.
#pragma once
#include <cstdint>

namespace nandcmd {

constexpr uint8_t kRead = 0x00;
constexpr uint8_t kReadConfirm = 0x30;
constexpr uint8_t kReadSpare = 0x50;  // one-cycle parts: read from the spare area
constexpr uint8_t kProgram = 0x80;
constexpr uint8_t kProgramConfirm = 0x10;
constexpr uint8_t kErase = 0x60;
constexpr uint8_t kEraseConfirm = 0xD0;
constexpr uint8_t kStatus = 0x70;
constexpr uint8_t kReadId = 0x90;
constexpr uint8_t kReset = 0xFF;

// Status byte: the ready bit comes from the device record.
constexpr uint16_t kStatusFail = 0x01;
constexpr uint16_t kStatusNotProtected = 0x80;

}  // namespace nandcmd
