/*
 * Adds one logical block to plain skipping and serves its pages from two shared buffers and one
 * bad-block list per socket. Initialize checks the settings, builds the marker page and selects
 * the extra block; after each scan BadBlocksReadNotify fails unfit sockets and refills the lists.
 * m_MarkBlock ties the steps together: translation, the fit check and PageDataGet all compare with
 * it, so Initialize must come first.
 */
#include "bbm/skip/BBMgr_MTK_Android_NAND_6516.h"

#include <algorithm>
#include <cstring>

#include "bbm/core/FitCheck.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/SkipRule.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

const char BBMgr_MTK6516::MARK[kMarkBytes] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

BBMgr_MTK6516::~BBMgr_MTK6516() {
  platform::kernel::DebugPrintf("BBMgr_MTK6516: dtor\n");
  SocketPagesFree(m_pListPage);
  SocketPagesFree(m_pPages);
}

// The added block is the re-mark block: if plain skipping programs 1,000 blocks, 0 to 999 hold
// data and logical 1,000 is the re-mark block.
uint32_t BBMgr_MTK6516::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

void BBMgr_MTK6516::SwapBuff(uint8_t* buffer, uint32_t count) {
  for (uint32_t k = 0; k < count; k += 2) std::swap(buffer[k], buffer[k + 1]);
}

int BBMgr_MTK6516::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  uint32_t pos = 24;
  if (m_flashapi_p->SFValueGet("BB: mark position", &pos) && pos == 0x0FFFFFFFu) pos = 24;
  m_MarkPosition = pos;
  // With 2,048 main bytes and position 24 this is 2 * (1,024 + 24) = 2,096, 48 bytes into the
  // spare area. The 64-bit sum keeps a huge position from wrapping round to an offset that passes
  // the check.
  const uint64_t markAt = 2ull * (m_mainarea_sz_bytes / 2 + uint64_t{pos});
  if (markAt >= m_page_sz_bytes || markAt < m_mainarea_sz_bytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "BB: mark position %u lies outside the spare area.", pos);
  }
  // A list entry takes 4 bytes, so a page of 2,112 bytes has room for 528 blocks.
  if (4ull * m_blk_bad_max > m_page_sz_bytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The bad block list of %u blocks does not fit in one page.", m_blk_bad_max);
  }
  if (m_pListPage[0] == nullptr) SocketPagesAlloc(m_pListPage, m_page_sz_bytes, __LINE__, 0x00);
  if (m_pPages[0] == nullptr) SocketPagesAlloc(m_pPages, m_page_sz_bytes, __LINE__);
  uint8_t* marker = m_pPages[0];
  std::memset(marker, 0xFF, m_page_sz_bytes);
  std::memcpy(marker, MARK, kMarkBytes);
  marker[markAt] = 0x00;
  if (m_dev_word_size == 2) SwapBuff(marker, kMarkBytes);
  m_MarkBlock = static_cast<uint16_t>(NumBlocksProgGet() - 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_MarkBlock, 1);
  m_flashapi_p->SectorMapCommit();
  // The engine asks for the re-mark block through the host's image, which
  // ends at the image's blocks: a smaller image puts the block just past it.
  if (bbmcore::HostImageBlocks(*this) != 0 && m_img_blocks <= m_MarkBlock) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The image must reach block %u, which holds the re-mark block.", m_MarkBlock);
  }
  return r;
}

void BBMgr_MTK6516::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  // The re-mark block bypasses the skip rule and lands on the last physical block of every socket,
  // however many bad blocks lie below it.
  if (log == m_MarkBlock) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_dev_blocks - 1;
    return;
  }
  // Active sockets only: a socket failed at set-up is not asked for its
  // blocks past the end.
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, log, phys, start);
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
  // Cleared while the lists are rebuilt, so PageDataGet cannot hand out the list of the previous
  // scan.
  m_TableReady = 0;
  bool stop = BBMgr_Skip::BadBlocksReadNotify();
  const uint32_t top = m_dev_blocks - 1;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM && !stop; ++i) {
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0 || !IsListedBad(i, top)) continue;
    if (FailSocket(i, 0, "Re-mark block %u is bad on Skt%d", top, SocketNumChange(i + 1)) == 0) stop = true;
  }
  // Data blocks stay below block N - 1.
  if (!stop) {
    stop = bbmcore::FailUnfitSockets(*this, m_MarkBlock, 1, "Not enough good blocks on Skt%d: %d needed, %d good",
                                     bbmcore::FitCount::kThroughHighest);
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* list = m_pListPage[i];
    if (list == nullptr) continue;
    std::memset(list, 0x00, m_page_sz_bytes);
    uint32_t at = 0;
    for (const BadBlkTable& e : BadList(i)) {
      // Block 300 (0x12C) is stored as 00 00 01 2C.
      PutBE32(list + at, e.bad_blk);
      at += 4;
    }
  }
  m_TableReady = 1;
  return stop;
}

void BBMgr_MTK6516::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  mode = DATA_MODE_SHARED;
  if (blk != m_MarkBlock || m_pPages[0] == nullptr) return;
  if (page + 1 == m_pages_per_blk) {
    if (!m_TableReady) return;
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pListPage[i];
    return;
  }
  // With 64 pages per block, pages 0, 1, 60 and 62 get the marker page, and page 63 was answered
  // above.
  uint8_t* const src = IsMarkerPage(page) ? m_pPages[0] : m_pPages[1];
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = src;
}

BBM_REGISTER_CLASS(238, "BBMgr_MTK_Android_NAND_6516", BBMgr_MTK6516)
