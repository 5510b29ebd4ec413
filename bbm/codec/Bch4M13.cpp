#include "bbm/codec/Bch4M13.h"

namespace Bch4M13 {

namespace {

const char kGenT4[] = "11010101011000011101010111000010000011000100101000101";
const char kGenT8[] =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";

// Natural remainder bytes to the stored form: zero-padded to whole words, inverted
// (so the pad becomes one-bits), each word stored low byte first.
void Encode(const codec::BchCode& code, const unsigned char* data, int dataBytes, unsigned char* parity,
            int parityBytes) {
  unsigned char natural[codec::kMaxParityBits / 8 + 2] = {};
  code.Encode(data, static_cast<std::size_t>(dataBytes), codec::BchFeed::Le16MsbFirst(true), natural);
  for (int i = 0; i < parityBytes; i += 2) {
    parity[i] = static_cast<unsigned char>(~natural[i + 1]);
    parity[i + 1] = static_cast<unsigned char>(~natural[i]);
  }
}

}  // namespace

const codec::GaloisField& Field() {
  static const codec::GaloisField field(13, 0x201B);
  return field;
}

const codec::BchCode& CodeT4() {
  static const codec::BchCode code(Field(), 4, codec::BchCode::CoeffsFromText(kGenT4, 52));
  return code;
}

const codec::BchCode& CodeT8() {
  static const codec::BchCode code(Field(), 8, codec::BchCode::CoeffsFromText(kGenT8, 104));
  return code;
}

void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity) {
  Encode(CodeT4(), data, kT4DataBytes, parity, kT4ParityBytes);
}

void ECC_Skip_MX51_14BYTE(const unsigned char* data, unsigned char* parity) {
  Encode(CodeT8(), data, kT8DataBytes, parity, kT8ParityBytes);
}

}  // namespace Bch4M13
