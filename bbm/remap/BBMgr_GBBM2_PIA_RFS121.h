// Scheme 77 "Samsung GBBM2.2 For PIA File": the XSR pool of scheme 33 with the six
// version 2.2 system blocks (logical D .. D + 5: R0, R1, UPCB#1, UPCB#2, LPCB#1,
// LPCB#2), single-segment maps of at most 127 entries, a partition-information page
// from the "Partition N ID/Attribute/Start/Length" settings (the first missing key
// ends the table), a locked header naming LPCB#1 itself, and on pages of 1,024 or
// 2,048 main words the 4-byte code of each sector's image in its spare segment.
//
// System pages, 512 words x8: UPCB#1 pages 0-1 unlocked header, 4.. unlocked map;
// LPCB#1 pages 0-1 locked header, 2-3 partition page, 4.. locked map; the rest 0xFF.
// 512 words x16: the same images composed with their first 512 bytes repeated at 512
// (UPCB#1 page 0 header, 2-3 map; LPCB#1 page 0 header, 1 partition page, 2-3 map).
// 1,024 or 2,048 words: UPCB#1 page 0 [header, header, FF, FF], page 1 [map, map, map
// header only x 2]; LPCB#1 page 0 [header, header, partition page x 2], page 1 as
// UPCB#1's with the locked map.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/remap/XsrPool.h"

// What scheme 172 (bbm/remap/BBMgr_ADI_XSR.h) changes of this layout.
struct PiaSpec {
  const char* unitFile;
  uint32_t partitionVersion;
  uint32_t lockedPartner;  // system block the locked header names: 4 LPCB#1, 5 LPCB#2
  uint32_t lockedFrom;     // listed blocks below it are in no map and get no replacement
  bool countAllRead;       // m_partition_num: the entries read (else 1 + those with a start)
  bool emptyMapSectors;    // large map pages end in two sectors of the empty map image
  xsr::SpareRules spare;
};

class BBMgr_GBBM2_PIA_RFS121 : public BadBlockMgr {
 public:
  static const PiaSpec kSpec;
  explicit BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& p, const PiaSpec& policy = kSpec)
      : BadBlockMgr(p, policy.unitFile), m_spec(policy), m_data_width(p.data_width) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GBBM2_PIA_RFS121>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_pool.dataBlocks + 6; }
  uint32_t NumBlocksReadGet() override { return m_pool.dataBlocks + 6; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }
  ~BBMgr_GBBM2_PIA_RFS121() override;
  virtual bool PCBBufferGenerate();
  virtual bool CalculateReplacementBlks();

  void InitializePartInfo();
  void GetECC(const uint8_t* data, uint8_t* code);

  const PiaSpec& m_spec;
  uint8_t m_data_width = 0;
  xsr::XsrPool m_pool;
  uint32_t m_dwDevicePartitionID[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionAttribute[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionStart[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionLength[xsr::kMaxPartitions] = {};
  uint8_t m_partition_num = 0;
  xsr::Partition m_table[xsr::kMaxPartitions] = {};
  uint32_t m_page_bytes = 0;
  // Per DUT, the images special_block 0 .. 5 (5: the empty map image).
  uint8_t* m_images[6][MAX_SOCKET_NUM] = {};
  uint8_t* m_compose[MAX_SOCKET_NUM] = {};
  uint8_t* m_blank[MAX_SOCKET_NUM] = {};  // [0] only: the 0xFF page of every socket

 protected:
  void AllocatePages();
  uint8_t* ComposeLarge(uint32_t dut, uint32_t k, uint32_t page);
  uint8_t* ComposeWide(uint32_t dut, uint32_t k, uint32_t page);
};
