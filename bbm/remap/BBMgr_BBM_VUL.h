// Scheme 300 "BBM VUL": sixteen partitions from the "VUL Partition N ..." settings,
// bad blocks skipped inside each partition (the partition core); within blocks 0 .. 339,
// the blocks from the "SO" partition up to the replacement (RGT) area, the partition
// after "RO", keep their numbers and a bad one is replaced by a good block of that
// area. Per socket a BBM page (bbm/format/BbmTablePage.h: the BBT and RGT of blocks
// 0 .. 339) goes to page 0 of every programmed block of the "MB" partition; their other
// pages stay unprogrammed. The two first blocks of the partition after "MB" (the IPL)
// must be good.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"

class BBMgr_BBM_VUL : public mpf::MpfScheme<BBMgr_BBM_VUL, BBMgr_Qualcomm> {
 public:
  static const mpf::MpfPolicy& kMpfPolicy;
  static constexpr uint32_t kParts = 16;

  explicit BBMgr_BBM_VUL(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_BBM_VUL")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_BBM_VUL>(p); }

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_BBM_VUL() override;

  // Each returns true when a socket report was answered 0.
  bool MapBlocks();
  bool MakeBBTRGTAndMap();
  void GenBBTPage();
  uint8_t CheckIPLIsBad() const;
  bool IsPartitionUsed(uint32_t p) const { return m_dwPartStart[p] != mpf::kUnused; }
  mpf::PartitionView View();

  uint32_t m_dwPartStart[kParts] = {};
  uint32_t m_dwPartEnd[kParts] = {};
  uint32_t m_dwPartSize[kParts] = {};    // image blocks at the partition's start
  uint32_t m_dwPartID[kParts] = {};      // "MB", "SO", "RO" or another code
  uint32_t m_dwPartLength[kParts] = {};  // End - Start + 1
  uint32_t m_dwPartBadCnt[MAX_SOCKET_NUM][kParts] = {};
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
  uint8_t* m_pBBMPage[MAX_SOCKET_NUM] = {};   // main and spare area of each socket's BBM page
  SpecialBBmark* m_pSpecialBBmark = nullptr;  // none: the engine's own marks
  int m_nMB = -1;
  int m_nIPL = -1;
  int m_nSO = -1;
  int m_nRGT = -1;

 private:
  uint8_t m_bbt[MAX_SOCKET_NUM][340] = {};
  uint16_t m_rgt[MAX_SOCKET_NUM][340] = {};
};
