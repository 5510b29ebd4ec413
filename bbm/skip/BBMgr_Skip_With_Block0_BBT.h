// Scheme 307 "Skip With Block0 BBT": image block 0 in block 0, blocks 1-4
// left alone, the rest skipping from block 5. The first pages of block 0
// carry, per socket, the bad-block count and a byte map of every block (0xA5
// bad, 0xFF good) across their data areas in the boot ROM's raw layout (12
// metadata bytes, then four chunks of 512 data and 13 parity bytes), every
// chunk re-sealed with the 8-error BCH code over GF(2^13) (bbm/codec/Bch8m3.h).
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_With_Block0_BBT : public BBMgr_Skip {
 public:
  static constexpr uint32_t kMetaBytes = 12;
  static constexpr uint32_t kChunkData = 512;
  static constexpr uint32_t kParityBytes = 13;
  static constexpr uint32_t kStreamHead = 28;  // image bytes 0-23, then the count
  static constexpr uint32_t kDataStart = 5;    // first block of logical 1 on

  explicit BBMgr_Skip_With_Block0_BBT(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_With_Block0_BBT>(p); }
  ~BBMgr_Skip_With_Block0_BBT() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  // The skip rule from `start`; error 40 only for a result past the device
  // on an active socket (one that cannot hold the image is failed at set-up).
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;

  // The four chunk parities of one raw page.
  void GenECC4WholePage(uint8_t* page) const;

  uint8_t* m_pByteMap[MAX_SOCKET_NUM] = {};  // N + 16 bytes each
  uint8_t* m_pPages[MAX_SOCKET_NUM] = {};    // m_BBTPages pages + 100 bytes each
  uint32_t m_BBTPages = 0;
  bool m_parity = false;

 private:
  uint32_t Chunks() const { return m_mainarea_sz_bytes / kChunkData; }
  uint32_t ChunkAt(uint32_t k) const { return kMetaBytes + k * (kChunkData + kParityBytes); }
};
