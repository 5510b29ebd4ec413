#include "bbm/ffs/Fx33Reserve.h"

#include <cstring>

#include "bbm/core/ReservePool.h"
#include "bbm/format/FlashFxBbmHeader.h"
#include "frame/LM_Phapi.h"

void Fx33Reserve::Configure(BadBlockMgr& s, const Config& cfg, uint16_t line) {
  m_cfg = cfg;
  m_reserve = s.m_dev_blocks * cfg.perK / 1024;
  uint32_t v = 0;
  if (s.m_flashapi_p->SFValueGet("BB: max allowed", &v) && v < s.m_dev_blocks) m_reserve = v;
  s.m_blk_bad_max = m_reserve;
  m_ReservedAreaBlocks = m_reserve + 2;
  m_serial_number = 0;
  if (s.m_flashapi_p->SFValueGet("Serial Number", &v)) m_serial_number = v;
  // The announced reserve must lie inside the device, the header inside its
  // block, and the host's image (its image blocks, whatever the data file's
  // size) must hold its header block.
  if (uint64_t{m_ReservedAreaBlocks} > s.m_dev_blocks)
    s.ErrorF(TC_JOB_SETUP, line, "Reserved area of %u blocks passes the device's %u", m_ReservedAreaBlocks,
             s.m_dev_blocks);
  m_header_bytes = 4 * m_ReservedAreaBlocks + 48;
  if (uint64_t{m_header_bytes} > uint64_t{s.m_mainarea_sz_bytes} * s.m_pages_per_blk)
    s.ErrorF(TC_JOB_SETUP, line, "Header of %u bytes does not fit a block", m_header_bytes);
  if (s.m_img_blocks < cfg.headerFromEnd || s.m_img_blocks < 2)
    s.ErrorF(TC_JOB_SETUP, line, "Image of %u blocks has no header block", s.m_img_blocks);
  m_header_log = s.m_img_blocks - cfg.headerFromEnd;
}

void Fx33Reserve::Setup(BadBlockMgr& s, uint16_t line) {
  FlashProgAPI* api = s.m_flashapi_p;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (m_header_buf[i] == nullptr)
      m_header_buf[i] = static_cast<uint8_t*>(api->MemAlloc(m_header_bytes + s.m_page_sz_bytes));
    if (m_header_buf[i] == nullptr) s.ErrorF(TC_JOB_SETUP, line, "NO enough memory gotten\n");
    if (m_page_scratch[i] == nullptr) m_page_scratch[i] = static_cast<uint8_t*>(api->MemAlloc(s.m_page_sz_bytes));
    if (m_page_scratch[i] == nullptr) s.ErrorF(TC_JOB_SETUP, line, "NO enough memory gotten\n");
    std::memset(m_header_buf[i], 0xFF, m_header_bytes + s.m_page_sz_bytes);
    std::memset(m_page_scratch[i], 0xFF, s.m_page_sz_bytes);
    m_served[i] = false;
  }
  const uint32_t n = s.m_dev_blocks;
  if (s.m_img_blocks < n) {
    s.EventLogF(
        "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, Please note the "
        "block#%dth within your data file have to be empty, otherwise this BBM CANNOT work properly!\n",
        static_cast<int>(s.m_img_blocks), static_cast<int>(n), static_cast<int>(m_header_log));
  }
  s.EventLogF(
      "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved area!\n",
      static_cast<int>(n - m_reserve), static_cast<int>(n - 1));
  for (uint32_t b = n; b > n - m_reserve; --b)
    if (b - 1 < s.m_img_blocks && b - 1 != m_header_log) api->SectorSelectSet(SECTOR_MAP_PROG, b - 1, 0);
  api->SectorSelectSet(SECTOR_MAP_PROG, m_header_log, 1);
  api->SectorMapCommit();
  s.EventLogF("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

void Fx33Reserve::Release(BadBlockMgr& s) {
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (m_header_buf[i] != nullptr) s.m_flashapi_p->MemFree(m_header_buf[i]);
    if (m_page_scratch[i] != nullptr) s.m_flashapi_p->MemFree(m_page_scratch[i]);
    m_header_buf[i] = m_page_scratch[i] = nullptr;
  }
}

void Fx33Reserve::Translate(const BadBlockMgr& s, uint32_t log, uint32_t* phys) const {
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (log == m_header_log) {
      phys[i] = m_served[i] ? m_HeaderPhyBlock[i] : kNoBlock;
      continue;
    }
    const bbmcore::BadSet::Entry* e = bbmcore::BadSet::OfDut(s, i).Find(log);
    phys[i] = e != nullptr ? e->repl_blk : log;
  }
}

void Fx33Reserve::PageData(BadBlockMgr& s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                           ImagePageInfo& ipi) {
  s.BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (!HeaderPage(s, blk, page)) return;
  const uint8_t* image = ptr[0];
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (!m_served[i]) {
      ptr[i] = nullptr;
      continue;
    }
    // The image's page, its main area the header's bytes from this page on.
    std::memcpy(m_page_scratch[i], image, s.m_page_sz_bytes);
    std::memcpy(m_page_scratch[i], m_header_buf[i] + page * s.m_mainarea_sz_bytes, s.m_mainarea_sz_bytes);
    ptr[i] = m_page_scratch[i];
  }
}

void Fx33Reserve::Tag(BadBlockMgr& s, uint32_t blk, uint32_t page, uint8_t** ptr, uint32_t from,
                      ffx::BcmTagCode code) const {
  if (!HeaderPage(s, blk, page)) return;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (ptr[i] == nullptr) continue;
    s.BBMgr_SwapEndian(ptr[i], s.m_page_sz_bytes, nullptr, 0);
    ffx::BcmSpareTagPut(ptr[i], s.m_mainarea_sz_bytes, from, code);
    s.BBMgr_SwapEndian(ptr[i], s.m_page_sz_bytes, nullptr, 0);
  }
}

bool Fx33Reserve::MapSockets(BadBlockMgr& s) {
  const uint32_t n = s.m_dev_blocks, floor = n - m_reserve;
  const uint16_t active = ::ActiveDUTMaskGet();
  bool stop = false;
  for (bool& served : m_served) served = false;
  for (uint32_t i = 0; i < kSockets && !stop; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(s, i);
    BadBlockMgr::BadBlkTable* list = s.m_bad_blk_list_p[i];
    const uint32_t count = bad.Count();
    for (uint32_t k = 0; k < count; ++k) list[k].repl_blk = kNoBlock;
    auto fail = [&](const FmtInts<1>& line) {
      if ((active & (1u << i)) && s.FailSocket(i, 0, line, static_cast<int>(i)) == 0) stop = true;
    };
    // The two highest good blocks, both inside the reserve. The upper one is
    // searched first and must lie above the reserve's lowest block (unless the
    // top block is good): a reserve whose only good block is its lowest fails
    // that first search.
    bbmcore::ReservePool top(bad, {floor, n - 1});
    uint32_t high = kNoBlock, low = kNoBlock;
    if (!top.TakeTop(&high) || (high <= floor && high != n - 1)) {
      fail("FAILED to found m_HeaderPhyBlockNext at dut%d");
      continue;
    }
    if (!top.TakeTop(&low)) {
      fail("FAILED to found m_HeaderPhyBlock at dut%d");
      continue;
    }
    m_HeaderPhyBlock[i] = m_cfg.headerOnTop ? high : low;
    m_HeaderPhyBlockNext[i] = m_cfg.headerOnTop ? low : high;
    // Replacements from the top down past the header blocks and bad blocks,
    // never below the reserve; a bad reserved block is its own.
    bbmcore::ReplaceRule rule;
    rule.from = 0;
    rule.to = floor + 1;
    rule.selfFrom = floor + 1;
    const bbmcore::ReplaceOutcome out = bbmcore::ReplaceListed(list, count, top, rule);
    if (out.unserved != 0) {
      for (uint32_t k = 0; k < count; ++k) list[k].repl_blk = kNoBlock;
      if ((active & (1u << i)) && s.FailSocket(i, 0, "Not enough reserved blocks on DUT%d: %u bad blocks unreplaced",
                                               static_cast<int>(i), out.unserved) == 0)
        stop = true;
      continue;
    }
    m_served[i] = true;
  }
  return stop;
}

void Fx33Reserve::BuildHeaders(BadBlockMgr& s, uint16_t line) {
  for (uint32_t i = 0; i < kSockets; ++i) BuildHeader(s, i, line);
}

void Fx33Reserve::BuildHeader(BadBlockMgr& s, uint32_t dut, uint16_t line) {
  uint8_t* h = m_header_buf[dut];
  if (h == nullptr) s.ErrorF(TC_JOB_SETUP, line, "NO enough memory gotten\n");
  std::memset(h, 0xFF, m_header_bytes + s.m_page_sz_bytes);
  if (!m_served[dut]) return;
  const uint32_t n = s.m_dev_blocks, r = m_ReservedAreaBlocks;
  ffx::BbmHeaderStart(h, {m_serial_number, s.m_pages_per_blk, s.m_mainarea_sz_bytes, r, n, RecordedBlock(dut)});
  for (const BadBlockMgr::BadBlkTable& e : s.BadList(dut))
    ffx::BbmHeaderEntryPut(h, r, n - e.repl_blk, e.bad_blk & 0x0FFFFFFFu);
  ffx::BbmHeaderEntryPut(h, r, n - m_HeaderPhyBlock[dut], ffx::kBbmEntryHeader + m_HeaderPhyBlock[dut]);
  ffx::BbmHeaderEntryPut(h, r, n - m_HeaderPhyBlockNext[dut], ffx::kBbmEntryHeader + m_HeaderPhyBlockNext[dut]);
  ffx::BbmHeaderSeal(h, r);
  if (s.m_dev_word_size == 2) s.BBMgr_SwapEndian(h, m_header_bytes, nullptr, 16);
}
