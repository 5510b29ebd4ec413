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
  if (ReadSettings() != 0) return 1;
  CheckAndSelect();
  // The LPCB (D + 2) takes pages of its image block; the rest of the RBA's place in
  // the image reaches no page.
  ReserveImageCheck(*this, m_pool, m_pool.dataBlocks + 2);
  return 0;
}

int BBMgr_GBBM2::ReadSettings() {
  if (InitializePool() != 0) return 1;
  AllocateComposition();
  for (uint8_t*(*pages)[MAX_SOCKET_NUM] : {&m_unlocked_hdr, &m_locked_hdr, &m_unlocked_map, &m_locked_map})
    SocketPagesAlloc(*pages, m_page_bytes, __LINE__);

  ReadAreaSettings(*this, m_pool);
  uint32_t unused = 0;
  SFValueGetPrivate("OS: Start block", &unused, __LINE__, UnitFile());
  SFValueGetPrivate("OS: Number of blocks", &unused, __LINE__, UnitFile());
  EventLogF("m_UnlockedAreaStartBlk=%d", m_pool.unlockedStart);
  return 0;
}

void BBMgr_GBBM2::CheckAndSelect() {
  CheckAreas(*this, m_pool);
  for (bool& s : m_pool.served) s = true;
  SelectBlocks(*this, m_pool.dataBlocks, m_pool.dataBlocks + 3);
}

BBMgr_GBBM2::~BBMgr_GBBM2() {
  for (uint8_t*(*pages)[MAX_SOCKET_NUM] : {&m_unlocked_hdr, &m_locked_hdr, &m_unlocked_map, &m_locked_map})
    SocketPagesFree(*pages);
  platform::kernel::DebugPrintf("%s", m_dtor_text);
}

bool BBMgr_GBBM2::PCBBufferGenerate() {
  if (CalculateReplacementBlks()) return true;
  const uint32_t width = m_small_page_codes && m_page_size == 512 ? 8 : m_data_width;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (uint8_t* img : {m_unlocked_hdr[i], m_locked_hdr[i], m_unlocked_map[i], m_locked_map[i]})
      std::memset(img, 0xFF, m_page_bytes);
    if (MapTooSmall(*this, m_pool, i, kSegmentEntries, &stop)) continue;
    const uint32_t listed = m_bad_blk_cnt[i];
    const uint32_t* sys = m_pool.sys[i];
    PcbHeader(m_unlocked_hdr[i], "ULOCKPCH", sys[1]);
    xsr::BuildSpare(*this, m_pool, m_unlocked_hdr[i], m_page_bytes, kUnlockedHeader, width, kSpare);
    PcbHeader(m_locked_hdr[i], "LOCKPCHD", sys[2]);
    xsr::BuildSpare(*this, m_pool, m_locked_hdr[i], m_page_bytes, kLockedHeader, width, kSpare);
    BlockMap(m_unlocked_map[i], 1, kMapHeader, m_bad_blk_list_p[i], listed, m_pool.unlockedStart, m_pool.rbaStart,
             m_pool.rbaStart);
    xsr::BuildSpare(*this, m_pool, m_unlocked_map[i], m_page_bytes, kUnlockedMap, width, kSpare);
    BlockMap(m_locked_map[i], 1, kMapHeader, m_bad_blk_list_p[i], listed, 0, m_pool.unlockedStart, m_pool.rbaStart);
    xsr::BuildSpare(*this, m_pool, m_locked_map[i], m_page_bytes, kLockedMap, width, kSpare);
  }
  return stop;
}

void BBMgr_GBBM2::ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  uint32_t k = 0;
  if (DataPage(blk, page, mode, ptr, ipi, &k)) return;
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
      if (image != nullptr) {
        std::memcpy(out, image, m_page_sz_bytes < m_page_bytes ? m_page_sz_bytes : m_page_bytes);
        OverlayHeader(out, m_mainarea_sz_bytes, hdr);
      } else {
        const SectorSource src[4] = {{hdr, 0}, {hdr, 0}, {nullptr, 0}, {nullptr, 0}};
        ComposePage(out, m_page_bytes, m_mainarea_sz_bytes, src, false);
      }
    } else if (page == 1) {
      out = m_compose[i];
      const SectorSource src[4] = {{map, 0}, {map, 0}, {map, kHeaderOnly}, {map, kHeaderOnly}};
      ComposePage(out, m_page_bytes, m_mainarea_sz_bytes, src, false);
    }
    ptr[i] = m_pool.served[i] ? out : nullptr;
  }
}

BBM_REGISTER_CLASS(33, "BBMgr_GBBM2", BBMgr_GBBM2)
