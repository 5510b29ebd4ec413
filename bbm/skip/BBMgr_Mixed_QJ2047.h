// Scheme 287 "BBM Mixed QJ2047": a device image in typed partitions from
// the 256 "QJ2047 Partition %d Attribute" settings (type in bits 31-24):
// boot-loader copies in blocks 1-3, each behind its header page; a RAW
// persistence partition of three blocks that slides past bad blocks; RSC
// partitions (25-block windows) and ARM DSP instances (80-block windows) in
// which bad blocks are skipped; per socket an information page of where each
// partition lies, in the last page of block 0 and page 0 of the RAW start
// block; the top "MON: Number of Reserved blocks" blocks kept free.
//
// Set-up checks beyond the Part's: more than 3 boot-loader partitions, more
// than 2 DSP instances, a type beyond its kind's count, or a table without
// an RSC or a DSP partition: 553; "bootHeaderVersion" and "StartBootAddr"
// are required; an image holding data in the reserved pool, or a pool that
// would take block 0 or the RAW start block: 553. A boot block bad on a
// socket translates to itself and gets no data there; so does a block a
// RAW, RSC or DSP window slid onto, and a socket whose image holds data in
// such a block fails alone.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_Mixed_QJ2047 : public BadBlockMgr {
 public:
  static constexpr uint32_t kMaxPartitions = 256;
  static constexpr uint32_t kMaxBoot = 3;
  static constexpr uint32_t kMaxRsc = 48;
  static constexpr uint32_t kMaxDsp = 2;
  static constexpr uint32_t kHeaderWords = 128;
  static constexpr uint32_t kRscWindow = 25;
  static constexpr uint32_t kDspWindow = 80;

  struct Part {
    uint32_t startBlk = 0;
    uint32_t startPage = 0;
    uint32_t sizeBytes = 0;
    uint32_t sizePages = 0;
    uint32_t endBlk = 0;
    uint32_t attr = 0;  // RSC: bits 23-0 of the attribute
  };

  explicit BBMgr_Mixed_QJ2047(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Mixed_QJ2047")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Mixed_QJ2047>(p); }
  ~BBMgr_Mixed_QJ2047() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }
  bool BadBlocksReadNotify() override;
  int BBMDisturbBlankCheck() override { return 1; }
  // True when the host answered a socket's failure with stop.
  bool MapBlocks();

  uint32_t m_Reserved = 16;
  uint32_t m_BootHeaderVersion = 0;
  uint32_t m_StartBootAddr = 0;
  uint32_t m_BootCount = 0, m_RscCount = 0, m_DescCount = 0, m_DspCount = 0, m_SecondCount = 0;
  bool m_HasRaw = false;
  uint32_t m_RawStart = 0;  // S
  Part m_Boot[kMaxBoot];
  Part m_Rsc[kMaxRsc];
  Part m_Desc[kMaxRsc];
  Part m_Dsp[kMaxDsp];
  Part m_Second[kMaxDsp];
  uint32_t m_DspChecksum[kMaxDsp] = {};
  uint32_t m_RawWinStart[MAX_SOCKET_NUM] = {};
  uint32_t* m_pMap[MAX_SOCKET_NUM] = {};
  uint8_t* m_pInfoPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_pHeaderPage[MAX_SOCKET_NUM] = {};  // [k]: boot-loader partition k's header page

 private:
  // Whether `blk` lies in the first RSC window or a DSP window (bounds included).
  bool InDataWindow(uint32_t blk) const;
  // Socket `dut` has no data for logical `blk` (a bad boot block, or a block
  // its RAW, RSC or DSP window slid onto).
  bool LeftOut(uint32_t dut, uint32_t blk) const;
  // A block past an RSC or DSP window that the window's bad blocks pushed its
  // last blocks onto, on socket `dut`.
  bool SlidOnto(uint32_t dut, uint32_t blk) const;
  // Whether `blk` is one a window or the RAW partition maps itself.
  bool InOwnWindow(uint32_t blk) const;
  void BuildHeaders();
  void BuildInfoPage(uint32_t dut);
  uint32_t DspEnd() const { return m_DspCount == 0 ? 0 : m_Dsp[m_DspCount - 1].startBlk + kDspWindow; }
};
