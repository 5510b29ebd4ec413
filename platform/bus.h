// Register and RAM access of the programmer board by 32-bit bus address.
// On the controller these are volatile accesses; off the board the stand-in
// decodes the address. Registers are numeric values; RAM copies move bytes
// in address order, so a 32-bit RAM access is big-endian on the bus.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

using BusAddr = uint32_t;

uint8_t BusRead8(BusAddr addr);
uint16_t BusRead16(BusAddr addr);
uint32_t BusRead32(BusAddr addr);
void BusWrite8(BusAddr addr, uint8_t value);
void BusWrite16(BusAddr addr, uint16_t value);
void BusWrite32(BusAddr addr, uint32_t value);

// Byte copies between module memory and board RAM (page buffers, block RAM).
void BusCopyToBoard(BusAddr dst, const uint8_t* src, size_t bytes);
void BusCopyFromBoard(uint8_t* dst, BusAddr src, size_t bytes);

// Repeated 16-bit writes of consecutive buffer elements to one port address
// (the gang data port). Elements are taken as bytes (x8) or big-endian words.
void BusWritePort16(BusAddr port, const uint8_t* data, size_t count, bool x8);
// Repeated 16-bit reads of one port address into consecutive buffer elements
// (the single-socket data port): the low byte of each read (x8) or big-endian
// words.
void BusReadPort16(BusAddr port, uint8_t* data, size_t count, bool x8);

}  // namespace platform
