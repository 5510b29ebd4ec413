// The scheme rig of the reserve-pool tests: a scan of given bad blocks, translations
// and the pages a scheme hands for a block and page (image pages from a window of 0x5A).
#pragma once
#include <cstdint>
#include <vector>

#include "AlgImagePaging.h"
#include "tests/bbm/bbm_rig.h"

namespace pooltest {

inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

class PoolRig : public bbmtest::Rig {
 protected:
  BadBlockMgr* Scan(uint32_t id, const std::vector<std::vector<uint32_t>>& bad) {
    BadBlockMgr* s = Build(id);
    Report(s, bad);
    EXPECT_FALSE(s->BadBlocksReadNotify());
    return s;
  }
  std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
    uint32_t p[4] = {};
    s->BlockNumTranslate(log, p);
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<const uint8_t*> Pages(BadBlockMgr* s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E* mode) {
    m_window.assign(s->m_page_sz_bytes, 0x5A);
    ImagePageInfo ipi{};
    ipi.beg_data_p = m_window.data();
    ipi.end_data_p = m_window.data() + m_window.size() - 1;
    ipi.beg_addr = (blk * s->m_pages_per_blk + page) * s->m_page_sz_bytes;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, *mode, ptr, ipi);
    return {ptr[0], ptr[1], ptr[2], ptr[3]};
  }
  // The host error scheme `id`'s Initialize raises with the rig's parameters.
  sim::HostError InitError(uint32_t id) {
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    const sim::HostError e = bbmtest::HostErrorOf([&] { s->Initialize(); });
    s->DeleteObj();
    return e;
  }
  std::vector<uint8_t> m_window;
};

}  // namespace pooltest
