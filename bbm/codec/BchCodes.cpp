#include "bbm/codec/BchCodes.h"

#include "bbm/codec/Bch4M13.h"

namespace bchcodes {

namespace {

using codec::BchFeed;
using codec::BchForm;

constexpr codec::BchProfile kMbbsBch4{
    13, 0x2E91, 4, "1381A10BDA2D8F", {{BchFeed::kMsbFirst, false}, BchForm::kNatural, 7}};
constexpr codec::BchProfile kIceraBch4{
    13, 0x25AF, 4, "1000061B19E2E9", {{BchFeed::kLsbFirst, false}, BchForm::kBitReversed, 7}};
constexpr codec::BchProfile kBch8M13{13, 0x201B, 8, nullptr, {{BchFeed::kMsbFirst, false}, BchForm::kNatural, 13}};
constexpr BchForm kEcc13bForm{{BchFeed::kLsbFirst, false}, BchForm::kByteReversed, 13};
constexpr BchForm kM8200Form{{BchFeed::kMsbFirst, false}, BchForm::kNatural, 7};
constexpr BchForm kMtkSectorForm{{BchFeed::kLsbFirst, false}, BchForm::kBitReversed, 7};

}  // namespace

const codec::BchCodec& MbbsBch4() {
  static const codec::BchCodec c(kMbbsBch4);
  return c;
}

const codec::BchCodec& IceraBch4() {
  static const codec::BchCodec c(kIceraBch4);
  return c;
}

const codec::BchCodec& Bch8M13() {
  static const codec::BchCodec c(kBch8M13);
  return c;
}

void BCH_4bits_m13(const std::uint8_t* data, std::uint8_t* code, int dataBytes, int codeBytes) {
  std::uint8_t p[7];
  MbbsBch4().Encode(data, dataBytes > 0 ? static_cast<std::size_t>(dataBytes) : 0, p);
  for (int j = 0; j < codeBytes; ++j) code[j] = j < 7 ? p[j] : 0;
}

void CalculateParity(const std::uint32_t* words, std::uint32_t byteCount, std::uint32_t out[2]) {
  const codec::BchCodec& c = IceraBch4();
  const codec::BchCode& code = c.Code();
  const std::uint32_t bits = byteCount * 8u < kIceraMaxDataBits ? byteCount * 8u : kIceraMaxDataBits;
  codec::BchRemainder rem;
  code.Reset(rem);
  std::uint8_t buf[64];
  std::uint32_t done = 0;  // bytes fed whole
  while (done < bits / 8) {
    std::uint32_t n = 0;
    for (; n < sizeof buf && done + n < bits / 8; ++n) {
      const std::uint32_t b = done + n;
      buf[n] = static_cast<std::uint8_t>(words[b / 4] >> (8 * (b % 4)));
    }
    code.Update(rem, buf, n, c.Form().feed);
    done += n;
  }
  if (const int tail = static_cast<int>(bits % 8)) {
    // Bit 0 of the partial byte first: UpdateBits takes its highest bit first.
    const std::uint32_t b = done;
    const std::uint8_t part = static_cast<std::uint8_t>(words[b / 4] >> (8 * (b % 4)));
    const std::uint8_t rev = codec::BchReverseBits(part);
    code.UpdateBits(rem, static_cast<std::uint32_t>(rev >> (8 - tail)), tail);
  }
  std::uint8_t p[7];
  codec::BchPack(code, rem, c.Form(), p);
  out[0] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  out[1] = static_cast<std::uint32_t>(p[4]) | (static_cast<std::uint32_t>(p[5]) << 8) |
           (static_cast<std::uint32_t>(p[6]) << 16);
}

bool Ecc_13B_BCH(const std::uint8_t* data, std::uint8_t* code, int length) {
  if (length != kEcc13bInputBytes) return false;
  std::uint8_t m[kEcc13bInputBytes];
  for (int i = 0; i < 512; i += 2) {
    m[i] = data[i + 1];
    m[i + 1] = data[i];
  }
  m[512] = data[514];
  m[513] = data[513];
  m[514] = data[512];
  return codec::BchEncodeWith(Bch8M13().Code(), kEcc13bForm, m, sizeof m, code);
}

void bch_compute_checks(const std::uint8_t* data, std::uint8_t* checks) { Bch8M13().Encode(data, 512, checks); }

void CalculateECC(std::uint8_t* code, const std::uint8_t* data, int length) {
  codec::BchEncodeWith(Bch4M13::CodeT4(), kM8200Form, data, length > 0 ? static_cast<std::size_t>(length) : 0, code);
}

void make_ecc_512_4bit_v31(std::uint8_t* sector) {
  std::uint8_t parity[7];
  codec::BchEncodeWith(Bch4M13::CodeT4(), kMtkSectorForm, sector, 520, parity);
  for (int k = 0; k < 6; ++k) sector[520 + k] = parity[k];
  sector[526] = static_cast<std::uint8_t>((sector[526] & 0xF0) | (parity[6] & 0x0F));
}

int ecc_caculator(const std::uint8_t* data, int len, std::uint8_t* out) {
  if (len > 520) return -1;
  CalculateECC(out, data, len);
  return 0;
}

}  // namespace bchcodes
