// Scheme 115: P partitions numbered from 0 ("QMP Max Partitions") behind a
// header of whole image blocks ("QMP Data Offset") that is not programmed.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"

class BBMgr_QualcommMPF_21 : public mpf::MpfScheme<BBMgr_QualcommMPF_21, BBMgr_Qualcomm>, public mpf::Mpf21Members {
 public:
  static const mpf::MpfPolicy& kMpfPolicy;

  explicit BBMgr_QualcommMPF_21(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_QualcommMPF_21"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QualcommMPF_21>(p); }

  int Initialize() override;
  ~BBMgr_QualcommMPF_21() override;
};
