#include "bbm/codec/BchProfile.h"

namespace codec {

namespace {

BchCode MakeCode(const GaloisField& f, const BchProfile& p) {
  if (p.generatorHex) return BchCode(f, p.t, BchCode::CoeffsFromHex(p.generatorHex));
  return BchCode(f, p.t);
}

}  // namespace

void BchPack(const BchCode& code, const BchRemainder& rem, const BchForm& form, std::uint8_t* out) {
  std::uint8_t natural[kMaxParityBits / 8];
  code.Final(rem, natural);
  const int n = code.ParityBytes();
  for (int j = 0; j < n; ++j) {
    switch (form.pack) {
      case BchForm::kNatural: out[j] = natural[j]; break;
      case BchForm::kBitReversed: out[j] = BchReverseBits(natural[j]); break;
      case BchForm::kByteReversed: out[j] = natural[n - 1 - j]; break;
    }
  }
  for (int j = n; j < form.outBytes; ++j) out[j] = 0;
}

bool BchEncodeWith(const BchCode& code, const BchForm& form, const std::uint8_t* data, std::size_t n,
                   std::uint8_t* out) {
  if (!code.Valid() || form.outBytes < code.ParityBytes()) return false;
  BchRemainder rem;
  code.Reset(rem);
  if (!code.Update(rem, data, n, form.feed)) return false;
  BchPack(code, rem, form, out);
  return true;
}

BchCodec::BchCodec(const BchProfile& p) : m_field(p.m, p.poly), m_code(MakeCode(m_field, p)), m_form(p.form) {}

}  // namespace codec
