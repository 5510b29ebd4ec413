// The Cordawind2 handset layouts (schemes 51 and 65), one engine driven by a
// constexpr layout record: fixed skip regions each clipped at its last block,
// a dynamic region of consecutive-block windows for logical 65 on, language
// groups of 398 blocks (pair A, pair B, a 64-block and a 330-block skip
// sub-region), the per-socket management page (bbm/format/ManagementBlockPage.h)
// in page 0 of logical 0 and 65, and the image's stored block addresses in
// the group blocks and the redirected blocks rewritten per socket with their
// 4-byte codes in the companion blocks.
//
// Each device set gives every socket a map, logical -> physical: where a
// region's logical blocks outnumber its good blocks (or a stacked run lands on
// one block), the target block takes at most one of them that carries data,
// and only when the target is good; blocks whose image is erased get no block
// on that socket (kNoBlock), though stored addresses that name them still
// point at the target block; otherwise the socket fails alone (READ, its bit,
// 0, 1) with a line naming the region, as does a window or pair that passes
// its region's end.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

namespace cordawind {

// A block number: `add` plus N (kFromEnd) or the first group's base (kFromGroups).
struct Blk {
  enum Base : uint8_t { kAbs, kFromEnd, kFromGroups };
  Base base;
  int32_t add;
};

struct Region {  // logical first .. last skipped from first, clipped at last
  Blk first, last;
  const char* name;
};

struct Slot {
  enum Kind : uint8_t { kConst, kFirstGood, kWindow };
  uint8_t slot;
  Kind kind;
  Blk blk;         // kConst, kFirstGood
  uint8_t window;  // kWindow: window start + add
  uint8_t add;
};

struct Redirect {  // every address word of `source` to window start + add
  uint32_t source, companion;
  uint8_t window, add;
  uint32_t slotBase;  // image copies at slotBase, DUT i's at slotBase + 2 (i + 1)
};

// Shorthands of the layout tables.
constexpr Blk Abs(int32_t b) { return {Blk::kAbs, b}; }
constexpr Blk FromEnd(int32_t b) { return {Blk::kFromEnd, b}; }
constexpr Slot Const(uint8_t s, Blk b) { return {s, Slot::kConst, b, 0, 0}; }
constexpr Slot FirstGood(uint8_t s, int32_t b) { return {s, Slot::kFirstGood, Abs(b), 0, 0}; }
constexpr Slot WindowAt(uint8_t s, uint8_t w, uint8_t add) { return {s, Slot::kWindow, Abs(0), w, add}; }

constexpr uint32_t kMaxWindows = 10;
constexpr uint32_t kMaxGroups = 6;
constexpr uint32_t kMaxRegions = 6;
constexpr uint32_t kMaxSlots = 32;
constexpr uint32_t kMaxRedirects = 2;
constexpr uint32_t kGroupBlocks = 398;

struct Layout {
  const char* file;
  const char* dtor;
  Region regions[kMaxRegions];
  uint32_t regionCount;
  uint32_t dynFirst, dynLast;  // logical dynFirst on go to the windows, the rest to dynLast
  uint8_t windowSize[kMaxWindows];
  uint32_t windowCount;
  Slot slots[kMaxSlots];  // the fixed slots below 100
  uint32_t slotCount;
  Blk groupsEnd;           // one past the last group
  uint32_t groupCount;     // 0: "Cordawind2 - language cnt" (4 or 5)
  uint32_t groupSlotBase;  // group g's six blocks at groupSlotBase + 30 g
  Redirect redirects[kMaxRedirects];
  uint32_t redirectCount;
};

}  // namespace cordawind

class CordawindLayout : public BBMgr_Skip {
 public:
  CordawindLayout(const BB_SCHEME_PARAMS& p, const cordawind::Layout& layout);

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  ~CordawindLayout() override;
  using BBMgr_Skip::BlockNumTranslate;

  uint32_t Search_Valid_Block(uint32_t socket, uint32_t from) const;
  uint32_t Assign_Dynamic_Region(uint32_t socket, uint32_t from, uint32_t count) const;
  void Store_Address_Into_Managment_Block(uint32_t socket, uint32_t slot, uint32_t block);
  void Store_ECC_Into_Managment_Block(uint32_t socket, uint32_t which);
  static uint32_t tools_calculate_ecc(const uint8_t* data, uint8_t length);

  // Group g's base block.
  uint32_t GroupBase(uint32_t g) const;
  uint32_t Groups() const { return m_lang_cnt; }

  struct GroupPair {
    uint32_t a, b;
  };
  uint8_t* m_mgmt_page_p[MAX_SOCKET_NUM] = {};
  uint32_t m_dyn_start[MAX_SOCKET_NUM][cordawind::kMaxWindows] = {};
  GroupPair m_group_pair[MAX_SOCKET_NUM][cordawind::kMaxGroups] = {};
  uint32_t m_lang_cnt = 0;
  uint8_t* m_work_p = nullptr;
  uint32_t m_main_bytes;
  uint32_t m_spare_bytes;
  uint32_t m_page_bytes;

 private:
  uint32_t Value(const cordawind::Blk& b) const;
  uint32_t BlockBytes() const { return m_page_sz_bytes * m_pages_per_blk; }
  uint8_t* WorkSlot(uint32_t s) const { return m_work_p + uint64_t{s} * BlockBytes(); }
  uint32_t WorkSlots() const;
  // The work-space slot of DUT i's copy of logical `log`, or -1.
  int64_t CopySlot(uint32_t i, uint32_t log) const;
  void ReadImageBlock(uint32_t block, uint32_t slot);
  bool ImageHasData(uint32_t log);
  // DUT i's map for this device set; false (with `why` and `where`) when it
  // cannot be served.
  bool MapSocket(uint32_t i, const char*& why, const char*& where);
  bool Resolve(uint32_t i, uint32_t first, uint32_t last, uint32_t target);
  void PatchBlock(uint32_t slot0, uint32_t companionOffset, uint32_t slotsPerSet, const uint32_t* fixed);

  const cordawind::Layout& m_layout;
  uint32_t* m_map_p[MAX_SOCKET_NUM] = {};
  // Where an address word naming a logical block points on each socket: the
  // map, except that an erased block stacked on its region's last block
  // (no block of its own) is still named by that last block.
  uint32_t* m_word_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_blank_p = nullptr;  // per logical block: 0 unknown, 1 erased, 2 data
  uint8_t* m_scan_p = nullptr;   // one page of image bytes for the erased check
};
