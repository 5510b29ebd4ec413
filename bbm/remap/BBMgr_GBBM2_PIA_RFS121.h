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
#include "bbm/remap/XsrScheme.h"

// What schemes 172 (bbm/remap/BBMgr_ADI_XSR.h) and 262 (bbm/remap/
// BBMgr_Samsung_GBBM2_XSR.h) change of this layout.
struct PiaVariant {
  const char* unitFile;
  xsr::Version version;  // kV2: three system blocks UPCB#1, UPCB#2, LPCB
  uint32_t partitionVersion;
  uint32_t lockedPartner;  // system block the locked header names (LPCB#1, LPCB#2, LPCB)
  uint32_t lockedFrom;     // listed blocks below it are in no map and get no replacement
  bool countAllRead;       // m_partition_num: the entries read (else 1 + those with a start)
  bool emptyMapSectors;    // large map pages end in two sectors of the empty map image
  bool readSystemBlocks;   // read jobs also read the system blocks
  bool partiOnZeros;       // partition page "PARTI" on a main area of 0x00
  const uint8_t* lockedMapHeader;
  // 16-bit pages of 2,048 main bytes: marker sectors after the unlocked header and the
  // 16-bit word code of every sector handed over; 2,048 words "Under development.".
  bool wordCodes;
  bool debugLines;  // "OK1\n" around the partition scan and a debug line per entry read
  xsr::SpareRules spare;
};

class BBMgr_GBBM2_PIA_RFS121 : public XsrScheme {
 public:
  static const PiaVariant kVariant;
  explicit BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& p, const PiaVariant& variant = kVariant)
      : XsrScheme(p, variant.unitFile, variant.version), m_variant(variant) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GBBM2_PIA_RFS121>(p); }

  int Initialize() override;
  uint32_t NumBlocksProgGet() override { return m_pool.dataBlocks + xsr::PoolControlBlocks(m_pool.version); }
  uint32_t NumBlocksReadGet() override { return m_variant.readSystemBlocks ? NumBlocksProgGet() : m_pool.dataBlocks; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override;
  void ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  ~BBMgr_GBBM2_PIA_RFS121() override;
  bool PCBBufferGenerate() override;

  void InitializePartInfo();
  void GetECC(const uint8_t* data, uint8_t* code);

  const PiaVariant& m_variant;
  uint32_t m_dwDevicePartitionID[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionAttribute[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionStart[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionLength[xsr::kMaxPartitions] = {};
  uint8_t m_partition_num = 0;
  xsr::Partition m_table[xsr::kMaxPartitions] = {};
  // Per DUT, the images special_block 0 .. 4, then the empty map image and the marker
  // sector's image.
  uint8_t* m_images[7][MAX_SOCKET_NUM] = {};

 protected:
  void AllocatePages();
  uint8_t* ComposeLarge(uint32_t dut, uint32_t k, uint32_t page);
  uint8_t* ComposeWide(uint32_t dut, uint32_t k, uint32_t page);
};
