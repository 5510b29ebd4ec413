// Scheme 160 "Multi-Partition w NFC an BBT".
#include "bbm/controller/BBMgr_NFC_GMPF_LinBBT.h"

#include <cstring>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "bbm/controller/ImxNfcRsEcc.h"
#include "bbm/controller/NfcBbtPartitionModel.h"
#include "bbm/core/MarkTable.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {

constexpr uint32_t kUnused = 0xFFFFFFFFu;
constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;
constexpr uint8_t kPattern8[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
constexpr uint8_t kPattern16[6] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01};
constexpr uint32_t kPatternOffset = 512;

}  // namespace

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_PARAMS& p, const char* unitFile)
    : BBMgr_Qualcomm(p, unitFile),
      m_dwPartStart{},
      m_dwPartEnd{},
      m_dwPartLength{},
      m_dwPartSize{},
      m_dwPartBadCnt{},
      m_dwBlockMap{},
      m_pSpecialBBmark(nullptr),
      m_dwTableStart(p.dev_blocks),
      m_pszLengthKey{},
      m_pszStartKey{},
      m_pszEndKey{},
      m_pTablePage{},
      m_bTableBuilt{} {}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() {
  platform::kernel::DebugPrintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_dwBlockMap[i] != nullptr) m_flashapi_p->MemFree(m_dwBlockMap[i]);
    m_dwBlockMap[i] = nullptr;
  }
  SocketPagesFree(m_pTablePage);
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
}

int BBMgr_NFC_GMPF_LinBBT::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* api = m_flashapi_p;
  const uint32_t N = m_dev_blocks;
  for (uint32_t n = 0; n < 16; ++n) {
    m_pszLengthKey[n] = mpf::kQmpKeys.length[n];
    m_pszStartKey[n] = mpf::kQmpKeys.start[n];
    m_pszEndKey[n] = mpf::kQmpKeys.end[n];
  }
  for (uint32_t n = 0; n < 16; ++n) {
    SFValueGetPrivate(m_pszStartKey[n], &m_dwPartStart[n], __LINE__, UnitFile());
    SFValueGetPrivate(m_pszEndKey[n], &m_dwPartEnd[n], __LINE__, UnitFile());
    SFValueGetPrivate(m_pszLengthKey[n], &m_dwPartLength[n], __LINE__, UnitFile());
    m_dwPartSize[n] = m_dwPartEnd[n] - m_dwPartStart[n] + 1;
    if (m_dwPartEnd[n] >= N && m_dwPartEnd[n] != kUnused) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
      return 1;
    }
  }
  for (uint32_t n = 0; n < 16; ++n) {
    if (!IsPartitionUsed(n)) continue;
    if (m_dwPartEnd[n] == kUnused || m_dwPartEnd[n] < m_dwPartStart[n] || m_dwPartLength[n] > m_dwPartSize[n])
      ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: QMP Partition %u does not hold its Length.",
             n + 1);
  }
  for (uint32_t b = 0; b < N; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  uint32_t table = N;
  for (uint32_t n = 0; n < 16; ++n) {
    if (!IsPartitionUsed(n)) continue;
    const uint32_t start = m_dwPartStart[n];
    if (static_cast<int32_t>(start) < 0 || start > N) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Partition Start Address is invalid value.");
      return 1;
    }
    const uint64_t dataEnd = uint64_t{start} + m_dwPartLength[n];
    if (static_cast<int32_t>(start + m_dwPartLength[n]) < 0 || dataEnd > N) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Partition Length is invalid value.");
      return 1;
    }
    for (uint32_t b = start; b < dataEnd; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    table = start;
  }
  // The table goes into the last used partition unless that one starts
  // where partition 1 does; an unused partition 1 does not drop it.
  if (table == m_dwPartStart[0]) table = N;
  m_dwTableStart = table;
  api->SectorMapCommit();
  if (m_dwTableStart < N && N > kCapacityBlocks) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Bad block table does not fit: %u blocks, room for %u.", N, kCapacityBlocks);
    return 1;
  }

  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_dwBlockMap[i] == nullptr) m_dwBlockMap[i] = static_cast<uint32_t*>(api->MemAlloc(4 * N));
    if (m_dwBlockMap[i] == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "No Enough memory allocated\n");
  }
  if (m_pTablePage[0] == nullptr)
    SocketPagesAlloc(m_pTablePage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "No Enough memory allocated\n");

  if (m_pSpecialBBmark == nullptr) {
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
      ErrorF(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
      return 1;
    }
    const bool x8 = m_dev_word_size == 1;
    const uint32_t end = x8 ? 54 : 6;
    m_pSpecialBBmark = bbmcore::MarkTableNew(api, end + 1, end);
    const int16_t code = x8 ? BBMARK_CODE_LOW_GOOD : BBMARK_CODE_WORD_GOOD;
    bbmcore::MarkTablePut(api, m_pSpecialBBmark, end, 0, code);
    bbmcore::MarkTablePut(api, m_pSpecialBBmark, end, x8 ? 53 : 5, code);
  }
  return 0;
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t log, uint32_t* phys) { BlockNumTranslate(log, phys, 0); }

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t) {
  if (log >= m_dev_blocks) {
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_dwBlockMap[i] != nullptr ? m_dwBlockMap[i][log] : kNoBlock;
}

uint32_t BBMgr_NFC_GMPF_LinBBT::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                        ImagePageInfo& ipi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  mode = DATA_MODE_SHARED;
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (page == 0 && blk >= m_dwTableStart) {
    platform::kernel::DebugPrintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(blk),
                                  static_cast<int>(page));
    mode = DATA_MODE_PER_SOCKET;
    // A socket without this device set's table gets no page rather than an old one.
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_bTableBuilt[i] ? m_pTablePage[i] : nullptr;
  }
  NullPagesWithoutBlock(m_dwBlockMap, blk, mode, ptr);
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
  platform::kernel::DebugPrintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
  for (bool& b : m_bTableBuilt) b = false;
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  platform::kernel::DebugPrintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_bad_blk_cnt[i] > m_blk_bad_max) {
      EventLogF("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(m_bad_blk_cnt[i]),
                static_cast<int>(4 - i), static_cast<int>(m_blk_bad_max));
      if (FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 1) == 0) stop = true;
      continue;
    }
    BuildTable(i);
  }
  platform::kernel::DebugPrintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
  MapBlocks();
  return stop;
}

void BBMgr_NFC_GMPF_LinBBT::BuildTable(uint32_t i) {
  uint8_t* pg = m_pTablePage[i];
  if (pg == nullptr) return;
  std::memset(pg, 0xFF, m_page_sz_bytes);
  if (m_dev_word_size == 1 || m_dev_word_size == 2) {
    std::memcpy(pg + kPatternOffset, m_dev_word_size == 1 ? kPattern8 : kPattern16, sizeof kPattern8);
  } else {
    platform::kernel::DebugPrintf("Not Supportted !!! \n");
  }
  for (const BadBlkTable& e : BadList(i)) {
    const uint32_t b = e.bad_blk;
    if (b >= kCapacityBlocks || b >= m_dev_blocks) continue;
    pg[b / 4] = static_cast<uint8_t>(pg[b / 4] & ~(3u << (2 * (b % 4))));
  }
  ImxNfcRsEcc::Codec().Encode(pg, ImxNfcRsEcc::kMessageBytes, pg + ImxNfcRsEcc::kMessageBytes);
  platform::kernel::DebugPrintf("\n ECC for Socket# %d: ", static_cast<int>(4 - i));
  for (int k = 0; k < ImxNfcRsEcc::kParityBytes; ++k)
    platform::kernel::DebugPrintf("%02X ", pg[ImxNfcRsEcc::kMessageBytes + k]);
  platform::kernel::DebugPrintf("\n");
  m_bTableBuilt[i] = true;
}

void BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
  const uint32_t N = m_dev_blocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m_dwBlockMap[i];
    if (map == nullptr) continue;
    for (uint32_t b = 0; b < N; ++b) map[b] = kNoBlock;
    const BadListView list = BadList(i);
    for (uint32_t n = 0; n < 16; ++n) {
      m_dwPartBadCnt[i][n] = 0;
      if (!IsPartitionUsed(n)) continue;
      const uint32_t start = m_dwPartStart[n];
      const uint32_t end = m_dwPartEnd[n];
      for (const BadBlkTable& e : list)
        if (e.bad_blk >= start && e.bad_blk <= end) ++m_dwPartBadCnt[i][n];
      if (m_dwPartBadCnt[i][n] > m_dwPartSize[n] - m_dwPartLength[n]) {
        FailSocket(i, 0, "Not enough blocks in partition %d on DUT%d \n", static_cast<int>(n), static_cast<int>(4 - i));
      }
      if (!NfcSkipPartition(*this, map, list, start, end, "assert failed: endPart<m_dev_blocks")) return;
    }
  }
}

int BBMgr_NFC_GMPF_LinBBT::FillBadBlocksWithZeros() { return 1; }
int BBMgr_NFC_GMPF_LinBBT::HasSpecialBBmark() { return 1; }
BadBlockMgr::SpecialBBmark* BBMgr_NFC_GMPF_LinBBT::GetSpecialBBmark() { return m_pSpecialBBmark; }

BBM_REGISTER_CLASS(160, "BBMgr_NFC_GMPF_LinBBT", BBMgr_NFC_GMPF_LinBBT)
