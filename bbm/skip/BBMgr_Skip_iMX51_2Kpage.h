// Scheme 197 "Skip_iMX51_2Kpage": skipping inside partitions given by byte
// address ("SMP Partition ..."), and on every socket the Linux MTD bad-block
// table of that socket's bad blocks in page 0 of the two highest blocks
// (mirror "1tbB" in N-2, main "Bbt0" in N-1), laid out for the i.MX51
// controller with Bch4M13 per 528-byte chunk.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
 public:
  static constexpr uint32_t kMaxPartitions = 16;

  explicit BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_iMX51_2Kpage>(p); }
  ~BBMgr_Skip_iMX51_2Kpage() override;

  int Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  static void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity);

  struct Partition {
    uint32_t start;   // first block
    uint32_t end;     // last block; kNoBlock when the partition ends inside block 0
    uint32_t length;  // blocks programmed from start
  };
  uint32_t m_PartitionCount = 0;
  Partition m_Partitions[kMaxPartitions] = {};
  uint32_t* m_pMap[MAX_SOCKET_NUM] = {};  // physical block of each logical block, host memory
  uint8_t* m_pTables = nullptr;           // per socket: mirror page, then main page

 private:
  uint8_t* Table(uint32_t dut, bool mirror) const { return m_pTables + (2 * dut + (mirror ? 0 : 1)) * m_page_sz_bytes; }
  void ReadPartitions();
  void SelectBlocks();
  void BuildTables();
};
