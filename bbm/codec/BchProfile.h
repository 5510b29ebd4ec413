// How a named BCH codec uses the generic BchCode engine: which code (field, t,
// generator), how its bytes enter the engine and how the engine's natural remainder
// is stored. One BchCodec per profile, built once (a function-local static per named
// codec); encodings keep their state on the stack.
//
//   BchProfile  m, field polynomial, t, generator (hexadecimal, bit i = coefficient of
//               x^i; null: the narrow-sense lcm of the minimal polynomials of
//               alpha^1 .. alpha^2t), and a BchForm.
//   BchForm     feed (BchFeed: bit 7 or bit 0 of each byte first, LE16 words, inverted)
//               and packing of the natural remainder bytes:
//                 kNatural      coefficient of x^(r-1) in bit 7 of byte 0 down to x^0,
//                               unused low bits of the last byte 0
//                 kBitReversed  natural bytes, each bit-reversed: x^(r-1) in bit 0 of
//                               byte 0 (bit-0-first layouts)
//                 kByteReversed natural bytes in reverse order; for r a multiple of 8
//                               byte b bit k is the coefficient of x^(8b+k)
//               outBytes (>= the remainder's bytes): bytes stored; those after the
//               remainder are 0.
//
// Named codes on these profiles: bbm/codec/BchCodes.h (the scheme units' BCH codes,
// among them bch_ecc and ecc_caculator of the boot-area schemes),
// bbm/codec/Bch12M14.h (the serial-number refresh sector code), bbm/codec/Bch4M13.h
// (the i.MX51 chunk codes) and bbm/controller/BCH_ECC_IMX.h; bbm/codec/Bch8m3.h
// builds its codes for any even t from 2 to 40 on the engine directly.
#ifndef BBM_CODEC_BCHPROFILE_H
#define BBM_CODEC_BCHPROFILE_H

#include <cstddef>
#include <cstdint>

#include "bbm/codec/BchCode.h"

namespace codec {

struct BchForm {
  enum Pack : std::uint8_t { kNatural, kBitReversed, kByteReversed };
  BchFeed feed;
  Pack pack;
  int outBytes;
};

struct BchProfile {
  int m;
  std::uint32_t poly;
  int t;
  const char* generatorHex;
  BchForm form;
};

// Writes form.outBytes bytes from a remainder of `code`.
void BchPack(const BchCode& code, const BchRemainder& rem, const BchForm& form, std::uint8_t* out);

// One-shot on an existing code: feed n bytes in form.feed, pack into out. False (and
// nothing written) for an invalid code, a feed that refuses n, or outBytes too small.
bool BchEncodeWith(const BchCode& code, const BchForm& form, const std::uint8_t* data, std::size_t n,
                   std::uint8_t* out);

class BchCodec {
 public:
  explicit BchCodec(const BchProfile& p);
  BchCodec(const BchCodec&) = delete;
  BchCodec& operator=(const BchCodec&) = delete;

  bool Valid() const { return m_code.Valid() && m_form.outBytes >= m_code.ParityBytes(); }
  const GaloisField& Field() const { return m_field; }
  const BchCode& Code() const { return m_code; }
  const BchForm& Form() const { return m_form; }

  bool Encode(const std::uint8_t* data, std::size_t n, std::uint8_t* out) const {
    return BchEncodeWith(m_code, m_form, data, n, out);
  }

 private:
  GaloisField m_field;
  BchCode m_code;
  BchForm m_form;
};

}  // namespace codec

#endif  // BBM_CODEC_BCHPROFILE_H
