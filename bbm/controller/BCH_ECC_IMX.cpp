/*
 * Computes i.MX BCH parity by picking one of two fixed code profiles and handing the bytes to the
 * shared codec. The caller's parity size selects the strength, and both entry points go through
 * one lookup, so an unsupported size ends as a null codec and no parity.
 */
#include "bbm/controller/BCH_ECC_IMX.h"

#include "bbm/BadBlockMgr.h"

namespace {

using codec::BchFeed;
using codec::BchForm;

constexpr const char* kFile = BBM_SRC_FILE("BCH_ECC_iMX");

constexpr codec::BchProfile kT8{13, 0x201B, 8, nullptr, {{BchFeed::kLsbFirst, false}, BchForm::kBitReversed, 13}};
constexpr codec::BchProfile kT16{13, 0x201B, 16, nullptr, {{BchFeed::kLsbFirst, false}, BchForm::kBitReversed, 26}};

}  // namespace

const codec::BchCodec* BCH_ECC_IMX::Codec(int t) {
  if (t == 8) {
    // Built on the first call for this strength, then shared by later calls.
    static const codec::BchCodec c(kT8);
    return &c;
  }
  if (t == 16) {
    static const codec::BchCodec c(kT16);
    return &c;
  }
  return nullptr;
}

bool BCH_ECC_IMX::Encode(int t, const std::uint8_t* data, std::size_t length, std::uint8_t* parity) {
  const codec::BchCodec* c = Codec(t);
  return c != nullptr && c->Encode(data, length, parity);
}

void BCH_ECC_IMX::BCHx_ECCx(const unsigned char* data, unsigned length, unsigned parityBytes,
                            unsigned char* parity) const {
  const int t = parityBytes == kParityBytesT16 ? 16 : parityBytes == kParityBytesT8 ? 8 : 0;
  if (!Encode(t, data, length, parity)) m_api->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, "init_bch failed!.");
}
