/*
 * Maps code and file-system blocks for each socket and generates the loader pages that describe
 * the result, in several layouts chosen by Lf() and Fmd5(). Initialize reads the settings and the
 * image's tables, validates them, takes the per-socket buffers and selects the blocks to program.
 * BadBlocksReadNotify then builds the maps, either by skipping bad blocks (FMD4MapBlocks) or by
 * walking a block table from the image (FMD5MapBlocks). PageDataGet asks KindOf what a page is and
 * has Build patch a copy for each socket. The generated pages take their block numbers from the
 * maps, so the maps must be built first.
 */
#include "bbm/ffs/MtkZph.h"

#include <cstdio>
#include <cstring>

#include "AlgImagePaging.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"

using bbmformat::MtkForm;
using bbmformat::MtkTag;

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MtkZph");  // host errors raised here name this file
constexpr uint32_t kMaxPartitions = 16;
// 32 words, the same span that the boot page's XOR in Build covers.
constexpr uint32_t kExHeaderBytes = 128;
// Layout as MapFmd5Fs writes it: byte 0 region, 2-3 data index, 4 group, 6-7 and 8-9 two values
// derived from the replacing entry. Bytes 1 and 5 keep their 0xFF fill.
constexpr uint32_t kRecordBytes = 10;
// Single-bit masks that one Attribute value can combine. kAttrFs ends the code area, kAttrU and
// kAttrB mark partitions that get their own slots on the space page, kAttrPage1 starts a block
// list one page later, and kAttrRotate turns a partition's block order by one.
constexpr uint32_t kAttrEnfb = 0x01, kAttrResb = 0x02, kAttrFs = 0x04, kAttrFirst = 0x08, kAttrU = 0x10,
                   kAttrPage1 = 0x20, kAttrRotate = 0x40, kAttrB = 0x80;
}  // namespace

MtkZph::~MtkZph() {
  mtk::Give(*this, m_dwBlockMap);
  mtk::Give(*this, m_dwMapTableIndex);
  mtk::Give(*this, m_pPageBuf);
  mtk::Give(*this, m_pExHeader);
  mtk::Give(*this, m_BadBlksInRegion);
  mtk::Give(*this, m_ReplaceRecords);
  // The block tables hang off the region array, so they go before it. The null test is needed
  // because FMD4 also sets m_region_num but never takes m_regions.
  if (m_regions != nullptr)
    for (uint32_t r = 0; r < m_region_num; ++r) mtk::Give(*this, m_regions[r].table);
  mtk::Give(*this, m_regions);
  mtk::Give(*this, m_logical_remap_blk);
  mtk::Give(*this, m_pattern_data);
  mtk::Give(*this, m_pExHeaderScratch);
  mtk::Give(*this, m_placement);
  mtk::Give(*this, m_mapTable);
  mtk::Give(*this, m_selected);
  mtk::Give(*this, m_seen);
}

// Values the image holds are read after the 16-bit swap of a 16-bit device.
uint32_t MtkZph::ImageU32(const uint8_t* p) const { return mtk::PortU32(p, m_dev_word_size == 2); }

// Main-data bytes (spare not counted) of the image, page by page.
void MtkZph::ReadMain(uint64_t mainOffset, uint8_t* dst, uint32_t n, const char* what) {
  const uint32_t m = m_mainarea_sz_bytes;
  while (n != 0) {
    const uint64_t page = mainOffset / m;
    const uint32_t in = static_cast<uint32_t>(mainOffset % m);
    const uint32_t part = n < m - in ? n : m - in;
    mtk::ImageRead(*this, page * m_page_sz_bytes + in, dst, part, what, __LINE__, kFile);
    dst += part;
    mainOffset += part;
    n -= part;
  }
}

void MtkZph::ReadSettings() {
  SFValueGetPrivate("FMD Version", &m_FMD_Version, __LINE__, kFile);
  SFValueGetPrivate("ECC Version", &m_ECC_Version, __LINE__, kFile);
  SFValueGetPrivate("Feature set", &m_Feature, __LINE__, kFile);
  if (Lf() == 0) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: layout 0 maps no code block");
  if (Fmd5() && Lf() != 1)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: FMD5 needs the extended-header layout");
  if (Fmd5()) SFValueGetPrivate("Map Table Offset", &m_Map_Table_Offset, __LINE__, kFile);
  // The default for an image without a file system: the code area then runs to the end of the
  // device.
  m_FS_Start_L = m_dev_blocks;
  if (Lf() == 1) {
    uint32_t ex = 0;
    SFValueGetPrivate("Ex-Header Block", &ex, __LINE__, kFile);
    // Two block numbers packed in one value: 0x00030002 gives m_ex_header0 = 2 and m_ex_header1 =
    // 3.
    m_ex_header0 = ex & 0xFFFFu;
    m_ex_header1 = ex >> 16;
    SFValueGetPrivate("Ex-Header Addr", &m_ex_addr, __LINE__, kFile);
  } else {
    uint32_t fs = 0;
    SFValueGetPrivate("FielSystem Start Block", &fs, __LINE__, kFile);
    if (fs != mtk::kUnused) {
      m_FS_Start_L = fs;
      m_bFSValid = 1;
      SFValueGetPrivate("Map Table Offset", &m_Map_Table_Offset, __LINE__, kFile);
      SFValueGetPrivate("FielSystem Start Physical Block", &m_FS_Start_P, __LINE__, kFile);
      SFValueGetPrivate("FileSystem Physical number of Blocks", &m_FS_Phys_Blocks, __LINE__, kFile);
      m_region_num = m_FS_Phys_Blocks / mtk::kRegionBlocks;
    }
  }
  uint32_t count = 0;
  m_flashapi_p->SFValueGet("Max Partitions", &count);
  if (count == 0) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: Number of Partitions set to 0.");
  if (count > kMaxPartitions)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: %u partitions, at most 16",
           static_cast<unsigned>(count));
  m_num_partitions = count;
  m_num_code_partitions = count;
  bool fsFound = false;
  for (uint32_t d = 0; d < count; ++d) {
    const mpf::KeyColumn cols[] = {{"Start", m_dwPartitionStartBlock},
                                   {"Size", m_dwPartitionSize},
                                   {"Attribute", m_dwPartitionAttribute},
                                   {"Max Blks", m_dwPartitionMaxblocks}};
    mpf::ReadPartitionKeys(*this, "MTK Partition %u", d, d, cols, 4);
    // A Start of the device size is no block either; taken as unused it
    // would drop the partition (and the pages it carries) without a word.
    if (m_dwPartitionStartBlock[d] >= m_dev_blocks && m_dwPartitionStartBlock[d] != mtk::kUnused)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition Address exceeds device size.");
    // From the first kAttrFs partition on, all partitions count as file system, whatever their own
    // attributes say. When Lf() is not 1 the flag is ignored and every partition is code.
    if (Lf() == 1 && !fsFound && Attr(d, kAttrFs)) {
      fsFound = true;
      m_num_code_partitions = d;
      m_bFSValid = 1;
    }
  }
  m_num_fs_partitions = count - m_num_code_partitions;
  if (Lf() == 1 && m_bFSValid != 0) {
    // The first FS partition's start ends the code area: every code gap is
    // deselected up to it, so it must be a block of the device.
    if (!Used(m_num_code_partitions))
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: file-system partition %u is unused",
             static_cast<unsigned>(m_num_code_partitions));
    m_FS_Start_L = m_dwPartitionStartBlock[m_num_code_partitions];
  }
  const uint32_t cp = m_num_code_partitions;
  if (Lf() == 1) {
    // The last code partition is left out of the loop because it may carry either flag. An earlier
    // kAttrU is accepted only with v306 and a kAttrB partition at the end, and its index is kept
    // for the list and space pages.
    for (uint32_t i = 0; cp != 0 && i + 1 < cp; ++i) {
      if (m_policy.v306 && Attr(i, kAttrB)) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "B-Image is not the last code image");
      if (!Attr(i, kAttrU)) continue;
      if (!m_policy.v306 || !Attr(cp - 1, kAttrB))
        ErrorF(kFile, TC_JOB_SETUP, __LINE__, "U-Image is not the last code image");
      m_uImageIdx = static_cast<int32_t>(i);
    }
  }
}

// Later code adds Start and Size in 32 bits and indexes the maps with the sum, so each used
// partition must end inside the device. Partition 0 must be used because its Start is the header
// that the maps and the boot page count from.
void MtkZph::Validate() {
  const uint64_t d = m_dev_blocks;
  if (!Used(0)) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: partition 0 is unused");
  for (uint32_t k = 0; k < m_num_partitions; ++k)
    if (Used(k) && uint64_t{m_dwPartitionStartBlock[k]} + m_dwPartitionSize[k] > d)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: partition %u passes the device",
             static_cast<unsigned>(k));
  // Only the FMD4 maps use the packing plan. FMD5 places its code through the map table, so these
  // order rules are not applied to it.
  if (!Fmd5()) {
    const mtk::CodePlan plan = Plan();
    for (uint32_t k = plan.packFrom; k < plan.packEnd; ++k) {
      if (!Used(k - 1) || !Used(k))
        ErrorF(kFile, TC_JOB_SETUP, __LINE__,
               "Partition table not supported: partition %u is unused in the packed area",
               static_cast<unsigned>(Used(k - 1) ? k : k - 1));
      if (m_dwPartitionStartBlock[k] < uint64_t{m_dwPartitionStartBlock[k - 1]} + m_dwPartitionSize[k - 1])
        ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: partitions %u and %u overlap",
               static_cast<unsigned>(k - 1), static_cast<unsigned>(k));
      if (uint64_t{m_dwPartitionStartBlock[k]} + m_dwPartitionSize[k] > m_FS_Start_L)
        ErrorF(kFile, TC_JOB_SETUP, __LINE__,
               "Partition table not supported: partition %u passes the file-system start", static_cast<unsigned>(k));
    }
  }
  // Needs m_logical_blk_num, which ReadFmd4 reads from the image. That is why Initialize calls
  // ReadFmd4 before this.
  if (Lf() != 1 && m_bFSValid != 0) {
    const uint64_t l = m_logical_blk_num, r = m_region_num;
    if (m_FS_Start_L + l + r > d)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: the file-system blocks pass the device");
    if (m_FS_Start_P + mtk::kRegionBlocks * r > d)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: the file-system regions pass the device");
    if (l > mtk::kRegionUsable * r)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__,
             "Partition table not supported: more file-system blocks than its regions hold");
  }
  if (Lf() == 1) {
    // The 128 header bytes must fit in the main data of one block, because they are read and
    // patched at m_ex_addr within a block.
    if (m_ex_header0 >= d || m_ex_header1 >= d ||
        uint64_t{m_ex_addr} + kExHeaderBytes > uint64_t{m_mainarea_sz_bytes} * m_pages_per_blk)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__,
             "Partition table not supported: the extended header lies outside its blocks");
  }
  const bool large = m_mainarea_sz_bytes == 2048;
  if (m_mainarea_sz_bytes < 512 || m_spare_sz_bytes < bbmformat::MtkSpareMinBytes(large))
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Page size not supported by the MediaTek pages");
}

// FMD4: L and the placement values from the map table, and the region
// header source page before it.
void MtkZph::ReadFmd4() {
  // Checked before the count is read, since it bounds m_region_num and with it the limit of 244
  // per region that caps the table's size.
  if (m_FS_Start_P + uint64_t{mtk::kRegionBlocks} * m_region_num > m_dev_blocks)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: the file-system regions pass the device");
  uint8_t word[4];
  mtk::ImageRead(*this, m_Map_Table_Offset, word, 4, "the map table", __LINE__, kFile);
  m_logical_blk_num = ImageU32(word);
  if (m_logical_blk_num > mtk::kRegionUsable * m_region_num)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__,
           "Partition table not supported: more file-system blocks than its regions hold");
  const uint32_t l = m_logical_blk_num;
  m_placement = static_cast<uint32_t*>(mtk::Take(*this, uint64_t{l} * 4 + 4, "the FS map table", __LINE__, kFile));
  if (l != 0)
    mtk::ImageRead(*this, uint64_t{m_Map_Table_Offset} + 4, m_placement, l * 4, "the map table", __LINE__, kFile);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(m_placement);
  for (uint32_t k = 0; k < l; ++k) m_placement[k] = ImageU32(raw + 4 * k);
  // The pattern page is the page right before the table, so a smaller offset would make the
  // subtraction below wrap.
  if (m_Map_Table_Offset < m_page_sz_bytes)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: no pattern page before the map table");
  m_pattern_data = static_cast<uint8_t*>(mtk::Take(*this, m_page_sz_bytes, "m_pattern_data", __LINE__, kFile));
  mtk::ImageRead(*this, m_Map_Table_Offset - m_page_sz_bytes, m_pattern_data, m_page_sz_bytes, "the pattern page",
                 __LINE__, kFile);
}

// FMD5: the code map table (its first word the entry count, as FMD4's) and
// every region of every disk with its block table.
void MtkZph::ReadFmd5() {
  uint8_t word[4];
  ReadMain(m_Map_Table_Offset, word, 4, "the map table");
  m_mapEntries = ImageU32(word);
  // Caps the count before it sizes the buffer and the read.
  if (m_mapEntries > m_dev_blocks)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: the map table has %u entries, more than the device's blocks",
           static_cast<unsigned>(m_mapEntries));
  m_mapTable =
      static_cast<uint32_t*>(mtk::Take(*this, uint64_t{m_mapEntries} * 4 + 4, "the map table", __LINE__, kFile));
  if (m_mapEntries != 0)
    ReadMain(uint64_t{m_Map_Table_Offset} + 4, reinterpret_cast<uint8_t*>(m_mapTable), m_mapEntries * 4,
             "the map table");
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(m_mapTable);
  for (uint32_t k = 0; k < m_mapEntries; ++k) {
    m_mapTable[k] = ImageU32(raw + 4 * k);
    // MapFmd5 code blocks come straight from these entries, so each must name a block of the
    // device.
    if (m_mapTable[k] >= m_dev_blocks)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: map table entry %u names block %u", static_cast<unsigned>(k),
             static_cast<unsigned>(m_mapTable[k]));
  }
  if (m_bFSValid == 0) return;
  const uint64_t blockBytes = uint64_t{m_page_sz_bytes} * m_pages_per_blk;
  // Two walks: count the regions, then keep them.
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t n = 0;
    for (uint32_t k = m_num_code_partitions; k < m_num_partitions; ++k) {
      if (!Used(k)) continue;
      const uint64_t start = m_dwPartitionStartBlock[k];
      const uint64_t end = start + m_dwPartitionSize[k];
      // A disk is a chain of regions, each giving its own length, so the start of the next is
      // known only after the header is read. At r0 = 1000 with mapOffset 2 and 100 data blocks,
      // the mapping table is block 1002, the data 1003 to 1102, and the next region starts at
      // 1103.
      for (uint64_t r0 = start; r0 < end;) {
        uint8_t h[mtk::kFmd5HeaderBytes];
        mtk::ImageRead(*this, r0 * blockBytes, h, sizeof h, "an FMD5 region header", __LINE__, kFile);
        MtkFmd5Region g{};
        g.r0 = static_cast<uint32_t>(r0);
        mtk::Fmd5ParseHeader(h, m_dev_word_size == 2, g);
        g.tableBlocks = 1;
        g.firstDisk = k == m_num_code_partitions;
        // A zero offset would put the mapping table on the header block itself. The end test keeps
        // the region's map entries inside its partition.
        if (g.mapOffset == 0 || r0 + g.mapOffset + g.data + 1 > end)
          ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: region at %u runs past its disk",
                 static_cast<unsigned>(r0));
        mtk::Fmd5CheckHeader(*this, g, uint64_t{m_mainarea_sz_bytes} * m_pages_per_blk, "Image Error", __LINE__, kFile);
        if (pass == 1) {
          g.table = static_cast<uint32_t*>(
              mtk::Take(*this, uint64_t{g.entries} * 4 + 4, "an FMD5 block table", __LINE__, kFile));
          // Stored before the table is read, so the destructor can reach the buffer if the read or
          // a check below raises.
          m_regions[n] = g;
          if (g.entries != 0)
            mtk::ImageRead(*this, r0 * blockBytes + 48, g.table, g.entries * 4, "an FMD5 block table", __LINE__, kFile);
          const uint8_t* t = reinterpret_cast<const uint8_t*>(g.table);
          for (uint32_t e = 0; e < g.entries; ++e) g.table[e] = ImageU32(t + 4 * e);
          mtk::Fmd5CheckTable(*this, g, "Image Error", __LINE__, kFile);
          // Keeps what KindOf and PutMapTable need to find the mapping-table pages again: the
          // logical block and the size in bytes.
          m_logical_remap_blk[n] = {g.r0 + g.mapOffset, g.tableSize};
        }
        ++n;
        r0 += uint64_t{g.mapOffset} + g.data + 1;
      }
    }
    // A replacement record names its region in one byte.
    if (n > 256)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: %u FMD5 regions, at most 256", static_cast<unsigned>(n));
    if (pass == 0) {
      m_regions = static_cast<MtkFmd5Region*>(mtk::Take(
          *this, uint64_t{n} * sizeof(MtkFmd5Region) + sizeof(MtkFmd5Region), "the FMD5 regions", __LINE__, kFile));
      // Zeroed because m_region_num is set before the second walk: regions not filled yet must
      // have a null table when the destructor goes over them.
      std::memset(static_cast<void*>(m_regions), 0, size_t{n} * sizeof(MtkFmd5Region));
      m_logical_remap_blk = static_cast<MtkRemapBlk*>(mtk::Take(
          *this, uint64_t{n} * sizeof(MtkRemapBlk) + sizeof(MtkRemapBlk), "m_logical_remap_blk", __LINE__, kFile));
      m_region_num = n;
    }
  }
}

// Used by the FMD4 maps and their checks. Partition numbers in messages start at 0 here, hence
// firstKey.
mtk::CodePlan MtkZph::Plan() const {
  mtk::CodePlan plan;
  const uint32_t cp = m_num_code_partitions;
  plan.header = m_dwPartitionStartBlock[0];
  plan.skipEnd = m_FS_Start_L;
  plan.start = m_dwPartitionStartBlock;
  plan.size = m_dwPartitionSize;
  plan.maxBlocks = m_dwPartitionMaxblocks;
  plan.firstKey = 0;
  if (Lf() == 3) return plan;
  // With more than three code partitions, everything from partition 3 on moves up by five good
  // blocks. FMD5MapBlocks makes the same jump in its table index.
  if (Lf() == 1 && cp > 3) {
    plan.shiftFrom = m_dwPartitionStartBlock[3];
    plan.shift = 5;
  }
  mtk::PackFrom(plan, Lf() == 2 ? 2 : 4, cp);
  return plan;
}

mtk::FsPlan MtkZph::Fs() const {
  return mtk::Regions(m_FS_Start_L, m_FS_Start_P, m_logical_blk_num, m_region_num, m_placement);
}

// Works on logical blocks, before any socket's bad blocks are known, so one selection serves all
// sockets.
void MtkZph::Select() {
  FlashProgAPI* api = m_flashapi_p;
  for (uint32_t b = 0; b < m_dwPartitionStartBlock[0]; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  api->SectorMapCommit();
  if (m_bFSValid != 0 && Fmd5()) {
    for (uint32_t r = 0; r < m_region_num; ++r) {
      const MtkFmd5Region& g = m_regions[r];
      // The region's blocks before the mapping table get no map entries and are not programmed.
      // The table block itself is switched on, as its pages are generated.
      for (uint32_t b = g.r0; b < g.r0 + g.mapOffset; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
      api->SectorSelectSet(SECTOR_MAP_PROG, g.r0 + g.mapOffset, 1);
    }
    api->SectorMapCommit();
  } else if (m_bFSValid != 0 && Lf() != 1) {
    const uint32_t first = m_FS_Start_L + m_logical_blk_num;
    for (uint32_t r = 0; r < m_region_num; ++r) api->SectorSelectSet(SECTOR_MAP_PROG, first + r, 1);
    api->SectorMapCommit();
    for (uint32_t b = first + m_region_num; b < m_dev_blocks; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    api->SectorMapCommit();
  }
  const uint32_t cp = m_num_code_partitions;
  for (uint32_t k = 0; k < cp; ++k) {
    if (!Used(k)) continue;
    api->SectorSelectSet(SECTOR_MAP_PROG, m_dwPartitionStartBlock[k], 1);
    // The gap after a partition ends at the next used one, or at the file system when none
    // follows. Partition 2 at 40 with 10 blocks, partition 3 unused and partition 4 at 64 switches
    // off 50 to 63.
    uint32_t next = m_FS_Start_L < m_dev_blocks ? m_FS_Start_L : m_dev_blocks;
    for (uint32_t n = k + 1; n < cp; ++n)
      if (Used(n)) {
        next = m_dwPartitionStartBlock[n];
        break;
      }
    for (uint64_t b = uint64_t{m_dwPartitionStartBlock[k]} + m_dwPartitionSize[k]; b < next; ++b)
      api->SectorSelectSet(SECTOR_MAP_PROG, static_cast<uint32_t>(b), 0);
  }
  api->SectorMapCommit();
}

// The order carries dependencies: ReadFmd4 supplies the count that Validate checks, ReadFmd5 walks
// partitions that Validate has bounded, and the selection snapshot must see the result of Select.
int MtkZph::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  ReadSettings();
  if (!Fmd5() && m_bFSValid != 0 && Lf() != 1) ReadFmd4();
  Validate();
  if (Fmd5()) ReadFmd5();
  const uint64_t mapBytes = uint64_t{m_dev_blocks} * 4;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_dwBlockMap[i] = static_cast<uint32_t*>(mtk::Take(*this, mapBytes, "m_dwBlockMap", __LINE__, kFile));
    std::memset(m_dwBlockMap[i], 0xFF, mapBytes);
    if (Fmd5()) {
      m_dwMapTableIndex[i] = static_cast<uint32_t*>(mtk::Take(*this, mapBytes, "m_dwMapTableIndex", __LINE__, kFile));
      std::memset(m_dwMapTableIndex[i], 0xFF, mapBytes);
    }
    m_pPageBuf[i] = static_cast<uint8_t*>(mtk::Take(*this, m_page_sz_bytes, "m_pPageBuf", __LINE__, kFile));
    if (m_bFSValid != 0 && Fmd5()) {
      // Room for one record per allowed bad block and one spare. MapFmd5Fs fails the socket before
      // it would write more than m_blk_bad_max.
      const uint64_t bytes = uint64_t{m_blk_bad_max} * kRecordBytes + kRecordBytes;
      m_ReplaceRecords[i] = static_cast<uint8_t*>(mtk::Take(*this, bytes, "m_ReplaceRecords", __LINE__, kFile));
      std::memset(m_ReplaceRecords[i], 0xFF, bytes);
    } else if (m_bFSValid != 0) {
      m_BadBlksInRegion[i] = static_cast<uint32_t*>(
          mtk::Take(*this, uint64_t{m_region_num} * 4 + 4, "m_BadBlksInRegion", __LINE__, kFile));
      std::memset(m_BadBlksInRegion[i], 0, size_t{m_region_num} * 4 + 4);
    }
    // Without v306 each socket keeps a finished header, made once after mapping. With v306 one
    // scratch buffer is enough, as PutExHeader fills it again for every page it builds.
    if (Lf() == 1 && !m_policy.v306) {
      m_pExHeader[i] = static_cast<uint8_t*>(mtk::Take(*this, kExHeaderBytes, "m_pExHeader", __LINE__, kFile));
      std::memset(m_pExHeader[i], 0, kExHeaderBytes);
    }
  }
  if (Lf() == 1 && m_policy.v306) {
    m_pExHeaderScratch = static_cast<uint8_t*>(mtk::Take(*this, kExHeaderBytes, "m_pExHeaderScratch", __LINE__, kFile));
    std::memset(m_pExHeaderScratch, 0xFF, kExHeaderBytes);
  }
  if (!Fmd5() && m_bFSValid != 0 && Lf() != 1) mtk::CheckPlacement(*this, Fs(), __LINE__, kFile);
  Select();
  m_selected = mtk::SnapshotSelection(*this, m_dev_blocks, __LINE__, kFile);
  m_seen = static_cast<uint8_t*>(mtk::Take(*this, uint64_t{m_dev_blocks} / 8 + 1, "the block check", __LINE__, kFile));
  return 0;
}

// Resets the counts that MapFmd5Fs appends at. FMD5MapBlocks calls this itself only without v306.
void MtkZph::NewDevicesNotifyRecords() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_ReplaceRecords[i] != nullptr) std::memset(m_ReplaceRecords[i], 0xFF, size_t{m_blk_bad_max} * kRecordBytes);
    m_recordCount[i] = 0;
  }
}

void MtkZph::BlockNumTranslate(uint32_t log, uint32_t* phys) { mtk::Translate(*this, m_dwBlockMap, log, phys); }

// The number that loader pages show for logical block b: under FMD5 its position in the map table,
// otherwise its physical block. A block without an entry gives kNoBlock.
uint32_t MtkZph::X(uint32_t dut, uint64_t b) const {
  return mtk::At(*this, Fmd5() ? m_dwMapTableIndex[dut] : m_dwBlockMap[dut], b);
}

// A socket step's end: a failed socket keeps no block.
bool MtkZph::Finish(uint32_t dut, mtk::Served served, bool& stop) {
  if (served == mtk::Served::kYes) return true;
  std::memset(m_dwBlockMap[dut], 0xFF, size_t{m_dev_blocks} * 4);
  m_failed[dut] = true;
  if (served == mtk::Served::kStop) stop = true;
  return false;
}

bool MtkZph::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (bool& f : m_failed) f = false;
  if (Lf() != 1 && m_bFSValid != 0 && mtk::FailCrowdedFs(*this, Fs(), m_failed)) return true;
  const bool stop = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
  // Runs after mapping because the headers hold X of mapped blocks. With v306 they are made when a
  // page is requested.
  if (!stop && Lf() == 1 && !m_policy.v306) MakeExHeaderPage();
  return stop;
}

bool MtkZph::FMD4MapBlocks() {
  const mtk::CodePlan plan = Plan();
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM && !stop; ++i) {
    uint32_t* map = m_dwBlockMap[i];
    std::memset(map, 0xFF, size_t{m_dev_blocks} * 4);
    if (m_failed[i]) continue;
    if (!Finish(i, mtk::MapCode(*this, i, map, plan), stop)) continue;
    // The combination of Lf() 1, a file system and no FMD5 has no mapping, so every socket that
    // gets this far is failed with a message.
    if (m_bFSValid != 0 && Lf() == 1) {
      Finish(i, mtk::Fail(*this, i, "Format 3 does not use FMD4x \n"), stop);
      continue;
    }
    if (m_bFSValid != 0) {
      if (!Finish(i, mtk::CheckCodeBelowFs(*this, i, map, m_selected, m_FS_Start_L, m_FS_Start_P), stop)) continue;
      if (!Finish(i, mtk::MapFs(*this, i, map, Fs(), m_BadBlksInRegion[i]), stop)) continue;
    }
    Finish(i, mtk::CheckDistinct(*this, i, map, m_selected, m_seen), stop);
  }
  return stop;
}

// Data entry e normally sits on the block its table entry names. A bad one is replaced by the next
// reserved entry of the same group, and a record is kept for the mapping-table page. The socket
// fails when the group or the record space runs out.
mtk::Served MtkZph::MapFmd5Fs(uint32_t dut) {
  uint32_t* map = m_dwBlockMap[dut];
  const int socket = static_cast<int>(SocketNumChange(dut + 1));
  uint8_t* records = m_ReplaceRecords[dut];
  auto cannot = [&]() {
    return mtk::Fail(*this, dut, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", socket);
  };
  for (uint32_t r = 0; r < m_region_num; ++r) {
    const MtkFmd5Region& g = m_regions[r];
    uint32_t next[8];
    // One cursor per group into the reserved entries. The array of eight is enough because
    // Fmd5CheckHeader limits the group count to 1-8.
    for (uint32_t k = 0; k < g.groups; ++k) next[k] = g.rvdStart;
    for (uint32_t e = 0; e < g.data; ++e) {
      const uint32_t group = g.table[e] & 0xFFu;
      uint32_t phys = g.table[e] >> 8;
      // A loop, since the replacement may be bad as well. Each try adds a record, so one data
      // block can own several, the last naming the block in use.
      while (IsListedBad(dut, phys)) {
        // A reference, so the advance outlives this block and no reserved entry is handed out
        // twice.
        uint32_t& x = next[group];
        while (x < g.entries && (g.table[x] & 0xFFu) != group) ++x;
        if (x >= g.entries || m_recordCount[dut] >= m_blk_bad_max) return cannot();
        phys = g.table[x] >> 8;
        uint8_t* rec = records + kRecordBytes * m_recordCount[dut]++;
        rec[0] = static_cast<uint8_t>(r);
        PutLE16(rec + 2, static_cast<uint16_t>(e));
        rec[4] = static_cast<uint8_t>(group);
        // Both values come from the entry's position divided by the group count: with 2 groups,
        // entry 101 is stored as 51 here and 50 in the next field.
        PutLE16(rec + 6, static_cast<uint16_t>(x / g.groups + 1));
        PutLE16(rec + 8, static_cast<uint16_t>(x / g.groups));
        ++x;
      }
      map[g.r0 + g.mapOffset + 1 + e] = phys;
      if (e == 0 && g.firstDisk && phys < m_FS_Start_P)
        return mtk::Fail(*this, dut, "FS Image start after %d, on DUT%d, currently %d \n",
                         static_cast<int>(m_FS_Start_P), socket, static_cast<int>(phys));
    }
    // The mapping-table block: the highest good group-0 entry above the
    // reserved entries still unused.
    const uint32_t x = mtk::Fmd5TableEntry(g, next[0] + 1, g.entries, [&](uint32_t b) { return !IsListedBad(dut, b); });
    if (x == mtk::kNoBlock) return cannot();
    // Chosen after all data blocks because it depends on the final group-0 cursor. Replacements
    // climb from rvdStart while this search comes down from the top, so the two cannot take the
    // same entry.
    map[g.r0 + g.mapOffset] = g.table[x] >> 8;
  }
  return mtk::Served::kYes;
}

// Partition 0 is placed by counting good blocks from block 0. Later partitions follow the map
// table with the cursor t, which steps over bad blocks, and index remembers the table position of
// each block for X.
bool MtkZph::FMD5MapBlocks() {
  const uint32_t cp = m_num_code_partitions;
  const uint32_t h = m_dwPartitionStartBlock[0];
  bool stop = false;
  if (!m_policy.v306) NewDevicesNotifyRecords();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM && !stop; ++i) {
    uint32_t* map = m_dwBlockMap[i];
    uint32_t* index = m_dwMapTableIndex[i];
    std::memset(map, 0xFF, size_t{m_dev_blocks} * 4);
    std::memset(index, 0xFF, size_t{m_dev_blocks} * 4);
    if (m_failed[i]) continue;
    for (uint32_t j = h; j < h + m_dwPartitionSize[0]; ++j) map[j] = mtk::Good(*this, i, 0, j - h);
    uint32_t t = 0;
    if (cp > 1) {
      // The table continues from partition 0, so its last physical block is the anchor that tells
      // where t starts.
      const uint32_t last = m_dwPartitionSize[0] != 0 ? map[h + m_dwPartitionSize[0] - 1] : mtk::kNoBlock;
      while (t < m_mapEntries && m_mapTable[t] != last) ++t;
      if (t >= m_mapEntries) {
        // Where this socket's bad blocks moved the block off its own number, the
        // image's table still holds for the others: this socket fails alone.
        if (m_dwPartitionSize[0] != 0 && last != h + m_dwPartitionSize[0] - 1) {
          Finish(i,
                 mtk::Fail(*this, i, "Partition 0's last block %d is not in the map table on SKT %d \n",
                           static_cast<int>(last), static_cast<int>(SocketNumChange(i + 1))),
                 stop);
          continue;
        }
        ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: the map table lacks partition 0's last block");
      }
      // Partition 1 takes the entry after the anchor.
      ++t;
    }
    for (uint32_t k = 1; k < cp; ++k) {
      if (!Used(k)) continue;
      // A reserve fixes where the next partition begins, however many bad blocks were skipped: a
      // partition starting at table index 40 with Max Blks 30 puts the next at 70. Without one,
      // the next simply continues at t.
      if (k >= 2 && Used(k - 1) && m_dwPartitionMaxblocks[k - 1] != 0)
        t = index[m_dwPartitionStartBlock[k - 1]] + m_dwPartitionMaxblocks[k - 1];
      // The table counterpart of the five-block shift in Plan, applied once, where the blocks
      // before partition 3 end.
      if (Used(k - 1) && cp > 3 && uint64_t{m_dwPartitionStartBlock[k - 1]} + m_dwPartitionSize[k - 1] == Start(3))
        t += 5;
      const uint32_t s = m_dwPartitionStartBlock[k];
      for (uint32_t j = s; j < s + m_dwPartitionSize[k]; ++j) {
        while (t < m_mapEntries && IsListedBad(i, m_mapTable[t])) ++t;
        if (t >= m_mapEntries)
          ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: the map table ends in partition %u",
                 static_cast<unsigned>(k));
        map[j] = m_mapTable[t];
        index[j] = t;
        ++t;
      }
      // Turns the order by one: blocks 20, 21, 22 become 21, 22, 20, so the first physical block
      // holds the last logical one. index turns along with map, or the lists would name other
      // blocks than those programmed.
      if (m_policy.v306 && Attr(k, kAttrRotate) && m_dwPartitionSize[k] > 1) {
        const uint32_t n = m_dwPartitionSize[k];
        const uint32_t p0 = map[s], i0 = index[s];
        for (uint32_t j = 0; j + 1 < n; ++j) {
          map[s + j] = map[s + j + 1];
          index[s + j] = index[s + j + 1];
        }
        map[s + n - 1] = p0;
        index[s + n - 1] = i0;
      }
    }
    if (m_bFSValid != 0 && !Finish(i, MapFmd5Fs(i), stop)) continue;
    Finish(i, mtk::CheckDistinct(*this, i, map, m_selected, m_seen), stop);
  }
  return stop;
}

// words 8..18 of a DUT's header: X of the blocks from b0 that do not pass
// partition 1's last block, and X of that last block.
void MtkZph::PrepareExHeader(uint32_t dut, uint8_t* hdr, bool wholeFromImage) {
  if (wholeFromImage) {
    // The whole header is taken from m_ex_header0. The swap puts a 16-bit device's bytes in plain
    // little-endian order, which PutLE32 below writes in.
    ReadMain(uint64_t{m_ex_header0} * m_mainarea_sz_bytes * m_pages_per_blk + m_ex_addr, hdr, kExHeaderBytes,
             "the extended header");
    if (m_dev_word_size == 2) SwapBytePairs(hdr, kExHeaderBytes);
  }
  const uint64_t b0 = m_ex_header0 == 0 ? 0 : m_dwPartitionStartBlock[1];
  const uint64_t last = uint64_t{m_dwPartitionStartBlock[1]} + m_dwPartitionSize[1] - 1;
  // Blocks past the end leave the image's word as it is. With b0 = 4 and last = 9, words 8 to 13
  // are written and 14 to 17 keep their content. Word 18, at byte 72, is always set.
  for (uint32_t n = 0; n < 10; ++n)
    if (b0 + n <= last) PutLE32(hdr + 4 * (8 + n), X(dut, b0 + n));
  PutLE32(hdr + 72, X(dut, last));
}

void MtkZph::MakeExHeaderPage() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    if (m_pExHeader[i] != nullptr) PrepareExHeader(i, m_pExHeader[i], true);
}

// The end of the partitions that the ordinary list records cover: a trailing kAttrB (v306) or
// kAttrU partition is cut off when Lf() is 1. Six code partitions with such a last one give 5.
uint32_t MtkZph::Limit() const {
  const uint32_t cp = m_num_code_partitions;
  if (Lf() != 1 || cp == 0) return cp;
  if (m_policy.v306) return Attr(cp - 1, kAttrB) ? cp - 1 : cp;
  return Attr(cp - 1, kAttrU) ? cp - 1 : cp;
}

// Tells whether a page of partition k belongs to its block list, and which list page it is. With
// kAttrPage1, page 0 stays image data and page 1 is list page 0. At 512 entries per page a Size of
// 600 takes two pages. A Size of exactly 512 also does, the second with no entries.
bool MtkZph::ListPage(uint32_t k, uint32_t page, uint32_t& listPage) const {
  const uint32_t n = m_mainarea_sz_bytes / 4;
  const bool fromPage1 = Lf() == 1 && Attr(k, kAttrPage1);
  if (fromPage1 && page == 0) return false;
  listPage = fromPage1 ? page - 1 : page;
  return uint64_t{listPage} * n <= m_dwPartitionSize[k];
}

// arg is set for kRegion and kMapTable only. The first match wins, so the boot page and the
// extended header come before the list pages where they fall on the same block.
MtkZph::Kind MtkZph::KindOf(uint32_t blk, uint32_t page, uint32_t& arg) const {
  const uint32_t h = m_dwPartitionStartBlock[0];
  if (blk == h && page == 0) return Kind::kBoot;
  if (blk < m_FS_Start_L) {
    const uint32_t lf = Lf();
    if (lf == 1 && (blk == m_ex_header0 || blk == m_ex_header1) &&
        bbmformat::MtkExHeaderPage(m_mainarea_sz_bytes, m_ex_addr, page))
      return Kind::kExHeader;
    // The partition whose first three pages are generated depends on the layout. Layout 3 has only
    // a list, on the last page of partition 1's first block.
    const uint32_t sb = lf == 1 ? 2 : 1;
    if (lf != 3 && Used(sb) && blk == m_dwPartitionStartBlock[sb] && page <= 2)
      return page == 0 ? Kind::kSuper : page == 1 ? Kind::kSpace : Kind::kList;
    if (lf == 3 && Used(1) && blk == m_dwPartitionStartBlock[1] && page == m_pages_per_blk - 1) return Kind::kList;
    // PutBlockLists repeats this start index and these bits. The two must stay equal, or a page
    // classed as a list here would be built without one.
    const uint32_t s = lf == 3 ? 2 : lf == 2 ? 3 : 4;
    const uint32_t bits = m_policy.v306 && lf == 1 ? (kAttrEnfb | kAttrRotate) : kAttrEnfb;
    for (uint32_t k = s; k < m_num_code_partitions; ++k) {
      uint32_t lp = 0;
      if (Used(k) && m_dwPartitionStartBlock[k] == blk && (m_dwPartitionAttribute[k] & bits) != 0 &&
          ListPage(k, page, lp))
        return Kind::kBlockList;
    }
    return Kind::kImage;
  }
  if (m_bFSValid == 0) return Kind::kImage;
  if (Lf() != 1) {
    const uint32_t first = m_FS_Start_L + m_logical_blk_num;
    if (page == 0 && blk >= first && blk - first < m_region_num) {
      arg = blk - first;
      return Kind::kRegion;
    }
    return Kind::kImage;
  }
  if (!Fmd5()) return Kind::kImage;
  // Only the pages that the table reaches are generated: 5000 bytes on 2048-byte pages make pages
  // 0 to 2, and later pages stay image data.
  for (uint32_t r = 0; r < m_region_num; ++r)
    if (m_logical_remap_blk[r].log_blk_num == blk &&
        uint64_t{page} * m_mainarea_sz_bytes < m_logical_remap_blk[r].mapping_table_size) {
      arg = r;
      return Kind::kMapTable;
    }
  return Kind::kImage;
}

// Record j stands for partition f + j. Starts are X values, so under FMD5 they are table
// positions.
void MtkZph::PutList(uint32_t dut, uint8_t* main) {
  const uint32_t lf = Lf();
  const uint32_t cp = m_num_code_partitions;
  const uint32_t f = lf == 3 ? 1 : 2;
  const uint32_t limit = Limit();
  bbmformat::MtkListRecord rec[bbmformat::kMtkListRecords];
  for (uint32_t j = 0; j < bbmformat::kMtkListRecords; ++j) {
    const uint32_t k = f + j;
    rec[j].start = k < limit ? X(dut, Start(k)) : 0;
    if (Attr(k, kAttrEnfb)) {
      rec[j].tag = MtkTag::kEnfb;
    } else if (Attr(k, kAttrResb)) {
      rec[j].tag = MtkTag::kResb;
    }
  }
  // For Lf() 1 the first record starts empty and is filled only by a kAttrFirst partition. In
  // every layout such a partition takes over the record's start, the last flagged one winning.
  if (lf == 1) rec[0].start = 0;
  for (uint32_t j = 0; j < bbmformat::kMtkListRecords; ++j)
    if (f + j < limit && Attr(f + j, kAttrFirst)) rec[0].start = X(dut, Start(f + j));
  uint32_t count = cp - (lf == 3 ? 1 : 2);
  if (lf == 1 && m_policy.v306) {
    // Counts neither the trailing kAttrB partition nor the kAttrU one: 8 code partitions with both
    // give 7 - 2 - 1 = 4. The kAttrU record is marked keep.
    count = limit - 2 - (UPresent() ? 1 : 0);
    const uint32_t u = static_cast<uint32_t>(m_uImageIdx);
    if (UPresent() && u >= f && u < f + bbmformat::kMtkListRecords) rec[u - f].keep = true;
  } else if (lf == 1 && Attr(cp - 1, kAttrU)) {
    count = cp - 3;
  }
  bbmformat::MtkListPagePut(main, rec, count, 4);
}

// Writes first block, last block and reserve end of each ordinary partition, while kAttrU and
// kAttrB partitions go to a separate 16-byte slot. A kAttrU partition in the middle leaves its
// extent at the default, and later ones keep their places.
void MtkZph::PutSpace(uint32_t dut, uint8_t* main) {
  const uint32_t lf = Lf();
  const uint32_t cp = m_num_code_partitions;
  const uint32_t first = lf == 1 ? 3 : 2;
  const uint32_t limit = lf == 1 ? Limit() : cp;
  bbmformat::MtkExtent ext[bbmformat::kMtkSpaceExtents];
  for (uint32_t e = 0; e < bbmformat::kMtkSpaceExtents; ++e) {
    const uint32_t k = first + e;
    if (k >= limit || k >= 16) continue;
    if (m_policy.v306 && lf == 1 && UPresent() && static_cast<int32_t>(k) == m_uImageIdx) continue;
    ext[e].first = X(dut, Start(k));
    ext[e].last = X(dut, uint64_t{Start(k)} + m_dwPartitionSize[k] - 1);
    ext[e].reserveEnd = m_dwPartitionMaxblocks[k] != 0 ? ext[e].first + m_dwPartitionMaxblocks[k] - 1 : ext[e].last;
  }
  // Bytes 0-7 take the first and last block of the kAttrU partition, 8-15 those of the kAttrB one.
  // An absent one stays 0xFF.
  uint8_t slot[16];
  std::memset(slot, 0xFF, sizeof slot);
  uint32_t count = cp - first;
  if (m_policy.v306) {
    // Three partitions come before the first extent, so the 8-partition example with both special
    // ones counts 7 - 3 - 1 = 3.
    if (lf == 1) count = limit - 3 - (UPresent() ? 1 : 0);
    if (lf == 1 && UPresent()) {
      const uint32_t u = static_cast<uint32_t>(m_uImageIdx);
      PutLE32(slot, X(dut, Start(u)));
      PutLE32(slot + 4, X(dut, uint64_t{Start(u)} + m_dwPartitionSize[u] - 1));
    }
    if (cp != 0 && Attr(cp - 1, kAttrB)) {
      PutLE32(slot + 8, X(dut, Start(cp - 1)));
      PutLE32(slot + 12, X(dut, uint64_t{Start(cp - 1)} + m_dwPartitionSize[cp - 1] - 1));
    }
  } else if (cp != 0 && Attr(cp - 1, kAttrU)) {
    if (lf == 1) count = cp - 4;
    PutLE32(slot, X(dut, Start(cp - 1)));
    PutLE32(slot + 4, X(dut, uint64_t{Start(cp - 1)} + m_dwPartitionSize[cp - 1] - 1));
  }
  bbmformat::MtkSpacePagePut(main, count, ext, slot);
}

// KindOf does not pass the partition on, so it is searched again with the same conditions.
void MtkZph::PutBlockLists(uint32_t dut, uint8_t* main, uint32_t blk, uint32_t page) {
  const uint32_t lf = Lf();
  const uint32_t s = lf == 3 ? 2 : lf == 2 ? 3 : 4;
  const uint32_t bits = m_policy.v306 && lf == 1 ? (kAttrEnfb | kAttrRotate) : kAttrEnfb;
  static constexpr uint32_t kMaxEntries = 4096;
  uint32_t entries[kMaxEntries];
  const uint32_t n = m_mainarea_sz_bytes / 4 < kMaxEntries ? m_mainarea_sz_bytes / 4 : kMaxEntries;
  for (uint32_t k = s; k < m_num_code_partitions; ++k) {
    uint32_t lp = 0;
    if (!Used(k) || m_dwPartitionStartBlock[k] != blk || (m_dwPartitionAttribute[k] & bits) == 0 ||
        !ListPage(k, page, lp))
      continue;
    // lp, not page, sets the first entry: with kAttrPage1, page 2 is list page 1 and begins at
    // entry 512 on a 2048-byte page.
    const uint64_t from = uint64_t{lp} * n;
    uint32_t count = 0;
    while (count < n && from + count < m_dwPartitionSize[k]) {
      entries[count] = X(dut, uint64_t{blk} + 1 + from + count);
      ++count;
    }
    bbmformat::MtkBlockListPut(main, entries, count);
  }
}

// With v306 each of the two header blocks keeps its own image bytes and only the block words are
// patched. Otherwise both get the socket's one prepared header, which came from m_ex_header0.
void MtkZph::PutExHeader(uint32_t dut, uint8_t* main, uint32_t blk, uint32_t page) {
  uint8_t* hdr = m_policy.v306 ? m_pExHeaderScratch : m_pExHeader[dut];
  if (m_policy.v306) {
    // This block's own header bytes, words 8..18 patched.
    ReadMain(uint64_t{blk} * m_mainarea_sz_bytes * m_pages_per_blk + m_ex_addr, hdr, kExHeaderBytes,
             "the extended header");
    if (m_dev_word_size == 2) SwapBytePairs(hdr, kExHeaderBytes);
    PrepareExHeader(dut, hdr, false);
  }
  bbmformat::MtkExHeaderPut(main, m_mainarea_sz_bytes, m_ex_addr, page, hdr);
}

// Replays the socket's records for this region in the order they were made, so that when a
// replacement was itself replaced, the later record is applied last.
void MtkZph::PutMapTable(uint32_t dut, uint8_t* main, uint32_t page, uint32_t region) {
  const uint8_t* records = m_ReplaceRecords[dut];
  for (uint32_t k = 0; k < m_recordCount[dut]; ++k) {
    const uint8_t* rec = records + kRecordBytes * k;
    if (rec[0] != region) continue;
    bbmformat::MtkMapTablePut(main, m_mainarea_sz_bytes, page, m_logical_remap_blk[region].mapping_table_size,
                              GetLE16(rec + 2), rec[4], rec + 8, rec + 6);
  }
}

void MtkZph::Build(uint32_t dut, Kind kind, uint32_t blk, uint32_t page, uint32_t arg) {
  uint8_t* main = m_pPageBuf[dut];
  const bool wide = m_dev_word_size == 2;
  // The copy arrives in data-port order. Swapping it to plain order lets all cases below write
  // little-endian values directly, and the swap at the end turns the finished page back.
  if (wide) SwapBytePairs(main, m_page_sz_bytes);
  MtkForm form = MtkForm::kData;
  uint32_t value = 0;
  bool code = true;
  switch (kind) {
    case Kind::kBoot: {
      uint16_t e[6];
      const uint32_t h = m_dwPartitionStartBlock[0];
      // Reads the block map and not X, so the boot page holds physical blocks under FMD5 too. With
      // h = 2 and partition 1 at 5, the first two entries are the places of blocks 3 and 4 and the
      // rest are 0.
      for (uint32_t j = 1; j <= 6; ++j)
        e[j - 1] = uint64_t{h} + j < m_dwPartitionStartBlock[1] ? static_cast<uint16_t>(m_dwBlockMap[dut][h + j]) : 0;
      bbmformat::MtkBootTablePut(main, e);
      if (Lf() == 1) {
        uint8_t own[kExHeaderBytes];
        const uint8_t* hdr = m_pExHeader[dut];
        if (m_policy.v306) {
          PrepareExHeader(dut, own, true);
          hdr = own;
        }
        // The XOR covers the patched header of this socket, so it differs between sockets and must
        // be taken after PrepareExHeader has set the block words.
        uint32_t x = 0;
        for (uint32_t w = 0; w < 32; ++w) x ^= GetLE32(hdr + 4 * w);
        bbmformat::MtkBootTableXor(main, x);
      }
      break;
    }
    case Kind::kList: PutList(dut, main); break;
    case Kind::kSuper:
      bbmformat::MtkSuperHeaderPut(main);
      code = false;
      break;
    case Kind::kSpace: PutSpace(dut, main); break;
    case Kind::kBlockList: PutBlockLists(dut, main, blk, page); break;
    case Kind::kExHeader: PutExHeader(dut, main, blk, page); break;
    case Kind::kRegion:
      // Replaces the whole copy with the pattern page, which is still in image order and therefore
      // needs its own swap.
      std::memcpy(main, m_pattern_data, m_page_sz_bytes);
      if (wide) SwapBytePairs(main, m_page_sz_bytes);
      value = m_BadBlksInRegion[dut][arg] + mtk::kRegionFixed;
      bbmformat::MtkRegionHeaderPut(main, value);
      form = MtkForm::kHeader;
      break;
    case Kind::kMapTable:
      PutMapTable(dut, main, page, arg);
      form = MtkForm::kHeader;
      break;
    case Kind::kImage: code = false; break;
  }
  // Super and image pages keep the image's spare. For the others the spare code is computed here,
  // after the main data is complete and before the bytes are swapped back.
  if (code) {
    bbmformat::MtkSpareStyle style;
    style.version = m_ECC_Version == 2 ? 2 : 1;
    style.headerChunks = 4;
    style.valueInSpare = !Fmd5();
    bbmformat::MtkSpareEcc(main, m_mainarea_sz_bytes == 2048, main + m_mainarea_sz_bytes, m_spare_sz_bytes, form, value,
                           style);
  }
  if (wide) SwapBytePairs(main, m_page_sz_bytes);
}

void MtkZph::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BBMgr_Qualcomm::PageDataGet(blk, page, mode, ptr, ipi);
  // Sets the mode to shared whatever the base class chose. ServePages changes it to per-socket for
  // generated pages or when a socket has no block.
  mode = DATA_MODE_SHARED;
  uint32_t arg = 0;
  const Kind kind = KindOf(blk, page, arg);
  mtk::ServePages(*this, m_dwBlockMap, m_pPageBuf, blk, kind != Kind::kImage, mode, ptr,
                  [&](uint32_t i) { Build(i, kind, blk, page, arg); });
}
