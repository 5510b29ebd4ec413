// Shape of the skip-style schemes that sit directly on BadBlockMgr with the
// skip rule of their own (rather than BBMgr_Skip's): a constexpr SkipPolicy
// record names the unit's file (host errors), its destructor line and its
// rule, and SkipScheme<policy> provides what such a class shares with
// BBMgr_Skip:
//   - BlockNumTranslate(log, phys) = the three-argument form with start 0;
//   - the added virtual BlockNumTranslate(log, phys, start) = SkipRuleTranslate
//     with the record's rule (error 40 under the record's file);
//   - NumBlocksProgGet = SkipProgBlocks, NumBlocksReadGet = NumBlocksProgGet
//     (virtual, so a class limiting the program count limits reads too);
//   - the destructor's debug line.
// A scheme class derives from SkipScheme<its record> and overrides only what
// its own behaviour adds; it is built and registered as every scheme is
// (Construct = New<T>, BBM_REGISTER_CLASS).
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/core/SkipRule.h"
#include "platform/kernel.h"

namespace bbmcore {

struct SkipPolicy {
  const char* file;  // "..\<unit>"
  const char* dtor;  // debug line of the destructor
  SkipRule rule;
};

template <const SkipPolicy& S>
class SkipScheme : public BadBlockMgr {
 public:
  explicit SkipScheme(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, S.file) {}
  ~SkipScheme() override { platform::kernel::DebugPrintf("%s", S.dtor); }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { BlockNumTranslate(log, phys, 0); }
  uint32_t NumBlocksProgGet() override { return SkipProgBlocks(*this); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
    SkipRuleTranslate(*this, S.rule, log, phys, start);
  }

 protected:
  // Host error under this unit's file; does not return.
  void Raise(uint32_t code, uint16_t line, const char* text) const {
    m_flashapi_p->ErrorThrow(code, line, S.file, text);
  }
};

}  // namespace bbmcore
