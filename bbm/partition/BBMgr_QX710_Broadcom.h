// Scheme 86 "BroadCom XOR Remapping": the sixteen partitions of scheme 26
// numbered in a system view of the part, whose byte addresses are the
// device's XOR 0x1FC00000 less a start offset; bad blocks are skipped in
// that view and every placed block is converted back to its device block.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"

class BBMgr_QX710_Broadcom : public mpf::MpfScheme<BBMgr_QX710_Broadcom, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static const mpf::MpfPolicy& kMpfPolicy;

  explicit BBMgr_QX710_Broadcom(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QX710_Broadcom>(p); }

  int Initialize() override;
  int HasSpecialBBmark() override { return 0; }  // the engine's own marks
  ~BBMgr_QX710_Broadcom() override;

  // Converts each socket's bad blocks into the system view, sorted, then walks.
  void MapBlocks();

  uint32_t ToSystem(uint32_t device) const;
  uint32_t ToDevice(uint32_t system) const;

  uint32_t m_dwStartOffset;
  uint32_t* m_pdwXorBadList[MAX_SOCKET_NUM];  // host memory
  uint32_t m_dwXorBadCnt[MAX_SOCKET_NUM];

 private:
  uint32_t BlockBytes() const { return m_page_size * m_dev_word_size * m_pages_per_blk; }
  void StartOffsetSet();
};
