// Scheme 174 "Bremmick NAND": a reserve pool of the top "BB: max allowed" + 5 blocks.
// Per socket the five highest good blocks hold three copies of a bad-block table and
// two of a block map (bbm/format/BremmickTables.h) on logical blocks D - 5 .. D - 1
// (D = image blocks - max), each table page with the 3-byte code of every sector in
// its spare from byte 40 (bbm/codec/ReservedAreaEcc.h); each bad data block takes the
// lowest good pool block still free. The scheme hands the engine's scan its own mark
// table ("Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks").
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/core/ReservePool.h"

class BBMgr_Bremmick_NAND : public BadBlockMgr {
 public:
  explicit BBMgr_Bremmick_NAND(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Bremmick_NAND")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Bremmick_NAND>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int HasSpecialBBmark() override { return 1; }
  SpecialBBmark* GetSpecialBBmark() override { return m_SpecialMark; }
  ~BBMgr_Bremmick_NAND() override;
  // True when a socket report answered 0.
  virtual bool MapTableGenerate();
  virtual uint32_t FindReplacement(bbmcore::ReservePool& pool);
  virtual void UPDATE_BBT(uint32_t dut, uint32_t blk);
  virtual void UPDATE_BBM(uint32_t dut, uint32_t blk, uint32_t repl);
  virtual void InsertTableMarker(uint8_t* page, uint32_t k);

  uint32_t m_PoolTop = 0;
  uint32_t m_BbtPages = 0;
  uint32_t m_BbmPages = 0;
  uint8_t* m_BlankPage[MAX_SOCKET_NUM] = {};  // [0] only
  uint8_t* m_Bbt[MAX_SOCKET_NUM] = {};
  uint8_t* m_Bbm[MAX_SOCKET_NUM] = {};
  SpecialBBmark* m_SpecialMark = nullptr;

 private:
  uint32_t TableStart() const { return m_img_blocks - m_blk_bad_max - 5; }  // D - 5
  uint32_t m_table[MAX_SOCKET_NUM][5] = {};                                 // the five highest good blocks
  uint8_t* m_page[MAX_SOCKET_NUM] = {};                                     // a table page with its codes and marker
  bool m_served[MAX_SOCKET_NUM] = {};
};
