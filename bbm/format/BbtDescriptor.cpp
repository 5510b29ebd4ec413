#include "bbm/format/BbtDescriptor.h"

#include "bbm/codec/StBch18Ecc.h"
#include "bbm/format/BlockMap2.h"

namespace bbmformat {

bool BbtMapBytesFit(const BbtDescriptor& d, uint32_t pageBytes, uint32_t mainBytes, uint32_t blocks) {
  const uint32_t bytes = BlockMap2Bytes(blocks);
  if (d.layout == BbtLayout::kStBch18Raw) {
    return pageBytes >= 2 * StBch18Ecc::kRecordBytes && bytes <= 2 * StBch18Ecc::kSectorBytes;
  }
  return bytes <= mainBytes;
}

BbtWriter::BbtWriter(const BbtDescriptor& d, uint8_t* page, uint32_t pageBytes, bool mirror)
    : d_(d), page_(page), pageBytes_(pageBytes), mirror_(mirror) {
  std::memset(page_, 0xFF, pageBytes_);
  Stamp();
}

void BbtWriter::Stamp() {
  if (d_.patternAt != kBbtNone && d_.patternAt + 4 <= pageBytes_) {
    std::memcpy(page_ + d_.patternAt, d_.pattern[mirror_ ? 1 : 0], 4);
  }
  if (d_.versionAt != kBbtNone && d_.versionAt < pageBytes_) page_[d_.versionAt] = d_.version;
}

void BbtWriter::MarkBad(uint32_t block, uint32_t blocks) {
  if (block >= blocks) return;
  const uint32_t at = block / 4;
  if (at >= pageBytes_) return;
  page_[at] = static_cast<uint8_t>(page_[at] & ~(3u << (2 * (block % 4))));
}

bool BbtWriter::Seal() {
  if (d_.seal == BbtSeal::kStBch18Raw) {
    return StBch18Ecc::CalculateECC(page_, pageBytes_, 2);
  }
  return true;
}

}  // namespace bbmformat
