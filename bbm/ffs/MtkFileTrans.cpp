/*
 * Reads a sixteen-entry partition table, builds one logical-to-physical block map per socket and
 * replaces certain image pages with pages generated from those maps. Initialize fixes everything
 * that is the same for all sockets: the table, the placement values and the block selection.
 * BadBlocksReadNotify then rebuilds the maps from each socket's bad blocks, and BlockNumTranslate
 * and PageDataGet work from them. A socket that cannot be mapped keeps an empty map, which makes
 * PageDataGet hand it null pages while the others go on.
 */
#include "bbm/ffs/MtkFileTrans.h"

#include <cstring>

#include "AlgImagePaging.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"

using bbmformat::MtkForm;
using bbmformat::MtkTag;

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MtkFileTrans");  // host errors raised here name this file
constexpr uint32_t kPartitions = 16;
}  // namespace

MtkFileTrans::~MtkFileTrans() {
  mtk::Give(*this, m_dwBlockMap);
  mtk::Give(*this, m_pPageBuf);
  mtk::Give(*this, m_BadBlksInRegion);
  mtk::Give(*this, m_placement);
  mtk::Give(*this, m_selected);
  mtk::Give(*this, m_seen);
}

// The first partition with CodeFlag 0 splits the table: those before it are code, and its own
// Start, Size and MFlag or Max blocks describe the file system. The loop still reads the later
// partitions, but found keeps them from changing the split.
void MtkFileTrans::ReadTable() {
  bool found = false;
  for (uint32_t n = 0; n < kPartitions; ++n) {
    const mpf::KeyColumn trans[] = {
        {"Start", m_dwPartStart}, {"Size", m_dwPartSize}, {"CodeFlag", m_dwPartCodeFlag}, {"MFlag", m_dwPartMFlag}};
    const mpf::KeyColumn fdm45[] = {{"Start", m_dwPartStart},
                                    {"Size", m_dwPartSize},
                                    {"CodeFlag", m_dwPartCodeFlag},
                                    {"MRFlag", m_dwPartMRFlag},
                                    {"Max blocks", m_dwPartMaxBlocks}};
    if (m_policy.fdm45) {
      mpf::ReadPartitionKeys(*this, "MTK Partition %u", n + 1, n, fdm45, 5);
    } else {
      mpf::ReadPartitionKeys(*this, "MTK Partition %u", n + 1, n, trans, 4);
    }
    if (m_dwPartStart[n] > m_dev_blocks && m_dwPartStart[n] != mtk::kUnused)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition Address exceeds device size.");
    if (found || m_dwPartCodeFlag[n] != 0) continue;
    found = true;
    if (n == 0)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: the file-system partition is partition 1");
    // An unused file-system partition moves the file-system start to the device's end and leaves
    // m_bFSValid at 0, which switches off the region checks, the placement table and MapFs.
    if (m_dwPartStart[n] == mtk::kUnused) {
      m_FS_Start = m_dev_blocks;
      continue;
    }
    m_FS_Start = m_dwPartStart[n];
    m_bFSValid = 1;
    // Whole regions only: a Size of 1024 gives 4 regions, and a remainder below 256 blocks is
    // dropped by the division.
    m_region_num = m_dwPartSize[n] / mtk::kRegionBlocks;
    m_Codepart_num = n;
    m_logical_blk_num = m_policy.fdm45 ? m_dwPartMaxBlocks[n] : m_dwPartMFlag[n];
  }
  if (!found) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: no partition with CodeFlag 0");
}

mtk::CodePlan MtkFileTrans::Plan() const {
  mtk::CodePlan plan;
  plan.skipEnd = m_FS_Start;
  plan.start = m_dwPartStart;
  plan.size = m_dwPartSize;
  plan.maxBlocks = m_dwPartMaxBlocks;
  plan.firstKey = 1;
  // Partitions 1 and 2 and those after them without a reserve keep the skip;
  // from the first partition with one on, each follows its predecessor's reserve.
  if (Fota()) mtk::PackFrom(plan, 2, m_Codepart_num);
  return plan;
}

mtk::FsPlan MtkFileTrans::Fs() const {
  return mtk::Regions(m_FS_Start, m_FS_Start, m_logical_blk_num, m_region_num, m_placement);
}

// The file system is checked twice because it has two extents: l + r logical blocks in the image,
// and 256 * r physical blocks on the device. With 4 regions at block 512 the device needs 1536
// blocks and l may be at most 976. The sums are 64-bit, so large table values cannot wrap past the
// limits.
void MtkFileTrans::Validate() {
  const uint64_t d = m_dev_blocks;
  const uint64_t s = m_FS_Start;
  const uint64_t l = m_logical_blk_num;
  const uint64_t r = m_region_num;
  if (m_bFSValid != 0) {
    if (s + l + r > d)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: the file-system blocks pass the device");
    if (s + mtk::kRegionBlocks * r > d)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: the file-system regions pass the device");
    if (l > mtk::kRegionUsable * r)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__,
             "Partition table not supported: more file-system blocks than its regions hold");
  }
  if (Fota()) {
    for (uint32_t k = 0; k < m_Codepart_num; ++k)
      if (m_dwPartCodeFlag[k] != 1)
        ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: CodeFlag %u of partition %u",
               static_cast<unsigned>(m_dwPartCodeFlag[k]), static_cast<unsigned>(k + 1));
    const mtk::CodePlan plan = Plan();
    // A packed partition takes its base from its predecessor, so both must be used, in ascending
    // order and without overlap. The messages number partitions from 1, as the keys do.
    for (uint32_t k = plan.packFrom; k < plan.packEnd; ++k) {
      if (!Used(k - 1) || !Used(k))
        ErrorF(kFile, TC_JOB_SETUP, __LINE__,
               "Partition table not supported: partition %u is unused in the packed area",
               static_cast<unsigned>(Used(k - 1) ? k + 1 : k));
      if (m_dwPartStart[k] < uint64_t{m_dwPartStart[k - 1]} + m_dwPartSize[k - 1])
        ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: partitions %u and %u overlap",
               static_cast<unsigned>(k), static_cast<unsigned>(k + 1));
      if (uint64_t{m_dwPartStart[k]} + m_dwPartSize[k] > s)
        ErrorF(kFile, TC_JOB_SETUP, __LINE__,
               "Partition table not supported: partition %u passes the file-system start",
               static_cast<unsigned>(k + 1));
    }
  }
  const bool large = m_page_size == 2048;
  if (m_mainarea_sz_bytes < 512 || m_spare_sz_bytes < bbmformat::MtkSpareMinBytes(large))
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Page size not supported by the MediaTek pages");
}

// Start blocks of code partitions and the pattern blocks are switched on because generated pages
// go there. Gaps that hold no partition data are switched off. Initialize must take its snapshot
// after this, since the map checks look only at selected blocks.
void MtkFileTrans::Select() {
  FlashProgAPI* api = m_flashapi_p;
  for (uint32_t k = 0; k < m_Codepart_num; ++k)
    if (Used(k)) api->SectorSelectSet(SECTOR_MAP_PROG, m_dwPartStart[k], 1);
  if (m_bFSValid != 0) {
    const uint32_t s = m_FS_Start;
    const uint32_t l = m_logical_blk_num;
    for (uint32_t r = 0; r < m_region_num; ++r) api->SectorSelectSet(SECTOR_MAP_PROG, s + l + r, 1);
    // Cannot wrap: ReadTable refuses a file system in the first entry, so a valid one has at least
    // one code partition before it.
    const uint32_t last = m_Codepart_num - 1;
    if (Used(last))
      for (uint64_t b = uint64_t{m_dwPartStart[last]} + m_dwPartSize[last]; b < s; ++b)
        api->SectorSelectSet(SECTOR_MAP_PROG, static_cast<uint32_t>(b), 0);
    // FOTA: the blocks between packed partitions have no block on any socket.
    const mtk::CodePlan plan = Plan();
    for (uint32_t k = plan.packFrom; k + 1 < plan.packEnd; ++k)
      for (uint32_t b = m_dwPartStart[k] + m_dwPartSize[k]; b < m_dwPartStart[k + 1]; ++b)
        api->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    // The image blocks after the pattern blocks start with the placement table, which is input for
    // the maps and is not programmed.
    for (uint32_t b = s + l + m_region_num; b < m_dev_blocks; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  }
  api->SectorMapCommit();
}

int MtkFileTrans::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  ReadTable();
  // Needed before Validate: Fota() tests bit 0 of m_Feature, and its initial 0 would make every
  // FDM 4.5 image count as FOTA.
  if (m_policy.fdm45) {
    SFValueGetPrivate("Version", &m_Version, __LINE__, kFile);
    SFValueGetPrivate("Feature set", &m_Feature, __LINE__, kFile);
  }
  Validate();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_dwBlockMap[i] == nullptr) {
      m_dwBlockMap[i] =
          static_cast<uint32_t*>(mtk::Take(*this, uint64_t{m_dev_blocks} * 4, "m_dwBlockMap", __LINE__, kFile));
      std::memset(m_dwBlockMap[i], 0xFF, size_t{m_dev_blocks} * 4);
    }
    if (m_pPageBuf[i] == nullptr) {
      m_pPageBuf[i] = static_cast<uint8_t*>(mtk::Take(*this, m_page_sz_bytes, "m_pPageBuf", __LINE__, kFile));
      std::memset(m_pPageBuf[i], 0xFF, m_page_sz_bytes);
    }
    if (m_bFSValid != 0 && m_BadBlksInRegion[i] == nullptr) {
      m_BadBlksInRegion[i] = static_cast<uint32_t*>(
          mtk::Take(*this, uint64_t{m_region_num} * 4 + 4, "m_BadBlksInRegion", __LINE__, kFile));
      std::memset(m_BadBlksInRegion[i], 0, size_t{m_region_num} * 4 + 4);
    }
  }
  if (m_bFSValid != 0) {
    const uint32_t l = m_logical_blk_num;
    m_placement =
        static_cast<uint32_t*>(mtk::Take(*this, uint64_t{l} * 4 + 4, "the FS placement table", __LINE__, kFile));
    // The table follows the last pattern block in the image. With the file system at 512, 900
    // logical blocks and 4 regions it starts at block 1416, and the offset counts spare bytes too.
    const uint64_t at = uint64_t{m_FS_Start + l + m_region_num} * m_pages_per_blk * m_page_sz_bytes;
    if (l != 0) mtk::ImageRead(*this, at, m_placement, l * 4, "the FS placement table", __LINE__, kFile);
    // raw is the same memory as m_placement. The conversion works in place because each word is
    // read before its own four bytes are overwritten.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(m_placement);
    for (uint32_t k = 0; k < l; ++k) m_placement[k] = GetLE32(raw + 4 * k);
    mtk::CheckPlacement(*this, Fs(), __LINE__, kFile);
  }
  Select();
  m_selected = mtk::SnapshotSelection(*this, m_dev_blocks, __LINE__, kFile);
  m_seen = static_cast<uint8_t*>(mtk::Take(*this, uint64_t{m_dev_blocks} / 8 + 1, "the block check", __LINE__, kFile));
  return 0;
}

void MtkFileTrans::BlockNumTranslate(uint32_t log, uint32_t* phys) { mtk::Translate(*this, m_dwBlockMap, log, phys); }

// m_failed is cleared first, so a socket that failed on the last devices gets a new chance.
// FailCrowdedFs then marks sockets that MapBlocks leaves without a map.
bool MtkFileTrans::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (bool& f : m_failed) f = false;
  if (m_bFSValid != 0 && mtk::FailCrowdedFs(*this, Fs(), m_failed)) return true;
  return MapBlocks();
}

// Code is mapped first, then compared with the file-system start, then the regions are filled.
// CheckDistinct comes last because it needs the finished map. Any failure wipes the socket's whole
// map, so no half-built one is used.
bool MtkFileTrans::MapBlocks() {
  const mtk::CodePlan plan = Plan();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m_dwBlockMap[i];
    std::memset(map, 0xFF, size_t{m_dev_blocks} * 4);
    if (m_failed[i]) continue;
    mtk::Served served = mtk::MapCode(*this, i, map, plan);
    if (served == mtk::Served::kYes && m_bFSValid != 0) {
      served = mtk::CheckCodeBelowFs(*this, i, map, m_selected, m_FS_Start, m_FS_Start);
      if (served == mtk::Served::kYes) served = mtk::MapFs(*this, i, map, Fs(), m_BadBlksInRegion[i]);
    }
    if (served == mtk::Served::kYes) served = mtk::CheckDistinct(*this, i, map, m_selected, m_seen);
    if (served == mtk::Served::kYes) continue;
    std::memset(map, 0xFF, size_t{m_dev_blocks} * 4);
    m_failed[i] = true;
    if (served == mtk::Served::kStop) return true;
  }
  return false;
}

// part is set only for kBlockList (partition index) and kRegion (region number). The order of the
// tests matters: the special pages of the second partition are claimed before its block list, so a
// page that fits both becomes the special one.
MtkFileTrans::Kind MtkFileTrans::KindOf(uint32_t blk, uint32_t page, uint32_t& part) const {
  if (blk == 0 && page == 0) return Kind::kBoot;
  if (blk < m_FS_Start) {
    if (Used(1) && blk == m_dwPartStart[1]) {
      if (Fota() && page <= 2) return page == 0 ? Kind::kSuper : page == 1 ? Kind::kSpace : Kind::kTag;
      if (!Fota() && page == m_pages_per_blk - 1) return Kind::kList;
    }
    for (uint32_t k = 0; k < m_Codepart_num; ++k) {
      if (m_dwPartStart[k] != blk || Tag(k) != 1 || m_dwPartCodeFlag[k] != 1) continue;
      part = k;
      return bbmformat::MtkBlockListPage(m_page_size, m_dwPartSize[k], page) ? Kind::kBlockList : Kind::kImage;
    }
    return Kind::kImage;
  }
  const uint32_t first = m_FS_Start + m_logical_blk_num;
  if (m_bFSValid != 0 && page == 0 && blk >= first && blk - first < m_region_num) {
    part = blk - first;
    return Kind::kRegion;
  }
  return Kind::kImage;
}

// Record j describes partition first + j. Records past the code partitions get start 0, while an
// unused partition inside the range gets kNoBlock, because At finds no map entry for it.
void MtkFileTrans::PutList(uint32_t dut, uint8_t* main, uint32_t first, uint32_t countValue, uint32_t countBytes) {
  bbmformat::MtkListRecord rec[bbmformat::kMtkListRecords];
  for (uint32_t j = 0; j < bbmformat::kMtkListRecords; ++j) {
    const uint32_t k = first + j;
    rec[j].start = k < m_Codepart_num ? mtk::At(*this, m_dwBlockMap[dut], m_dwPartStart[k]) : 0;
    if (k < kPartitions && Tag(k) == 1) rec[j].tag = MtkTag::kEnfb;
    if (k < kPartitions && m_policy.fdm45 && Tag(k) == 2) rec[j].tag = MtkTag::kResb;
  }
  bbmformat::MtkListPagePut(main, rec, countValue, countBytes);
}

void MtkFileTrans::Build(uint32_t dut, Kind kind, uint32_t blk, uint32_t page, uint32_t part) {
  uint8_t* main = m_pPageBuf[dut];
  const uint32_t* map = m_dwBlockMap[dut];
  auto x = [&](uint64_t b) { return mtk::At(*this, map, b); };
  MtkForm form = MtkForm::kData;
  uint32_t value = 0;
  switch (kind) {
    case Kind::kBoot: {
      uint16_t e[6];
      // Lists where blocks 1 to 6 of the first partition lie. With a Size of 4, entries 1 to 3
      // hold physical blocks and the last three are 0.
      for (uint32_t j = 1; j <= 6; ++j) e[j - 1] = j < m_dwPartSize[0] ? static_cast<uint16_t>(x(j)) : 0;
      bbmformat::MtkBootTablePut(main, e);
      break;
    }
    case Kind::kList: PutList(dut, main, 1, m_Codepart_num - 1, m_policy.fdm45 ? 4 : 2); break;
    case Kind::kTag: PutList(dut, main, 2, m_Codepart_num - 2, 4); break;
    case Kind::kBlockList: {
      static constexpr uint32_t kMaxEntries = 4096;
      uint32_t entries[kMaxEntries];
      // One u32 per entry: a 2048-byte page holds 512. For a Size of 600, page 0 lists 512 blocks
      // from Start + 1 and page 1 the other 88.
      const uint32_t n = m_page_size / 4 < kMaxEntries ? m_page_size / 4 : kMaxEntries;
      const uint64_t from = uint64_t{page} * n;
      uint32_t count = 0;
      while (count < n && from + count < m_dwPartSize[part]) {
        entries[count] = x(uint64_t{m_dwPartStart[part]} + 1 + from + count);
        ++count;
      }
      bbmformat::MtkBlockListPut(main, entries, count);
      break;
    }
    case Kind::kRegion:
      // The region's bad blocks on this socket, counted by MapFs, plus the 12 blocks that never
      // carry data: 3 bad blocks give 15.
      value = m_BadBlksInRegion[dut][part] + mtk::kRegionFixed;
      bbmformat::MtkRegionHeaderPut(main, value);
      form = MtkForm::kHeader;
      break;
    case Kind::kSuper: bbmformat::MtkSuperHeaderPut(main); return;  // the image's spare stays
    case Kind::kSpace: {
      bbmformat::MtkExtent ext[bbmformat::kMtkSpaceExtents];
      for (uint32_t k = 2; k < 2 + bbmformat::kMtkSpaceExtents; ++k) {
        if (k >= m_Codepart_num) continue;
        bbmformat::MtkExtent& e = ext[k - 2];
        e.first = x(m_dwPartStart[k]);
        e.last = x(uint64_t{m_dwPartStart[k]} + m_dwPartSize[k] - 1);
        // The reserve is counted from the first physical block, so first 100 with Max blocks 40
        // ends at 139. Without a reserve the extent ends at its last mapped block.
        e.reserveEnd = m_dwPartMaxBlocks[k] != 0 ? e.first + m_dwPartMaxBlocks[k] - 1 : e.last;
      }
      uint8_t slot[16];
      std::memset(slot, 0xFF, sizeof slot);
      bbmformat::MtkSpacePagePut(main, m_Codepart_num - 2, ext, slot);
      break;
    }
    case Kind::kImage: return;
  }
  (void)blk;
  bbmformat::MtkSpareStyle style;
  if (m_policy.fdm45 && m_Version == 2) style.version = 2;
  // Must follow every write to main, because the spare code is computed over the finished main
  // data.
  bbmformat::MtkSpareEcc(main, m_page_size == 2048, main + m_mainarea_sz_bytes, m_spare_sz_bytes, form, value, style);
}

// The base class supplies the image page first, and ServePages copies it per socket before Build
// patches the copy. Image pages stay shared unless some socket has no block for blk.
void MtkFileTrans::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BBMgr_Qualcomm::PageDataGet(blk, page, mode, ptr, ipi);
  uint32_t part = 0;
  const Kind kind = KindOf(blk, page, part);
  mtk::ServePages(*this, m_dwBlockMap, m_pPageBuf, blk, kind != Kind::kImage, mode, ptr,
                  [&](uint32_t i) { Build(i, kind, blk, page, part); });
}
