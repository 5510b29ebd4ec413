// The 64-byte UBI erase-counter header, written from its fields in a chosen
// byte order. UBI defines every field big-endian:
//   0 magic "UBI#" (0x55424923), 4 version (1) and three zero bytes,
//   8 erase counter (64 bits), 16 VID header offset, 20 data offset,
//   24 image sequence number, 28 32 zero bytes, 60 CRC-32 of bytes 0 ... 59.
// kWordReversed stores each of the sixteen 32-bit words least significant
// byte first, as some boot loaders keep the header. The CRC is always taken
// over the big-endian form (the reflected CRC-32 from 0xFFFFFFFF, no final
// inversion) and stored in the chosen order.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kUbiEcHeaderBytes = 64;
constexpr uint32_t kUbiEcMagic = 0x55424923u;  // "UBI#"

enum class UbiWordOrder : uint8_t { kBigEndian, kWordReversed };

struct UbiEcFields {
  uint64_t eraseCounter = 0;
  uint32_t vidHeaderOffset = 0x800;
  uint32_t dataOffset = 0x1000;
  uint32_t imageSeq = 0;
};

// Writes the 64 header bytes at `out`.
void UbiEcHeaderWrite(const UbiEcFields& f, UbiWordOrder order, uint8_t* out);
// The header's CRC as UBI computes it over 60 big-endian bytes.
uint32_t UbiEcHeaderCrc(const uint8_t* bigEndian60);

}  // namespace bbmformat
