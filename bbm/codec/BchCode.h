// Generic binary BCH engine shared by the BCH codecs of the scheme framework.
//
// GaloisField  GF(2^m), 3 <= m <= 16, antilog/log tables built at construction.
// BchCode      a systematic binary BCH code: generator g(x) of degree r (8 <= r <=
//              kMaxParityBits), either the least common multiple of the minimal
//              polynomials of alpha^1 .. alpha^2t (narrow sense) or given directly.
//              Encoding is the remainder of x^r * m(x) by g(x), computed 32 message
//              bits at a time with four 256-entry remainder tables (a byte at a
//              time for a tail), on limbs of the host's register width (32 bits on
//              the target), so every build takes as few loads per step as it can;
//              the running remainder lives in a small caller-owned BchRemainder, so
//              one code object serves any number of concurrent encodings and
//              nothing is allocated per page.
//
// The engine sees the message as one bit stream, highest-degree coefficient first.
// A BchFeed says how bytes become that stream (bit 7 or bit 0 of each byte first,
// byte pairs as little-endian 16-bit words sent from bit 15, every bit inverted).
// The remainder comes out "natural": ceil(r/8) bytes, coefficient of x^(r-1) in
// bit 7 of byte 0 down to x^0, the unused low bits of the last byte zero. Each
// named codec reorders, inverts and pads those bytes to its own stored form
// (BchReverseBits() helps with bit-0-first layouts).
//
// Example: a 4-bit-correcting code over GF(2^14), x^14 + x^12 + x^11 + x + 1, on a
// 512-byte sector followed by 9 spare bytes, message and parity bit 7 first:
//
//     static const codec::GaloisField gf(14, 0x5803);       // bit i = coefficient of x^i
//     static const codec::BchCode code(gf, 4);             // r = 56, parity 7 bytes
//     codec::BchRemainder rem;
//     code.Reset(rem);
//     code.Update(rem, sector, 512, codec::BchFeed::MsbFirst());
//     code.Update(rem, spare, 9, codec::BchFeed::MsbFirst());
//     code.Final(rem, spare + 9);                          // 7 parity bytes
//
// Checking a read-back code word: feed the message and then the stored parity in the
// order the message was fed (UpdateBits() for a parity tail that is not whole bytes);
// the remainder is zero exactly when the word is a code word (trailing zero bits fed
// after it keep it zero). Syndromes() gives S_1 .. S_2t of what was fed.
//
// Construct code objects once (function-local statics in the codec units); the
// field must outlive every code built on it.
#ifndef BBM_CODEC_BCHCODE_H
#define BBM_CODEC_BCHCODE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace codec {

class GaloisField {
 public:
  // poly: primitive polynomial with bit i the coefficient of x^i (bit m set).
  // A polynomial that is not primitive of degree m leaves the field invalid.
  GaloisField(int m, std::uint32_t poly);

  bool Valid() const { return m_valid; }
  int M() const { return m_m; }
  std::uint32_t Order() const { return m_n; }  // 2^m - 1
  std::uint32_t Exp(std::uint32_t i) const { return m_exp[i % m_n]; }
  std::uint32_t Log(std::uint32_t x) const { return m_log[x]; }  // x != 0
  std::uint32_t Mul(std::uint32_t a, std::uint32_t b) const;

 private:
  int m_m;
  std::uint32_t m_n;
  bool m_valid;
  std::vector<std::uint16_t> m_exp;  // alpha^i, i < 2^m - 1
  std::vector<std::uint16_t> m_log;  // log of x, x in 1 .. 2^m - 1
};

struct BchFeed {
  enum Order : std::uint8_t {
    kMsbFirst,      // each byte bit 7 first
    kLsbFirst,      // each byte bit 0 first
    kLe16MsbFirst,  // byte 2k+1 then byte 2k, each bit 7 first (16-bit LE words, bit 15 first)
  };
  Order order;
  bool invert;  // every bit enters the code complemented

  static BchFeed MsbFirst(bool inv = false) { return {kMsbFirst, inv}; }
  static BchFeed LsbFirst(bool inv = false) { return {kLsbFirst, inv}; }
  static BchFeed Le16MsbFirst(bool inv = false) { return {kLe16MsbFirst, inv}; }
};

constexpr int kMaxParityBits = 640;
// Remainder limb: the host's register width. Only speed depends on it; every
// output is the same on every build.
using BchLimb = std::conditional_t<(sizeof(void*) >= 8), std::uint64_t, std::uint32_t>;
constexpr int kBchLimbBits = static_cast<int>(8 * sizeof(BchLimb));
constexpr int kMaxParityWords = kMaxParityBits / kBchLimbBits;

struct BchRemainder {
  // Left-aligned: the top bit of w[0] is the coefficient of x^(r-1).
  BchLimb w[kMaxParityWords];
};

class BchCode {
 public:
  // Narrow-sense code correcting t errors: g(x) = lcm of the minimal polynomials of
  // alpha^1 .. alpha^2t.
  BchCode(const GaloisField& gf, int t);
  // Generator given as coefficients, coeffs[i] of x^i, i = 0 .. degree (coeffs[degree] = 1).
  BchCode(const GaloisField& gf, int t, const std::vector<std::uint8_t>& coeffs);

  // Generator text of '0'/'1' characters, character i the coefficient of x^i; the
  // leading coefficient may be omitted (degree = length - 1 or length).
  static std::vector<std::uint8_t> CoeffsFromText(const char* text, int degree);
  // Generator as a hexadecimal number whose bit i is the coefficient of x^i.
  static std::vector<std::uint8_t> CoeffsFromHex(const char* hex);

  bool Valid() const { return m_valid; }
  int T() const { return m_t; }
  int ParityBits() const { return m_r; }
  int ParityBytes() const { return (m_r + 7) / 8; }
  const GaloisField& Field() const { return *m_gf; }
  // Coefficient of x^i of g(x), 0 <= i <= ParityBits().
  int GeneratorCoeff(int i) const;

  void Reset(BchRemainder& rem) const;
  // Feeds n bytes. A kLe16MsbFirst feed takes whole words: an odd n feeds nothing
  // and returns false.
  bool Update(BchRemainder& rem, const std::uint8_t* data, std::size_t n, BchFeed feed) const;
  // Feeds the nbits (0..32) low bits of bits, the highest of them first.
  void UpdateBits(BchRemainder& rem, std::uint32_t bits, int nbits) const;
  // Writes ParityBytes() natural-order bytes.
  void Final(const BchRemainder& rem, std::uint8_t* out) const;
  bool IsZero(const BchRemainder& rem) const;
  // One-shot: Reset, Update, Final.
  bool Encode(const std::uint8_t* data, std::size_t n, BchFeed feed, std::uint8_t* out) const;

  // S_j = c(alpha^j), j = 1 .. 2t, of the stream c fed so far (highest degree first),
  // from its remainder; s receives 2t field elements, all zero for a code word.
  void Syndromes(const BchRemainder& rem, std::uint32_t* s) const;

 private:
  void Build(const std::vector<std::uint8_t>& coeffs);

  const GaloisField* m_gf;
  int m_t;
  int m_r;
  int m_words;
  bool m_valid;
  std::vector<std::uint8_t> m_g;    // coefficients of g, index = degree
  BchLimb m_gLow[kMaxParityWords];  // g(x) - x^r, left-aligned like the remainder
  // Four tables of 256 x m_words: table k, entry b = x^(r + 8k) * b(x) mod g(x).
  std::vector<BchLimb> m_table;
};

// Bit-reversed byte (bit 0 <-> bit 7).
std::uint8_t BchReverseBits(std::uint8_t b);

}  // namespace codec

#endif  // BBM_CODEC_BCHCODE_H
