#include "bbm/skip/BBMgr_Skip_BBT_with_7ByteECC.h"

#include <algorithm>
#include <cstring>

#include "bbm/codec/BchCodes.h"
#include "bbm/core/FitCheck.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_BBT_with_7ByteECC");
constexpr uint32_t kRecord = 520;  // bytes a record's code covers
constexpr uint32_t kCodeAt = 520;
constexpr uint32_t kSecondAt = 528;      // the list's second half
constexpr uint32_t kSecondRecord = 512;  // its 256 entries; the code stays out of its own record
constexpr uint32_t kSecondCodeAt = 1041;
constexpr uint32_t kPointerPages = 8;  // boot pages carrying the page address of logical 1
constexpr uint8_t kBootMark = 0xC9;
constexpr const char* kMixed = "Can not put new device and programmed device together!\n";

void Seal(const uint8_t* record, uint32_t bytes, uint8_t* code) {
  bchcodes::ecc_caculator(record, static_cast<int>(bytes), code);
}
}  // namespace

BBMgr_SkipWithBBT7ByteECC::BBMgr_SkipWithBBT7ByteECC(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, kFile) {}

BBMgr_SkipWithBBT7ByteECC::~BBMgr_SkipWithBBT7ByteECC() {
  SocketPagesFree(m_pPage);
  SocketPagesFree(m_pRead);
  if (m_pTableInfo != nullptr) m_flashapi_p->MemFree(m_pTableInfo);
  m_pTableInfo = nullptr;
}

int BBMgr_SkipWithBBT7ByteECC::Initialize() {
  const int result = BBMgr_Skip::Initialize();
  if (m_data_width_bits != 8) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 8 bit device.");
    return 1;
  }
  if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 2048+64 8bit.");
    return 1;
  }
  if (m_pTableInfo == nullptr) {
    m_pTableInfo = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (m_pTableInfo == nullptr) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
      return 1;
    }
  }
  std::memset(m_pTableInfo, 0, m_dev_blocks);
  if (m_pPage[0] == nullptr)
    SocketPagesAlloc(m_pPage, m_dev_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Malloc is not successful.\n");
  if (m_pRead[0] == nullptr)
    SocketPagesAlloc(m_pRead, 2 * m_dev_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Malloc is not successful.\n");
  return result;
}

bool BBMgr_SkipWithBBT7ByteECC::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  // The program count is the device's: a socket whose good blocks cannot
  // hold the image is failed alone, before its walk runs off the device.
  if (bbmcore::FailUnfitSockets(*this, std::min(m_img_blocks, m_dev_blocks), 0,
                                "Image does not fit on SKT%d: %d blocks needed, %d good",
                                bbmcore::FitCount::kThroughHighest))
    return true;
  // The list pages hold 512 entries.
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((::ActiveDUTMaskGet() & (1u << dut)) == 0) continue;
    uint32_t entries = 0;
    for (const BadBlkTable& e : BadList(dut)) entries += e.bad_blk != 0 ? 1 : 0;
    if (entries > kListMax &&
        FailSocket(dut, 0, "Bad block list of SKT%d does not fit in the list page", static_cast<int>(4 - dut)) == 0)
      return true;
  }
  return false;
}

int BBMgr_SkipWithBBT7ByteECC::CreateBootPage(uint32_t block, uint32_t page, uint8_t** data) {
  uint32_t p1[MAX_SOCKET_NUM], p2[MAX_SOCKET_NUM], p3[MAX_SOCKET_NUM];
  BlockNumTranslate(1, p1);
  BlockNumTranslate(2, p2);
  BlockNumTranslate(3, p3);
  (void)block;
  const uint8_t* image = data[0];
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* buf = m_pPage[dut];
    std::memcpy(buf, image, m_dev_page_sz_bytes);
    if (page < kPointerPages) {
      const uint32_t address = p1[dut] * m_pages_per_blk;
      buf[514] = static_cast<uint8_t>(address);
      buf[515] = static_cast<uint8_t>(address >> 8);
      buf[516] = static_cast<uint8_t>(address >> 16);
    }
    buf[517] = static_cast<uint8_t>(p2[dut]);
    buf[518] = static_cast<uint8_t>(p3[dut]);
    if (std::memcmp(buf + 514, image + 514, 5) == 0) {
      data[dut] = const_cast<uint8_t*>(image);
      continue;
    }
    // Each socket's record carries the code of its own bytes.
    Seal(buf, kRecord, buf + kCodeAt);
    data[dut] = buf;
  }
  return 1;
}

int BBMgr_SkipWithBBT7ByteECC::CreateBBTablePage(uint32_t block, uint32_t page, uint8_t** data) {
  if (page != 0) return 0;
  uint32_t other[MAX_SOCKET_NUM];
  BlockNumTranslate(block == 2 ? 3 : 2, other);
  const uint8_t* image = data[0];
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* buf = m_pPage[dut];
    std::memcpy(buf, image, m_dev_page_sz_bytes);
    PutLE16(buf + 514, static_cast<uint16_t>(other[dut]));
    uint32_t n = 0;
    for (const BadBlkTable& e : BadList(dut)) {
      if (e.bad_blk == 0 || e.bad_blk >= m_dev_blocks || n >= kListMax) continue;
      PutLE16(buf + (n < kListHalf ? 2 * n : kSecondAt + 2 * (n - kListHalf)), static_cast<uint16_t>(e.bad_blk));
      ++n;
    }
    if (n == 0 && std::memcmp(buf + 514, image + 514, 2) == 0) {
      data[dut] = const_cast<uint8_t*>(image);
      continue;
    }
    Seal(buf, kRecord, buf + kCodeAt);
    if (n > kListHalf) Seal(buf + kSecondAt, kSecondRecord, buf + kSecondCodeAt);
    data[dut] = buf;
  }
  return 1;
}

void BBMgr_SkipWithBBT7ByteECC::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                            ImagePageInfo& ipi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk > 3 || ptr[0] == nullptr || m_pPage[0] == nullptr) return;
  const int perSocket = blk < 2 ? CreateBootPage(blk, page, ptr) : CreateBBTablePage(blk, page, ptr);
  mode = perSocket != 0 ? DATA_MODE_PER_SOCKET : DATA_MODE_SHARED;
}

int BBMgr_SkipWithBBT7ByteECC::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index < 0 || index > 4) return 0;
  blk = index == 0 ? 0 : m_list_block[index - 1];
  page = 0;
  return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_TableAnalyzeResult(int index, uint16_t** buffers) {
  if (index < 0 || index > 4) return 1;
  const uint32_t n = m_dev_page_sz_bytes;
  if (index == 0) {
    // A new read-back: nothing from an earlier device set counts.
    std::memset(m_pTableInfo, 0, m_dev_blocks);
    m_found_mask = 0;
    for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      m_list_block[dut] = 2;
      if (buffers[dut] == nullptr) continue;
      BBTable_Flexmemcpy(m_pRead[dut], reinterpret_cast<uint8_t*>(buffers[dut]), n, 8);
      if (m_pRead[dut][512] == kBootMark) m_list_block[dut] = m_pRead[dut][517];
    }
    return 1;
  }
  const uint32_t dut = static_cast<uint32_t>(index - 1);
  if (buffers[dut] != nullptr) BBTable_Flexmemcpy(m_pRead[dut], reinterpret_cast<uint8_t*>(buffers[dut]), n, 8);
  if (index < 4) return 1;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    m_found[d] = 0;
    if ((active & (1u << d)) == 0) continue;
    const uint8_t* pg = m_pRead[d];
    if (pg[512] != 0xBB || pg[513] != 0xFF) continue;
    m_found[d] = 1;
    m_found_mask = static_cast<uint8_t>(m_found_mask | 1u << d);
    for (uint32_t k = 0; k < kListMax; ++k) {
      const uint16_t b = GetLE16(pg + (k < kListHalf ? 2 * k : kSecondAt + 2 * (k - kListHalf)));
      if (b == 0xFFFF || b >= m_dev_blocks) break;
      m_pTableInfo[b] = static_cast<uint8_t>(m_pTableInfo[b] | 1u << d);
    }
  }
  return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_GetBadBlockInfo(uint8_t* info) {
  if (m_found_mask == 0) return 0;
  if (m_found_mask == (::ActiveDUTMaskGet() & 0xF)) {
    std::memcpy(info, m_pTableInfo, m_dev_blocks);
    return 1;
  }
  EventLogF("%s", kMixed);
  ErrorF(TC_JOB_SETUP, __LINE__, "%s", kMixed);
  return 0;
}

BBM_REGISTER_CLASS(305, "BBMgr_Skip_BBT_with_7ByteECC", BBMgr_SkipWithBBT7ByteECC)
