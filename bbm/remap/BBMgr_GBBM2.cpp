#include "bbm/remap/BBMgr_GBBM2.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/core/ReservePool.h"
#include "platform/kernel.h"

using namespace xsr;

namespace {
constexpr SpareRules kSpare{false, nullptr, kLockedMap};
}  // namespace

int BBMgr_GBBM2::Initialize() {
  SFValueGetPrivate("Unlocked area: Start block", &m_pool.unlockedStart, __LINE__, UnitFile());
  uint32_t size = 0;
  SFValueGetPrivate(m_spec_func_RBA_size, &size, __LINE__, UnitFile());
  m_blk_bad_max = BadMaxFromRbaSize(*this, size, Version::kV2);
  if (BadBlockMgr::Initialize() != 0) return 1;

  m_page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  for (uint8_t*(*pages)[MAX_SOCKET_NUM] :
       {&m_unlocked_hdr, &m_locked_hdr, &m_unlocked_map, &m_locked_map, &m_compose, &m_blank})
    SocketPagesAlloc(*pages, m_page_bytes, __LINE__);

  ReadAreaSettings(*this, m_pool);
  uint32_t unused = 0;
  SFValueGetPrivate("OS: Start block", &unused, __LINE__, UnitFile());
  SFValueGetPrivate("OS: Number of blocks", &unused, __LINE__, UnitFile());
  EventLogF("m_UnlockedAreaStartBlk=%d", m_pool.unlockedStart);
  // The second read is the one the pool uses; it must agree with the first.

  CheckAreas(*this, m_pool);
  for (bool& s : m_pool.served) s = true;
  SelectBlocks(*this, NumBlocksReadGet(), NumBlocksProgGet());
  return 0;
}

BBMgr_GBBM2::~BBMgr_GBBM2() {
  for (uint8_t*(*pages)[MAX_SOCKET_NUM] :
       {&m_unlocked_hdr, &m_locked_hdr, &m_unlocked_map, &m_locked_map, &m_compose, &m_blank})
    SocketPagesFree(*pages);
  platform::kernel::DebugPrintf("BBMgr_GBBM2: dtor\n");
}

void BBMgr_GBBM2::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  Translate(*this, m_pool, NumBlocksProgGet(), log, phys);
}

bool BBMgr_GBBM2::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return PCBBufferGenerate();
}

bool BBMgr_GBBM2::CalculateReplacementBlks() { return CalculateReplacements(*this, m_pool); }

bool BBMgr_GBBM2::PCBBufferGenerate() {
  if (CalculateReplacementBlks()) return true;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (uint8_t* img : {m_unlocked_hdr[i], m_locked_hdr[i], m_unlocked_map[i], m_locked_map[i]})
      std::memset(img, 0xFF, m_page_bytes);
    if (MapTooSmall(*this, m_pool, i, kSegmentEntries, &stop)) continue;
    const uint32_t listed = m_bad_blk_cnt[i];
    const uint32_t* sys = m_pool.sys[i];
    PcbHeader(m_unlocked_hdr[i], "ULOCKPCH", sys[1]);
    xsr::BuildSpare(*this, m_pool, m_unlocked_hdr[i], m_page_bytes, kUnlockedHeader, m_data_width, kSpare);
    PcbHeader(m_locked_hdr[i], "LOCKPCHD", sys[2]);
    xsr::BuildSpare(*this, m_pool, m_locked_hdr[i], m_page_bytes, kLockedHeader, m_data_width, kSpare);
    BlockMap(m_unlocked_map[i], 1, kMapHeader, m_bad_blk_list_p[i], listed, m_pool.unlockedStart, m_pool.rbaStart,
             m_pool.rbaStart);
    xsr::BuildSpare(*this, m_pool, m_unlocked_map[i], m_page_bytes, kUnlockedMap, m_data_width, kSpare);
    BlockMap(m_locked_map[i], 1, kMapHeader, m_bad_blk_list_p[i], listed, 0, m_pool.unlockedStart, m_pool.rbaStart);
    xsr::BuildSpare(*this, m_pool, m_locked_map[i], m_page_bytes, kLockedMap, m_data_width, kSpare);
  }
  return stop;
}

void BBMgr_GBBM2::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  if (blk > NumBlocksProgGet() || page >= m_pages_per_blk) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  if (blk < m_pool.dataBlocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    return;
  }
  const uint32_t k = blk - m_pool.dataBlocks;
  if (k >= 3) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  // 1,024 main words compose 2,048 main bytes: a 16-bit part only.
  const bool composed = m_page_size == 1024 && m_dev_word_size == 2;
  if (m_page_size == 2048 || m_page_size == 256) ErrorF(TC_DEVICE_SETUP, __LINE__, "Under development.");
  if (m_page_size != 512 && !composed) xsr::SpareSizeError(*this, __LINE__);

  uint8_t* image = nullptr;
  if (k == 2 && (composed ? page == 0 : page == 2 || page == 3)) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    if (!composed) return;
    image = ptr[0];
  }
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* const hdr = k == 0 ? m_unlocked_hdr[i] : m_locked_hdr[i];
    uint8_t* const map = k == 0 ? m_unlocked_map[i] : m_locked_map[i];
    uint8_t* out = m_blank[0];
    if (k == 1) {
      out = m_blank[0];
    } else if (!composed) {
      out = page < 2 ? hdr : page < 4 ? m_blank[0] : map;
    } else if (page == 0) {
      out = m_compose[i];
      if (image != nullptr) std::memcpy(out, image, m_page_sz_bytes < m_page_bytes ? m_page_sz_bytes : m_page_bytes);
      const uint32_t mainBytes = m_mainarea_sz_bytes;
      for (int s = 0; s < 2; ++s) {
        std::memcpy(out + kSectorBytes * s, hdr, kSectorBytes);
        std::memcpy(out + mainBytes + 16 * s, hdr + mainBytes, 16);
      }
      if (image == nullptr) {
        std::memset(out + 2 * kSectorBytes, 0xFF, 2 * kSectorBytes);
        std::memset(out + mainBytes + 32, 0xFF, m_page_bytes - mainBytes - 32);
      }
    } else if (page == 1) {
      out = m_compose[i];
      std::memset(out, 0xFF, m_page_bytes);
      const uint32_t mainBytes = m_mainarea_sz_bytes;
      for (int s = 0; s < 4; ++s) {
        std::memcpy(out + kSectorBytes * s, map, s < 2 ? kSectorBytes : 4);
        std::memcpy(out + mainBytes + 16 * s, map + mainBytes, 16);
      }
    }
    ptr[i] = m_pool.served[i] ? out : nullptr;
  }
}

BBM_REGISTER_CLASS(33, "BBMgr_GBBM2", BBMgr_GBBM2)
