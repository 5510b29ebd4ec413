// Scheme 39 "Skip VeskOne": plain skipping; page 15 of logical block 0 (each
// socket's first good block) holds the socket's bad-block list between two
// marker words, sealed with a CRC in the spare area; a socket with more than
// two bad blocks among blocks 0-3 is failed at set-up.
//
// List page, main and spare bytes: CE FA AD BA; the count, u32 little-endian;
// each bad block (low 16 bits) as u32 little-endian; AF DE FE CA; 0xFF
// elsewhere. The CRC (codec::CrcMsbNoAugment) of the main area, least
// significant byte first, in spare bytes 1-4 on pages of 2,048 words (the
// engine's own mark offset, 0) and in spare bytes 0-3 otherwise (mark
// offset 5).
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipVeskOne{BBM_SRC_FILE("BBMgr_Skip_VeskOne"), "BBMgr_Skip_VeskOne: dtor\n",
                                                  bbmcore::kSkipAnyDut};

class BBMgr_Skip_VeskOne : public bbmcore::SkipScheme<kSkipVeskOne> {
 public:
  static constexpr uint32_t kListPage = 15;
  static constexpr uint32_t kFixedBytes = 12;  // the two markers and the count
  static constexpr uint32_t kStartMarker = 0xCEFAADBAu;
  static constexpr uint32_t kEndMarker = 0xAFDEFECAu;

  explicit BBMgr_Skip_VeskOne(const BB_SCHEME_PARAMS& p) : SkipScheme(p) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_VeskOne>(p); }
  ~BBMgr_Skip_VeskOne() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  uint8_t* m_pPage[MAX_SOCKET_NUM] = {};  // each socket's list page

 private:
  void MapBlocks(uint32_t dut, uint8_t* page) const;
  uint32_t ListRoom() const;  // entries between the count and the end marker
};
