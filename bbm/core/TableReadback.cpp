#include "bbm/core/TableReadback.h"

#include <cstring>

#include "frame/LM_Phapi.h"

namespace bbmcore {

bool DecideMixed(const BadBlockMgr& s, uint8_t* info, const uint8_t* badInfo, int foundPage, uint32_t foundMask) {
  if (info == nullptr || badInfo == nullptr || foundPage == -1) return false;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    if ((active & (1u << d)) == 0 || (foundMask & (1u << d)) != 0) continue;
    s.FailSocket(d, 0x4242, "Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(foundPage));
  }
  std::memcpy(info, badInfo, s.m_dev_blocks);
  return true;
}

void TableReadback::Reset(const BadBlockMgr& s) {
  if (badInfo != nullptr) std::memset(badInfo, 0, s.m_dev_blocks);
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    tableBlock[i] = 0;
    found[i] = false;
  }
  foundPage = -1;
}

void TableReadback::Found(uint32_t dut, uint32_t block, int page) {
  if (dut >= BadBlockMgr::MAX_SOCKET_NUM) return;
  found[dut] = true;
  tableBlock[dut] = block;
  foundPage = page;
}

void TableReadback::MarkBad(const BadBlockMgr& s, uint32_t dut, uint32_t b) {
  if (badInfo == nullptr || b >= s.m_dev_blocks || dut >= BadBlockMgr::MAX_SOCKET_NUM) return;
  badInfo[b] = static_cast<uint8_t>(badInfo[b] | 1u << dut);
}

bool TableReadback::Decide(const BadBlockMgr& s, uint8_t* info) {
  uint32_t mask = 0;
  for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) mask |= found[d] ? 1u << d : 0u;
  return DecideMixed(s, info, badInfo, foundPage, mask);
}

bool TableReadback::TopBlockOf(const BadBlockMgr& s, int index, uint32_t blocks, uint32_t perBlock, uint32_t& block) {
  if (blocks > s.m_dev_blocks) blocks = s.m_dev_blocks;
  if (index < 0 || perBlock == 0 || static_cast<uint32_t>(index) / perBlock >= blocks) return false;
  block = s.m_dev_blocks - 1 - static_cast<uint32_t>(index) / perBlock;
  return true;
}

int TableReadback::QueryTopPage0(const BadBlockMgr& s, int index, uint32_t blocks, int& blk, int& page) {
  uint32_t block = 0;
  if (!TopBlockOf(s, index, blocks, 1, block)) return 0;
  blk = static_cast<int>(block);
  page = 0;
  return 1;
}

}  // namespace bbmcore
