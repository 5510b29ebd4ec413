#include "bbm/codec/HammingCodes.h"

namespace {

using namespace codec::hamming;

std::uint32_t ValueOf(const HammingLayout& l, const std::uint8_t* data, std::size_t n) {
  return HammingValue(l, ParitiesOf(data, n));
}

void Store3(const HammingLayout& l, const std::uint8_t* data, std::size_t n, std::uint8_t* code) {
  HammingStoreLe(l, ValueOf(l, data, n), code);
}

}  // namespace

void FS__ECC256_Calc(const std::uint8_t* chunk, std::uint8_t* code) { Store3(kEcc256, chunk, 256, code); }

void GetECCVal(const std::uint8_t* data, std::uint8_t* out) {
  HammingStoreLe(kMtkEccVal, ValueOf(kMtkEccVal, data, 512), out);
}

void make_ecc_256_ECC2(std::uint8_t* out, const std::uint8_t* data) { Store3(kMtkEcc256, data, 256, out); }

void make_ecc_8_ECC2(std::uint8_t* out, const std::uint8_t* data) {
  HammingStoreLe(kMtkEcc8, ValueOf(kMtkEcc8, data, 8), out);
}

void SmartMediaEcc21(const std::uint8_t* chunk, std::uint8_t* code) { Store3(kSmartMedia, chunk, 256, code); }

void NAND_m_Ecc1Calculate(const std::uint8_t* data, std::uint8_t* out, std::uint32_t length) {
  for (std::uint32_t at = 0; at + 256 <= length; at += 256, out += 2) {
    std::uint32_t q = ValueOf(kKdEcc1, data + at, 256);
    // Bit 15 is the parity of bits 1-10 and 13, which no single parity gives.
    std::uint32_t x = q & 0x27FEu;
    x ^= x >> 8;
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    q |= (x & 1u) << 15;
    out[0] = static_cast<std::uint8_t>(q);
    out[1] = static_cast<std::uint8_t>(q >> 8);
  }
}

void stm_ecc_gen(const std::uint8_t* chunk, std::uint8_t* code) { Store3(kStm, chunk, 512, code); }

std::uint8_t stm_afm_lp1617(const std::uint8_t* code) { return static_cast<std::uint8_t>(code[2] & 0x03u); }

void ECC_Falkestra_3BYTE(const std::uint8_t* data, int length, std::uint8_t* code) {
  Store3(kFalkestra, data, length > 0 ? static_cast<std::size_t>(length) : 0, code);
}

std::uint32_t tools_calculate_ecc(const std::uint8_t* data, std::uint8_t length) {
  return ValueOf(length <= 4 ? kCordawind4 : kCordawind128, data, length);
}

std::uint16_t mphalnand_ECCCalculate(const std::uint8_t* data, std::uint32_t length) {
  return static_cast<std::uint16_t>(ValueOf(kIcera, data, length));
}

void Compute512_Xil(const std::uint8_t* page, std::uint8_t* code, int offset) {
  Store3(kXilinx, page + offset, 512, code);
}

void Compute512_MPC8313(const std::uint8_t* page, std::uint8_t* code, int offset) {
  Store3(kMpc8313, page + offset, 512, code);
}

std::uint32_t DclEccGenerate(const std::uint8_t* data, std::uint32_t count) {
  return codec::hamming::HammingValue(codec::hamming::kDcl, codec::hamming::ParitiesOf(data, count));
}

std::uint32_t NANDCalcSwEcc(const std::uint8_t* data, std::uint32_t len) { return ValueOf(kBcmSw, data, len); }

std::uint16_t calculate_ecc1(const std::uint8_t* chunk) {
  return static_cast<std::uint16_t>(ValueOf(kYvd1, chunk, 256));
}

std::uint16_t calculate_ecc2(const std::uint8_t* chunk) {
  return static_cast<std::uint16_t>(ValueOf(kYvd2, chunk, 256));
}
