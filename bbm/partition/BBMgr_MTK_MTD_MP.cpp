// Scheme 213 "MTK_MTD_MP": up to 32 partitions whose physical starts the job
// gives in bytes, the image's data following one another without gaps; each
// data block goes to the block the device-wide skip rule from block 0 gives
// its position (the partition's physical start plus its offset), so bad
// blocks anywhere below push it up. Translated on demand; no map is kept.
#include <algorithm>
#include <cstdio>

#include "bbm/core/SkipRule.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
 public:
  static constexpr uint32_t kParts = 32;

  explicit BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_MTK_MTD_MP")) {
    platform::kernel::DebugPrintf("BBMgr_MTK_MTD_MP: ctor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK_MTD_MP>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    platform::kernel::DebugPrintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    const uint32_t blockBytes = m_mainarea_sz_bytes * m_pages_per_blk;
    for (uint32_t j = 0; j < kParts; ++j) {
      char key[48];
      m_dwDataStartBlk[j] = 0;
      m_dwPhyStartBlk[j] = 0xFFFFFFFFu;
      uint32_t v = 0;
      std::snprintf(key, sizeof(key), "Partition %u Physical Start", static_cast<unsigned>(j));
      if (m_flashapi_p->SFValueGet(key, &v)) m_dwPhyStartBlk[j] = v / blockBytes;
      m_dwDataBlks[j] = 0;
      std::snprintf(key, sizeof(key), "Partition %u Data Size", static_cast<unsigned>(j));
      if (m_flashapi_p->SFValueGet(key, &v)) {
        // A partial block would be counted as the next partition's data.
        if (v % blockBytes != 0) {
          ErrorF(TC_JOB_SETUP, __LINE__, "Partition %d Data Size is not a whole number of blocks.",
                 static_cast<int>(j));
        }
        m_dwDataBlks[j] = v / blockBytes;
      }
      if (j > 0) m_dwDataStartBlk[j] = m_dwDataStartBlk[j - 1] + m_dwDataBlks[j - 1];
    }
    for (uint32_t j = 0; j < kParts; ++j) {
      if (!IsPartitionUsed(j)) continue;
      EventLogF("Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", static_cast<int>(j),
                static_cast<int>(m_dwPhyStartBlk[j]), static_cast<int>(m_dwDataStartBlk[j]),
                static_cast<int>(m_dwDataBlks[j]));
    }
    CheckLayout();
    const uint32_t blocks = NumBlocksProgGet();
    for (uint32_t i = 0; i < blocks; ++i) {
      if (m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, i) && PartitionOf(i) == kParts) {
        m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, i, 0);
      }
    }
    m_flashapi_p->SectorMapCommit();
    EventLogF("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    EventLogF("Please note FW >= 5.35.00 required!!!!\n");
    return 0;
  }

  void BlockNumTranslate(uint32_t blk, uint32_t* phys) override {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = blk;
    const uint32_t j = PartitionOf(blk);
    if (j == kParts) {
      // Deselected, so never programmed; a read of the whole image still
      // asks for it, and no socket has a block for it.
      platform::kernel::DebugPrintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(blk));
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = kNoBlock;
      return;
    }
    // A socket the set-up failed (its data would pass the device) gets no
    // block, even while the host keeps it active; any other active one past
    // the device stops the operation (error 40).
    const uint16_t active = ::ActiveDUTMaskGet();
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint64_t p = (m_failed & (1u << i))
                             ? m_dev_blocks
                             : bbmcore::SkipWalk(m_bad_blk_list_p[i], m_bad_blk_cnt[i], Position(blk, j), 0);
      phys[i] = p < m_dev_blocks ? static_cast<uint32_t>(p) : kNoBlock;
      if (p >= m_dev_blocks && (active & (1u << i)) && !(m_failed & (1u << i)))
        m_flashapi_p->ErrorThrow(TC_ADDR_RANGE, __LINE__, UnitFile(), nullptr);
    }
  }
  uint32_t NumBlocksProgGet() override { return std::min(m_dev_blocks, m_img_blocks); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  bool BadBlocksReadNotify() override {
    m_failed = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // The highest selected data block decides: the skip rule only grows.
    uint32_t last = NumBlocksProgGet();
    while (last > 0 &&
           !(m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, last - 1) && PartitionOf(last - 1) < kParts)) {
      --last;
    }
    if (last == 0) return false;
    // Its partition and every one before it in the image: the highest position among their data.
    uint32_t blk = 0;
    uint32_t highest = 0;
    for (uint32_t j = 0; j < kParts; ++j) {
      if (!IsPartitionUsed(j) || m_dwDataBlks[j] == 0 || m_dwDataStartBlk[j] >= last) continue;
      const uint32_t b = std::min(last - 1, m_dwDataStartBlk[j] + m_dwDataBlks[j] - 1);
      if (Position(b, j) < highest) continue;
      highest = Position(b, j);
      blk = b;
    }
    const uint16_t active = ::ActiveDUTMaskGet();
    bool stop = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0) continue;
      const uint64_t p = bbmcore::SkipWalk(m_bad_blk_list_p[i], m_bad_blk_cnt[i], highest, 0);
      if (p < m_dev_blocks) continue;
      OverRange(blk, i, static_cast<uint32_t>(std::min<uint64_t>(p, 0xFFFFFFFFu)));
      m_failed = static_cast<uint8_t>(m_failed | (1u << i));
      if (FailSocket(i, 0, nullptr) == 0) stop = true;
    }
    return stop;
  }

  ~BBMgr_MTK_MTD_MP() override { platform::kernel::DebugPrintf("BBMgr_MTK_MTD_MP: dtor\n"); }

  bool IsPartitionUsed(uint32_t j) const { return m_dwPhyStartBlk[j] != 0xFFFFFFFFu; }

  uint32_t m_dwPhyStartBlk[kParts]{};
  uint32_t m_dwDataStartBlk[kParts]{};
  uint32_t m_dwDataBlks[kParts]{};

 private:
  // The first used partition holding image block `blk`; kParts: none.
  uint32_t PartitionOf(uint32_t blk) const {
    for (uint32_t j = 0; j < kParts; ++j) {
      if (IsPartitionUsed(j) && m_dwDataStartBlk[j] <= blk && blk - m_dwDataStartBlk[j] < m_dwDataBlks[j]) return j;
    }
    return kParts;
  }
  uint32_t Position(uint32_t blk, uint32_t j) const { return blk - m_dwDataStartBlk[j] + m_dwPhyStartBlk[j]; }
  // The operator reads socket numbers, as on every other line of the log.
  void OverRange(uint32_t blk, uint32_t dut, uint32_t phys) const {
    EventLogF("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n", static_cast<int>(blk),
              static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(phys), static_cast<int>(m_dev_blocks));
  }
  // Data no part could hold, or two partitions over the same blocks (each
  // page of the overlap would be programmed twice), are refused before any
  // selection.
  void CheckLayout() const {
    for (uint32_t j = 0; j < kParts; ++j) {
      if (!IsPartitionUsed(j) || m_dwDataBlks[j] == 0) continue;
      if (uint64_t{m_dwPhyStartBlk[j]} + m_dwDataBlks[j] > m_dev_blocks)
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition %d passes the device: %d data blocks from block %d of %d.",
               static_cast<int>(j), static_cast<int>(m_dwDataBlks[j]), static_cast<int>(m_dwPhyStartBlk[j]),
               static_cast<int>(m_dev_blocks));
      for (uint32_t k = 0; k < j; ++k) {
        if (!IsPartitionUsed(k) || m_dwDataBlks[k] == 0) continue;
        if (m_dwPhyStartBlk[k] < m_dwPhyStartBlk[j] + m_dwDataBlks[j] &&
            m_dwPhyStartBlk[j] < m_dwPhyStartBlk[k] + m_dwDataBlks[k])
          ErrorF(TC_JOB_SETUP, __LINE__, "Partition %d overlaps partition %d.", static_cast<int>(j),
                 static_cast<int>(k));
      }
    }
  }
  uint8_t m_failed = 0;  // sockets failed at set-up, bit i = DUT i
};

BBM_REGISTER_CLASS(213, "BBMgr_MTK_MTD_MP", BBMgr_MTK_MTD_MP)
