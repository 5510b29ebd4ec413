#include "bbm/codec/StBch18Ecc.h"

#include <cstring>

namespace StBch18Ecc {

const codec::BchCode& Code() {
  static const codec::GaloisField field(14, 0x402B);
  static const codec::BchCode code(
      field, 18, codec::BchCode::CoeffsFromHex("1b86700b33d15040eabe7cbe946c122db5d0f52d3a106833230dd45006c2f2db"));
  return code;
}

void EncodeSector(const std::uint8_t* data, std::uint8_t* ecc) {
  std::uint8_t natural[kEccBytes] = {};
  Code().Encode(data, kSectorBytes, codec::BchFeed::LsbFirst(), natural);
  for (std::size_t m = 0; m < kEccBytes; ++m) ecc[m] = codec::BchReverseBits(natural[m]);
}

bool CalculateECC(std::uint8_t* page, std::size_t pageBytes, std::size_t sectors) {
  const std::size_t fit = pageBytes / kRecordBytes;
  const std::size_t n = sectors < fit ? sectors : fit;
  std::memset(page + n * kRecordBytes, 0xFF, pageBytes - n * kRecordBytes);
  // Last sector first: record s only overwrites input of sectors s and above.
  for (std::size_t s = n; s-- > 0;) {
    std::uint8_t ecc[kEccBytes];
    EncodeSector(page + s * kSectorBytes, ecc);
    std::memmove(page + s * kRecordBytes, page + s * kSectorBytes, kSectorBytes);
    std::memcpy(page + s * kRecordBytes + kSectorBytes, ecc, kEccBytes);
  }
  return n == sectors;
}

}  // namespace StBch18Ecc
