/*
 * Encodes Reed-Solomon parity in four layouts that share one 10-bit field and differ in roots,
 * data order or parity packing. Each layout is a constant profile, turned into a codec that a
 * function-local static builds on first call and later calls reuse. The public functions pick a
 * codec, fix the lengths and place the parity; the two free functions at the end forward to the
 * class.
 */
#include "bbm/partition_bbt/Rs10Ecc.h"

#include "bbm/partition_bbt/BinaryGaloisField.h"

namespace {

using codec::RsCut;
using codec::RsPack;

constexpr codec::RsProfile kMain{
    10, BinaryGaloisField::kFieldPolynomial,    1,
    8,  {RsCut::kInOrder, false, RsCut::kByte}, {false, false, RsPack::kLsbFirst, 0, false}};
constexpr codec::RsProfile kWelkan{
    10, BinaryGaloisField::kFieldPolynomial,   1,
    8,  {RsCut::kInOrder, true, RsCut::kByte}, {true, false, RsPack::kLsbFirst, 0, true}};
// Six 10-bit parity symbols are 60 bits; the 4 zero bits ahead of them fill the 64 bits of
// kSecondParityBytes.
constexpr codec::RsProfile kSecond{10,
                                   BinaryGaloisField::kFieldPolynomial,
                                   0,
                                   6,
                                   {RsCut::kGroups4Reversed, false, RsCut::kByteReversed},
                                   {true, false, RsPack::kMsbFirst, 4, false}};

constexpr codec::RsProfile kSector{
    10, BinaryGaloisField::kFieldPolynomial,         1,
    8,  {RsCut::kPairsSwapped, false, RsCut::kByte}, {true, true, RsPack::kLe16MsbFirst, 0, false}};

const codec::RsCodec& Welkan() {
  static const codec::RsCodec c(kWelkan);
  return c;
}

}  // namespace

const codec::RsCodec& Rs10Ecc::Main() {
  static const codec::RsCodec c(kMain);
  return c;
}

const codec::RsCodec& Rs10Ecc::Second() {
  static const codec::RsCodec c(kSecond);
  return c;
}

const codec::RsCodec& Rs10Ecc::Sector() {
  static const codec::RsCodec c(kSector);
  return c;
}

std::uint32_t Rs10Ecc::Generator(int i) { return Main().Code().GeneratorCoeff(i); }

void Rs10Ecc::Encode(const std::uint8_t* data, std::uint8_t* parity) { Main().Encode(data, kDataLength, parity); }

bool Rs10Ecc::Check(const std::uint8_t* data, const std::uint8_t* stored) {
  std::uint8_t p[kParityBytes];
  Encode(data, p);
  for (int j = 0; j < kParityBytes; ++j)
    if (p[j] != stored[j]) return false;
  return true;
}

void Rs10Ecc::EncodeSecond(const std::uint8_t* source, std::uint8_t* unit) {
  // XOR 3 mirrors the index within its 4-byte group (0 to 3, 1 to 2, 4 to 7). The codec still gets
  // the source itself, because its profile reverses the groups too.
  for (int i = 0; i < kSecondSourceBytes; ++i) unit[i] = source[i ^ 3];
  Second().Encode(source, kSecondSourceBytes, unit + kSecondSourceBytes);
}

void Rs10Ecc::EncodeSector(std::uint8_t* sector) {
  Sector().Encode(sector, kSectorCoveredBytes, sector + kSectorCoveredBytes);
}

bool WelkanRsCode(const std::uint8_t* data, int k, std::uint8_t* code) {
  // The sign test must come first: a negative k cast to size_t would become a huge length.
  return k >= 0 && Welkan().Encode(data, static_cast<std::size_t>(k), code);
}

void Compute512_ReedSolomon(const std::uint8_t* data, std::uint8_t* parity) { Rs10Ecc::Encode(data, parity); }

void shm_gen_ecc520(const std::uint8_t* source, std::uint8_t* unit) { Rs10Ecc::EncodeSecond(source, unit); }
