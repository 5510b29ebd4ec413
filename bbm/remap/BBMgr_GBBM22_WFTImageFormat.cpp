#include "bbm/remap/BBMgr_GBBM22_WFTImageFormat.h"

#include <cstdio>
#include <cstring>

#include "bbm/core/ReservePool.h"
#include "platform/kernel.h"

using namespace xsr;

namespace {

constexpr uint32_t kUpcb1 = 2, kUpcb2 = 3, kLpcb1 = 4, kLpcb2 = 5;
constexpr uint32_t kImages = 7;
constexpr uint32_t kPartitionVersion = 0x00011000;
constexpr SpareRules kSpare{true, nullptr, kEpiaPage};

}  // namespace

const Gbbm22Variant BBMgr_GBBM22_WFTImageFormat::kVariant{BBM_SRC_FILE("BBMgr_GBBM22_WFTImageFormat"),
                                                          "BBMgr_GBBM22_WFTImageFormat::ctor\n",
                                                          "BBMgr_GBBM22_WFTImageFormat: dtor\n", false};

BBMgr_GBBM22_WFTImageFormat::BBMgr_GBBM22_WFTImageFormat(const BB_SCHEME_PARAMS& p, const Gbbm22Variant& variant)
    : XsrScheme(p, variant.unitFile, Version::kV22), m_variant(variant) {
  platform::kernel::DebugPrintf("%s", variant.ctorText);
}

BBMgr_GBBM22_WFTImageFormat::~BBMgr_GBBM22_WFTImageFormat() { platform::kernel::DebugPrintf("%s", m_variant.dtorText); }

void BBMgr_GBBM22_WFTImageFormat::InitializePartInfo() {
  SFValueGetPrivate("NumOfPartEntry", &m_NumOfPartEntry, __LINE__, UnitFile());
  if (m_NumOfPartEntry > kMaxPartitions) ErrorF(TC_JOB_SETUP, __LINE__, "NumOfPartEntry is above 31");
  static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
  uint32_t* const arrays[4] = {m_dwDevicePartitionID, m_dwDevicePartitionAttribute, m_dwDevicePartitionStart,
                               m_dwDevicePartitionLength};
  for (uint32_t n = 0; n < m_NumOfPartEntry; ++n)
    for (int f = 0; f < 4; ++f) {
      char key[48];
      std::snprintf(key, sizeof(key), "Partition %u %s", n + 1, kFields[f]);
      SFValueGetPrivate(key, &arrays[f][n], __LINE__, UnitFile());
    }
}

int BBMgr_GBBM22_WFTImageFormat::Initialize() {
  InitializePartInfo();
  if (InitializePool() != 0) return 1;

  AllocateComposition();
  void* work = nullptr;
  const uint32_t workBytes = m_flashapi_p->WorkBufGet(&work);
  if (work == nullptr || uint64_t{workBytes} < uint64_t{kImages} * MAX_SOCKET_NUM * m_page_bytes)
    ErrorF(TC_NO_MEMORY, __LINE__, "Work space too small for the page images");
  uint8_t* next = static_cast<uint8_t*>(work);
  for (auto& images : m_images)
    for (uint8_t*& img : images) {
      img = next;
      std::memset(img, 0xFF, m_page_bytes);
      next += m_page_bytes;
    }

  ReadAreaSettings(*this, m_pool);
  EventLogF("m_UnlockedAreaStartBlk=%d", m_pool.unlockedStart);
  SFValueGetPrivate("EPIAID", &m_EPIAID, __LINE__, UnitFile());
  SFValueGetPrivate("EPIASize", &m_EPIASize, __LINE__, UnitFile());
  for (int t = 0; t < 2; ++t) {
    const char* text = nullptr;
    m_EPIAGiven[t] = m_flashapi_p->SFStringGet(t == 0 ? "EPIAInf1" : "EPIAInf2", &text) && text != nullptr;
    std::memset(m_EPIAInf[t], 0, sizeof(m_EPIAInf[t]));
    if (m_EPIAGiven[t]) std::strncpy(m_EPIAInf[t], text, kEpiaTextBytes);
  }

  CheckAreas(*this, m_pool);
  // Every system page is made here: no image block past the data blocks is used.
  ReserveImageCheck(*this, m_pool, bbmcore::kNoBlock);
  for (bool& s : m_pool.served) s = true;
  // The system blocks as the engine numbers them: logical D .. D + 5.
  SelectBlocks(*this, m_pool.dataBlocks, NumBlocksProgGet());
  return 0;
}

bool BBMgr_GBBM22_WFTImageFormat::PCBBufferGenerate() {
  for (uint32_t n = 0; n < m_NumOfPartEntry; ++n)
    m_table[n] = {m_dwDevicePartitionID[n], m_dwDevicePartitionAttribute[n], m_dwDevicePartitionStart[n],
                  m_dwDevicePartitionLength[n]};
  if (CalculateReplacementBlks()) return true;
  // Pages below 2,048 main bytes carry only the first segment of a map.
  const uint32_t segments = m_mainarea_sz_bytes >= 4 * kSectorBytes ? 4 : 1;
  const uint32_t mapLimit = m_mainarea_sz_bytes >= 4 * kSectorBytes ? 2 * kSegmentEntries : kSegmentEntries;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!m_pool.served[i]) continue;
    for (auto& images : m_images) std::memset(images[i], 0xFF, m_page_bytes);
    if (MapTooSmall(*this, m_pool, i, mapLimit, &stop)) continue;
    const uint32_t listed = m_bad_blk_cnt[i];
    const uint32_t* sys = m_pool.sys[i];
    PcbHeader(m_images[kUnlockedHeader][i], "ULOCKPCH", sys[kUpcb2]);
    PartitionPage(m_images[kPartitionPage][i], kPartitionVersion, m_table, m_NumOfPartEntry);
    PcbHeader(m_images[kLockedHeader][i], "LOCKPCHD", sys[kLpcb2]);
    BlockMap(m_images[kUnlockedMap][i], segments, kMapHeader, m_bad_blk_list_p[i], listed, m_pool.unlockedStart,
             m_pool.rbaStart, m_pool.rbaStart);
    BlockMap(m_images[kLockedMap][i], segments, kMapHeader, m_bad_blk_list_p[i], listed, 0, m_pool.unlockedStart,
             m_pool.rbaStart);
    PcbHeader(m_images[kSecondUnlockedHeader][i], "ULOCKPCH", sys[kUpcb1]);
    EpiaPage(m_images[kEpiaPage][i], m_EPIAID, m_EPIASize, m_EPIAGiven[0] ? m_EPIAInf[0] : nullptr,
             m_EPIAGiven[1] ? m_EPIAInf[1] : nullptr);
    for (uint8_t special = 0; special < kImages; ++special)
      xsr::BuildSpare(*this, m_pool, m_images[special][i], m_page_bytes, special, m_data_width, kSpare);
  }
  return stop;
}

// One DUT's page of system block k.
uint8_t* BBMgr_GBBM22_WFTImageFormat::Serve(uint32_t dut, uint32_t k, uint32_t page) {
  uint8_t* const* img = nullptr;  // by special_block
  uint8_t* local[kImages];
  for (uint32_t s = 0; s < kImages; ++s) local[s] = m_images[s][dut];
  img = local;
  const bool wide = m_data_width == 16;
  const bool large = m_page_size != 512;
  const bool epia = m_page_size == 2048 && !wide;
  if (k == kUpcb2 && !(large && epia)) return m_blank[0];
  if (k != kUpcb1 && k != kUpcb2 && k != kLpcb1) return m_blank[0];
  const bool up = k != kLpcb1;
  if (!large) {
    int special = -1;
    if (!wide) {
      special = page < 2   ? (up ? kUnlockedHeader : kLockedHeader)
                : page < 4 ? (up ? -1 : kPartitionPage)
                           : (up ? kUnlockedMap : kLockedMap);
      return special < 0 ? m_blank[0] : img[special];
    }
    if (page == 0) special = up ? kUnlockedHeader : kLockedHeader;
    if (page == 1 && !up) special = kPartitionPage;
    if (page == 2 || page == 3) special = up ? kUnlockedMap : kLockedMap;
    if (special < 0) return m_blank[0];
    ComposeDoubled(m_compose[dut], img[special], m_page_bytes);
    return m_compose[dut];
  }
  if (page > 1) return m_blank[0];
  SectorSource src[4] = {};
  if (page == 0) {
    const uint8_t* hdr = img[!up ? kLockedHeader : k == kUpcb1 ? kUnlockedHeader : kSecondUnlockedHeader];
    const uint8_t* second = !up ? img[kPartitionPage] : epia ? img[kEpiaPage] : nullptr;
    src[0] = src[1] = {hdr, 0};
    src[2] = src[3] = {second, 0};
  } else {
    const uint8_t* map = img[up ? kUnlockedMap : kLockedMap];
    src[0] = src[1] = {map, 0};
    src[2] = src[3] = {map, 1};
  }
  ComposePage(m_compose[dut], m_page_bytes, m_mainarea_sz_bytes, src, true);
  return m_compose[dut];
}

void BBMgr_GBBM22_WFTImageFormat::ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                            ImagePageInfo& ipi) {
  if (m_variant.rebuildAtFirstPage && blk == 0 && page == 0) {
    m_pool.rebuilding = true;
    PCBBufferGenerate();
    m_pool.rebuilding = false;
  }
  uint32_t k = 0;
  if (DataPage(blk, page, mode, ptr, ipi, &k)) return;
  if (m_page_size == 256) ErrorF(TC_DEVICE_SETUP, __LINE__, "Under development.");
  const bool small = m_page_size == 512 && (m_data_width == 8 || m_data_width == 16);
  const bool large = (m_page_size == 1024 || m_page_size == 2048) && m_mainarea_sz_bytes >= 4 * kSectorBytes;
  if (!small && !large) SpareSizeError(*this, __LINE__);
  if (k == 0 || k == 1 || k == kLpcb2) {
    mode = DATA_MODE_SHARED;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_blank[0];
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pool.served[i] ? Serve(i, k, page) : nullptr;
}

BBM_REGISTER_CLASS(95, "BBMgr_GBBM22_WFTImageFormat", BBMgr_GBBM22_WFTImageFormat)
