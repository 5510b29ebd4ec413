#include "bbm/codec/Bch8m3.h"

#include <memory>
#include <new>

#include "bbm/codec/BchProfile.h"

namespace Bch8m3 {

namespace {

constexpr int kFields = 2;
constexpr int kCodes = kMaxT / 2;  // t = 2, 4, ..., 40

const codec::GaloisField& Field(int field) {
  static const codec::GaloisField gf13(13, 0x201B);
  static const codec::GaloisField gf14(14, 0x402B);
  return field == 0 ? gf13 : gf14;
}

constexpr codec::BchForm kForm{{codec::BchFeed::kLsbFirst, false}, codec::BchForm::kBitReversed, 0};

}  // namespace

const codec::BchCode* Code(int field, int t) {
  if (field < 0 || field >= kFields || t < kMinT || t > kMaxT || t % 2 != 0) return nullptr;
  // Built once per (field, t) on first use: most jobs need one of the forty.
  static std::unique_ptr<const codec::BchCode> codes[kFields][kCodes];
  std::unique_ptr<const codec::BchCode>& c = codes[field][t / 2 - 1];
  if (!c) c.reset(new (std::nothrow) codec::BchCode(Field(field), t));
  return c && c->Valid() ? c.get() : nullptr;
}

bool CalcBCH8m3ECC(int t, std::uint32_t bits, int field, const std::uint8_t* data, std::uint8_t* parity) {
  const codec::BchCode* code = Code(field, t);
  if (code == nullptr) return false;
  codec::BchRemainder rem;
  code->Reset(rem);
  code->Update(rem, data, bits / 8, kForm.feed);
  if (const int tail = static_cast<int>(bits % 8)) {
    // The last byte's low `tail` bits, bit 0 first.
    code->UpdateBits(rem, codec::BchReverseBits(data[bits / 8]) >> (8 - tail), tail);
  }
  codec::BchForm form = kForm;
  form.outBytes = code->ParityBytes();
  codec::BchPack(*code, rem, form, parity);
  return true;
}

}  // namespace Bch8m3
