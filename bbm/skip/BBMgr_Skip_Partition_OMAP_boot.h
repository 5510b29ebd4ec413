// Scheme 120 "Skip with Partition style" (BBMgr_SkipMPF_OMAP): up to 16
// partitions given in pages ("SMP Partition Number", "SMP Partition N
// Start/End/Length"), bad blocks skipped inside each partition; the first
// partition is a boot area whose blocks but the last each carry a copy of
// image block 0, the last left free as a spare. Blocks outside the data runs
// are not programmed; a socket whose partition runs out of good blocks is
// failed alone and gets no data for the blocks that do not fit. Image block
// 0 is copied once into the host's work space, which must hold a block (545).
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/partition/MpfCore.h"

class BBMgr_SkipMPF_OMAP : public mpf::MpfScheme<BBMgr_SkipMPF_OMAP, BBMgr_Skip>, public mpf::MpfPageMembers<16> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kSmpPages;

  explicit BBMgr_SkipMPF_OMAP(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_Partition_OMAP_boot")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SkipMPF_OMAP>(p); }
  ~BBMgr_SkipMPF_OMAP() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  // The scheme reads the engine's own marks.
  int HasSpecialBBmark() override { return 0; }
  SpecialBBmark* GetSpecialBBmark() override { return nullptr; }

  uint8_t* m_pBlock0 = nullptr;  // image block 0, in the host's work space
};
