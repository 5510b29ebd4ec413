// Scheme 184 "Multiple Partition Uboot".
#include "bbm/controller/BBMgr_MPF_Uboot.h"

#include <cstring>
#include <new>

#include "AlgorithmTypes.h"
#include "bbm/controller/ImxNfcRsEcc.h"
#include "platform/kernel.h"

namespace {

constexpr uint32_t kQuarter = 512;
constexpr uint32_t kSectorSpare = 16;
constexpr uint32_t kSector = kQuarter + kSectorSpare;
constexpr uint32_t kMarkBytes[3] = {512, 517, 2048};
constexpr Fmt<> kNoMemory = "Not Enough Available memory.";

}  // namespace

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(const BB_SCHEME_PARAMS& p, const char* unitFile)
    : BBMgr_GenericMPF(p, unitFile),
      m_pBlankPage(nullptr),
      m_ppTablePage(nullptr),
      m_pMarkData(nullptr),
      m_pMarkMask(nullptr),
      m_pBadInfo(nullptr) {}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() {
  platform::kernel::DebugPrintf("BBMgr_MPF_Uboot: dtor\n");
  if (m_ppTablePage != nullptr) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) delete[] m_ppTablePage[i];
  }
  delete[] m_ppTablePage;
  delete[] m_pBlankPage;
  delete[] m_pMarkData;
  delete[] m_pMarkMask;
  delete[] m_pBadInfo;
}

int BBMgr_MPF_Uboot::Initialize() {
  BBMgr_GenericMPF::Initialize();
  const uint32_t N = m_dev_blocks;
  if (N / 4 > m_mainarea_sz_bytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Bad block manager does not support creating tables larger than 1 page.");
    return 1;
  }
  // The sector interleave is that of a 2,048 + 64-byte page.
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes || m_dev_word_size != 1) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page size not supported: the table needs 2048 + 64 byte pages of an 8-bit part.");
    return 1;
  }
  for (uint32_t n = 0; n < 16; ++n) {
    if (IsPartitionUsed(n) && m_dwPartEnd[n] >= N - 2) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: QMP Partition %u reaches the table blocks.",
             n + 1);
      return 1;
    }
  }
  const uint32_t pageBytes = m_page_sz_bytes;
  if (m_pBlankPage == nullptr) m_pBlankPage = new (std::nothrow) uint8_t[pageBytes];
  if (m_ppTablePage == nullptr) m_ppTablePage = new (std::nothrow) uint8_t* [MAX_SOCKET_NUM] {};
  if (m_ppTablePage != nullptr) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
      if (m_ppTablePage[i] == nullptr) m_ppTablePage[i] = new (std::nothrow) uint8_t[pageBytes];
  }
  if (m_pMarkData == nullptr) m_pMarkData = new (std::nothrow) uint16_t[pageBytes];
  if (m_pMarkMask == nullptr) m_pMarkMask = new (std::nothrow) uint16_t[pageBytes];
  if (m_pBadInfo == nullptr) m_pBadInfo = new (std::nothrow) uint8_t[N]();
  bool ok = m_pBlankPage != nullptr && m_ppTablePage != nullptr && m_pMarkData != nullptr && m_pMarkMask != nullptr &&
            m_pBadInfo != nullptr;
  for (uint32_t i = 0; ok && i < MAX_SOCKET_NUM; ++i) ok = m_ppTablePage[i] != nullptr;
  if (!ok) {
    ErrorF(TC_JOB_SETUP, __LINE__, kNoMemory);
    return 1;
  }
  std::memset(m_pBlankPage, 0xFF, pageBytes);
  for (uint32_t k = 0; k < pageBytes; ++k) {
    m_pMarkData[k] = 0x00FF;
    m_pMarkMask[k] = 0x00FF;
  }
  for (uint32_t k : kMarkBytes) m_pMarkMask[k] = 0;

  FlashProgAPI* api = m_flashapi_p;
  api->SectorSelectSet(SECTOR_MAP_PROG, N - 2, 1);
  api->SectorMapCommit();
  api->SectorSelectSet(SECTOR_MAP_PROG, N - 1, 1);
  api->SectorMapCommit();
  return 0;
}

void BBMgr_MPF_Uboot::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  if (log == m_dev_blocks - 2 || log == m_dev_blocks - 1) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
    return;
  }
  BBMgr_GenericMPF::BlockNumTranslate(log, phys);
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  const uint32_t N = m_dev_blocks;
  if (blk < N - 2 || blk >= N) {
    BBMgr_GenericMPF::PageDataGet(blk, page, mode, ptr, ipi);
    return;
  }
  if (page != 0) {
    GetBlankPage(mode, ptr);
    return;
  }
  GetBBTable(static_cast<int>(N - blk), mode, ptr);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) InsertECCInPage(ptr[i]);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, uint8_t** ptr) {
  mode = DATA_MODE_SHARED;
  ptr[0] = m_pBlankPage;
  for (uint32_t i = 1; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
}

void BBMgr_MPF_Uboot::GetBBTable(int type, DATA_MODE_E& mode, uint8_t** ptr) {
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const BadListView list = BadList(i);
    GenerateBBTable(type, m_ppTablePage[i], list.first, static_cast<int>(list.count));
    ptr[i] = m_ppTablePage[i];
  }
}

void BBMgr_MPF_Uboot::GenerateBBTable(int type, uint8_t* page, const BadBlkTable* list, int count) {
  std::memset(page, 0xFF, m_page_sz_bytes);
  static const uint8_t kMain[8] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0x00};
  static const uint8_t kMirror[8] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0x00};
  if (type == 1) std::memcpy(page + m_mainarea_sz_bytes, kMain, sizeof kMain);
  if (type == 2) std::memcpy(page + m_mainarea_sz_bytes, kMirror, sizeof kMirror);
  for (int k = 0; k < count; ++k) {
    const uint32_t b = list[k].bad_blk;
    if (b >= m_dev_blocks) continue;
    page[b / 4] = static_cast<uint8_t>(page[b / 4] & ~(3u << (2 * (b % 4))));
  }
}

void BBMgr_MPF_Uboot::InsertECCInPage(uint8_t* page) {
  uint8_t sub[ImxNfcRsEcc::kMessageBytes];
  uint8_t parity[16];
  for (uint32_t i = 0; i < m_mainarea_sz_bytes / kQuarter; ++i) {
    PopulateSubPageBuffer(static_cast<int>(i), page, sub);
    ImxNfcRsEcc::calc_ecc(sub, parity);
    CopyECCToPageBuffer(static_cast<int>(i), page, parity);
  }
  RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(int i, const uint8_t* page, uint8_t* sub) {
  std::memcpy(sub, page + kQuarter * i, kQuarter);
  std::memcpy(sub + kQuarter, page + m_mainarea_sz_bytes + kSectorSpare * i, 7);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(int i, uint8_t* page, const uint8_t* parity) {
  std::memcpy(page + m_mainarea_sz_bytes + kSectorSpare * i + 7, parity + 7, 9);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(uint8_t* page) {
  uint8_t out[kMainBytes + kSpareBytes];
  for (uint32_t s = 0; s < kMainBytes / kQuarter; ++s) {
    std::memcpy(out + kSector * s, page + kQuarter * s, kQuarter);
    std::memcpy(out + kSector * s + kQuarter, page + kMainBytes + kSectorSpare * s, kSectorSpare);
  }
  std::memcpy(page, out, sizeof out);
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
  const bool stop = BBMgr_GenericMPF::BadBlocksReadNotify();
  const uint32_t N = m_dev_blocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk < N - 4) continue;
      EventLogF("Device failed due to bad block in table area: skt:%d blkNum:%d", static_cast<int>(i),
                static_cast<int>(e.bad_blk));
      FailSockets(AlgorithmTypes::BAD_BLOCK_CHECK, static_cast<uint8_t>(1u << i), 0, 0);
      break;
    }
  }
  return stop;
}

BadBlockMgr::BBMARK_STYLE_E BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
  if (m_pBadInfo != nullptr) std::memset(m_pBadInfo, 0, m_dev_blocks);
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* masks) {
  page = index;
  std::memcpy(expected, m_pMarkData, sizeof(uint16_t) * m_page_sz_bytes);
  std::memcpy(masks, m_pMarkMask, sizeof(uint16_t) * m_page_sz_bytes);
  return 1;
}

uint16_t BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int blk, uint16_t* words) {
  // A block is bad on a socket only where all three mark bytes differ from 0xFF.
  const uint16_t v = words[kMarkBytes[0]] & words[kMarkBytes[1]] & words[kMarkBytes[2]];
  if (v != 0 && blk >= 0 && static_cast<uint32_t>(blk) < m_dev_blocks)
    m_pBadInfo[blk] = static_cast<uint8_t>(v & 0xFFu);
  return 0;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

int BBMgr_MPF_Uboot::BB_GetBadBlockInfo(uint8_t* map) {
  std::memcpy(map, m_pBadInfo, m_dev_blocks);
  return 1;
}

BBM_REGISTER_CLASS(184, "BBMgr_MPF_Uboot", BBMgr_MPF_Uboot)
