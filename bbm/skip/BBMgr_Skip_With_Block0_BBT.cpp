#include "bbm/skip/BBMgr_Skip_With_Block0_BBT.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "bbm/codec/Bch8m3.h"
#include "bbm/core/FitCheck.h"
#include "bbm/core/SkipRule.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/build.h"
#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_With_Block0_BBT");
constexpr uint8_t kBadByte = 0xA5;
constexpr int kT = 8;
constexpr int kField = 0;  // GF(2^13)
}  // namespace

BBMgr_Skip_With_Block0_BBT::BBMgr_Skip_With_Block0_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, kFile) {}

BBMgr_Skip_With_Block0_BBT::~BBMgr_Skip_With_Block0_BBT() {
  SocketPagesFree(m_pByteMap);
  SocketPagesFree(m_pPages);
}

int BBMgr_Skip_With_Block0_BBT::Initialize() {
  const int result = BBMgr_Skip::Initialize();
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
  m_flashapi_p->SectorMapCommit();
  // The raw layout needs whole chunks and room for their parities.
  if (m_mainarea_sz_bytes == 0 || m_mainarea_sz_bytes % kChunkData != 0 || ChunkAt(Chunks()) > m_page_sz_bytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page of %u + %u bytes cannot hold the block 0 layout.", m_mainarea_sz_bytes,
           m_spare_sz_bytes);
    return 1;
  }
  m_BBTPages = (m_dev_blocks + kStreamHead + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes;
  platform::kernel::DebugPrintf("m_BBTPages = %d\n", static_cast<int>(m_BBTPages));
  if (m_pByteMap[0] == nullptr) SocketPagesAlloc(m_pByteMap, m_dev_blocks + 16, __LINE__);
  SocketPagesAlloc(m_pPages, m_BBTPages * m_page_sz_bytes + 100, __LINE__);
  m_parity = true;
  platform::kernel::DebugPrintf("Alg Build date %s %s\n", platform::BuildDate(), platform::BuildTime());
  return result;
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, log, phys, start);
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  if (log == 0) {
    BlockNumTranslate(0, phys, 0);
    return;
  }
  // Logical 1 on the first good block from block 5 on, 2 on the second, ...
  BlockNumTranslate(log + kDataStart - 1, phys, kDataStart);
  if (log == 1)
    platform::kernel::DebugPrintf("Logic 1 => 0x%X, 0x%X, 0x%X, 0x%X\n", static_cast<unsigned>(phys[0]),
                                  static_cast<unsigned>(phys[1]), static_cast<unsigned>(phys[2]),
                                  static_cast<unsigned>(phys[3]));
}

bool BBMgr_Skip_With_Block0_BBT::BadBlocksReadNotify() {
  bool stop = BBMgr_Skip::BadBlocksReadNotify();
  // A socket with none of blocks 1-4 good is failed.
  uint8_t mask = 0;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((::ActiveDUTMaskGet() & (1u << dut)) == 0) continue;  // already failed
    bool all = true;
    for (uint32_t b = 1; b < kDataStart; ++b) all = all && IsListedBad(dut, b);
    if (all) mask = static_cast<uint8_t>(mask | 1u << dut);
  }
  if (mask != 0 && FailSockets(AlgorithmTypes::READ, mask, 0, 1) == 0) stop = true;
  // Blocks 1-4 are given up where good: a socket whose good blocks cannot
  // hold the image is failed alone instead of stopping every socket.
  if (!stop &&
      bbmcore::FailUnfitSockets(*this, NumBlocksProgGet(), 0, "Image does not fit on SKT%d: %d blocks needed, %d good",
                                bbmcore::FitCount::kThroughHighest, 1, kDataStart - 1))
    stop = true;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_pByteMap[dut] == nullptr) continue;
    std::memset(m_pByteMap[dut], 0xFF, m_dev_blocks + 16);
    for (const BadBlkTable& e : BadList(dut))
      if (e.bad_blk < m_dev_blocks) m_pByteMap[dut][e.bad_blk] = kBadByte;
  }
  return stop;
}

void BBMgr_Skip_With_Block0_BBT::GenECC4WholePage(uint8_t* page) const {
  // Chunk 0's parity also covers the metadata in front of it.
  Bch8m3::CalcBCH8m3ECC(kT, (kMetaBytes + kChunkData) * 8, kField, page, page + ChunkAt(0) + kChunkData);
  for (uint32_t k = 1; k < Chunks(); ++k)
    Bch8m3::CalcBCH8m3ECC(kT, kChunkData * 8, kField, page + ChunkAt(k), page + ChunkAt(k) + kChunkData);
}

void BBMgr_Skip_With_Block0_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                             ImagePageInfo& ipi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != 0 || page >= m_BBTPages || ptr[0] == nullptr || m_pPages[0] == nullptr) return;
  const uint32_t main = m_mainarea_sz_bytes;
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[main]);
  if (!work) {
    ErrorF(TC_DEVICE_SETUP, __LINE__, "no enough memory for buff");
    return;
  }
  const uint8_t* image = ptr[0];
  // Map bytes of this page: block `first` on, from data byte `at`.
  const uint32_t at = page == 0 ? kStreamHead : 0;
  const uint32_t first = page == 0 ? 0 : page * main - kStreamHead;
  const uint32_t count = first < m_dev_blocks ? std::min(main - at, m_dev_blocks - first) : 0;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* slot = m_pPages[dut] + page * m_page_sz_bytes;
    std::memcpy(slot, image, m_page_sz_bytes);
    for (uint32_t k = 0; k < Chunks(); ++k) std::memcpy(&work[k * kChunkData], slot + ChunkAt(k), kChunkData);
    if (page == 0) PutLE32(&work[24], m_bad_blk_cnt[dut]);
    if (count != 0) std::memcpy(&work[at], m_pByteMap[dut] + first, count);
    for (uint32_t k = 0; k < Chunks(); ++k) std::memcpy(slot + ChunkAt(k), &work[k * kChunkData], kChunkData);
    if (m_parity) GenECC4WholePage(slot);
    ptr[dut] = slot;
  }
  mode = DATA_MODE_PER_SOCKET;
}

BBM_REGISTER_CLASS(307, "BBMgr_Skip_With_Block0_BBT", BBMgr_Skip_With_Block0_BBT)
