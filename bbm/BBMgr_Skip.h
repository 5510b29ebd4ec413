// Scheme 1: each socket's logical blocks on its good blocks in order, and
// the base of the skip-style schemes.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  explicit BBMgr_Skip(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_Skip"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip>(p); }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;  // start 0
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Skip() override;
  // First slot after the base's: the skip rule from `start`; error 40 when a
  // result leaves the device on any DUT, active or not.
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start);

 protected:
  // For classes that program more logical blocks than N - max: the walk
  // raises error 40 (under this unit's file) only for an active socket, and
  // FailShortSockets, called after the base checks, fails alone each socket
  // whose good blocks cannot hold every block up to the highest selected one
  // below NumBlocksProgGet. True when the host answered a report with stop.
  void ActiveSocketsTranslate(uint32_t log, uint32_t* phys, uint32_t start);
  bool FailShortSockets();
};
