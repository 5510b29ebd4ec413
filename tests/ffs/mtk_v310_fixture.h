// A realistic IM file for the MediaTek V310 scheme on the full part (4,096
// blocks of 64 pages, 2,048 + 64 bytes; x8, or x16 with 1,024 + 32 words),
// built on the IM-file builder from a description that tests vary:
//
//   block 0        header at offset 0, boot table, image table and control
//                  info (the control info runs over a page's main end);
//                  no image covers it (logical 0 is the re-mark indicator)
//   boot entries   0: logical 1-2 placed physically (BRLYT on page 1 of
//                  block 1), 1: 4-5, 2: 7
//   code images    0 CBR 10.. (6 blocks in the table, count 2 at byte 20),
//                  1 16-18 flag 0x01, 2 20-21 U-Image 0x10, 3 22-25 flag
//                  0x40, 4 30-31 B-Image 0x80
//   FS image       40..55: region 0 at 40 (one header block, a mapping table
//                  over two blocks, T > D, two groups), region 1 at 49 (two
//                  header blocks, one small table block, one group)
//   phyBlkIdx      0..7, then 10..79 (8 and 9 are never code positions)
//
// Every image block holds seeded random bytes (main and spare), so each
// page tells where it came from.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/ImFileBuilder.h"
#include "tests/support/MtkImageBuilder.h"
#include "tests/support/SchemeDriver.h"

namespace v310test {

using testsupport::ImFileHeaderDesc;
using testsupport::ImFileImage;
using testsupport::MtkFmd5RegionDesc;

constexpr uint32_t kId = 232;
constexpr uint32_t kPages = 64;
constexpr uint32_t kMain = 2048;  // bytes
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kD = kMain * kPages;  // data bytes per block

inline testsupport::Geometry V310Geometry(bool wide) {
  return wide ? testsupport::Geometry::Of(4096, kPages, kMain / 2, 32, 16)
              : testsupport::Geometry::Of(4096, kPages, kMain, 64, 8);
}

// Seeded random bytes of image block `blk`.
inline void SeededFill(uint64_t seed, uint32_t blk, uint8_t* p, uint64_t bytes) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ull ^ (uint64_t{blk} + 1) * 0xBF58476D1CE4E5B9ull;
  for (uint64_t k = 0; k < bytes; k += 8) {
    x += 0x9E3779B97F4A7C15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (uint64_t b = 0; b < 8 && k + b < bytes; ++b) p[k + b] = static_cast<uint8_t>(z >> (8 * b));
  }
}

struct V310Region {
  uint32_t r0;  // header block
  MtkFmd5RegionDesc desc;
};

struct V310Layout {
  bool wide = false;
  uint64_t seed = 0x310;
  ImFileHeaderDesc header;  // counts from the tables below unless countsAsGiven
  bool countsAsGiven = false;
  std::vector<ImFileImage> boot, images;
  std::vector<uint32_t> phyBlkIdx;
  uint32_t cbrCount = 2;
  bool writeCbrCount = true;
  std::vector<V310Region> regions;
  // Last edits on the built image (hostile files).
  std::function<void(testsupport::MtkImageBuilder&, testsupport::ImFileBuilder&)> edit;

  static V310Layout Default(bool wide = false) {
    V310Layout l;
    l.wide = wide;
    l.header.ioWidth = wide ? 16 : 8;
    l.header.bootTableOffset = 256;
    l.header.imageTableOffset = 512;
    l.header.ctrlInfoOffset = kPageBytes + 1800;  // 284 bytes: over page 1's main end
    l.boot = {{1, 2, 0, 3}, {4, 2, 0, 3}, {7, 1, 0, 2}};
    l.images = {{10, 6, 0x00, 0}, {16, 3, 0x01, 5}, {20, 2, 0x10, 0},
                {22, 4, 0x40, 6}, {30, 2, 0x80, 3}, {40, 16, 0x04, 0}};
    for (uint32_t b = 0; b < 8; ++b) l.phyBlkIdx.push_back(b);
    for (uint32_t b = 10; b < 80; ++b) l.phyBlkIdx.push_back(b);
    // Region 0: header 40, table 41-42 (T = D + 100), data 43-48 on 1000.. (groups 0, 1).
    MtkFmd5RegionDesc r0{1, 2, 6, 6, kD + 100, {}};
    for (uint32_t e = 0; e < 20; ++e) r0.table.push_back((1000 + e) << 8 | (e % 2));
    // Region 1: header 49-50, table 51 (T = 2 * 4 + 16), data 52-55 on 1100..
    MtkFmd5RegionDesc r1{2, 1, 4, 4, 24, {}};
    for (uint32_t e = 0; e < 10; ++e) r1.table.push_back((1100 + e) << 8);
    l.regions = {{40, r0}, {49, r1}};
    return l;
  }
};

// The built image, kept sparse; blocks it does not hold are seeded random too.
class V310Image {
 public:
  explicit V310Image(const V310Layout& l)
      : m_layout(l), m_img(kMain, kPageBytes - kMain, kPages, Fill(l.seed), l.wide), m_file(m_img, kMain, kPageBytes) {
    ImFileHeaderDesc h = l.header;
    if (!l.countsAsGiven) {
      h.bootCount = static_cast<uint16_t>(l.boot.size());
      h.imageCount = static_cast<uint16_t>(l.images.size());
    }
    m_file.Header(h);
    m_file.Table(h.bootTableOffset, l.boot);
    m_file.Table(h.imageTableOffset, l.images);
    m_file.CtrlInfo(h.ctrlInfoOffset, l.phyBlkIdx);
    if (l.writeCbrCount && !l.images.empty()) m_file.CbrCount(l.images[0].start, l.cbrCount, kPages);
    for (const V310Region& r : l.regions) m_img.Fmd5Region(r.r0, r.desc);
    if (l.edit) l.edit(m_img, m_file);
  }
  static std::function<void(uint32_t, uint8_t*)> Fill(uint64_t seed) {
    return [seed](uint32_t blk, uint8_t* p) { SeededFill(seed, blk, p, uint64_t{kPageBytes} * kPages); };
  }
  // The image as the driver's host hands it out.
  void Load(testsupport::SchemeDriver& d) const {
    d.ImageFill(Fill(m_layout.seed));
    for (const auto& [blk, bytes] : m_img.Blocks()) d.ImageBlockSet(blk, bytes);
  }
  testsupport::MtkImageBuilder& Image() { return m_img; }
  const V310Layout& Layout() const { return m_layout; }

 private:
  V310Layout m_layout;
  testsupport::MtkImageBuilder m_img;
  testsupport::ImFileBuilder m_file;
};

}  // namespace v310test
