// Scheme 267 "Skip Ibrel": the skip rule across the whole part, and page 0 of
// block 0 on each socket a partition header telling the target's boot loader
// where nine partitions ("QMP Partition 1 ..." to "... 9 ...", in blocks)
// physically lie on that socket, its four main-area sectors sealed with BCH-8
// (bch_ecc) in the spare. Blocks between the partitions' data are left
// unprogrammed.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_Ibrel : public BBMgr_Skip {
 public:
  static constexpr uint32_t kPartitions = 16;
  static constexpr uint32_t kNamed = 9;  // partitions the header describes
  static constexpr uint32_t kHeadBytes = 428;

  explicit BBMgr_Skip_Ibrel(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_Ibrel>(p); }
  ~BBMgr_Skip_Ibrel() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  // Every socket's header from its translation of the partitions.
  void GenerateHead();

  uint32_t m_start[kPartitions] = {};
  uint32_t m_end[kPartitions] = {};
  uint32_t m_length[kPartitions] = {};
  uint32_t m_gap[kPartitions] = {};
  uint32_t m_size[kPartitions] = {};  // End - Start + 1, for the table checks
  uint32_t m_block_bytes = 0;
  uint8_t* m_pHead = nullptr;             // kHeadBytes per socket, host memory
  uint8_t* m_pPage[MAX_SOCKET_NUM] = {};  // device page + 100 bytes each
};
