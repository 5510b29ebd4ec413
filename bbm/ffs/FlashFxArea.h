// What the FlashFX 3.0 reserved-area schemes share (76 and its 4.1
// subclasses 210 and 212; 141 and 142 repeat it without deriving): a reserved
// block area (RBA) of the top m_rba_blocks blocks, each socket's bad user
// blocks replaced from it, and two BMP blocks per socket whose page 0 holds a
// FlashFxBmpPage (bbm/format/FlashFxBmpPage.h) copy.
//
// Image layout: logical 0 .. m_bmp_log_blk - 1 user data (past the RBA when
// the user area starts below it), m_bmp_log_blk and + 1 the BMP copies; the
// rest of the image's last m_rba_blocks blocks is neither programmed nor read,
// so an image holding data anywhere in those blocks is refused at set-up.
//
//   Setup          Initialize's common part: the buffers (host memory; a
//                  refused allocation is 553 naming the buffer), the reserve
//                  geometry and area checks (553), image data in the image's
//                  reserve blocks (553, bbm/core/KeptBlocks.h), the BMP blocks selected,
//                  the 16-bit special mark (codes 3, 0, 3, then 0, 0, 0, 15)
//   Translate      the BMP copies per socket, else the user block past the RBA
//                  and the socket's replacement
//   PageData       image pages below the BMP blocks, the BMP copy per socket on
//                  page 0 (32 "assert failed: bmp_copy<2 && bmp_copy>=0" past
//                  them), erased pages elsewhere
//   LimitsFail     the two limit checks of one socket; true when it failed
//   BlockMapGenerate  9.101's map: bad reserved blocks, the first free pair,
//                  replacements from the top
//   TopWalk        9.103's map (141, and 142 without loader areas): the BMP
//                  pair below the run of bad blocks at the top, replacements
//                  counted down below it, bad reserved blocks marked where the
//                  walk meets them; capacity checked before every entry
//   BuildCopies    both BMP pages of one socket from its map
//
// A socket failed by a check gets no map and no replacements (its BMP copies
// and listed blocks translate to no block); only a host answer 0 stops.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/FlashFxBmpPage.h"

class FlashFxArea {
 public:
  static constexpr uint32_t kSockets = BadBlockMgr::MAX_SOCKET_NUM;
  static constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;

  uint32_t m_rba_start = 0;
  uint32_t m_rba_blocks = 0;
  uint32_t m_uba_start = 0;
  uint32_t m_bmp_log_blk = 0;
  uint32_t m_page_buf_bytes = 0;
  uint8_t* m_bmp_page_buf[kSockets][2] = {};
  uint8_t* m_blank_page_buf = nullptr;
  uint32_t m_bmp_phy_blk[kSockets] = {};
  BadBlockMgr::SpecialBBmark* m_special_bbmark = nullptr;
  uint32_t* m_map = nullptr;  // one socket's map while it is built (host memory)

  // mapHoldsReserve: the map describes every reserved block (9.101's builder),
  // so the reserve must not exceed its entries.
  void Setup(BadBlockMgr& s, uint16_t line, bool mapHoldsReserve);
  void Release(BadBlockMgr& s);

  void Translate(const BadBlockMgr& s, uint32_t log, uint32_t* phys) const;
  void PageData(BadBlockMgr& s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                ImagePageInfo& ipi);
  uint32_t WordsProg(const BadBlockMgr& s, uint32_t blk) const;
  uint32_t WordsRead(const BadBlockMgr& s) const;
  void PostMaxUserData(const BadBlockMgr& s) const;

  // Per socket, before its map: every listed block unreplaced, its BMP copies none.
  void ClearSocket(BadBlockMgr& s, uint32_t dut);
  // n listed blocks over the reserve (less the BMP pair) or over the map's
  // entries (less two): the line and READ report; `stop` set on a 0 answer.
  bool LimitsFail(BadBlockMgr& s, uint32_t dut, uint32_t n, bool* stop) const;
  // 9.101's map into m_map; the higher BMP block, or kNoBlock without a free
  // pair (the socket then fails alone).
  uint32_t BlockMapGenerate(BadBlockMgr& s, uint32_t dut, bool fromTop);
  struct TopWalkRule {
    uint32_t fsStart;  // listed blocks below it belong to loader areas (skipped)
    bool relative;     // entries (bad - fsStart) with an odd-parity bit 31, else 80000000 + bad
  };
  // The map into m_map, repl_blk of the served blocks and m_bmp_phy_blk;
  // false when the socket needs more than the map's entries or blocks below
  // m_rba_start (it then fails alone).
  bool TopWalk(BadBlockMgr& s, uint32_t dut, const TopWalkRule& rule);
  // The reserve line and READ report for a socket whose map cannot be built;
  // true when the host stops.
  bool FailReserve(BadBlockMgr& s, uint32_t dut, uint32_t n) const;
  // One pass of BMPBufferGenerate over the sockets: m_map taken (553
  // "Malloc is not successful." when refused), then per socket outside `skip`
  // the limit checks, build(dut) (false: the map cannot be built, the
  // reserve line), both copies and after(dut). True when the host stops.
  template <class Build, class After>
  bool EachSocket(BadBlockMgr& s, const ffx::BmpFields& f, uint8_t skip, Build build, After after);
  // Both copies of one socket from m_map and the fields.
  void BuildCopies(BadBlockMgr& s, uint32_t dut, const ffx::BmpFields& f);
  // The fields of 9.101's page.
  ffx::BmpFields Fields(const BadBlockMgr& s) const;
  bool Wide(const BadBlockMgr& s) const { return s.m_dev_word_size == 2; }

 private:
  void MapTake(BadBlockMgr& s);
  void MapDrop(BadBlockMgr& s);
};

template <class Build, class After>
bool FlashFxArea::EachSocket(BadBlockMgr& s, const ffx::BmpFields& f, uint8_t skip, Build build, After after) {
  MapTake(s);
  bool stop = false;
  for (uint32_t i = 0; i < kSockets; ++i) {
    ClearSocket(s, i);
    // A socket failed by a check gets no map; the others go on.
    if ((skip & (1u << i)) || LimitsFail(s, i, s.m_bad_blk_cnt[i], &stop)) continue;
    if (!build(i)) {
      if (FailReserve(s, i, s.m_bad_blk_cnt[i])) stop = true;
      ClearSocket(s, i);
      continue;
    }
    BuildCopies(s, i, f);
    after(i);
  }
  MapDrop(s);
  return stop;
}
