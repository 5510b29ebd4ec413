#include "bbm/ffs/FlashFxArea.h"

#include <cstring>

#include "bbm/core/KeptBlocks.h"
#include "bbm/core/ReservePool.h"
#include "frame/LM_Phapi.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("FlashFxArea");  // host errors raised here name this file
}  // namespace

void FlashFxArea::Setup(BadBlockMgr& s, uint16_t line, bool mapHoldsReserve) {
  FlashProgAPI* api = s.m_flashapi_p;
  for (uint32_t& n : s.m_bad_blk_cnt) n = 0;
  m_page_buf_bytes = (s.m_page_size + s.m_spare_sz_words) * s.m_dev_word_size;
  auto take = [&](uint8_t** at) {
    if (*at == nullptr) *at = static_cast<uint8_t*>(api->MemAlloc(m_page_buf_bytes));
    if (*at == nullptr) s.ErrorF(TC_JOB_SETUP, line, "Not enough memory for the BMP page buffers");
    std::memset(*at, 0xFF, m_page_buf_bytes);
  };
  for (auto& copies : m_bmp_page_buf)
    for (uint8_t*& b : copies) take(&b);
  take(&m_blank_page_buf);

  m_rba_blocks = s.m_blk_bad_max;
  m_rba_start = s.m_dev_blocks > m_rba_blocks ? s.m_dev_blocks - m_rba_blocks : 0;
  m_uba_start = 0;
  if (s.m_img_blocks > s.m_dev_blocks) s.ErrorF(TC_JOB_SETUP, line, "Image blks exceed device blks");
  if (m_uba_start >= s.m_dev_blocks) s.ErrorF(TC_JOB_SETUP, line, "UBA area exceeds device size.");
  if (uint64_t{m_rba_start} + m_rba_blocks > s.m_dev_blocks)
    s.ErrorF(TC_JOB_SETUP, line, "RBA area exceeds device size.");
  if (m_rba_start <= m_uba_start && uint64_t{m_uba_start} <= uint64_t{m_rba_start} + m_rba_blocks)
    s.ErrorF(TC_JOB_SETUP, line, "UBA start block is in RBA area.");
  // The reserve must hold the BMP pair and fit the page's map; the image must
  // reach past it, or the BMP blocks' logical numbers would wrap.
  const uint32_t entries = ffx::MapEntries(s.m_mainarea_sz_bytes);
  if (m_rba_blocks < 2 || (mapHoldsReserve && m_rba_blocks > entries))
    s.ErrorF(TC_JOB_SETUP, line, "Reserved area of %u blocks does not fit the BMP map of %u entries", m_rba_blocks,
             entries);
  const uint32_t below = m_uba_start < m_rba_start ? m_rba_blocks + m_uba_start : m_uba_start;
  if (s.m_img_blocks < below)
    s.ErrorF(TC_JOB_SETUP, line, "Image of %u blocks is smaller than the reserved area", s.m_img_blocks);
  m_bmp_log_blk = s.m_img_blocks - below;
  // The image's last reserve-sized run of blocks carries the two BMP pages and
  // nothing else: data the image holds there would never reach the part.
  bbmcore::KeptAreaImageCheck(s, {m_bmp_log_blk, m_bmp_log_blk + m_rba_blocks, "reserved block area"});
  api->SectorSelectSet(SECTOR_MAP_PROG, m_bmp_log_blk, 1);
  api->SectorSelectSet(SECTOR_MAP_PROG, m_bmp_log_blk + 1, 1);
  api->SectorMapCommit();

  if (m_special_bbmark == nullptr && s.m_dev_word_size == 2) {
    m_special_bbmark = static_cast<BadBlockMgr::SpecialBBmark*>(api->MemAlloc(18));
    if (m_special_bbmark != nullptr) {
      // Items 0 and 2 checked, the rest not, the end at item 6.
      static const BadBlockMgr::SpecialBBmark kCodes[9] = {3, 0, 3, 0, 0, 0, BadBlockMgr::BBMARK_CODE_END, 0, 0};
      std::memcpy(m_special_bbmark, kCodes, sizeof kCodes);
    }
  }
  for (uint32_t& b : m_bmp_phy_blk) b = kNoBlock;
}

void FlashFxArea::Release(BadBlockMgr& s) {
  FlashProgAPI* api = s.m_flashapi_p;
  auto drop = [api](void* p) {
    if (p != nullptr) api->MemFree(p);
  };
  for (auto& copies : m_bmp_page_buf)
    for (uint8_t*& b : copies) {
      drop(b);
      b = nullptr;
    }
  drop(m_blank_page_buf);
  drop(m_special_bbmark);
  drop(m_map);
  m_blank_page_buf = nullptr;
  m_special_bbmark = nullptr;
  m_map = nullptr;
}

void FlashFxArea::Translate(const BadBlockMgr& s, uint32_t log, uint32_t* phys) const {
  if (log == m_bmp_log_blk || log == m_bmp_log_blk + 1) {
    for (uint32_t i = 0; i < kSockets; ++i)
      phys[i] = m_bmp_phy_blk[i] == kNoBlock ? kNoBlock : m_bmp_phy_blk[i] + (log - m_bmp_log_blk);
    return;
  }
  uint32_t p = log + m_uba_start;
  if (m_uba_start <= m_rba_start && m_rba_start <= p) p += m_rba_blocks;
  for (uint32_t i = 0; i < kSockets; ++i) {
    const bbmcore::BadSet::Entry* e = bbmcore::BadSet::OfDut(s, i).Find(p);
    phys[i] = e != nullptr ? e->repl_blk : p;
  }
}

void FlashFxArea::PageData(BadBlockMgr& s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                           ImagePageInfo& ipi) {
  if (blk < m_bmp_log_blk) {
    s.BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    return;
  }
  const uint32_t copy = blk - m_bmp_log_blk;
  if (copy >= 2) s.ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: bmp_copy<2 && bmp_copy>=0");
  if (page >= s.m_pages_per_blk) s.ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
  if (page != 0) {
    mode = BadBlockMgr::DATA_MODE_SHARED;
    for (uint32_t i = 0; i < kSockets; ++i) ptr[i] = m_blank_page_buf;
    return;
  }
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < kSockets; ++i) ptr[i] = m_bmp_phy_blk[i] == kNoBlock ? nullptr : m_bmp_page_buf[i][copy];
}

uint32_t FlashFxArea::WordsProg(const BadBlockMgr& s, uint32_t blk) const {
  return s.m_page_size + (s.m_spare_in_page || blk >= m_bmp_log_blk ? s.m_spare_sz_words : 0);
}

uint32_t FlashFxArea::WordsRead(const BadBlockMgr& s) const {
  return s.m_page_size + (s.m_spare_in_page ? s.m_spare_sz_words : 0);
}

void FlashFxArea::PostMaxUserData(const BadBlockMgr& s) const {
  const uint64_t words = s.m_page_size + (s.m_spare_in_page == 1 ? s.m_spare_sz_words : 0);
  s.EventLogF("Max user data size = %d bytes",
              static_cast<int>(words * s.m_dev_word_size * m_bmp_log_blk * s.m_pages_per_blk));
}

void FlashFxArea::ClearSocket(BadBlockMgr& s, uint32_t dut) {
  for (uint32_t k = 0; k < s.m_bad_blk_cnt[dut] && s.m_bad_blk_list_p[dut] != nullptr; ++k)
    s.m_bad_blk_list_p[dut][k].repl_blk = kNoBlock;
  m_bmp_phy_blk[dut] = kNoBlock;
}

bool FlashFxArea::LimitsFail(BadBlockMgr& s, uint32_t dut, uint32_t n, bool* stop) const {
  static constexpr FmtInts<2> kArray = "Reserved block array too small, need:%d blocks on DUT%d \n";
  static constexpr FmtInts<2> kMap = "Map table is too small for %d blocks on DUT%d \n";
  const FmtInts<2>* line = nullptr;
  if (n > s.m_blk_bad_max || n + 2 > m_rba_blocks)
    line = &kArray;
  else if (n + 2 > ffx::MapEntries(s.m_mainarea_sz_bytes))
    line = &kMap;
  if (line == nullptr) return false;
  if ((::ActiveDUTMaskGet() & (1u << dut)) &&
      s.FailSocket(dut, 0, *line, static_cast<int>(n), static_cast<int>(dut + 1)) == 0)
    *stop = true;
  return true;
}

uint32_t FlashFxArea::BlockMapGenerate(BadBlockMgr& s, uint32_t dut, bool fromTop) {
  const uint32_t entries = ffx::MapEntries(s.m_mainarea_sz_bytes);
  const uint32_t top = s.m_dev_blocks - 1;
  const uint32_t reserveFrom = s.m_dev_blocks - s.m_blk_bad_max;
  for (uint32_t k = 0; k < entries; ++k) m_map[k] = ffx::kMapFree;
  BadBlockMgr::BadBlkTable* list = s.m_bad_blk_list_p[dut];
  const uint32_t n = list != nullptr ? s.m_bad_blk_cnt[dut] : 0;
  for (uint32_t j = n; j > 0 && list[j - 1].bad_blk >= reserveFrom; --j) {
    const uint32_t index = top - list[j - 1].bad_blk;
    m_map[index] = ffx::kMapBad;
    s.EventLogF("RBA area bad blocks - Skt:%X Index:%X", dut, index);
  }
  uint32_t high = kNoBlock;
  for (uint32_t k = 0; k + 3 <= s.m_blk_bad_max && k + 1 < entries; ++k) {
    if (m_map[k] != ffx::kMapFree || m_map[k + 1] != ffx::kMapFree) continue;
    m_map[k] = m_map[k + 1] = ffx::kMapBmp;
    high = top - k;
    break;
  }
  if (high == kNoBlock) return kNoBlock;
  int64_t c = fromTop ? int64_t{top} : int64_t{high} - 2;
  for (uint32_t j = 0; j < n; ++j) {
    if (list[j].bad_blk >= reserveFrom) continue;
    while (c >= int64_t{reserveFrom} && m_map[top - c] != ffx::kMapFree) --c;
    // The limit checks leave enough free reserved blocks: a guard only.
    if (c < int64_t{reserveFrom}) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "BlockMapGenerate found too many blocks!\n");
    list[j].repl_blk = static_cast<uint32_t>(c);
    m_map[top - c] = 0x80000000u + list[j].bad_blk;
    --c;
  }
  return high;
}

bool FlashFxArea::TopWalk(BadBlockMgr& s, uint32_t dut, const TopWalkRule& rule) {
  const uint32_t entries = ffx::MapEntries(s.m_mainarea_sz_bytes);
  const int64_t top = int64_t{s.m_dev_blocks} - 1;
  for (uint32_t k = 0; k < entries; ++k) m_map[k] = ffx::kMapFree;
  BadBlockMgr::BadBlkTable* list = s.m_bad_blk_list_p[dut];
  const uint32_t n = list != nullptr ? s.m_bad_blk_cnt[dut] : 0;
  uint32_t k = 0;
  auto put = [&](uint32_t v) {
    if (k >= entries) return false;
    m_map[k++] = v;
    return true;
  };
  // The run of bad blocks at the top (a good block with a bad one just below
  // it is given up too); the BMP pair goes below it.
  int64_t c = top, h = 2;
  for (uint32_t j = n; j > 0; --j) {
    const int64_t b = list[j - 1].bad_blk;
    if (b == c) {
      if (!put(ffx::kMapBad)) return false;
      c -= 1;
      h += 1;
    } else if (b == c - 1) {
      if (!put(ffx::kMapBad) || !put(ffx::kMapBad)) return false;
      c -= 2;
      h += 2;
    } else {
      break;
    }
  }
  if (c - 1 < int64_t{m_rba_start} || !put(ffx::kMapBmp) || !put(ffx::kMapBmp)) return false;
  m_bmp_phy_blk[dut] = static_cast<uint32_t>(c - 1);
  // Replacements counted down from below the pair, stepping over the bad
  // blocks they meet (marked in turn, so entry k stays block top - k).
  uint32_t skipped = 0, t = 0;
  for (uint32_t j = 0; j < n && list[j].bad_blk <= m_rba_start; ++j) {
    if (list[j].bad_blk < rule.fsStart) {
      ++skipped;
      continue;
    }
    int64_t r = top - h - (j - skipped) - t;
    for (uint32_t q = n; q > 0; --q) {
      if (list[q - 1].bad_blk != r) continue;
      if (!put(ffx::kMapBad)) return false;
      ++t;
      --r;
    }
    if (r < int64_t{m_rba_start}) return false;
    list[j].repl_blk = static_cast<uint32_t>(r);
    if (list[j].bad_blk >= m_rba_start) continue;
    uint32_t v = 0x80000000u + list[j].bad_blk;
    if (rule.relative) {
      v = list[j].bad_blk - rule.fsStart;
      ffx::InsertParityBit(v, 1, 31);
    }
    if (!put(v)) return false;
  }
  return true;
}

bool FlashFxArea::FailReserve(BadBlockMgr& s, uint32_t dut, uint32_t n) const {
  return (::ActiveDUTMaskGet() & (1u << dut)) &&
         s.FailSocket(dut, 0, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(n),
                      static_cast<int>(dut + 1)) == 0;
}

void FlashFxArea::MapTake(BadBlockMgr& s) {
  if (m_map == nullptr)
    m_map = static_cast<uint32_t*>(s.m_flashapi_p->MemAlloc(4 * ffx::MapEntries(s.m_mainarea_sz_bytes)));
  if (m_map == nullptr) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
}

void FlashFxArea::MapDrop(BadBlockMgr& s) {
  if (m_map != nullptr) s.m_flashapi_p->MemFree(m_map);
  m_map = nullptr;
}

ffx::BmpFields FlashFxArea::Fields(const BadBlockMgr& s) const {
  return {s.m_dev_blocks - s.m_blk_bad_max, ffx::BlockSizeCode(s.m_page_size * s.m_pages_per_blk * s.m_dev_word_size),
          static_cast<uint16_t>(s.m_blk_bad_max), s.m_mainarea_sz_bytes};
}

void FlashFxArea::BuildCopies(BadBlockMgr& s, uint32_t dut, const ffx::BmpFields& f) {
  for (int copy = 0; copy < 2; ++copy)
    ffx::BuildBmpPage(m_bmp_page_buf[dut][copy], m_page_buf_bytes, f, m_map, copy, Wide(s));
}
