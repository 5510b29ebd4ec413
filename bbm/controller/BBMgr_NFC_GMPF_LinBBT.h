// Scheme 160: sixteen partitions with skipping inside each, and a per-socket Linux MTD
// table in page 0 of every block of the last used partition, laid out as one i.MX NFC
// sector: the 2-bit map from page byte 0 (block b at byte b/4), "Bbt0" 01 FF at bytes
// 512 .. 517 (x16: 62 42 30 74 FF 01), the NFC Reed-Solomon code of bytes 0 .. 518 at
// 519 .. 527. The map fits one sector's data only: at most 2,048 blocks. A block is
// good when spare byte 0 or 53 (x16: word 0 or 5) is erased; bad blocks are zero-filled.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t kCapacityBlocks = 2048;

  explicit BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_PARAMS& p,
                                 const char* unitFile = BBM_SRC_FILE("BBMgr_NFC_GMPF_LinBBT"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_NFC_GMPF_LinBBT>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int FillBadBlocksWithZeros() override;
  int HasSpecialBBmark() override;
  SpecialBBmark* GetSpecialBBmark() override;
  ~BBMgr_NFC_GMPF_LinBBT() override;
  // Each DUT's map entry; a socket without a block gets kNoBlock.
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;

  void MapBlocks();
  bool IsPartitionUsed(uint32_t n) const { return m_dwPartStart[n] != 0xFFFFFFFFu; }

  uint32_t m_dwPartStart[16];
  uint32_t m_dwPartEnd[16];
  uint32_t m_dwPartLength[16];
  uint32_t m_dwPartSize[16];
  uint32_t m_dwPartBadCnt[MAX_SOCKET_NUM][16];
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  SpecialBBmark* m_pSpecialBBmark;
  uint32_t m_dwTableStart;  // first block whose page 0 carries the table; m_dev_blocks: none
  const char* m_pszLengthKey[16];
  const char* m_pszStartKey[16];
  const char* m_pszEndKey[16];
  uint8_t* m_pTablePage[MAX_SOCKET_NUM];
  bool m_bTableBuilt[MAX_SOCKET_NUM];  // this device set's table is in the buffer

 private:
  void BuildTable(uint32_t dut);
};
