#include "bbm/codec/QvbHammingEcc.h"

#include "bbm/codec/HammingCodes.h"

namespace QvbHammingEcc {

std::uint32_t make_ecc_256word(const std::uint8_t* data) {
  using namespace codec::hamming;
  return HammingValue(kImxNfc512, ParitiesOf(data, kChunkData));
}

}  // namespace QvbHammingEcc
