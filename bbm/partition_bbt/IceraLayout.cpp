#include "bbm/partition_bbt/IceraLayout.h"

#include <algorithm>
#include <cstring>

#include "bbm/codec/Checksum.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

namespace {
constexpr const char* kFile = BBM_SRC_FILE("IceraLayout");  // host errors raised here name this file

const char* const kStartKeys[IceraLayout::kParts] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const kDataKeys[IceraLayout::kParts] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

}  // namespace

IceraLayout::IceraLayout(const BB_SCHEME_PARAMS& p, const icera::IceraPolicy& policy)
    : BadBlockMgr(p, policy.file), m_policy(policy) {}

IceraLayout::~IceraLayout() {
  DebugPrintf("%s: dtor\n", m_policy.name);
  SocketPagesFree(m_header_page_p);
  SocketPagesFree(m_bitmap_page_p);
  SocketPagesFree(m_out_page_p);
  if (m_BadBlockInfo_p != nullptr) m_flashapi_p->MemFree(m_BadBlockInfo_p);
  if (m_scratch_p != nullptr) m_flashapi_p->MemFree(m_scratch_p);
  m_BadBlockInfo_p = m_scratch_p = nullptr;
}

uint32_t IceraLayout::CalculateChecksumI4(const uint8_t* data, uint32_t length) {
  return codec::CalculateChecksumI4(data, length);
}

uint32_t IceraLayout::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }
uint32_t IceraLayout::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool IceraLayout::Used(uint32_t p) const { return m_dwFSPartStart[p] < m_prog_blocks && m_dwFSPartDataBlocks[p] != 0; }

int IceraLayout::FindFSPartition(uint32_t block) const {
  for (uint32_t p = 0; p < kParts; ++p) {
    if (Used(p) && m_dwFSPartStart[p] <= block && block - m_dwFSPartStart[p] < m_dwFSPartDataBlocks[p]) {
      return static_cast<int>(p);
    }
  }
  return -1;
}

int IceraLayout::Initialize() {
  DebugPrintf("%s::Initialize ()\n", m_policy.name);
  DebugPrintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n", m_mainarea_sz_bytes,
              m_spare_sz_bytes, m_page_sz_bytes);
  const int r = BadBlockMgr::Initialize();
  m_dwNumHeaderCpy = 4;
  m_dwMaxBBallowedWithinHeaderArea = 0;
  m_dwBootCodeBlocks = 1;
  m_dwBootCodeCopies = 4;
  m_dwImageFSStartBlock = 16;
  m_flashapi_p->SFValueGet("ICERA: Header Copies", &m_dwNumHeaderCpy);
  m_flashapi_p->SFValueGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
  m_flashapi_p->SFValueGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
  m_flashapi_p->SFValueGet(kStartKeys[0], &m_dwImageFSStartBlock);
  m_flashapi_p->SFValueGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);
  // Signed: no header copy leaves no room for any allowance.
  if (int64_t{m_dwMaxBBallowedWithinHeaderArea} >= int64_t{m_dwNumHeaderCpy} - 1) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Too many BB allowed in header area!");
  }
  // The bitmap page holds a bit per block, and every chunk's code lies inside the page.
  if (uint64_t{m_mainarea_sz_bytes} * 8 < m_dev_blocks ||
      !bbmformat::IceraFits(m_policy.code, m_mainarea_sz_bytes, m_page_sz_bytes)) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "The header pages need %u main bytes and a spare for their codes.",
           (m_dev_blocks + 7) / 8);
  }

  const uint32_t P = NumBlocksProgGet();
  m_prog_blocks = P;
  m_dwFSPartStart[0] = m_dwImageFSStartBlock;
  for (uint32_t p = 0; p < kParts; ++p) {
    if (p > 0) {
      uint32_t v = 0;
      m_dwFSPartStart[p] = P;
      if (m_flashapi_p->SFValueGet(kStartKeys[p], &v) && v > m_dwFSPartStart[p - 1] && v < P) m_dwFSPartStart[p] = v;
    }
    const uint32_t start = m_dwFSPartStart[p];
    m_dwFSPartDataBlocks[p] = start < P ? P - start : 0;
    uint32_t v = 0;
    if (start < P && m_flashapi_p->SFValueGet(kDataKeys[p], &v) && v != 0 && v < P - start) {
      m_dwFSPartDataBlocks[p] = v;
    }
  }
  for (uint32_t p = 0; p < kParts; ++p) {
    m_dwFSPartBBMax[p] = m_blk_bad_max;
    if (!Used(p)) continue;
    const uint32_t start = m_dwFSPartStart[p];
    for (uint32_t k = 0; k < kParts; ++k) {
      if (!(start < m_dwFSPartStart[k] && m_dwFSPartStart[k] < P)) continue;
      const int64_t room = int64_t{m_dwFSPartStart[k]} - (int64_t{start} + m_dwFSPartDataBlocks[p]);
      if (room < 0) {
        DebugPrintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", p,
                    start, m_dwFSPartDataBlocks[p], static_cast<int>(room));
        DebugPrintf("ERROR, next FS partition[#%d], start blok = #%d\n", k, m_dwFSPartStart[k]);
        ErrorF(kFile, TC_JOB_SETUP, __LINE__, "FS partition settings overlapped!");
      }
      m_dwFSPartBBMax[p] = static_cast<uint32_t>(room);
      break;
    }
  }
  const uint64_t bootEnd = uint64_t{m_dwNumHeaderCpy} + uint64_t{m_dwBootCodeBlocks} * m_dwBootCodeCopies;
  // Past the device the header copies would name blocks the part does not have.
  if (m_dwImageFSStartBlock < bootEnd || m_dwImageFSStartBlock > m_dev_blocks) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Filesystem start block error");
  }
  m_dwBootAreaBBMax = static_cast<uint32_t>(m_dwImageFSStartBlock - bootEnd);

  SocketPagesAlloc(m_header_page_p, m_page_sz_bytes, __LINE__, 0xFF, TC_NO_MEMORY,
                   "Not enough memory for the header page buffers", kFile);
  SocketPagesAlloc(m_bitmap_page_p, m_page_sz_bytes, __LINE__, 0xFF, TC_NO_MEMORY,
                   "Not enough memory for the bitmap page buffers", kFile);
  SocketPagesAlloc(m_out_page_p, m_page_sz_bytes, __LINE__, 0xFF, TC_NO_MEMORY,
                   "Not enough memory for the output page buffers", kFile);
  if (m_scratch_p == nullptr) m_scratch_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (m_scratch_p == nullptr) ErrorF(kFile, TC_NO_MEMORY, __LINE__, "Not enough memory for the scratch spare");

  for (uint32_t b = m_dwImageFSStartBlock - m_dwBootAreaBBMax; b < m_dwImageFSStartBlock; ++b) {
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  }
  for (uint32_t b = m_dwImageFSStartBlock; b < P; ++b) {
    if (FindFSPartition(b) < 0) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) m_bad_blk_cnt[i] = 0;
  m_area_words[0] = m_dev_blocks - m_blk_bad_max;
  m_area_words[1] = m_blk_bad_max;
  m_area_words[2] = 0;
  m_area_words[3] = m_dev_blocks - m_blk_bad_max;
  if (m_img_blocks > m_dev_blocks) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  if (m_blk_bad_max == m_dev_blocks) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "UBA start block is in RBA area.");
  m_flashapi_p->SectorMapCommit();

  if (m_BadBlockInfo_p == nullptr) m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
  if (m_BadBlockInfo_p == nullptr) ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: m_BadBlockInfo_p");

  DebugPrintf("%s:\n", m_policy.name);
  DebugPrintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", m_dwNumHeaderCpy,
              m_dwMaxBBallowedWithinHeaderArea);
  DebugPrintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n", m_dwBootCodeBlocks,
              m_dwBootCodeCopies, m_dwImageFSStartBlock);
  for (uint32_t p = 0; p < kParts; ++p) {
    if (!Used(p)) continue;
    DebugPrintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", p, m_dwFSPartStart[p],
                m_dwFSPartDataBlocks[p], m_dwFSPartBBMax[p]);
  }
  return r;
}

void IceraLayout::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  if (log < m_dwNumHeaderCpy) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
    return;
  }
  if (log < m_dwImageFSStartBlock) {
    BlockNumTranslate_Skip(log, phys, m_dwNumHeaderCpy);
    return;
  }
  const int p = FindFSPartition(log);
  BlockNumTranslate_Skip(log, phys, p < 0 ? m_dwImageFSStartBlock : m_dwFSPartStart[p]);
}

bool IceraLayout::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t header = 0, boot = 0, part[kParts] = {};
    for (const BadBlkTable& e : BadList(i)) {
      const uint32_t b = e.bad_blk;
      if (b < m_dwNumHeaderCpy) ++header;
      if (b >= m_dwNumHeaderCpy && b < m_dwImageFSStartBlock) ++boot;
      for (uint32_t p = 0; p < kParts; ++p) {
        const uint64_t end = uint64_t{m_dwFSPartStart[p]} + m_dwFSPartDataBlocks[p] + m_dwFSPartBBMax[p];
        if (Used(p) && b >= m_dwFSPartStart[p] && b < end) ++part[p];
      }
    }
    const uint32_t skt = SocketNumChange(i + 1);
    if (header > m_dwMaxBBallowedWithinHeaderArea) {
      if (FailSocket(i, 0, "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                     header, skt, m_dwMaxBBallowedWithinHeaderArea) == 0) {
        return true;
      }
      continue;
    }
    if (boot > m_dwBootAreaBBMax) {
      if (FailSocket(i, 0,
                     "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                     boot, skt, m_dwBootAreaBBMax) == 0) {
        return true;
      }
      continue;
    }
    for (uint32_t p = 0; p < kParts; ++p) {
      if (!Used(p) || part[p] <= m_dwFSPartBBMax[p]) continue;
      if (FailSocket(i, 0, "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                     part[p], p, skt, m_dwFSPartBBMax[p]) == 0) {
        return true;
      }
    }
  }
  return false;
}

void IceraLayout::Finish(uint32_t i, const uint8_t* page) {
  uint8_t* out = m_out_page_p[i];
  std::memcpy(out, page, m_page_sz_bytes);
  bbmformat::IceraSeal(m_policy.code, out, m_mainarea_sz_bytes, m_page_sz_bytes);
  if (m_dev_word_size == 2) SwapBytePairs(out, m_page_sz_bytes);
}

void IceraLayout::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk >= m_dwNumHeaderCpy) return;
  // On a 16-bit bus the image page is in the bus's order: fields and codes go
  // on the byte-order form, and the page is swapped back at the end.
  const bool swapped = m_dev_word_size == 2;
  if (page == 0) {
    const uint8_t* image = ptr[0];
    mode = DATA_MODE_PER_SOCKET;
    uint32_t boot[4][MAX_SOCKET_NUM];
    for (uint32_t k = 0; k < 4; ++k) {
      BlockNumTranslate_Skip(m_dwNumHeaderCpy + k * m_dwBootCodeBlocks, boot[k], m_dwNumHeaderCpy);
    }
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* h = m_header_page_p[i];
      std::memcpy(h, image, m_page_sz_bytes);
      if (swapped) SwapBytePairs(h, m_page_sz_bytes);
      const uint32_t starts[4] = {boot[0][i], boot[1][i], boot[2][i], boot[3][i]};
      bbmformat::IceraHeaderFill(h, m_dev_blocks, blk, starts);
      Finish(i, h);
      ptr[i] = m_out_page_p[i];
    }
  } else if (page == 1) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* b = m_bitmap_page_p[i];
      bbmformat::IceraBitmapFill(b, m_mainarea_sz_bytes, m_page_sz_bytes, nullptr, 0);
      for (const BadBlkTable& e : BadList(i)) {
        if (e.bad_blk < m_dev_blocks) bbmformat::IceraBitmapSet(b, e.bad_blk);
      }
      Finish(i, b);
      ptr[i] = m_out_page_p[i];
    }
  }
  if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!IsListedBad(i, blk)) continue;
    if (mode == DATA_MODE_SHARED) {
      for (uint32_t k = 1; k < MAX_SOCKET_NUM; ++k) ptr[k] = ptr[0];
      mode = DATA_MODE_PER_SOCKET;
    }
    ptr[i] = nullptr;
  }
}

int IceraLayout::BB_InitialHandleBBMark() {
  m_last_table_page = -1;
  if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int IceraLayout::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
  blk = index;
  page = 1;
  return 1;
}

int IceraLayout::BB_TableAnalyzeResult(int index, uint16_t** buffers) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy || m_BadBlockInfo_p == nullptr) return 0;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((active & (1u << i)) == 0 || buffers[i] == nullptr) continue;
    uint8_t* out = m_out_page_p[i];
    BBTable_Flexmemcpy(out, reinterpret_cast<uint8_t*>(buffers[i]), m_page_sz_words,
                       static_cast<uint8_t>(m_data_width_bits));
    if (m_dev_word_size == 2) SwapBytePairs(out, m_page_sz_bytes);
    const bbmformat::IceraMismatch bad =
        bbmformat::IceraCheck(m_policy.code, out, m_scratch_p, m_mainarea_sz_bytes, m_page_sz_bytes);
    if (bad.chunk >= 0) {
      if (m_policy.code == bbmformat::IceraCode::kHamming2) {
        DebugPrintf("%s::BB_TableAnalyzeResult pageindex = #%d\n", m_policy.name, index);
        DebugPrintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", i, bad.chunk,
                    bbmformat::IceraFieldAt(m_mainarea_sz_bytes, bad.chunk), 528 * bad.chunk);
        DebugPrintf("ecc = 0x%X, realecc = 0x%X\n", bad.computed, bad.stored);
      }
      m_flashapi_p->EventLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
      return 0;
    }
    for (uint32_t j = 0; 8 * j < m_dev_blocks && j < m_mainarea_sz_bytes; ++j) {
      for (uint32_t q = 0; q < 8; ++q) {
        if ((out[j] >> q) & 1u && 8 * j + q < m_dev_blocks) m_BadBlockInfo_p[8 * j + q] |= 1u << i;
      }
    }
  }
  m_last_table_page = index;
  return 1;
}

int IceraLayout::BB_GetBadBlockInfo(uint8_t* map) {
  if (map == nullptr || m_BadBlockInfo_p == nullptr || m_last_table_page != int64_t{m_dwNumHeaderCpy} - 1) return 0;
  std::memcpy(map, m_BadBlockInfo_p, m_dev_blocks);
  return 1;
}
