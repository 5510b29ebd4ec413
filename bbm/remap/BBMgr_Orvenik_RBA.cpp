#include "bbm/remap/BBMgr_Orvenik_RBA.h"

#include <algorithm>
#include <cstring>

#include "bbm/codec/ReservedAreaEcc.h"
#include "bbm/core/KeptBlocks.h"
#include "bbm/core/ReservePool.h"
#include "bbm/format/RbaTablePage.h"
#include "frame/LM_Phapi.h"

namespace {
constexpr Fmt<> kNoMemory = "No Enough memory allocated\n";

uint32_t* Words(uint8_t* buffer) { return reinterpret_cast<uint32_t*>(buffer); }
}  // namespace

BBMgrOrvenikRBA::~BBMgrOrvenikRBA() {
  SocketPagesFree(m_ReplBlk);
  SocketPagesFree(m_HdrPage);
  SocketPagesFree(m_OutPage);
  if (m_BadBlockInfo_p != nullptr) m_flashapi_p->MemFree(m_BadBlockInfo_p);
}

uint32_t BBMgrOrvenikRBA::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_NumReserved); }

int BBMgrOrvenikRBA::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  auto required = [this](const char* key, uint32_t* v, uint16_t line) {
    if (!m_flashapi_p->SFValueGet(key, v)) ErrorF(TC_JOB_SETUP, line, "Missed Special Feature '%s'", key);
  };
  auto optional = [this](const char* key, uint32_t* v, uint32_t dflt) {
    if (!m_flashapi_p->SFValueGet(key, v)) *v = dflt;
  };
  required("Orv: Manufactory ID", &m_MfrID, __LINE__);
  required("Orv: Device ID", &m_DevID, __LINE__);
  required("Orv: Number of Reserved blocks", &m_NumReserved, __LINE__);
  if (m_NumReserved > m_dev_blocks)
    ErrorF(TC_JOB_SETUP, __LINE__, "the value of 'Orv: Number of Reserved blocks' is over range!");
  optional("Orv: Next Block of Reserved Area", &m_NextReserved, m_dev_blocks);
  // Replacements V - 1 - k must lie inside the device; whether they stay
  // above the programmed blocks depends on each socket's list.
  if (m_NextReserved > m_dev_blocks)
    ErrorF(TC_JOB_SETUP, __LINE__, "the value of 'Orv: Next Block of Reserved Area' is over range!");
  optional("Orv: Data Swap Mode", &m_DataSwapMode, 2);
  optional("Max Error Bits Per Block", &m_MaxErrBitsPerBlock, 0xFFFFFFFFu);
  optional("No Error Bits Area: Start Block", &m_NoErrStart, 0);
  optional("No Error Bits Area: Num Blocks", &m_NoErrNum, 0);
  EventLogF("Only #%d error-bits allowed at maximum per block\n", static_cast<int>(m_MaxErrBitsPerBlock));
  EventLogF("#%d Block(s) from #%d DO NOT allow error-bits\n", static_cast<int>(m_NoErrNum),
            static_cast<int>(m_NoErrStart));
  // Page 30 of 512-byte pages, page 63 of 2,048-byte pages; other sizes carry
  // no table (block 0 is programmed from the image). The header records the
  // entries' main-area byte in block 0: 15,360, and 130,048 (page 63's byte
  // 1,024), the values the target reads.
  m_TablePageOffset = 0;
  if (m_mainarea_sz_bytes == 512 && m_pages_per_blk > 30) m_TablePageOffset = 30 * 512;
  if (m_mainarea_sz_bytes == 2048 && m_pages_per_blk > 63) m_TablePageOffset = 63 * 2048 + 1024;

  bbmcore::KeptAreaImageCheck(*this, {m_dev_blocks - m_NumReserved, m_dev_blocks, "reserved block area"});
  for (uint32_t b = m_dev_blocks - m_NumReserved; b < m_dev_blocks; ++b)
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();

  SocketPagesAlloc(m_ReplBlk, 4 * std::max(m_NumReserved, 1u), __LINE__, 0xFF, TC_JOB_SETUP, kNoMemory.text());
  SocketPagesAlloc(m_HdrPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, kNoMemory.text());
  if (m_OutPage[0] == nullptr)
    SocketPagesAlloc(m_OutPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, kNoMemory.text());
  if (m_BadBlockInfo_p == nullptr) {
    m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr) ErrorF(TC_ASSERT, __LINE__, "assert failed: m_BadBlockInfo_p");
  }
  std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  for (bool& b : m_Built) b = false;
  return 0;
}

void BBMgrOrvenikRBA::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_Failed[i]) {
      phys[i] = kNoBlock;  // failed at set-up: no block, no page
      continue;
    }
    // Replacements chain through their own entries; a loop is no block.
    const uint32_t b = bbmcore::Follow(bbmcore::BadSet::OfDut(*this, i), log + start);
    if (b >= m_dev_blocks) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    phys[i] = b;
  }
}

bool BBMgrOrvenikRBA::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  const rba::Word w = rba::WordOfSwapMode(m_DataSwapMode);
  // The read-back scans 64 entries: a socket listing more could not be read
  // back, so it is refused like one beyond the reserve.
  const uint32_t allowed = std::min(m_NumReserved, kReadEntries);
  const uint32_t programmed = NumBlocksProgGet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint32_t listed = m_bad_blk_cnt[i];
    m_Built[i] = false;
    m_Failed[i] = false;
    const bool active = (::ActiveDUTMaskGet() & (1u << i)) != 0;
    if (listed > allowed) {
      m_Failed[i] = true;
      if (active &&
          FailSocket(i, 0, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(listed),
                     static_cast<int>(SocketNumChange(i + 1)), static_cast<int>(allowed)) == 0)
        stop = true;
      continue;
    }
    // The lowest replacement, V - listed, must not be a block the image
    // programs (nor lie below block 0).
    if (listed > 0 && (listed > m_NextReserved || m_NextReserved - listed < programmed)) {
      m_Failed[i] = true;
      const uint32_t k = m_NextReserved > programmed ? m_NextReserved - programmed : 0;
      if (active &&
          FailSocket(i, 0, "Bad block %d on DUT%d would be replaced by a programmed block \n",
                     static_cast<int>(m_bad_blk_list_p[i][k].bad_blk), static_cast<int>(SocketNumChange(i + 1))) == 0)
        stop = true;
      continue;
    }
    uint32_t* repl = Words(m_ReplBlk[i]);
    uint8_t* hdr = m_HdrPage[i];
    std::memset(hdr, 0xFF, m_page_sz_bytes);
    rba::DeviceHeaderPut(
        hdr,
        {m_MfrID % 256 + 256 * (m_DevID % 256), m_mainarea_sz_words * m_pages_per_blk,
         m_dev_blocks * m_mainarea_sz_words * m_pages_per_blk, m_blk_bad_max, m_TablePageOffset, m_mainarea_sz_bytes},
        w);
    for (uint32_t k = 0; k < listed; ++k) {
      BadBlkTable& e = m_bad_blk_list_p[i][k];
      repl[k] = m_NextReserved - 1 - k;
      e.repl_blk = repl[k];
      rba::HeaderEntryPut(hdr, m_page_sz_bytes, k, e.bad_blk, repl[k], w);
    }
    m_Built[i] = true;
  }
  return stop;
}

uint32_t BBMgrOrvenikRBA::CheckAreaAt(uint32_t page) const {
  if (m_mainarea_sz_bytes == 512) return 512;
  return page == 0 ? 2048 : 2080;
}

void BBMgrOrvenikRBA::BuildPage(uint32_t dut, uint32_t page) {
  uint8_t* out = m_OutPage[dut];
  const uint8_t* hdr = m_HdrPage[dut];
  uint32_t sector = 0;
  if (page == 0) {
    for (const auto& f : {std::pair<uint32_t, uint32_t>{68, 12}, {104, 8}, {132, 4}})
      std::memcpy(out + f.first, hdr + f.first, f.second);
  } else {
    // The whole span the read-back scans is the table's: entries past the
    // listed ones are unused (0xFF), never the image's bytes, which would
    // read back as bad blocks.
    sector = TableSectorAt();
    std::memcpy(out + sector, hdr + rba::kHeaderEntriesAt, rba::kTableEntryBytes * kReadEntries);
  }
  ReservedAreaEcc::OrvCheckArea(out + sector, out + CheckAreaAt(page));
}

void BBMgrOrvenikRBA::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  uint32_t failed = 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_Failed[i]) failed |= 1u << i;
  }
  NullPagesOf(failed, mode, ptr);
  if (blk != 0 || m_TablePageOffset == 0 || (page != 0 && page != TablePage())) return;
  uint8_t* image = nullptr;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM && image == nullptr; ++i) image = ptr[i];
  if (image == nullptr) return;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_OutPage[i] == nullptr) {
      m_OutPage[i] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
      if (m_OutPage[i] == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, kNoMemory);
    }
    // A socket whose table was not built (it failed) gets no data.
    if (!m_Built[i] || m_Failed[i]) {
      ptr[i] = nullptr;
      continue;
    }
    std::memcpy(m_OutPage[i], image, m_page_sz_bytes);
    BuildPage(i, page);
    ptr[i] = m_OutPage[i];
  }
}

int BBMgrOrvenikRBA::BB_InitialHandleBBMark() {
  for (int32_t& r : m_TableRead) r = -1;
  if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int BBMgrOrvenikRBA::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index != 0 || m_TablePageOffset == 0) return 0;
  blk = 0;
  page = static_cast<int>(TablePage());
  return 1;
}

int BBMgrOrvenikRBA::BB_TableAnalyzeResult(int index, uint16_t** buffers) {
  if (index != 0 || m_TablePageOffset == 0) return 0;
  const rba::Word w = rba::WordOfSwapMode(m_DataSwapMode);
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!(active & (1u << i)) || buffers[i] == nullptr) continue;
    uint8_t* pg = m_HdrPage[i];
    BBTable_Flexmemcpy(pg, reinterpret_cast<uint8_t*>(buffers[i]), m_page_size + m_spare_sz_words, 0);
    BBMgr_SwapEndian(pg, m_page_sz_bytes, nullptr, 0);
    // A page without its check area (a blank part, foreign data) is no table:
    // the socket stays unread.
    const uint8_t* sector = pg + TableSectorAt();
    const uint8_t* area = pg + CheckAreaAt(TablePage());
    uint8_t q[ReservedAreaEcc::kSectorBytes];
    for (uint32_t k = 0; k < sizeof q; ++k) q[k] = sector[(k & ~3u) + 3 - (k & 3u)];
    const uint8_t crc = ReservedAreaEcc::OrvCrcByte(q);
    if (area[0] != 0x00 || area[1] != crc || area[2] != crc || area[3] != crc) continue;
    // An entry naming a block past the device is a table this part cannot
    // have been given: the socket fails, and nothing of it is taken.
    uint32_t beyond = 0;
    for (uint32_t e = 0; e < kReadEntries && beyond == 0; ++e) {
      uint32_t bad = 0;
      if (rba::EntryBadBlock(sector + rba::kTableEntryBytes * e, w, &bad) && bad >= m_dev_blocks) beyond = bad;
    }
    if (beyond != 0) {
      EventLogF("Table entry names block %u beyond the device on DUT%d", beyond,
                static_cast<int>(SocketNumChange(i + 1)));
      FailSockets(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(1u << i), 0, 1);
      continue;
    }
    for (uint32_t e = 0; e < kReadEntries; ++e) {
      uint32_t bad = 0;
      if (rba::EntryBadBlock(sector + rba::kTableEntryBytes * e, w, &bad))
        m_BadBlockInfo_p[bad] = static_cast<uint8_t>(m_BadBlockInfo_p[bad] | (1u << i));
    }
    m_TableRead[i] = 0;
  }
  return 1;
}

int BBMgrOrvenikRBA::BB_GetBadBlockInfo(uint8_t* map) {
  if (map == nullptr || m_BadBlockInfo_p == nullptr) return 0;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    if ((active & (1u << i)) && m_TableRead[i] == -1) return 0;
  std::memcpy(map, m_BadBlockInfo_p, m_dev_blocks);
  return 1;
}

int BBMgrOrvenikRBA::ErrorBitsAllowedPerSector(int blk) {
  const uint64_t b = static_cast<uint32_t>(blk);
  if (b >= m_NoErrStart && b < uint64_t{m_NoErrStart} + m_NoErrNum) return 0;
  return ErrorBitsAllowedPerPage(blk);
}

int BBMgrOrvenikRBA::TotallyErrorBitsAllowedInBlock(int) { return static_cast<int>(m_MaxErrBitsPerBlock); }

BBM_REGISTER_CLASS(222, "BBMgr_Orvenik_RBA", BBMgrOrvenikRBA)
