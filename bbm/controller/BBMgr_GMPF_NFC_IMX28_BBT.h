// Scheme 281: i.MX28 boot images: the i.MX28 DBBT form in pages 0 and 4 of the DBBT blocks, the FCB check on block 0
// page 0, BCH-8 (ImxBootPartitionModel).
#pragma once
#include "bbm/controller/ImxBootPartitionModel.h"

class BBMgr_GMPF_NFC_IMX28_BBT : public ImxBootPartitionModel {
 public:
  static const ImxBootPolicy kPolicy;

  explicit BBMgr_GMPF_NFC_IMX28_BBT(const BB_SCHEME_PARAMS& p)
      : ImxBootPartitionModel(p, BBM_SRC_FILE("BBMgr_GMPF_NFC_IMX28_BBT"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_NFC_IMX28_BBT>(p); }
};
