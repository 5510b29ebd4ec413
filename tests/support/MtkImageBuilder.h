// Image structures of the MediaTek loader schemes, written from their
// descriptions, for tests and ready jobs, over a sparse image of whole
// blocks (unset blocks come from `fill`):
//   FMD4 / file-trans placement table   u32 count (FMD4 only), then u32 values,
//                                       little-endian, from a raw image offset
//   FMD5 map table                      u32 count, then u32 physical blocks, at
//                                       main-data offsets (spare bytes not counted)
//   FMD5 region                         at block R0: twelve u32 (word 0 map block
//                                       offset, 1 GroupNum, 2 PhysicalBlkNum,
//                                       3 DataBlknum, 5 RvdBlkStartAddr,
//                                       7 mapping_table_size), then the block table
//                                       (physical block << 8 | group)
// `wide`: a 16-bit device's image, each value's bytes exchanged in 16-bit units.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace testsupport {

struct MtkFmd5RegionDesc {
  uint32_t mapOffset, groups, data, rvdStart, tableSize;
  std::vector<uint32_t> table;  // physical block << 8 | group
};

class MtkImageBuilder {
 public:
  using Bytes = std::vector<uint8_t>;
  MtkImageBuilder(uint32_t mainBytes, uint32_t spareBytes, uint32_t pages, std::function<void(uint32_t, uint8_t*)> fill,
                  bool wide = false)
      : m_main(mainBytes), m_page(mainBytes + spareBytes), m_pages(pages), m_fill(std::move(fill)), m_wide(wide) {}
  uint64_t BlockBytes() const { return uint64_t{m_page} * m_pages; }
  Bytes& Block(uint32_t b) {
    auto it = m_blocks.find(b);
    if (it != m_blocks.end()) return it->second;
    Bytes& bytes = m_blocks[b];
    bytes.assign(BlockBytes(), 0xFF);
    if (m_fill) m_fill(b, bytes.data());
    return bytes;
  }
  const std::map<uint32_t, Bytes>& Blocks() const { return m_blocks; }
  void Byte(uint64_t at, uint8_t v) { Block(static_cast<uint32_t>(at / BlockBytes()))[at % BlockBytes()] = v; }
  void U32(uint64_t at, uint32_t v) {
    uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(v >> (8 * k));
    if (m_wide) {
      std::swap(b[0], b[1]);
      std::swap(b[2], b[3]);
    }
    for (int k = 0; k < 4; ++k) Byte(at + k, b[k]);
  }
  uint64_t MainToRaw(uint64_t mainOffset) const { return mainOffset / m_main * m_page + mainOffset % m_main; }
  void MainU32(uint64_t mainOffset, uint32_t v) {
    uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(v >> (8 * k));
    if (m_wide) {
      std::swap(b[0], b[1]);
      std::swap(b[2], b[3]);
    }
    for (int k = 0; k < 4; ++k) Byte(MainToRaw(mainOffset + k), b[k]);
  }
  // One byte at a main-data offset, as an 8-bit image holds it (on a wide part
  // stored at its 16-bit unit's other byte).
  void MainByte(uint64_t mainOffset, uint8_t v) { Byte(MainToRaw(m_wide ? mainOffset ^ 1u : mainOffset), v); }
  // Placement values from raw offset `at` (99/157: no count; FMD4: count first).
  void Placement(uint64_t at, const std::vector<uint32_t>& values, bool withCount) {
    if (withCount) U32(at, static_cast<uint32_t>(values.size()));
    for (size_t l = 0; l < values.size(); ++l) U32(at + (withCount ? 4 : 0) + 4 * l, values[l]);
  }
  void MapTable(uint64_t mainOffset, const std::vector<uint32_t>& blocks) {
    MainU32(mainOffset, static_cast<uint32_t>(blocks.size()));
    for (size_t k = 0; k < blocks.size(); ++k) MainU32(mainOffset + 4 + 4 * k, blocks[k]);
  }
  void Fmd5Region(uint32_t r0, const MtkFmd5RegionDesc& r) {
    const uint64_t at = uint64_t{r0} * BlockBytes();
    const uint32_t words[12] = {
        r.mapOffset, r.groups, static_cast<uint32_t>(r.table.size()), r.data, 0, r.rvdStart, 0, r.tableSize, 0, 0,
        0,           0};
    for (uint32_t w = 0; w < 12; ++w) U32(at + 4 * w, words[w]);
    for (size_t k = 0; k < r.table.size(); ++k) U32(at + 48 + 4 * k, r.table[k]);
  }

 private:
  uint32_t m_main, m_page, m_pages;
  std::function<void(uint32_t, uint8_t*)> m_fill;
  bool m_wide;
  std::map<uint32_t, Bytes> m_blocks;
};

}  // namespace testsupport
