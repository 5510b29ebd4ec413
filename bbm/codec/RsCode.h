// The module's Reed-Solomon engine and the profiles that say how a named code's bytes
// become symbols and how its parity is stored.
//
// RsCode       systematic Reed-Solomon code over a GaloisField (bbm/codec/BchCode.h):
//              generator g(x) = (x + alpha^fcr)(x + alpha^(fcr+1)) .. (nroots factors);
//              parity = d(x) * x^nroots mod g(x), the message symbols given highest
//              degree first. Generator and a doubled antilog table are built at
//              construction; an encoding costs one logarithm and nroots table lookups
//              per symbol and keeps its registers in a caller-owned array.
// RsProfile    field, fcr, nroots, and
//              cutting  byte order (in order; index XOR 1: pairs exchanged; index XOR 3:
//                       4-byte groups reversed), bytes complemented or not, then
//                       kByte         symbol = byte
//                       kByteReversed symbol = byte with its bits reversed over m bits
//                                     (byte bit i is symbol bit m-1-i)
//                       kLsbStream    the bytes as one stream (bit 0 of each byte first)
//                                     cut into m-bit symbols, stream bit 0 in symbol bit
//                                     0; a short last symbol keeps its bits low
//              packing  coefficients lowest (x^0) or highest first; each symbol's bits
//                       bit 0 or bit m-1 first; the bit stream, after leadBits zero bits,
//                       fills bytes bit 0 first, bit 7 first, or 16-bit words bit 15
//                       first stored low byte first; bytes complemented or not.
//              Stored parity: ParityBytes() = ceil((leadBits + nroots * m) / 8) bytes
//              (whole words for the 16-bit fill), the unused last bits 0 (before any
//              complement).
// RsCodec      one profile's field and code, built once (a function-local static per
//              named code).
//
// Named codes: Rs10Ecc, WelkanRsCode, Compute512_ReedSolomon, shm_gen_ecc520
// (bbm/partition_bbt/Rs10Ecc.h, BinaryGaloisField.h); ImxNfcRsEcc
// (bbm/controller/ImxNfcRsEcc.h).
#ifndef BBM_CODEC_RSCODE_H
#define BBM_CODEC_RSCODE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bbm/codec/BchCode.h"

namespace codec {

constexpr int kRsMaxRoots = 32;
constexpr std::size_t kRsMaxMessageSymbols = 1023;

class RsCode {
 public:
  RsCode(const GaloisField& gf, std::uint32_t fcr, int nroots);

  bool Valid() const { return m_valid; }
  const GaloisField& Field() const { return *m_gf; }
  std::uint32_t Fcr() const { return m_fcr; }
  int NRoots() const { return m_nroots; }
  // g_i, i = 0 .. NRoots() (g_NRoots = 1).
  std::uint32_t GeneratorCoeff(int i) const;

  // reg[j] = coefficient of x^j of the running remainder, j < NRoots().
  void Reset(std::uint16_t* reg) const;
  void Update(std::uint16_t* reg, const std::uint16_t* symbols, std::size_t n) const;
  // One-shot: parity[j] = coefficient of x^j of d(x) * x^nroots mod g(x).
  void Encode(const std::uint16_t* symbols, std::size_t n, std::uint16_t* parity) const;

  // S_i = c(alpha^(fcr+i)), i < NRoots(), of the n symbols c given highest degree first.
  void Syndromes(const std::uint16_t* c, std::size_t n, std::uint32_t* s) const;

 private:
  const GaloisField* m_gf;
  std::uint32_t m_fcr;
  int m_nroots;
  bool m_valid;
  std::uint32_t m_n;                  // field order 2^m - 1
  std::vector<std::uint16_t> m_exp;   // alpha^i for i < 2n
  std::vector<std::uint16_t> m_g;     // g_0 .. g_nroots
  std::vector<std::uint16_t> m_glog;  // log g_i (g_i != 0 for a valid code)
};

struct RsCut {
  enum Order : std::uint8_t { kInOrder, kPairsSwapped, kGroups4Reversed };
  enum Symbol : std::uint8_t { kByte, kByteReversed, kLsbStream };
  Order order;
  bool complement;
  Symbol symbol;
};

struct RsPack {
  enum Fill : std::uint8_t { kLsbFirst, kMsbFirst, kLe16MsbFirst };
  bool highestFirst;
  bool symbolMsbFirst;
  Fill fill;
  int leadBits;
  bool complement;
};

struct RsProfile {
  int m;
  std::uint32_t poly;
  std::uint32_t fcr;
  int nroots;
  RsCut cut;
  RsPack pack;
};

class RsCodec {
 public:
  explicit RsCodec(const RsProfile& p);
  RsCodec(const RsCodec&) = delete;
  RsCodec& operator=(const RsCodec&) = delete;

  // Byte-per-symbol cuts need m >= 8.
  bool Valid() const { return m_code.Valid() && (m_p.cut.symbol == RsCut::kLsbStream || m_p.m >= 8); }
  const GaloisField& Field() const { return m_field; }
  const RsCode& Code() const { return m_code; }
  const RsProfile& Profile() const { return m_p; }
  int ParityBytes() const;

  // Message symbols of n bytes, highest degree first, into sym (room for
  // kRsMaxMessageSymbols); returns their count, 0 when the bytes do not make a message
  // of this code (n not a whole number of the order's groups, or too many symbols).
  std::size_t Symbols(const std::uint8_t* data, std::size_t n, std::uint16_t* sym) const;
  // Stored form of parity[j] (coefficient of x^j) into ParityBytes() bytes.
  void Pack(const std::uint16_t* parity, std::uint8_t* out) const;
  // Symbols, encoding and packing; false (nothing written) when Symbols() refuses or
  // message and parity exceed the field's 2^m - 1 symbols.
  bool Encode(const std::uint8_t* data, std::size_t n, std::uint8_t* out) const;

 private:
  RsProfile m_p;
  GaloisField m_field;
  RsCode m_code;
};

}  // namespace codec

#endif  // BBM_CODEC_RSCODE_H
