// Scheme 134 "Skip_MX31": Skip below the reserve, and the image's top four
// logical blocks on every socket's four highest good blocks, whose first
// eight pages carry the target's configuration image patched per socket
// (reserve pointer, bad-block count, region blocks) and re-sealed with the
// i.MX31 controller's Hamming code.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/format/BlockRefConfigImage.h"

class BBMgr_Skip_MX31 : public BBMgr_Skip {
 public:
  static constexpr uint32_t kChunkBytes = 528;

  explicit BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MX31>(p); }
  ~BBMgr_Skip_MX31() override;

  int Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;

  uint32_t ConfigBytes() const { return bbmformat::kConfigImagePages * m_page_sz_bytes; }

  uint32_t* m_pBlockMap[MAX_SOCKET_NUM];  // physical block per logical block, kNoBlock: none
  bbmformat::ConfigEntry m_entry[bbmformat::kConfigEntries];
  // The host's work space: the configuration image as the job's image has
  // it, then one copy per socket (DUT order).
  uint8_t* m_pWorkSpace;

 private:
  uint8_t* Copy(uint32_t dut) const { return m_pWorkSpace + (dut + 1) * ConfigBytes(); }
};
