// Scheme 325: i.MX6 boot images with BCH-8: the i.MX6 DBBT form in pages 0 and 4 of the DBBT blocks, "QMP Partition N
// Attribute" required (ImxBootPartitionModel).
#pragma once
#include "bbm/controller/ImxBootPartitionModel.h"

class BBMgr_Skip_DBBT_MPF_BCH8_iMX6 : public ImxBootPartitionModel {
 public:
  static const ImxBootPolicy kPolicy;

  explicit BBMgr_Skip_DBBT_MPF_BCH8_iMX6(const BB_SCHEME_PARAMS& p)
      : ImxBootPartitionModel(p, BBM_SRC_FILE("BBMgr_Skip_DBBT_MPF_BCH8_iMX6"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_DBBT_MPF_BCH8_iMX6>(p); }
};
