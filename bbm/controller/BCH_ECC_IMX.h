// The BCH code the i.MX23/28/6 GPMI controller and boot ROM put behind every chunk of
// a page, as a profile of the shared engine (bbm/codec/BchProfile.h): GF(2^13),
// x^13 + x^4 + x^3 + x + 1 (0x201B), narrow sense, t = 8 (13 parity bytes) or t = 16
// (26). Parity r(x) = x^(13t) m(x) mod g(x).
//
// Bit order: each message byte is taken bit 0 first, the first bit of the chunk being
// the highest coefficient; the parity continues that stream, so parity byte 0 holds
// x^(13t-1) in bit 0 down to x^(13t-8) in bit 7 and the last byte x^7 (bit 0) .. x^0
// (bit 7). A chunk of zero bytes has zero parity; leading zero bytes change nothing.
//
// BCH_ECC_IMX keeps the controller's call form (BCHx_ECCx); the tables are built once
// and nothing is taken from the host per call. The parallel form the i.MX28/i.MX6 boot
// schemes carry is ImxBch8Parallel (bbm/controller/ImxBch8Parallel.h); both give the same
// parity for t = 8.
#ifndef BBM_CONTROLLER_BCH_ECC_IMX_H
#define BBM_CONTROLLER_BCH_ECC_IMX_H

#include <cstddef>
#include <cstdint>

#include "FlashProgAPI.h"
#include "bbm/codec/BchProfile.h"

class BCH_ECC_IMX {
 public:
  static constexpr unsigned kParityBytesT8 = 13;
  static constexpr unsigned kParityBytesT16 = 26;

  explicit BCH_ECC_IMX(FlashProgAPI* api) : m_api(api) {}

  // Parity of `length` message bytes into parityBytes bytes; 13 selects t = 8, 26
  // t = 16. Any other count raises 553 "init_bch failed!." and writes nothing.
  void BCHx_ECCx(const unsigned char* data, unsigned length, unsigned parityBytes, unsigned char* parity) const;

  // The two codes (t = 8 or 16); null for another t.
  static const codec::BchCodec* Codec(int t);
  // The same parity without a host: false (nothing written) for another t.
  static bool Encode(int t, const std::uint8_t* data, std::size_t length, std::uint8_t* parity);

 private:
  FlashProgAPI* m_api;
};

#endif  // BBM_CONTROLLER_BCH_ECC_IMX_H
