#include "bbm/ffs/BBMgr_Datalight_v41.h"

#include <initializer_list>

#include "bbm/codec/HammingCodes.h"

int BBMgrDatalight_v41::Initialize() {
  if (BBMgrDatalight_v3::Initialize() != 0) return 1;
  m_ecc1_pos = 12;
  m_ecc2_pos = 8;
  uint32_t v = 0;
  // A position leaving no room for a 3-byte code is ignored.
  if (m_flashapi_p->SFValueGet("ECC1 store from", &v) && uint64_t{v} + 3 <= m_spare_sz_bytes)
    m_ecc1_pos = static_cast<uint16_t>(v);
  if (m_flashapi_p->SFValueGet("ECC2 store from", &v) && uint64_t{v} + 3 <= m_spare_sz_bytes)
    m_ecc2_pos = static_cast<uint16_t>(v);
  m_status_pos = static_cast<uint16_t>(m_ecc2_pos - 1);
  if (m_flashapi_p->SFValueGet("Hardware ECC", &v) && v == 1) {
    m_hw_ecc = 1;
    m_status_pos = 3;
  }
  if (m_flashapi_p->SFValueGet("Block Status Position", &v)) m_status_pos = static_cast<uint16_t>(v);
  if (m_hw_ecc)
    EventLogF("HW ECC will be used for the header.");
  else
    EventLogF("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.", m_ecc1_pos, m_ecc2_pos);
  if (m_status_pos < m_spare_sz_bytes)
    EventLogF("Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_status_pos);
  if (m_flashapi_p->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_header_ecc = 0;
  return 0;
}

// The same bytes every time: a second call gives the same page.
void BBMgrDatalight_v41::Stamp(uint8_t* page) {
  if (!m_header_ecc) return;
  uint8_t* spare = page + m_mainarea_sz_bytes;
  // Status and codes go in at the target's byte order.
  BBMgr_SwapEndian(page, 0, nullptr, 0);
  if (m_status_pos < m_spare_sz_bytes) spare[m_status_pos] = 0x0F;
  if (!m_hw_ecc) {
    const uint32_t gap = m_ecc1_pos > m_ecc2_pos ? m_ecc1_pos - m_ecc2_pos : m_ecc2_pos - m_ecc1_pos;
    for (uint32_t c = 0; 512 * c < m_mainarea_sz_bytes && 3 * c + 3 <= gap; ++c) {
      const uint32_t v = DclEccGenerate(page + 512 * c, 512);
      const uint8_t code[3] = {static_cast<uint8_t>(v >> 14), static_cast<uint8_t>(v >> 6),
                               static_cast<uint8_t>((v << 2) | 3)};
      for (const uint32_t at : {m_ecc1_pos + 3 * c, m_ecc2_pos + 3 * c}) {
        if (at + 3 > m_spare_sz_bytes) continue;
        for (uint32_t k = 0; k < 3; ++k) spare[at + k] = code[k];
      }
    }
  }
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}

void BBMgrDatalight_v41::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                     ImagePageInfo& ipi) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk < m_area.m_bmp_log_blk || page != 0) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    if (ptr[i] != nullptr) Stamp(ptr[i]);
}

BBM_REGISTER_CLASS(210, "BBMgr_Datalight_v41", BBMgrDatalight_v41)
