#include "bbm/codec/BrcmBch4.h"

#include "bbm/codec/Bch4M13.h"

namespace BrcmBch4 {

namespace {

constexpr codec::BchProfile kBrcmBch4{
    14, 0x5803, 4, "1B98B3A06375B75", {{codec::BchFeed::kMsbFirst, false}, codec::BchForm::kNatural, kParityBytes}};

bool Fits(std::uint32_t mainBytes, std::uint32_t spareBytes, std::uint32_t* sectors) {
  *sectors = mainBytes / kSectorBytes;
  return mainBytes % kSectorBytes == 0 && spareBytes >= *sectors * kChunkBytes;
}

}  // namespace

const codec::BchCodec& Codec() {
  static const codec::BchCodec c(kBrcmBch4);
  return c;
}

void Encode(const std::uint8_t* sector, const std::uint8_t* chunk9, std::uint8_t* parity) {
  const codec::BchCodec& c = Codec();
  codec::BchRemainder rem;
  c.Code().Reset(rem);
  c.Code().Update(rem, sector, kSectorBytes, c.Form().feed);
  c.Code().Update(rem, chunk9, kCoveredSpareBytes, c.Form().feed);
  codec::BchPack(c.Code(), rem, c.Form(), parity);
}

bool SetSpareAreaValues(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare,
                        std::uint32_t spareBytes) {
  std::uint32_t sectors;
  if (!Fits(mainBytes, spareBytes, &sectors)) return false;
  for (std::uint32_t s = 0; s < sectors; ++s) {
    std::uint8_t* chunk = spare + kChunkBytes * s;
    Encode(main + kSectorBytes * s, chunk, chunk + kCoveredSpareBytes);
  }
  return true;
}

void Encode52(const std::uint8_t* sector, std::uint8_t* parity) {
  static const std::uint8_t kOnes[kCoveredSpareBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const codec::BchCode& code = Bch4M13::CodeT4();
  codec::BchRemainder rem;
  code.Reset(rem);
  code.Update(rem, sector, kSectorBytes, codec::BchFeed::MsbFirst());
  code.Update(rem, kOnes, kCoveredSpareBytes, codec::BchFeed::MsbFirst());
  code.UpdateBits(rem, 0, 4);
  // 52 bits left-aligned in 7 bytes, moved down to the low end.
  std::uint8_t natural[kParityBytes];
  code.Final(rem, natural);
  parity[0] = static_cast<std::uint8_t>(natural[0] >> 4);
  for (int j = 1; j < kParityBytes; ++j)
    parity[j] = static_cast<std::uint8_t>((natural[j - 1] << 4) | (natural[j] >> 4));
}

bool SetSpareAreaValues52(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare,
                          std::uint32_t spareBytes) {
  std::uint32_t sectors;
  if (!Fits(mainBytes, spareBytes, &sectors)) return false;
  for (std::uint32_t s = 0; s < sectors; ++s)
    Encode52(main + kSectorBytes * s, spare + kChunkBytes * s + kCoveredSpareBytes);
  return true;
}

}  // namespace BrcmBch4
