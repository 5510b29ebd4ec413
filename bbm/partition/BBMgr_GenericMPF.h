// Scheme 116: the sixteen partitions of scheme 26, with the program map made
// by selecting each partition's data and a fixed mark for small pages. Base
// of schemes 114 and 129 and of controller-layout schemes.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"

class BBMgr_GenericMPF : public mpf::MpfScheme<BBMgr_GenericMPF, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static const mpf::MpfPolicy& kMpfPolicy;

  explicit BBMgr_GenericMPF(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_GenericMPF"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GenericMPF>(p); }

  int Initialize() override;
  int HasSpecialBBmark() override;  // small pages only
  ~BBMgr_GenericMPF() override;
};
