// Scheme 114 "X-Loader Skip": scheme 116 under its own id and class. It adds
// nothing, so every host error it raises comes from the generic unit's code and
// names that unit's file.
#include "bbm/partition/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
 public:
  explicit BBMgr_XLoader_Skip(const BB_SCHEME_PARAMS& p) : BBMgr_GenericMPF(p, BBM_SRC_FILE("BBMgr_GenericMPF")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_XLoader_Skip>(p); }
};

BBM_REGISTER_CLASS(114, "BBMgr_X-Loader_Skip", BBMgr_XLoader_Skip)
