#include "bbm/codec/HammingLayout.h"

#include "bbm/codec/HammingCore.h"

namespace codec {
namespace hamming {

HammingParities ParitiesOf(const std::uint8_t* data, std::size_t n) {
  const ByteFold f = FoldBytes(data, n);
  const std::uint32_t all = 0u - Parity(f.col);
  const std::uint32_t mask = (1u << kMaxLineBits) - 1;
  return {f.line & mask, (f.line ^ all) & mask, f.col};
}

std::uint32_t HammingValue(const HammingLayout& layout, const HammingParities& p) {
  std::uint32_t v = 0;
  for (int i = 0; i < layout.nbits; ++i) {
    const HammingBit& b = layout.bits[i];
    unsigned bit = 0;
    switch (b.kind) {
      case HammingBit::kZero: break;
      case HammingBit::kOne: bit = 1; break;
      case HammingBit::kLpSet: bit = (p.lpSet >> b.arg) & 1u; break;
      case HammingBit::kLpClear: bit = (p.lpClear >> b.arg) & 1u; break;
      case HammingBit::kCol: bit = Parity(p.col & b.arg); break;
    }
    v |= static_cast<std::uint32_t>(bit) << i;
  }
  const std::uint32_t used = layout.nbits >= 32 ? 0xFFFFFFFFu : (1u << layout.nbits) - 1;
  if (layout.complement == HammingLayout::kAll || (layout.complement == HammingLayout::kIfEven && !Parity(p.col)))
    v = ~v & used;
  return v;
}

void HammingStoreLe(const HammingLayout& layout, std::uint32_t value, std::uint8_t* out) {
  for (int j = 0; j < (layout.nbits + 7) / 8; ++j) out[j] = static_cast<std::uint8_t>(value >> (8 * j));
}

}  // namespace hamming
}  // namespace codec
