#include "bbm/skip/BBMgr_Skip_HCC_EFFS.h"

#include <cstring>

#include "bbm/codec/ListPageCodes.h"
#include "bbm/core/FitCheck.h"
#include "frame/ByteOrder.h"
#include "platform/kernel.h"

namespace {
const uint8_t kMainSignature[4] = {0x42, 0x23, 0x1A, 0xBB};
const uint8_t kSpareSignature[4] = {0x53, 0x74, 0x98, 0x78};
constexpr uint32_t kListAt = 10;  // past the signature, the check value and the count
}  // namespace

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
  platform::kernel::DebugPrintf("BBMgr_Skip_HCC_EFFS: dtor\n");
  SocketPagesFree(m_pPage);
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(uint8_t* out, const uint8_t* data, uint32_t length) {
  PutLE32(out, codec::BitPositionCode32(data, length));
}

int BBMgr_Skip_HCC_EFFS::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  m_PageSize = m_page_sz_bytes;
  if (m_pPage[0] == nullptr) SocketPagesAlloc(m_pPage, m_PageSize, __LINE__);
  // The count and the spare fields must lie inside the page; how many
  // entries fit is judged on each socket's list.
  if (m_mainarea_sz_bytes < kListAt || m_spare_sz_bytes < 12) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The bad block page of %u blocks does not fit in one page.", m_blk_bad_max);
  }
  return r;
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
  bool r = BBMgr_Skip::BadBlocksReadNotify();
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t room = main < kListAt ? 0 : (main - kListAt) / 2;
  if (!r) {
    r = bbmcore::FailListsOver(
        *this, room, "Bad block list of SKT%d does not fit in the bad block page: %d bad blocks, room for %d");
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* page = m_pPage[i];
    if (page == nullptr) continue;
    std::memset(page, 0xFF, m_PageSize);
    std::memcpy(page, kMainSignature, 4);
    std::memcpy(page + main + 8, kSpareSignature, 4);
    PutLE16(page + 8, static_cast<uint16_t>(BadList(i).size()));
    uint32_t at = kListAt;
    // A socket whose list is longer is failed; its page stays inside the buffer.
    for (const BadBlkTable& e : BadList(i)) {
      if (at >= kListAt + 2 * room) break;
      PutLE16(page + at, static_cast<uint16_t>(e.bad_blk));
      at += 2;
    }
    PutLE32(page + 4, codec::ShiftCheck32(page + 8, main - 8));
    CalculateECC_SpareArea(page + main + 4, page, main);
  }
  return r;
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                      ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != 0 || page + 1 != m_pages_per_blk || m_pPage[0] == nullptr) return;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pPage[i];
}

BBM_REGISTER_CLASS(166, "BBMgr_Skip_HCC_EFFS", BBMgr_Skip_HCC_EFFS)
