#include "bbm/skip/BBMgr_Skip_QVB.h"

#include <cstring>

#include "bbm/codec/QvbHammingEcc.h"
#include "bbm/core/MarkTable.h"
#include "bbm/format/BlockRefConfigImage.h"

namespace {
constexpr uint32_t kChunks = 4;
constexpr uint32_t kLastEntry = 15;
constexpr uint32_t kRunLimit = 14;  // the rising run covers at most entries 0-13
}  // namespace

BBMgr_Skip_QVB::~BBMgr_Skip_QVB() {
  SocketPagesFree(m_pPage);
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
}

int BBMgr_Skip_QVB::Initialize() {
  const int result = SkipScheme::Initialize();
  // Where a 16-bit part carries its marks is not known for this layout.
  if (m_data_width_bits != 8) ErrorF(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
  if (m_pSpecialBBmark == nullptr) {
    m_pSpecialBBmark = bbmcore::MarkTableNew(m_flashapi_p, kMarkCodes, kMarkCodes);
    // Spare byte 0 or spare byte 53 reading 0xFF proves the block good.
    bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kMarkCodes, 0, BBMARK_CODE_LOW_GOOD);
    bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kMarkCodes, 53, BBMARK_CODE_LOW_GOOD);
    bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kMarkCodes, 54, BBMARK_CODE_END);
  }
  if (m_pPage[0] == nullptr)
    SocketPagesAlloc(m_pPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Allocation of QVB Failed.");
  return result;
}

uint32_t BBMgr_Skip_QVB::Up(uint32_t dut, uint32_t value) const {
  if (value >= m_dev_blocks) return value;
  const BadListView list = BadList(dut);
  return static_cast<uint32_t>(bbmcore::SkipWalk(list.first, list.count, value, 0));
}

uint32_t BBMgr_Skip_QVB::Down(uint32_t dut, uint32_t value) const {
  if (value >= m_dev_blocks) return value;
  return NthGoodFromTop(dut, m_dev_blocks - 1 - value, 0);
}

void BBMgr_Skip_QVB::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  const uint32_t p = NumBlocksProgGet();
  if (log + kTopBlocks < p || log >= p) {
    SkipScheme::BlockNumTranslate(log, phys, start);
    return;
  }
  // Logical P - 1 on the highest good block, P - 2 on the next, ...
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = NthGoodFromTop(dut, p - 1 - log, 0);
}

void BBMgr_Skip_QVB::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  const uint32_t p = NumBlocksProgGet();
  if (page != 0 || blk + kTopBlocks < p || blk >= p || ptr[0] == nullptr || m_pPage[0] == nullptr) return;
  const uint8_t* image = ptr[0];
  uint32_t run = kRunLimit;
  for (uint32_t j = 1; j < kRunLimit; ++j) {
    if (bbmformat::ConfigEntryGet(image, j, kChunkBytes).block <=
        bbmformat::ConfigEntryGet(image, j - 1, kChunkBytes).block) {
      run = j;
      break;
    }
  }
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* copy = m_pPage[dut];
    std::memcpy(copy, image, m_page_sz_bytes);
    bbmformat::ConfigReserveSet(copy, Up(dut, bbmformat::ConfigReserveGet(image)));
    bbmformat::ConfigBadCountSet(copy, m_bad_blk_cnt[dut]);
    for (uint32_t j = 0; j < run; ++j)
      bbmformat::ConfigEntryBlockSet(copy, j, kChunkBytes,
                                     Up(dut, bbmformat::ConfigEntryGet(image, j, kChunkBytes).block));
    bbmformat::ConfigEntryBlockSet(copy, kLastEntry, kChunkBytes,
                                   Down(dut, bbmformat::ConfigEntryGet(image, kLastEntry, kChunkBytes).block));
    for (uint32_t c = 0; c < kChunks; ++c) {
      uint8_t* chunk = copy + c * kChunkBytes;
      const uint32_t code = QvbHammingEcc::make_ecc_256word(chunk);
      chunk[518] = static_cast<uint8_t>(code);
      chunk[519] = static_cast<uint8_t>(code >> 8);
      chunk[520] = static_cast<uint8_t>(code >> 16);
    }
    ptr[dut] = copy;
  }
  mode = DATA_MODE_PER_SOCKET;
}

BBM_REGISTER_CLASS(84, "BBMgr_Skip_QVB", BBMgr_Skip_QVB)
