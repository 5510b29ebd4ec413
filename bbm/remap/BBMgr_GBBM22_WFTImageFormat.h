// Scheme 95 "GBBM v2.2 for WFT Image Format": the XSR pool of version 2.2 (bbm/format/
// XsrPoolControlBlock.h) with six system blocks after the data blocks (logical D ..
// D + 5: R0, R1, UPCB#1, UPCB#2, LPCB#1, LPCB#2), a partition page of "NumOfPartEntry"
// entries, an EPIA page ("EPIAID", "EPIASize", "EPIAInf1", "EPIAInf2"), a second
// unlocked header, and maps of up to four segments (254 entries). The 28 page images
// lie in the host work space.
//
// System pages (others 0xFF):
//   512 words x8   UPCB#1 0-1 header, 4.. map; LPCB#1 0-1 header, 2-3 partition, 4.. map
//   512 words x16  the images with their first 512 bytes repeated: UPCB#1 0 header,
//                  2-3 map; LPCB#1 0 header, 1 partition, 2-3 map
//   1,024 words    UPCB#1 0 [hdr, hdr, FF, FF], 1 [map 0, 0, 1, 1]; LPCB#1 0 [hdr, hdr,
//                  partition x 2], 1 [map 0, 0, 1, 1]
//   2,048 words x8 as 1,024 words, with the EPIA page in sectors 2-3 of UPCB#1 page 0,
//                  and UPCB#2 as UPCB#1 with the second unlocked header
// Every composed sector that is not 0xFF carries its complemented 3-byte code at
// bytes 8..10 of its spare segment.
//
// Scheme 112 (BBMgr_GBBM22_ZELV) is this class with its own texts that rebuilds the
// pool and pages (quietly, for the sockets served at the scan) whenever logical block
// 0, page 0 is asked for.
#pragma once
#include "bbm/remap/XsrScheme.h"

struct Gbbm22Variant {
  const char* unitFile;
  const char* ctorText;
  const char* dtorText;
  bool rebuildAtFirstPage;
};

class BBMgr_GBBM22_WFTImageFormat : public XsrScheme {
 public:
  static const Gbbm22Variant kVariant;
  explicit BBMgr_GBBM22_WFTImageFormat(const BB_SCHEME_PARAMS& p, const Gbbm22Variant& variant = kVariant);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GBBM22_WFTImageFormat>(p); }

  int Initialize() override;
  uint32_t NumBlocksProgGet() override { return m_pool.dataBlocks + 6; }
  uint32_t NumBlocksReadGet() override { return m_pool.dataBlocks; }
  void ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  ~BBMgr_GBBM22_WFTImageFormat() override;
  bool PCBBufferGenerate() override;

  void InitializePartInfo();

  const Gbbm22Variant& m_variant;
  uint32_t m_EPIAID = 0;
  uint32_t m_EPIASize = 0;
  char m_EPIAInf[2][xsr::kEpiaTextBytes + 1] = {};
  bool m_EPIAGiven[2] = {};
  uint32_t m_NumOfPartEntry = 0;
  uint32_t m_dwDevicePartitionID[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionAttribute[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionStart[xsr::kMaxPartitions] = {};
  uint32_t m_dwDevicePartitionLength[xsr::kMaxPartitions] = {};
  xsr::Partition m_table[xsr::kMaxPartitions] = {};
  uint8_t* m_images[7][MAX_SOCKET_NUM] = {};  // special_block 0 .. 6, in the host work space

 private:
  uint8_t* Serve(uint32_t dut, uint32_t k, uint32_t page);
};
