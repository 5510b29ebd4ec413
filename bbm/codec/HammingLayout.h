// The parities a single-error-correcting Hamming code is made of, and constexpr
// layouts that say where each parity goes. A layout is a table of up to 32 value bits;
// value bit 8j + k is bit k of code byte j. Adding a layout is adding a table.
//
// HammingParities of a run of bytes (one HammingCore fold):
//   LpSet(a)   parity of the bytes whose index has bit a set   (a < 13; LP(2a+1), P(8*2^a))
//   LpClear(a) parity of the bytes whose index has bit a clear (LP(2a), P(8*2^a)')
//   Col(mask)  parity of the bits of (XOR of all bytes) AND mask; the usual column
//              parities are CP0 = 0x55 (bits 0,2,4,6; P1'), CP1 = 0xAA (P1), CP2 = 0x33
//              (P2'), CP3 = 0xCC (P2), CP4 = 0x0F (P4'), CP5 = 0xF0 (P4); 0xFF is the
//              parity of all bits
//   Zero() / One() constant bits (a complement turns them over too)
// Complement: none, every bit, or every bit when the parity of all bits is 0.
//
// Named layouts and the codes on them: bbm/codec/HammingCodes.h.
#ifndef BBM_CODEC_HAMMINGLAYOUT_H
#define BBM_CODEC_HAMMINGLAYOUT_H

#include <cstddef>
#include <cstdint>

namespace codec {
namespace hamming {

constexpr int kMaxLineBits = 13;

struct HammingParities {
  std::uint32_t lpSet;    // bit a = LpSet(a)
  std::uint32_t lpClear;  // bit a = LpClear(a)
  std::uint8_t col;       // XOR of all bytes
};

HammingParities ParitiesOf(const std::uint8_t* data, std::size_t n);

struct HammingBit {
  enum Kind : std::uint8_t { kZero, kLpSet, kLpClear, kCol, kOne };
  Kind kind;
  std::uint8_t arg;  // address bit, or column mask
};

constexpr HammingBit Zero() { return {HammingBit::kZero, 0}; }
constexpr HammingBit One() { return {HammingBit::kOne, 0}; }
constexpr HammingBit LpSet(int a) { return {HammingBit::kLpSet, static_cast<std::uint8_t>(a)}; }
constexpr HammingBit LpClear(int a) { return {HammingBit::kLpClear, static_cast<std::uint8_t>(a)}; }
constexpr HammingBit Col(std::uint8_t mask) { return {HammingBit::kCol, mask}; }
// LP(i) in the numbering LP0, LP1, .. = LpClear(0), LpSet(0), LpClear(1), ...
constexpr HammingBit Lp(int i) { return (i & 1) ? LpSet(i / 2) : LpClear(i / 2); }
// CP0 .. CP5.
constexpr HammingBit Cp(int i) {
  return Col(i == 0 ? 0x55 : i == 1 ? 0xAA : i == 2 ? 0x33 : i == 3 ? 0xCC : i == 4 ? 0x0F : 0xF0);
}

struct HammingLayout {
  enum Complement : std::uint8_t { kNone, kAll, kIfEven };
  int nbits;
  HammingBit bits[32];  // bits[i]: value bit i
  Complement complement;
};

// The layout's value (bits nbits and up 0).
std::uint32_t HammingValue(const HammingLayout& layout, const HammingParities& p);

// Value bytes, low byte first: (nbits + 7) / 8 of them.
void HammingStoreLe(const HammingLayout& layout, std::uint32_t value, std::uint8_t* out);

}  // namespace hamming
}  // namespace codec

#endif  // BBM_CODEC_HAMMINGLAYOUT_H
