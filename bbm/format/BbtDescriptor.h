// A bad-block table page in the two-bit convention (BlockMap2.h: 11 good,
// 00 bad) described once by a record, written by BbtWriter and recognised
// by BbtReader from that record, so a scheme's writer and its read-back
// cannot disagree about where a map byte or the pattern lies.
//
// BbtDescriptor:
//   layout     where map byte j lies in the stored page: kLinear at j;
//              kStBch18Raw at j below 1,024, else j + 32 (behind the first
//              half's code in the StBch18Ecc raw layout). The writer builds
//              the page before its seal, map byte j at j; the seal moves it.
//   patternAt  page byte of the 4-byte pattern (main copy pattern[0],
//              mirror pattern[1]), in a page without a raw seal; kBbtNone:
//              the pattern is on another page (a header or information page
//              the scheme builds)
//   versionAt  page byte of the version byte (kBbtNone: none); versionRead:
//              the reader wants it too
//   seal       the code the whole page gets once built: none, or the
//              StBch18Ecc raw layout (each 1,024-byte half followed by its
//              32-byte code, the page's last 64 bytes dropped)
//
//   BbtMapBytesFit(d, pageBytes, mainBytes, blocks)  the map of `blocks`
//              blocks fits the page's map area
//   BbtWriter w(d, page, pageBytes, mirror)   an erased page (0xFF) with the
//              pattern and version; w.MarkBad(b, blocks); w.Stamp() puts
//              pattern and version again (after a scheme's own spare
//              fields); w.Seal()
//   BbtReader r(d, page, mainBytes, blocks)   r.Copy(): 0 main, 1 mirror,
//              -1 no pattern; r.ForEachBad(f): f(b) for every 00 entry, map
//              bytes 0xFF passed over, block numbers below `blocks` only
#pragma once
#include <cstdint>
#include <cstring>

namespace bbmformat {

constexpr uint32_t kBbtNone = 0xFFFFFFFFu;

enum class BbtLayout : uint8_t { kLinear, kStBch18Raw };
enum class BbtSeal : uint8_t { kNone, kStBch18Raw };

struct BbtDescriptor {
  BbtLayout layout;
  uint32_t patternAt;
  const char* pattern[2];
  uint32_t versionAt;
  uint8_t version;
  bool versionRead;
  BbtSeal seal;
};

// The Linux MTD patterns.
constexpr const char* kBbtMain = "Bbt0";
constexpr const char* kBbtMirror = "1tbB";

inline uint32_t BbtMapOffset(const BbtDescriptor& d, uint32_t j) {
  return d.layout == BbtLayout::kStBch18Raw && j >= 1024 ? j + 32 : j;
}
bool BbtMapBytesFit(const BbtDescriptor& d, uint32_t pageBytes, uint32_t mainBytes, uint32_t blocks);

class BbtWriter {
 public:
  BbtWriter(const BbtDescriptor& d, uint8_t* page, uint32_t pageBytes, bool mirror);
  void MarkBad(uint32_t block, uint32_t blocks);
  void Stamp();
  bool Seal();

 private:
  const BbtDescriptor& d_;
  uint8_t* page_;
  uint32_t pageBytes_;
  bool mirror_;
};

class BbtReader {
 public:
  BbtReader(const BbtDescriptor& d, const uint8_t* page, uint32_t mainBytes, uint32_t blocks)
      : d_(d), page_(page), mainBytes_(mainBytes), blocks_(blocks) {}
  int Copy() const {
    if (d_.patternAt == kBbtNone) return -1;
    for (int c = 0; c < 2; ++c) {
      if (std::memcmp(page_ + d_.patternAt, d_.pattern[c], 4) != 0) continue;
      if (d_.versionRead && d_.versionAt != kBbtNone && page_[d_.versionAt] != d_.version) continue;
      return c;
    }
    return -1;
  }
  template <class F>
  void ForEachBad(F f) const {
    for (uint32_t j = 0; j < mainBytes_ && 4 * uint64_t{j} < blocks_; ++j) {
      const uint8_t v = page_[BbtMapOffset(d_, j)];
      if (v == 0xFF) continue;
      for (uint32_t k = 0; k < 4; ++k) {
        if (((v >> (2 * k)) & 3u) == 0 && 4 * j + k < blocks_) f(4 * j + k);
      }
    }
  }

 private:
  const BbtDescriptor& d_;
  const uint8_t* page_;
  uint32_t mainBytes_;
  uint32_t blocks_;
};

}  // namespace bbmformat
