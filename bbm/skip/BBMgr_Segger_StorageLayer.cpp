#include "bbm/skip/BBMgr_Segger_StorageLayer.h"

#include <cstring>
#include <utility>

#include "bbm/codec/HammingCodes.h"

namespace {

constexpr uint32_t kChunk = 256;
constexpr uint32_t kSpareUsed = 64;
// Spare offset each chunk's s0 s1 s2 are written at, before the swap.
constexpr uint8_t kEccAt[8] = {13, 8, 29, 24, 45, 40, 61, 56};

}  // namespace

int BBMgr_Segger_StorageLayer::Initialize() {
  // The chunks' codes lie in the first 64 spare bytes: a smaller spare would
  // put them past the page.
  if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes < kSpareUsed) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 2048 bytes devices.");
    return 1;
  }
  return SeggerSkip::Initialize();
}

void BBMgr_Segger_StorageLayer::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                            ImagePageInfo& ipi) {
  SeggerSkip::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk == 0 && ptr[0] != nullptr) CaculateEccAndStore(ptr);
}

// Each chunk's code goes to its spare offset o (s0, s1, s2 at o, o + 1,
// o + 2), then the two 16-bit halves of the four bytes from the even offset
// at or below o are byte-swapped, as the target's storage layer reads them.
void BBMgr_Segger_StorageLayer::CaculateEccAndStore(uint8_t** data) {
  uint8_t* work = m_pPage[0];
  if (work == nullptr) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.\n");
    return;
  }
  std::memcpy(work, data[0], m_page_sz_bytes);
  uint8_t* spare = work + m_mainarea_sz_bytes;
  for (uint32_t c = 0; c < m_mainarea_sz_bytes / kChunk; ++c) {
    const uint32_t o = kEccAt[c];
    FS__ECC256_Calc(data[0] + c * kChunk, spare + o);
    uint8_t* q = spare + (o & ~1u);
    std::swap(q[0], q[1]);
    std::swap(q[2], q[3]);
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = work;
}

BBM_REGISTER_CLASS(310, "BBMgr_Segger_StorageLayer", BBMgr_Segger_StorageLayer)
