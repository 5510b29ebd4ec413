// Shape of the Mode4 and Mode5 skip schemes: the image one good block higher
// than plain skipping (logical a on good block a + D + 1, D the optional
// "device blocks offset"), and with D = 0 a table block T whose every page
// is the socket's ModeBbtPage, placed in the socket's first good block.
// The two differ in the table's tag and count field, in how many blocks
// they program and in that Mode5 selects T for programming and erasing.
//
// Set-up checks of this system's own: D with no block left for the image and
// a list too long for the page are refused with 553; with a table, the
// part's image blocks must reach T and T must be selected for programming
// (553 otherwise), so a job never passes without its tables; a socket whose
// good blocks cannot hold the table and every selected data block is failed
// alone at set-up (its blocks past the end are then not asked of it).
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/format/ModeBbtPage.h"

struct ModeTablePolicy {
  const char* file;
  const char* dtor;
  bbmformat::ModeBbtKind kind;
};

class ModeTableSkip : public BBMgr_Skip {
 public:
  ModeTableSkip(const BB_SCHEME_PARAMS& p, const ModeTablePolicy& policy);
  ~ModeTableSkip() override;

  int Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  uint8_t* m_pTable[MAX_SOCKET_NUM] = {};  // each socket's table page
  uint32_t m_offset = 0;                   // "device blocks offset"

 private:
  bool Mode5() const { return m_policy.kind == bbmformat::ModeBbtKind::kMode5; }
  // Blocks left for the image: N - D - M (0 when none).
  uint32_t Room() const;
  bool HasTable() const { return m_offset == 0; }
  uint32_t TableBlock() { return NumBlocksProgGet() - 1; }

  const ModeTablePolicy& m_policy;
};
