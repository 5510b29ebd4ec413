/*
 * Maps a partitioned image onto each socket, sliding partition windows past bad blocks, and builds
 * the boot header and information pages that go with the map. Initialize reads the partition
 * table, checks the reserved pool and allocates the maps and pages. After each scan
 * BadBlocksReadNotify runs MapBlocks, unless set-up must stop, and then the page builders; the
 * information page comes last because it reads the map and the RAW window start. BlockNumTranslate
 * and PageDataGet use this state: one gives the physical block, the other the data, or null where
 * a socket leaves a block out.
 */
#include "bbm/skip/BBMgr_Mixed_QJ2047.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/core/KeptBlocks.h"
#include "bbm/core/RelocationScheme.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

// The values index the counts array in Initialize, so its 7 entries must keep up with this list.
enum class Kind : uint8_t { kNone, kBoot, kRaw, kRsc, kDesc, kDsp, kSecond };

struct KindOf {
  Kind kind;
  uint32_t index;  // within the kind
};

// The top byte gives both the kind and the index in it: 0x42000000 has t = 0x42 and is kRsc with
// index 2. A top byte outside the ranges, such as 0x31, gives kNone, and Initialize passes over
// that partition.
KindOf Classify(uint32_t attribute) {
  const uint32_t t = attribute >> 24;
  if (attribute == 0xFFFFFFFFu) return {Kind::kNone, 0};
  if (t >= 0x20 && t <= 0x2F) return {Kind::kBoot, t - 0x20};
  if (t == 0x30) return {Kind::kRaw, 0};
  if (t >= 0x40 && t <= 0x6F) return {Kind::kRsc, t - 0x40};
  if (t >= 0x70 && t <= 0x9F) return {Kind::kDesc, t - 0x70};
  if (t >= 0xA0 && t <= 0xAF) return {Kind::kDsp, t - 0xA0};
  if (t >= 0xB0 && t <= 0xBF) return {Kind::kSecond, t - 0xB0};
  return {Kind::kNone, 0};
}

// Header words 8-19 by boot header version.
constexpr uint32_t kVersionWords[3][12] = {
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F20011F, 0x02F25F13, 0x0000C621,
     0x00000759, 0x10912A0A, 0x00090005},
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F300016, 0x03F27F13, 0x0001C621,
     0x000007DF, 0x10912A0A, 0x00090005},
    {0x01080840, 0x00000200, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F200119, 0x02F24F22, 0x0000C621,
     0x00000759, 0x0A492189, 0x00070004},
};

}  // namespace

BBMgr_Mixed_QJ2047::~BBMgr_Mixed_QJ2047() {
  platform::kernel::DebugPrintf("BBMgr_Mixed_QJ2047: dtor\n");
  for (uint32_t*& m : m_pMap) {
    if (m != nullptr) m_flashapi_p->MemFree(m);
    m = nullptr;
  }
  SocketPagesFree(m_pInfoPage);
  SocketPagesFree(m_pHeaderPage);
}

int BBMgr_Mixed_QJ2047::Initialize() {
  const int r = BadBlockMgr::Initialize();
  const uint32_t n = m_dev_blocks;
  char key[64];
  uint32_t attr[kMaxPartitions] = {};
  // Every attribute key is required; the table ends at the first
  // 0xFFFFFFFF, and only the partitions before it count.
  uint32_t counts[7] = {};
  bool ended = false;
  for (uint32_t k = 0; k < kMaxPartitions; ++k) {
    std::snprintf(key, sizeof key, "QJ2047 Partition %u Attribute", k + 1);
    SFValueGetPrivate(key, &attr[k], __LINE__, UnitFile());
    if (attr[k] == 0xFFFFFFFFu) ended = true;
    if (!ended) ++counts[static_cast<int>(Classify(attr[k]).kind)];
  }
  m_BootCount = counts[static_cast<int>(Kind::kBoot)];
  m_RscCount = counts[static_cast<int>(Kind::kRsc)];
  m_DescCount = counts[static_cast<int>(Kind::kDesc)];
  m_DspCount = counts[static_cast<int>(Kind::kDsp)];
  m_SecondCount = counts[static_cast<int>(Kind::kSecond)];
  if (m_BootCount > kMaxBoot || m_DspCount > kMaxDsp || m_SecondCount > kMaxDsp || m_RscCount == 0 || m_DspCount == 0 ||
      counts[static_cast<int>(Kind::kRaw)] > 1) {
    ErrorF(TC_JOB_SETUP, __LINE__,
           "Partition table not supported: %u boot-loader, %u RSC, %u ARM DSP partitions (1 to 3, at least 1, 1 or 2).",
           m_BootCount, m_RscCount, m_DspCount);
  }
  // A second pass, because the index check needs the final count of each kind.
  for (uint32_t k = 0; k < kMaxPartitions && attr[k] != 0xFFFFFFFFu; ++k) {
    const KindOf c = Classify(attr[k]);
    if (c.kind == Kind::kNone) continue;
    const uint32_t limit = c.kind == Kind::kBoot     ? m_BootCount
                           : c.kind == Kind::kRsc    ? m_RscCount
                           : c.kind == Kind::kDesc   ? m_DescCount
                           : c.kind == Kind::kDsp    ? m_DspCount
                           : c.kind == Kind::kSecond ? m_SecondCount
                                                     : 1;
    // The index must be below the count of its kind, which refuses gaps: boot types 0x20 and 0x22
    // make a count of 2, and index 2 is not below it.
    if (c.index >= limit) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: QJ2047 Partition %u type 0x%02X beyond its kind.",
             k + 1, attr[k] >> 24);
    }
    // Keys count partitions from 1, so k = 0 reads "QJ2047 Partition 1 StartBlk". The key buffer
    // is reused by each call.
    auto read = [&](const char* field, uint32_t* v) {
      std::snprintf(key, sizeof key, "QJ2047 Partition %u %s", k + 1, field);
      SFValueGetPrivate(key, v, __LINE__, UnitFile());
    };
    uint32_t start = 0;
    read("StartBlk", &start);
    // The RAW partition needs its start block alone: its window is always three blocks, whatever
    // its size setting.
    if (c.kind == Kind::kRaw) {
      if (start > n) ErrorF(TC_JOB_SETUP, __LINE__, "Partition RAW start block over the device size\n");
      m_HasRaw = true;
      m_RawStart = start;
      continue;
    }
    Part& p = c.kind == Kind::kBoot   ? m_Boot[c.index]
              : c.kind == Kind::kRsc  ? m_Rsc[c.index]
              : c.kind == Kind::kDesc ? m_Desc[c.index]
              : c.kind == Kind::kDsp  ? m_Dsp[c.index]
                                      : m_Second[c.index];
    if (start > n && c.kind != Kind::kDesc) {
      ErrorF(TC_JOB_SETUP, __LINE__,
             c.kind == Kind::kRsc ? "Partition RSC start block over the device size\n"
                                  : "Partition start block over the device size\n");
    }
    p.startBlk = start;
    read("StartPage", &p.startPage);
    read("SizeByte", &p.sizeBytes);
    // A descriptor's numbers are only copied into the information page. It gets no window, so its
    // start is not held to the device size and no end is worked out.
    if (c.kind == Kind::kDesc) continue;
    const uint32_t main = m_mainarea_sz_bytes;
    // Both divisions round up. With 2,048 main bytes and 64 pages per block, 5,000 bytes take 3
    // pages and 1 block, so a partition starting at block 10 has endBlk 11, the first block after
    // it. The 64-bit sum keeps a size near 4 GiB from wrapping to a few pages.
    p.sizePages = static_cast<uint32_t>((uint64_t{p.sizeBytes} + main - 1) / main);
    p.endBlk = p.startBlk + (p.sizePages + m_pages_per_blk - 1) / m_pages_per_blk;
    if (c.kind == Kind::kRsc) p.attr = attr[k] & 0x00FFFFFFu;
  }
  if (m_spare_sz_bytes != 64) ErrorF(TC_JOB_SETUP, __LINE__, "Only Large page devices supportted by this BBM now");
  m_Reserved = bbmcore::ReadReservedCount(*this, "MON: Number of Reserved blocks", 16);
  SFValueGetPrivate("bootHeaderVersion", &m_BootHeaderVersion, __LINE__, UnitFile());
  SFValueGetPrivate("StartBootAddr", &m_StartBootAddr, __LINE__, UnitFile());
  for (uint32_t k = 0; k < m_DspCount; ++k) {
    // The trailing space is part of the key, and instances count from 0 here, unlike the
    // partitions.
    std::snprintf(key, sizeof key, "ARMDSP Checksum %u ", k);
    SFValueGetPrivate(key, &m_DspChecksum[k], __LINE__, UnitFile());
  }
  // The pool takes no image data, nor a block whose pages the scheme writes
  // itself: either would be lost.
  const bbmcore::KeptArea pool{n - m_Reserved, n, "reserved pool"};
  bbmcore::KeptAreaOverlapCheck(*this, pool, 0, "information page");
  if (m_HasRaw) bbmcore::KeptAreaOverlapCheck(*this, pool, m_RawStart, "RAW partition");
  bbmcore::KeptAreaImageCheck(*this, pool);
  // The pool is the last m_Reserved blocks: with 1,024 blocks and 16 reserved, 1,008 to 1,023 are
  // deselected.
  for (uint32_t b = n - m_Reserved; b < n; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  // Maps and pages are allocated only where the pointer is still null, so a repeated Initialize
  // reuses them.
  for (uint32_t*& m : m_pMap) {
    if (m == nullptr) m = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(n * 4));
    if (m == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "No Enough memory allocated\n");
  }
  if (m_pInfoPage[0] == nullptr) {
    SocketPagesAlloc(m_pInfoPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "No Enough memory allocated\n");
  }
  if (m_pHeaderPage[0] == nullptr) {
    SocketPagesAlloc(m_pHeaderPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "No Enough memory allocated\n");
  }
  // Starts every socket with an identity map, so BlockNumTranslate has valid entries to read
  // before the first scan.
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (uint32_t b = 0; b < n; ++b) m_pMap[i][b] = b;
  }
  return r;
}

// Stops below the pool: with 1,024 blocks and 16 reserved, an image of 2,000 blocks is cut to
// 1,008.
uint32_t BBMgr_Mixed_QJ2047::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_Reserved); }

void BBMgr_Mixed_QJ2047::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // A block past the map, or a socket without one, gets its own number back, so the map is never
    // read out of range.
    phys[i] = m_pMap[i] != nullptr && log < m_dev_blocks ? m_pMap[i][log] : log;
  }
}

bool BBMgr_Mixed_QJ2047::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const BadListView bad = BadList(i);
    const int skt = static_cast<int>(SocketNumChange(i + 1));
    // Stays 1 unless FailSocket returns 0, which means that set-up must stop. Sockets that are
    // already inactive are not reported again.
    uint32_t answer = 1;
    if (bad.size() > m_Reserved) {
      if (active & (1u << i)) {
        answer = FailSocket(i, 0, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                            static_cast<int>(bad.size()), skt, static_cast<int>(m_Reserved));
      }
    } else if (bad.size() >= 3 && bad.first[0].bad_blk == 1 && bad.first[1].bad_blk == 2 && bad.first[2].bad_blk == 3) {
      // Reached when the list begins with blocks 1, 2 and 3, the blocks that carry the boot
      // headers.
      if (active & (1u << i)) answer = FailSocket(i, 0, "All three bootloader block are bad. Bad device \n");
    }
    if (answer == 0) stop = true;
  }
  // When set-up is stopping the map is left as it stands, and the pages below are built from it.
  if (!stop) stop = MapBlocks();
  BuildHeaders();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) BuildInfoPage(i);
  return stop;
}

// Rebuilds the map of every socket, inactive ones included, in three steps: the RAW window, the
// RSC windows, then the DSP windows. Only when all maps are complete does it look for windows that
// slid onto blocks needed elsewhere, and then only on active sockets.
bool BBMgr_Mixed_QJ2047::MapBlocks() {
  const uint32_t n = m_dev_blocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m_pMap[i];
    // Every block at its own number: a bad boot block gets no data (it is
    // left out of its pages), never a block number the engine cannot take.
    for (uint32_t b = 0; b < n; ++b) map[b] = b;
    // Block 0 must be programmed because PageDataGet puts the information page in its last page.
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
    if (m_HasRaw) {
      uint32_t start = m_RawStart;
      for (const BadBlkTable& e : BadList(i)) {
        // Moves the three-block window past each bad block inside it, which relies on the list
        // being in ascending order. From start 20, bad block 21 moves it to 22 and bad block 23
        // then moves it to 24, so the window ends up on 24 to 26.
        if (e.bad_blk >= start && e.bad_blk <= start + 2) start = e.bad_blk + 1;
      }
      // The last block of the window must stay below the first RSC partition and inside the
      // device: with RSC at 30, the start may be 27 at most.
      if (uint64_t{start} + 2 >= m_Rsc[0].startBlk || start + 2 >= n) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Too many bad blocks in RAW Persitence Partition\n");
      }
      // Kept per socket for the information page and for the tests of which blocks the window slid
      // onto.
      m_RawWinStart[i] = start;
      for (uint32_t k = 0; k < 3 && m_RawStart + k < n; ++k) map[m_RawStart + k] = start + k;
    }
    for (uint32_t j = 0; j < m_RscCount; ++j) {
      const uint32_t u = m_Rsc[j].startBlk;
      if (u >= n) {
        platform::kernel::DebugPrintf("Not Flash RSC data!!!!\n");
        continue;
      }
      for (uint32_t v = u; v < u + kRscWindow && v < n; ++v) map[v] = static_cast<uint32_t>(SkipTranslate(i, v, u));
      // endBlk is the block after the partition, held to the last block of the device. Its
      // translation must still be below u + kRscWindow, or the bad blocks have used up the
      // window's slack.
      const uint32_t end = std::min(m_Rsc[j].endBlk, n - 1);
      if (SkipTranslate(i, end, u) >= uint64_t{u} + kRscWindow) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Too many bad blocks in RSC Partition\n");
      }
    }
    for (uint32_t j = 0; j < m_DspCount; ++j) {
      const uint32_t u = m_Dsp[j].startBlk;
      if (u >= n) continue;
      for (uint32_t v = u; v < u + kDspWindow && v < n; ++v) map[v] = static_cast<uint32_t>(SkipTranslate(i, v, u));
      // The window must hold the instance and its second image.
      const uint32_t last = std::min(j < m_SecondCount ? m_Second[j].endBlk : m_Dsp[j].endBlk, n - 1);
      if (SkipTranslate(i, last, u) >= uint64_t{u} + kDspWindow) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Too many bad blocks in ARM DSP instance %d Partition\n", static_cast<int>(j));
      }
    }
    for (uint32_t b = 0; b < n; ++b) {
      if (map[b] >= n) map[b] = b;  // never past the device: a window's check has refused it
    }
  }
  // The RAW blocks are selected on their logical numbers, as the map moves them on each socket.
  // The first one carries a copy of the information page.
  for (uint32_t k = 0; k < 3 && m_HasRaw; ++k) {
    if (m_RawStart + k < n) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_RawStart + k, 1);
  }
  m_flashapi_p->SectorMapCommit();
  // A block a window slid onto is left out on that socket; one that another
  // window or the RAW partition needs cannot be, nor one whose own image
  // data would then be lost, so the socket is failed.
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM && !stop; ++i) {
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
    for (uint32_t b = 0; b < n; ++b) {
      const bool slid = SlidOnto(i, b);
      // With the RAW partition at 20 and its window moved to 24, blocks 23 to 26 count as slid
      // onto. Blocks of a data window are left to the other test, as PageDataGet handles them
      // before it looks at the RAW partition.
      const bool rawSlid = !slid && m_HasRaw && b > m_RawStart + 2 && b <= m_RawWinStart[i] + 2 && !InDataWindow(b);
      if (!slid && !rawSlid) continue;
      // The block can simply be left out if no image data is lost and, for a data window's slide,
      // no other window owns it.
      if (!(slid && InOwnWindow(b)) && bbmcore::FirstImageDataBlock(*this, b, b + 1) == kNoBlock) continue;
      stop = FailSocket(i, 0, "Bad blocks push a partition window onto block %u on SKT%d", b,
                        static_cast<int>(SocketNumChange(i + 1))) == 0;
      // The first conflict settles the socket, so it is failed at most once here.
      break;
    }
  }
  return stop;
}

void BBMgr_Mixed_QJ2047::BuildHeaders() {
  // The version is the row index into kVersionWords, which has rows 0 to 2.
  if (m_BootHeaderVersion > 2) ErrorF(TC_JOB_SETUP, __LINE__, "Not valid bootloader header version \n");
  for (uint32_t k = 0; k < m_BootCount; ++k) {
    uint8_t* page = m_pHeaderPage[k];
    std::memset(page, 0xFF, m_page_sz_bytes);
    // Words 0 to 7 come from the settings and fixed values, words 8 to 19 from the version's row.
    // They are stored little-endian, so a size of 3 pages, word 2, puts 03 00 00 00 at bytes 8 to
    // 11.
    uint32_t w[kHeaderWords] = {0xA1ACED00, m_StartBootAddr, m_Boot[k].sizePages, m_Boot[k].startBlk,
                                1,          0x40900000,      0x12345678,          0xA1ACEDEF};
    for (uint32_t x = 0; x < 12; ++x) w[8 + x] = kVersionWords[m_BootHeaderVersion][x];
    for (uint32_t x = 0; x < kHeaderWords; ++x) PutLE32(page + 4 * x, w[x]);
  }
}

// Builds the page for one socket, as the physical blocks in it differ between sockets. DSP
// instance j sits at byte 200j and its second image at 200j + 100, so instance 1 uses 200 and 300.
// The RAW window and block limits follow at 400, the RSC count at 416 and the RSC records from
// 420.
void BBMgr_Mixed_QJ2047::BuildInfoPage(uint32_t dut) {
  uint8_t* page = m_pInfoPage[dut];
  const uint32_t* map = m_pMap[dut];
  std::memset(page, 0xFF, m_page_sz_bytes);
  // Gives the socket's physical block; a number past the device goes in unchanged rather than
  // reading beyond the map.
  auto phys = [&](uint32_t b) { return b < m_dev_blocks ? map[b] : b; };
  for (uint32_t j = 0; j < m_DspCount; ++j) {
    const uint32_t f[4] = {phys(m_Dsp[j].startBlk), m_Dsp[j].sizePages, m_Dsp[j].sizeBytes, m_DspChecksum[j]};
    for (uint32_t x = 0; x < 4; ++x) PutLE32(page + 200 * j + 4 * x, f[x]);
  }
  for (uint32_t j = 0; j < m_SecondCount; ++j) {
    const uint32_t f[6] = {phys(m_Second[j].startBlk), 0, m_Second[j].sizePages, m_Second[j].sizeBytes, 1, 1};
    for (uint32_t x = 0; x < 6; ++x) PutLE32(page + 100 + 200 * j + 4 * x, f[x]);
  }
  const uint32_t raw[4] = {m_RawWinStart[dut], m_RawWinStart[dut] + 2, DspEnd(), m_dev_blocks - 1};
  for (uint32_t x = 0; x < 4; ++x) PutLE32(page + 400 + 4 * x, raw[x]);
  if (m_RscCount > 0) {
    // One count byte and three zero bytes read as a little-endian word for counts up to 255.
    page[416] = static_cast<uint8_t>(m_RscCount);
    page[417] = page[418] = page[419] = 0;
  }
  for (uint32_t j = 0; j < m_RscCount; ++j) {
    const Part& r = m_Rsc[j];
    const Part& d = m_Desc[j];
    // Descriptor j is paired with RSC partition j by index. The RSC start is translated for the
    // socket, while the descriptor's start is written as it was set. Records are 32 bytes, so
    // record 1 starts at 452, and 48 records would end at byte 1,955, clear of the tail at 2,044.
    const uint32_t f[8] = {r.attr,           d.startBlk,  d.startPage, d.sizeBytes,
                           phys(r.startBlk), r.startPage, r.sizePages, r.sizeBytes};
    for (uint32_t x = 0; x < 8; ++x) PutLE32(page + 420 + 32 * j + 4 * x, f[x]);
  }
  if (m_DspCount > 0) {
    const uint8_t tail[4] = {0x34, 0x12, 0x55, 0xAA};
    std::memcpy(page + 2044, tail, 4);
  }
}

// True for blocks that PageDataGet serves from the image before it considers the pages built here.
// The upper bound is inclusive, so the block just after a window counts too, unlike in
// InOwnWindow.
bool BBMgr_Mixed_QJ2047::InDataWindow(uint32_t blk) const {
  if (m_RscCount > 0 && blk >= m_Rsc[0].startBlk && blk <= uint64_t{m_Rsc[0].startBlk} + kRscWindow) return true;
  for (uint32_t j = 0; j < m_DspCount; ++j) {
    if (blk >= m_Dsp[j].startBlk && blk <= uint64_t{m_Dsp[j].startBlk} + kDspWindow) return true;
  }
  return false;
}

// Tells whether a socket gets no data for a block. Blocks 1 to 3 are never remapped around bad
// blocks, so for them the bad-block list alone decides.
bool BBMgr_Mixed_QJ2047::LeftOut(uint32_t dut, uint32_t blk) const {
  if (blk >= 1 && blk <= 3) return IsListedBad(dut, blk);
  // Blocks after the RAW partition that its window slid onto.
  if (m_HasRaw && blk > m_RawStart + 2 && blk <= m_RawWinStart[dut] + 2) return true;
  return SlidOnto(dut, blk);
}

// Finds blocks past a window's logical end that its translation reaches. If a window covered 100
// to 109 and two bad blocks moved its last entry to 111, blocks 110 and 111 would be slid onto.
// Since MapBlocks resets entries past the device to their own number, such an entry shows no
// slide.
bool BBMgr_Mixed_QJ2047::SlidOnto(uint32_t dut, uint32_t blk) const {
  const uint32_t n = m_dev_blocks;
  const uint32_t* map = m_pMap[dut];
  if (map == nullptr) return false;
  auto past = [&](uint32_t u, uint32_t window) {
    if (u >= n) return false;
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{u} + window - 1, n - 1));
    return blk > last && blk <= map[last];
  };
  for (uint32_t j = 0; j < m_RscCount; ++j)
    if (past(m_Rsc[j].startBlk, kRscWindow)) return true;
  for (uint32_t j = 0; j < m_DspCount; ++j)
    if (past(m_Dsp[j].startBlk, kDspWindow)) return true;
  return false;
}

// True for the logical blocks of a RAW, RSC or DSP window. The range is half-open: start 100 with
// a window of 10 covers 100 to 109.
bool BBMgr_Mixed_QJ2047::InOwnWindow(uint32_t blk) const {
  auto in = [&](uint32_t u, uint32_t window) { return blk >= u && blk < uint64_t{u} + window; };
  if (m_HasRaw && in(m_RawStart, 3)) return true;
  for (uint32_t j = 0; j < m_RscCount; ++j)
    if (in(m_Rsc[j].startBlk, kRscWindow)) return true;
  for (uint32_t j = 0; j < m_DspCount; ++j)
    if (in(m_Dsp[j].startBlk, kDspWindow)) return true;
  return false;
}

void BBMgr_Mixed_QJ2047::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                     ImagePageInfo& ipi) {
  const uint32_t ppb = m_pages_per_blk;
  if (blk >= NumBlocksProgGet() || page >= ppb) {
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  // The image's page is fetched first, and the cases below replace it only where needed. Their
  // order matters: data windows come before the information page, the RAW start and the boot
  // blocks.
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (InDataWindow(blk)) {
    // The image's page, but not on a socket whose window below slid onto it.
    bool slid = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) slid = slid || SlidOnto(i, blk);
    if (!slid) return;
    // Saved before the loop, which may set ptr[0] to null when socket 0 is one that slid.
    uint8_t* const image = ptr[0];
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = SlidOnto(i, blk) ? nullptr : image;
    return;
  }
  if (blk == 0 && page + 1 == ppb) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pInfoPage[i];
    return;
  }
  if (m_HasRaw && blk == m_RawStart && page == 0) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pInfoPage[i];
    return;
  }
  // Block b carries boot partition b - 1, with the header in page 0. With two boot partitions,
  // block 3 keeps the image's own pages.
  if (blk >= 1 && blk <= 3 && blk - 1 < m_BootCount) {
    uint8_t* src = m_pHeaderPage[blk - 1];
    if (page >= 1) {
      // The copy sits one page down: page p holds the image's page p - 1.
      DATA_MODE_E m = DATA_MODE_SHARED;
      // Separate mode and pointers keep this second fetch from overwriting those of the caller.
      uint8_t* prev[MAX_SOCKET_NUM] = {};
      BadBlockMgr::PageDataGet(blk, page - 1, m, prev, ipi);
      src = prev[0];
    }
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = src;
  }
  bool out = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) out = out || LeftOut(i, blk);
  // Blocks 1 to 3 always go out per socket, since a bad one is skipped on its own socket only.
  // Other blocks keep the mode they have unless some socket leaves them out.
  if (!out && !(blk >= 1 && blk <= 3)) return;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (LeftOut(i, blk)) ptr[i] = nullptr;
  }
}

BBM_REGISTER_CLASS(287, "BBMgr_Mixed_QJ2047", BBMgr_Mixed_QJ2047)
