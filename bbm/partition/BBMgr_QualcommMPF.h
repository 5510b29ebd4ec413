// Scheme 26: up to sixteen partitions from the "QMP Partition N ..."
// settings; the gaps between the data runs are left out of the program map,
// and the special bad-block mark comes from the mark settings.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"

class BBMgr_QualcommMPF : public mpf::MpfScheme<BBMgr_QualcommMPF, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static const mpf::MpfPolicy& kMpfPolicy;

  explicit BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_QualcommMPF"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QualcommMPF>(p); }

  int Initialize() override;
  ~BBMgr_QualcommMPF() override;
};
