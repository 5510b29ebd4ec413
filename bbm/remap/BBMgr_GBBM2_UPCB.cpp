#include "bbm/remap/BBMgr_GBBM2_UPCB.h"

#include <cstring>
#include <initializer_list>

#include "AlgImagePaging.h"

#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

using namespace xsr;

int BBMgr_GBBM2_UPCB::Initialize() {
  if (ReadSettings() != 0) return 1;
  SocketPagesAlloc(m_extra, m_page_bytes, __LINE__);
  SFValueGetPrivate("LPCB location in image file", &m_LPCB_Location, __LINE__, UnitFile());
  static const char* const kLines[3] = {"m_LPCB_Location=0, Next block after UPCB#2",
                                        "m_LPCB_Location=1, Last block of device image",
                                        "m_LPCB_Location=2, Last block of device image (DLL handle)"};
  if (m_LPCB_Location > 2) {
    EventLogF("Error: m_LPCB_Location = %d is larger than 2", m_LPCB_Location);
    m_LPCB_Location = 0;
  } else {
    EventLogF("%s", kLines[m_LPCB_Location]);
  }
  CheckAndSelect();
  return 0;
}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() { SocketPagesFree(m_extra); }

uint64_t BBMgr_GBBM2_UPCB::ImageOffset(uint32_t blk, uint32_t page) const {
  const uint64_t imageBytes = uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes;
  const uint64_t offset = (uint64_t{blk} * m_pages_per_blk + page) * m_page_sz_bytes;
  if (page >= m_pages_per_blk || offset >= imageBytes) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  return offset;
}

uint8_t* BBMgr_GBBM2_UPCB::InWindow(uint64_t offset, const ImagePageInfo& ipi) const {
  return WindowBytes(ipi, offset, m_page_sz_bytes);
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                        ImagePageInfo& ipi) {
  const uint64_t offset = ImageOffset(blk, page);
  uint8_t* p = InWindow(offset, ipi);
  if (p == nullptr) {
    void* dst = m_extra[0];
    // Offsets past 4 GiB do not reach the host's 32-bit fetch.
    if (offset > 0xFFFFFFFFu ||
        m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &dst, m_page_sz_bytes) < m_page_sz_bytes)
      ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    p = m_extra[0];
  }
  mode = DATA_MODE_SHARED;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) {
  if (m_LPCB_Location == 1 && blk == m_pool.dataBlocks + 2) {
    // A read lands in the host's window only: never in the scheme's own page.
    ptr = InWindow(ImageOffset(m_dev_blocks - 1, page), ipi);
    if (ptr == nullptr) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
}

void BBMgr_GBBM2_UPCB::ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  uint32_t k = 0;
  if (DataPage(blk, page, mode, ptr, ipi, &k)) return;
  if (m_page_size == 256) ErrorF(TC_DEVICE_SETUP, __LINE__, "Under development.");
  if (m_page_size == 512) {
    BBMgr_GBBM2::ServePage(blk, page, mode, ptr, ipi);
    return;
  }
  if ((m_page_size != 1024 && m_page_size != 2048) || m_mainarea_sz_bytes < 4 * kSectorBytes)
    SpareSizeError(*this, __LINE__);

  if (page >= 2) {
    mode = DATA_MODE_SHARED;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_blank[0];
    return;
  }
  const uint8_t* image = nullptr;
  if (page == 0) {
    if (k == 2 && m_LPCB_Location != 0)
      PageDataGetExtra(m_dev_blocks - 1, 0, mode, ptr, ipi);
    else
      BadBlockMgr::PageDataGet(blk, 0, mode, ptr, ipi);
    image = ptr[0];
  }
  const bool swapped = m_dev_word_size == 2 && m_flashapi_p->HWFeatureGet(8) == 0;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* const out = m_compose[i];
    if (page == 0) {
      std::memcpy(out, image, m_page_sz_bytes < m_page_bytes ? m_page_sz_bytes : m_page_bytes);
      OverlayHeader(out, m_mainarea_sz_bytes, k == 2 ? m_locked_hdr[i] : m_unlocked_hdr[i]);
      if (k == 1) {
        // UPCB#2's header names UPCB#1, in the byte order of the rest of the page.
        const uint32_t upcb1 = m_pool.sys[i][0];
        for (uint32_t at : {10u, 10u + kSectorBytes}) {
          out[at + (swapped ? 1 : 0)] = static_cast<uint8_t>(upcb1);
          out[at + (swapped ? 0 : 1)] = static_cast<uint8_t>(upcb1 >> 8);
        }
      }
    } else {
      const uint8_t* map = k == 2 ? m_locked_map[i] : m_unlocked_map[i];
      const SectorSource src[4] = {{map, 0}, {map, 0}, {map, kHeaderOnly}, {map, kHeaderOnly}};
      ComposePage(out, m_page_bytes, m_mainarea_sz_bytes, src, false);
    }
    ptr[i] = m_pool.served[i] ? out : nullptr;
  }
}

BBM_REGISTER_CLASS(28, "BBMgr_GBBM2_UPCB", BBMgr_GBBM2_UPCB)
