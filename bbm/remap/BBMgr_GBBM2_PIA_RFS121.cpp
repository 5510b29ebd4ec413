#include "bbm/remap/BBMgr_GBBM2_PIA_RFS121.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/ReservedAreaEcc.h"
#include "bbm/core/ReservePool.h"
#include "platform/kernel.h"

using namespace xsr;

namespace {

// System block k, version 2.2: R0, R1, UPCB#1, UPCB#2, LPCB#1, LPCB#2; version 2:
// UPCB#1, UPCB#2, LPCB.
uint32_t Upcb1(Version v) { return v == Version::kV2 ? 0 : 2; }
uint32_t Lpcb1(Version v) { return v == Version::kV2 ? 2 : 4; }
constexpr uint8_t kEmptyMap = 5;
constexpr uint8_t kMarker = 6;

// A 0xFF sector with 01 F8 00 00 at bytes 4..7, its spare segment 0xFF but byte 4 0xFE.
void MarkerImage(uint8_t* image, uint32_t mainBytes) {
  static const uint8_t kMark[4] = {0x01, 0xF8, 0x00, 0x00};
  std::memcpy(image + 4, kMark, 4);
  image[mainBytes + 4] = 0xFE;
}

// Every sector of a handed 2,048-byte page: the code of its 256 big-endian words at
// bytes 8..11 of its spare segment as C1, C0, FF, C2.
void WordCodes(uint8_t* page) {
  for (uint32_t s = 0; s < 4; ++s) {
    uint8_t c[3];
    ReservedAreaEcc::EccGenM16(page + kSectorBytes * s, c);
    uint8_t* seg = page + 4 * kSectorBytes + 16 * s;
    seg[8] = c[1];
    seg[9] = c[0];
    seg[10] = 0xFF;
    seg[11] = c[2];
  }
}

}  // namespace

const PiaVariant BBMgr_GBBM2_PIA_RFS121::kVariant = [] {
  PiaVariant v{};
  v.unitFile = BBM_SRC_FILE("BBMgr_GBBM2_PIA_RFS121");
  v.version = Version::kV22;
  v.partitionVersion = 0x00011000;
  v.lockedPartner = 4;  // LPCB#1
  v.lockedFrom = 0;
  v.countAllRead = false;
  v.emptyMapSectors = false;
  v.readSystemBlocks = true;
  v.partiOnZeros = false;
  v.lockedMapHeader = kMapHeader;
  v.wordCodes = false;
  v.debugLines = false;
  v.spare.wideMarks = true;
  v.spare.largeCode = ReservedAreaEcc::XsrPiaGetECC;
  v.spare.maxSpecial = kLockedMap;
  return v;
}();

void BBMgr_GBBM2_PIA_RFS121::InitializePartInfo() {
  const uint32_t read = ScanPartitions(*this, m_dwDevicePartitionID, m_dwDevicePartitionAttribute,
                                       m_dwDevicePartitionStart, m_dwDevicePartitionLength);
  uint32_t num = m_variant.countAllRead ? 0 : 1;
  for (uint32_t n = 0; n < read; ++n)
    if (m_variant.countAllRead || m_dwDevicePartitionStart[n] != 0) ++num;
  // Only entries wholly read reach the page.
  if (num > read) num = read;
  m_partition_num = static_cast<uint8_t>(num);
  if (m_variant.debugLines)
    for (uint32_t n = 0; n < read; ++n)
      platform::kernel::DebugPrintf(
          "m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
          "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
          static_cast<int>(n + 1), m_dwDevicePartitionID[n], m_dwDevicePartitionAttribute[n],
          m_dwDevicePartitionStart[n], m_dwDevicePartitionLength[n]);
  platform::kernel::DebugPrintf("m_partition_num = %d\n", m_partition_num);
}

int BBMgr_GBBM2_PIA_RFS121::Initialize() {
  if (m_variant.debugLines) platform::kernel::DebugPrintf("OK1\n");
  InitializePartInfo();
  if (m_variant.debugLines) platform::kernel::DebugPrintf("OK1\n");
  if (InitializePool() != 0) return 1;

  AllocatePages();
  ReadAreaSettings(*this, m_pool);
  EventLogF("m_UnlockedAreaStartBlk=%d", m_pool.unlockedStart);

  CheckAreas(*this, m_pool);
  // Every system page is made here: no image block past the data blocks is used.
  ReserveImageCheck(*this, m_pool, bbmcore::kNoBlock);
  for (bool& s : m_pool.served) s = true;
  // The system blocks as the engine numbers them: logical D on.
  SelectBlocks(*this, m_pool.dataBlocks, NumBlocksProgGet());
  return 0;
}

void BBMgr_GBBM2_PIA_RFS121::AllocatePages() {
  AllocateComposition();
  for (auto& images : m_images) SocketPagesAlloc(images, m_page_bytes, __LINE__);
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() {
  for (auto& images : m_images) SocketPagesFree(images);
}

uint32_t BBMgr_GBBM2_PIA_RFS121::NumWordsProgPerPageGet(uint32_t blk, uint32_t) {
  return m_page_size + (m_spare_in_page || blk >= m_pool.dataBlocks ? m_spare_sz_words : 0);
}

uint32_t BBMgr_GBBM2_PIA_RFS121::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_page_size + (m_spare_in_page == 1 ? m_spare_sz_words : 0);
}

bool BBMgr_GBBM2_PIA_RFS121::PCBBufferGenerate() {
  const uint32_t blockBytes = m_pages_per_blk * m_page_size * m_dev_word_size;
  for (uint32_t n = 0; n < m_partition_num; ++n) {
    uint32_t bytes = 0;
    SFValueGetPrivate("Partition Table Format start size", &bytes, __LINE__, UnitFile());
    m_table[n] = {m_dwDevicePartitionID[n], m_dwDevicePartitionAttribute[n], m_dwDevicePartitionStart[n],
                  m_dwDevicePartitionLength[n]};
    if (bytes != 0) {
      m_table[n].start /= blockBytes;
      m_table[n].length /= blockBytes;
    }
  }
  if (CalculateReplacementBlks()) return true;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (auto& images : m_images) std::memset(images[i], 0xFF, m_page_bytes);
    if (MapTooSmall(*this, m_pool, i, kSegmentEntries, &stop)) continue;
    const uint32_t listed = m_bad_blk_cnt[i];
    const uint32_t* sys = m_pool.sys[i];
    PcbHeader(m_images[kUnlockedHeader][i], "ULOCKPCH", sys[Upcb1(m_pool.version) + 1]);
    if (m_variant.partiOnZeros) {
      std::memset(m_images[kPartitionPage][i], 0x00, m_mainarea_sz_bytes);
      PartitionPage(m_images[kPartitionPage][i], m_variant.partitionVersion, m_table, m_partition_num, "PARTI\0\0\0");
    } else {
      PartitionPage(m_images[kPartitionPage][i], m_variant.partitionVersion, m_table, m_partition_num);
    }
    PcbHeader(m_images[kLockedHeader][i], "LOCKPCHD", sys[m_variant.lockedPartner]);
    BlockMap(m_images[kUnlockedMap][i], 1, kMapHeader, m_bad_blk_list_p[i], listed, m_pool.unlockedStart,
             m_pool.rbaStart, m_pool.rbaStart);
    BlockMap(m_images[kLockedMap][i], 1, m_variant.lockedMapHeader, m_bad_blk_list_p[i], listed, m_variant.lockedFrom,
             m_pool.unlockedStart, m_pool.rbaStart);
    BlockMap(m_images[kEmptyMap][i], 1, kMapHeader, nullptr, 0, 0, 0, m_pool.rbaStart);
    for (uint8_t special = 0; special < (m_variant.emptyMapSectors ? 6 : 5); ++special)
      xsr::BuildSpare(*this, m_pool, m_images[special][i], m_page_bytes, special, m_data_width, m_variant.spare);
    if (m_variant.wordCodes) MarkerImage(m_images[kMarker][i], m_mainarea_sz_bytes);
  }
  return stop;
}

void BBMgr_GBBM2_PIA_RFS121::GetECC(const uint8_t* data, uint8_t* code) { ReservedAreaEcc::XsrPiaGetECC(data, code); }

// Pages of 512 words on a 16-bit part.
uint8_t* BBMgr_GBBM2_PIA_RFS121::ComposeWide(uint32_t dut, uint32_t k, uint32_t page) {
  const uint32_t kUpcb1 = Upcb1(m_pool.version), kLpcb1 = Lpcb1(m_pool.version);
  int special = -1;
  if (k == kUpcb1) special = page == 0 ? kUnlockedHeader : page == 2 || page == 3 ? kUnlockedMap : -1;
  if (k == kLpcb1)
    special = page == 0 ? kLockedHeader : page == 1 ? kPartitionPage : page == 2 || page == 3 ? kLockedMap : -1;
  if (special < 0) return m_blank[0];
  ComposeDoubled(m_compose[dut], m_images[special][dut], m_page_bytes);
  return m_compose[dut];
}

// Pages of 2,048 main bytes or more; the sector codes are in the images' spares.
uint8_t* BBMgr_GBBM2_PIA_RFS121::ComposeLarge(uint32_t dut, uint32_t k, uint32_t page) {
  const uint32_t kUpcb1 = Upcb1(m_pool.version), kLpcb1 = Lpcb1(m_pool.version);
  if ((k != kUpcb1 && k != kLpcb1) || page > 1) return m_blank[0];
  const bool up = k == kUpcb1;
  SectorSource src[4] = {};
  if (page == 0) {
    const uint8_t* hdr = m_images[up ? kUnlockedHeader : kLockedHeader][dut];
    const uint8_t* part = !up ? m_images[kPartitionPage][dut] : m_variant.wordCodes ? m_images[kMarker][dut] : nullptr;
    src[0] = src[1] = {hdr, 0};
    src[2] = src[3] = {part, 0};
  } else {
    const uint8_t* map = m_images[up ? kUnlockedMap : kLockedMap][dut];
    src[0] = src[1] = {map, 0};
    src[2] = src[3] =
        m_variant.emptyMapSectors ? SectorSource{m_images[kEmptyMap][dut], 0} : SectorSource{map, kHeaderOnly};
  }
  ComposePage(m_compose[dut], m_page_bytes, m_mainarea_sz_bytes, src, false);
  return m_compose[dut];
}

void BBMgr_GBBM2_PIA_RFS121::ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                       ImagePageInfo& ipi) {
  uint32_t k = 0;
  if (DataPage(blk, page, mode, ptr, ipi, &k)) return;
  const uint32_t kUpcb1 = Upcb1(m_pool.version), kLpcb1 = Lpcb1(m_pool.version);
  const bool large = (m_page_size == 1024 || m_page_size == 2048) && m_mainarea_sz_bytes >= 4 * kSectorBytes;
  if (m_page_size == 256 || (m_variant.wordCodes && m_page_size == 2048))
    ErrorF(TC_DEVICE_SETUP, __LINE__, "Under development.");
  if (!large && !(m_page_size == 512 && (m_data_width == 8 || m_data_width == 16)))
    xsr::SpareSizeError(*this, __LINE__);

  // R0 and R1 are the one 0xFF page of every socket.
  if (k < kUpcb1) {
    mode = DATA_MODE_SHARED;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_blank[0];
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* out = m_blank[0];
    if (large) {
      out = ComposeLarge(i, k, page);
    } else if (m_data_width == 16) {
      out = ComposeWide(i, k, page);
    } else if (k == kUpcb1) {
      out = page < 2 ? m_images[kUnlockedHeader][i] : page < 4 ? m_blank[0] : m_images[kUnlockedMap][i];
    } else if (k == kLpcb1) {
      out = page < 2 ? m_images[kLockedHeader][i] : page < 4 ? m_images[kPartitionPage][i] : m_images[kLockedMap][i];
    }
    ptr[i] = m_pool.served[i] ? out : nullptr;
  }
  if (m_variant.wordCodes && large && m_dev_word_size == 2)
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
      if (ptr[i] != nullptr) WordCodes(ptr[i]);
}

BBM_REGISTER_CLASS(77, "BBMgr_GBBM2_PIA_RFS121", BBMgr_GBBM2_PIA_RFS121)
