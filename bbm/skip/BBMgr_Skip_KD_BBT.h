// Scheme 227 "Skip_KD_BBT": skipping, and on every socket a two-copy
// headered bad-block table (header page and two-bit map page) in pages 0
// and 1 of the socket's highest good block (copy 0) and the next good block
// below (copy 1); with "Hardware ECC" 0 each 256-byte run of the table pages
// carries its 2-byte Hamming code in spare bytes 0-15.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_KD_BBT : public BBMgr_Skip {
 public:
  static constexpr uint32_t kWorkBytes = 4 * 4 * 2112;  // per socket four table pages

  explicit BBMgr_KD_BBT(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_KD_BBT>(p); }
  ~BBMgr_KD_BBT() override;

  int Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;

  static void NAND_m_Ecc1Calculate(const uint8_t* data, uint8_t* out, uint32_t length);

  uint32_t* m_pMap[MAX_SOCKET_NUM] = {};  // physical block of each logical block, host memory
  uint8_t* m_pWork = nullptr;             // the host's work space: the table pages
  uint32_t m_HardwareEcc = 0;

 private:
  // Socket `dut`'s page: copy 0 (main, logical N - 1) or 1 (logical N - 2),
  // header (0) or map (1).
  uint8_t* TablePage(uint32_t dut, uint32_t copy, uint32_t which) const {
    return m_pWork + ((4 * dut + 2 * copy + which) * m_page_sz_bytes);
  }
  void FillPages();
};
