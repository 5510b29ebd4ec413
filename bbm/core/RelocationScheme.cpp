#include "bbm/core/RelocationScheme.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bbm/Monahans_BCH.h"
#include "bbm/codec/HammingEcc6Byte.h"
#include "bbm/core/KeptBlocks.h"
#include "bbm/core/ReservePool.h"
#include "bbm/format/PxaRelocTable.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"
#include "frame/ByteOrder.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("RelocationScheme");  // host errors raised here name this file
constexpr uint32_t kFrontPages = 24;                             // pages ppb - 24 .. ppb - 2 of block 0 (force fill)
}  // namespace

RelocationScheme::RelocationScheme(const BB_SCHEME_PARAMS& p, const RelocPolicy& policy)
    : BadBlockMgr(p, policy.file), m_policy(policy) {
  m_NextBlock = m_dev_blocks;
  if (policy.pool == RelocPolicy::kRbaArea) {
    m_Reserved = 2 * m_dev_blocks / 100;
    m_AreaStart = m_dev_blocks - m_Reserved;
    m_AreaEnd = m_dev_blocks;
    m_EccUpdate = 1;
  }
}

RelocationScheme::~RelocationScheme() {
  SocketPagesFree(m_pTablePage);
  platform::kernel::DebugPrintf("%s: dtor\n", m_policy.debugName);
}

uint32_t ReadReservedCount(BadBlockMgr& s, const char* key, uint32_t preset) {
  uint32_t v = preset;
  if (!s.m_flashapi_p->SFValueGet(key, &v)) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Missed Special Feature '%s'", key);
  if (v > s.m_dev_blocks) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "the value of '%s' is over range!", key);
  // The table, 4 + 4 R bytes, must leave room in the main area.
  if (4ull * v + 4 >= s.m_mainarea_sz_bytes)
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "No Enough space for the BB table\n");
  platform::kernel::DebugPrintf("Number of Reserved blocks=#%d\n", static_cast<int>(v));
  return v;
}

int RelocationScheme::Initialize() {
  platform::kernel::DebugPrintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_policy.debugName,
                                static_cast<int>(m_dev_word_size));
  const int r = BadBlockMgr::Initialize();
  if (m_spare_sz_bytes != 64)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Only Large page devices supportted by this BBM now");
  const uint32_t n = m_dev_blocks;
  uint32_t v = 0;
  if (m_policy.pool == RelocPolicy::kMonPool) {
    m_Reserved = ReadReservedCount(*this, "MON: Number of Reserved blocks", 16);
    m_EccUpdate = 0;
    if (m_flashapi_p->SFValueGet("Spare area", &v) && v != 0) {
      m_EccUpdate = 1;
      platform::kernel::DebugPrintf("Need to Update ECC field\n");
    }
    ReadSettings();
    m_ForceFill = m_flashapi_p->SFValueGet("MON: Force filling FF to reserved bad block tables", &v) && v == 1;
    m_NextBlock = n;
    if (m_flashapi_p->SFValueGet("MON: Next Block of Reserved Area", &v)) {
      if (v < m_Reserved || v > n) {
        ErrorF(kFile, TC_JOB_SETUP, __LINE__, "the value of 'MON: Next Block of Reserved Area' is over range!");
      }
      m_NextBlock = v;
    }
    m_PoolFirst = m_NextBlock - m_Reserved;
    m_PoolEnd = m_NextBlock;
  } else {
    m_Reserved = ReadReservedCount(*this, m_spec_func_RBA_size, m_Reserved);
    if (m_flashapi_p->SFValueGet("Reserved block direction", &v)) m_Downward = v == 1;
    ReadSettings();
    if (m_flashapi_p->SFValueGet(m_spec_func_RBA_start, &v)) {
      if (v >= n) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "the value of '%s' is over range!", m_spec_func_RBA_start);
      m_AreaStart = v;
      m_AreaEnd = uint64_t{v} + m_Reserved < n ? v + m_Reserved : n;
    }
    if (m_Downward) {
      m_PoolFirst = m_AreaEnd > m_Reserved ? m_AreaEnd - m_Reserved : 0;
      m_PoolEnd = m_AreaEnd;
    } else {
      m_PoolFirst = m_AreaStart;
      m_PoolEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{m_AreaStart} + m_Reserved, m_AreaEnd));
    }
  }
  m_TableLimit =
      m_policy.pool == RelocPolicy::kMonPool ? m_PoolFirst : (m_AreaEnd > m_Reserved ? m_AreaEnd - m_Reserved : 0);
  // Block 0 carries the table; a pool there would hand it out as a replacement.
  const KeptArea pool{m_PoolFirst, m_PoolEnd, "reserved pool"};
  KeptAreaOverlapCheck(*this, pool, 0, "relocation table");
  // Neither the top blocks nor the pool carry image data: a pool block holds
  // only the data of a bad block it replaces, so image data there would be
  // lost.
  KeptAreaImageCheck(*this, pool);
  KeptAreaImageCheck(*this, {n - m_Reserved, n, "reserved blocks"});
  for (uint32_t b = n - m_Reserved; b < n; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  for (uint32_t b = m_PoolFirst; b < m_PoolEnd; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  if (m_pTablePage[0] == nullptr) {
    SocketPagesAlloc(m_pTablePage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "No Enough memory allocated\n",
                     kFile);
  }
  return r;
}

uint32_t RelocationScheme::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_Reserved); }

void RelocationScheme::BuildSocket(uint32_t dut, bool& stop) {
  uint8_t* page = m_pTablePage[dut];
  std::memset(page, 0xFF, m_page_sz_bytes);
  m_Served[dut] = false;
  m_Failed[dut] = false;
  BadSet bad = BadSet::OfDut(*this, dut);
  const uint32_t count = bad.Count();
  const uint32_t programmed = NumBlocksProgGet();
  bool served = count <= m_Reserved;
  uint32_t lost = kNoBlock;  // a bad block whose image data the table cannot relocate
  std::vector<bbmformat::PxaRelocEntry> entries;
  if (served) {
    ReservePool pool(bad, {m_PoolFirst, m_PoolEnd - 1});
    for (uint32_t j = 0; j < count; ++j) {
      BadSet::Entry& e = bad.Entries()[j];
      uint32_t r = e.bad_blk;
      uint16_t field = bbmformat::kPxaRelocNone;
      if (e.bad_blk < m_TableLimit && !InPool(e.bad_blk)) {
        const bool got = m_PoolEnd > m_PoolFirst && (m_Downward ? pool.TakeTop(&r) : pool.TakeBottom(&r));
        if (!got) {
          served = false;
          break;
        }
        field = static_cast<uint16_t>(r);
      } else if (!InPool(e.bad_blk) && e.bad_blk < programmed) {
        // Above the pool the table names no replacement: the block's data
        // would reach nothing a reader of the table finds.
        r = kNoBlock;
        if (lost == kNoBlock && FirstImageDataBlock(*this, e.bad_blk, e.bad_blk + 1) != kNoBlock) lost = e.bad_blk;
      }
      e.repl_blk = r;
      entries.push_back({static_cast<uint16_t>(e.bad_blk), field});
    }
  }
  if (!served || lost != kNoBlock) {
    for (uint32_t j = 0; j < count; ++j) bad.Entries()[j].repl_blk = kNoBlock;
    m_Failed[dut] = true;
    if ((::ActiveDUTMaskGet() & (1u << dut)) == 0) return;
    const int skt = static_cast<int>(SocketNumChange(dut + 1));
    const int answer = !served ? FailSocket(dut, 0, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                                            static_cast<int>(count), skt, static_cast<int>(m_Reserved))
                               : FailSocket(dut, 0, "Bad block %d on DUT%d holds image data above the reserved pool \n",
                                            static_cast<int>(lost), skt);
    if (answer == 0) stop = true;
    return;
  }
  m_Served[dut] = true;
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    platform::kernel::DebugPrintf("Not Supportted A\n");
    return;
  }
  bbmformat::PxaRelocTableBuild(page, m_page_sz_bytes, m_Reserved, entries.data(),
                                static_cast<uint32_t>(entries.size()), m_dev_word_size == 2);
}

bool RelocationScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = CheckSockets();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) BuildSocket(i, stop);
  return stop;
}

void RelocationScheme::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const BadSet::Entry* e = BadSet::OfDut(*this, i).Find(log);
    // A socket the pool could not serve gets no block at all.
    phys[i] = m_Failed[i] ? kNoBlock : e != nullptr ? e->repl_blk : log;
    if (phys[i] != kNoBlock && phys[i] >= m_dev_blocks) {
      ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
      return;
    }
  }
}

void RelocationScheme::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  const uint32_t ppb = m_pages_per_blk;
  if (blk >= NumBlocksProgGet() || page >= ppb) {
    ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  LeaveOutSocketsWithoutBlock(blk, mode, ptr);
  if (blk != 0 || page + kFrontPages < ppb) return;
  if (page + 1 < ppb) {
    if (m_ForceFill) {
      mode = DATA_MODE_SHARED;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
    }
    return;
  }
  const uint8_t* image = nullptr;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM && image == nullptr; ++i) image = ptr[i];
  const uint32_t behind = bbmformat::PxaRelocTableBytes(m_Reserved);
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* table = m_pTablePage[i];
    if (!m_Served[i] || image == nullptr) {
      ptr[i] = nullptr;
      continue;
    }
    std::memcpy(table + behind, image + behind, m_page_sz_bytes - behind);
    if (m_EccUpdate) SpareStep(table);
    ptr[i] = table;
  }
}

void RelocationScheme::LeaveOutSocketsWithoutBlock(uint32_t blk, DATA_MODE_E& mode, uint8_t** ptr) {
  uint32_t phys[MAX_SOCKET_NUM];
  BlockNumTranslate(blk, phys, 0);
  uint32_t mask = 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (phys[i] == kNoBlock) mask |= 1u << i;
  }
  NullPagesOf(mask, mode, ptr);
}

void RelocationScheme::PutHamming6(uint8_t* page) const {
  const uint32_t main = m_mainarea_sz_bytes;
  for (uint32_t k = 0; k < main / 512; ++k) {
    uint8_t ecc[6];
    ECC_Monahans_6BYTE(page + 512 * k, ecc, static_cast<unsigned char>(m_dev_word_size));
    uint8_t* at = page + main + 40 + 6 * k;
    for (uint32_t m = 0; m < 6; ++m) at[m] = m_dev_word_size == 2 ? ecc[m ^ 1] : ecc[m];
  }
}

void RelocationScheme::PutErasedFields(uint8_t* page) const {
  const uint32_t main = m_mainarea_sz_bytes;
  for (uint32_t k = 0; k < main / 512; ++k) std::memset(page + main + 8 + 16 * k, 0xFF, 8);
}

void RelocationScheme::PutBootRomBch(uint8_t* page) {
  const uint32_t main = m_mainarea_sz_bytes;
  uint8_t code[MonahansBch::kParityBytes];
  if (m_dev_word_size == 2) {
    // The code covers the bytes in bus order.
    std::vector<uint8_t> copy(page, page + MonahansBch::kDataBytes);
    SwapBytePairs(copy.data(), static_cast<uint32_t>(copy.size()));
    CalBootRomEcc(copy.data(), code);
    for (uint32_t j = 0; j < 15; ++j) {
      page[main + 32 + 2 * j] = code[28 - 2 * j];
      page[main + 33 + 2 * j] = code[29 - 2 * j];
    }
    return;
  }
  CalBootRomEcc(page, code);
  for (uint32_t m = 0; m < 30; ++m) page[main + 32 + m] = code[29 - m];
}

}  // namespace bbmcore
