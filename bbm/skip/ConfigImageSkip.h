// Shape of the skip schemes that keep the target's configuration image
// (bbm/format/BlockRefConfigImage.h) in every socket's four highest good
// blocks: the image's copy of logical block N - 4 in the host's work space
// followed by one copy per socket, per-socket maps (skip rule below
// N - max, logical N - 1 .. N - 4 on the highest good blocks downward), the
// common patch (reserve pointer, bad-block count, region blocks) and the
// copies handed out as the first pages of the top four blocks. Each scheme
// adds its own fields and seals the chunks with its own code.
//
//   ConfigMapsTake()       the four maps (N words each) from host memory
//   ConfigReserveOff(all, lead)
//                          blocks N - max - lead .. N - 5 off, N - 3 .. N - 1
//                          on; `all`: every other block on as well; committed.
//                          553 when the image holds data in the reserve, or
//                          when the reserve would take block 0
//   ConfigLoad()           work space for five copies (545 "Work Space not
//                          large enough, check Database !!!"), the image's
//                          bytes at logical N - 4 (552 when it has fewer);
//                          answers the first byte that differs from the
//                          magic, 4 when it matches (kConfigNotLoaded after
//                          a host error that returned); reads the entries
//   ConfigMapsBuild()      the maps from the socket's bad-block list
//   ConfigPatch(dut)       the socket's copy: reserve pointer, count and
//                          every translated entry below N
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/format/BlockRefConfigImage.h"

class ConfigImageSkip : public BBMgr_Skip {
 public:
  static constexpr uint32_t kTopBlocks = 4;
  static constexpr uint32_t kConfigNotLoaded = 5;

  ConfigImageSkip(const BB_SCHEME_PARAMS& p, const char* unitFile, uint32_t pages, uint32_t chunkBytes)
      : BBMgr_Skip(p, unitFile),
        m_pBlockMap{},
        m_entry{},
        m_pWorkSpace(nullptr),
        m_config_pages(pages),
        m_chunk_bytes(chunkBytes) {}
  ~ConfigImageSkip() override;

  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // The top four logical blocks' first pages from the socket's copy.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  // Every device set starts again from the image's bytes.
  void NewDevicesNotify() override;

  uint32_t ConfigBytes() const { return m_config_pages * m_page_sz_bytes; }
  uint8_t* Copy(uint32_t dut) const { return m_pWorkSpace + (dut + 1) * ConfigBytes(); }

  uint32_t* m_pBlockMap[MAX_SOCKET_NUM];  // physical block per logical block, kNoBlock: none
  bbmformat::ConfigEntry m_entry[bbmformat::kConfigEntries];
  uint8_t* m_pWorkSpace;  // the image's configuration image, then one copy per socket

 protected:
  void ConfigMapsTake();
  void ConfigReserveOff(bool all, uint32_t lead);
  uint32_t ConfigLoad();
  void ConfigMapsBuild();
  void ConfigPatch(uint32_t dut);

  uint32_t m_config_pages;
  uint32_t m_chunk_bytes;
};
