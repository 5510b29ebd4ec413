// Scheme 326: i.MX6 boot images in the i.MX28 DBBT form at pages N and N + 4 ("iMX DBBT Starting Page #") of every
// boot-area block, the FCB check on page 0 of every FCB block, BCH-8 (ImxBootPartitionModel).
#pragma once
#include "bbm/controller/ImxBootPartitionModel.h"

class BBMgr_GMPF_NFC_IMX6_BBT : public ImxBootPartitionModel {
 public:
  static const ImxBootPolicy kPolicy;

  explicit BBMgr_GMPF_NFC_IMX6_BBT(const BB_SCHEME_PARAMS& p)
      : ImxBootPartitionModel(p, BBM_SRC_FILE("BBMgr_GMPF_NFC_IMX6_BBT"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_NFC_IMX6_BBT>(p); }
};
