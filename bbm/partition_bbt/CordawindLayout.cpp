#include "bbm/partition_bbt/CordawindLayout.h"

#include <cstring>
#include <initializer_list>

#include "bbm/codec/HammingCodes.h"
#include "bbm/core/SkipRule.h"
#include "bbm/format/ManagementBlockPage.h"
#include "frame/ByteOrder.h"
#include "platform/kernel.h"

using cordawind::Blk;

namespace {
constexpr const char* kFile = BBM_SRC_FILE("CordawindLayout");  // host errors raised here name this file

constexpr uint32_t kGroupSet = 30;  // six image blocks and four socket copies of them
constexpr uint32_t kGroupSourceOffsets[6] = {0, 1, 2, 3, 68, 69};

}  // namespace

CordawindLayout::CordawindLayout(const BB_SCHEME_PARAMS& p, const cordawind::Layout& layout)
    : BBMgr_Skip(p, layout.file),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_sz_words * m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_layout(layout) {}

CordawindLayout::~CordawindLayout() {
  platform::kernel::DebugPrintf("%s", m_layout.dtor);
  SocketPagesFree(m_mgmt_page_p);
  for (uint32_t** maps : {m_map_p, m_word_p}) {
    for (uint32_t k = 0; k < MAX_SOCKET_NUM; ++k) {
      uint32_t*& map = maps[k];
      if (map != nullptr) m_flashapi_p->MemFree(map);
      map = nullptr;
    }
  }
  if (m_blank_p != nullptr) m_flashapi_p->MemFree(m_blank_p);
  if (m_scan_p != nullptr) m_flashapi_p->MemFree(m_scan_p);
  m_blank_p = m_scan_p = nullptr;
}

uint32_t CordawindLayout::tools_calculate_ecc(const uint8_t* data, uint8_t length) {
  return ::tools_calculate_ecc(data, length);
}

uint32_t CordawindLayout::GroupBase(uint32_t g) const {
  return Value(m_layout.groupsEnd) - cordawind::kGroupBlocks * (m_lang_cnt - g);
}

uint32_t CordawindLayout::Value(const Blk& b) const {
  switch (b.base) {
    case Blk::kFromEnd: return static_cast<uint32_t>(int64_t{m_dev_blocks} + b.add);
    case Blk::kFromGroups: return static_cast<uint32_t>(int64_t{GroupBase(0)} + b.add);
    case Blk::kAbs: break;
  }
  return static_cast<uint32_t>(b.add);
}

uint32_t CordawindLayout::WorkSlots() const {
  uint32_t slots = m_layout.groupSlotBase + kGroupSet * m_lang_cnt;
  for (uint32_t r = 0; r < m_layout.redirectCount; ++r) {
    const uint32_t end = m_layout.redirects[r].slotBase + 10;
    if (end > slots) slots = end;
  }
  return slots;
}

void CordawindLayout::ReadImageBlock(uint32_t block, uint32_t slot) {
  void* dst = WorkSlot(slot);
  const uint32_t k = BlockBytes();
  const uint32_t got = m_flashapi_p->ImageBufGet(block * k, &dst, k);
  if (got != k) {
    ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "Image block %u read short: %u of %u bytes", block, got, k);
  }
}

int CordawindLayout::Initialize() {
  SocketPagesAlloc(m_mgmt_page_p, m_page_bytes, __LINE__, 0xFF, TC_JOB_SETUP,
                   "Not enough memory for the management page buffers", kFile);
  if (m_layout.groupCount == 0) {
    SFValueGetPrivate("Cordawind2 - language cnt", &m_lang_cnt, __LINE__, kFile);
    if (m_lang_cnt != 4 && m_lang_cnt != 5) {
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Parameter out of range: Cordawind2 - language cnt ");
    }
  } else {
    m_lang_cnt = m_layout.groupCount;
  }
  // The list runs from offset 256 in the main area; the groups must leave the
  // fixed regions in place.
  const uint32_t capacity = bbmformat::MgmtListCapacity(m_main_bytes);
  if (m_blk_bad_max > capacity) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__,
           "The bad block list of %u entries would leave the management page (at most %u)", m_blk_bad_max, capacity);
  }
  bool fits = Value(m_layout.groupsEnd) <= m_dev_blocks &&
              int64_t{Value(m_layout.groupsEnd)} - int64_t{cordawind::kGroupBlocks} * m_lang_cnt > m_layout.dynLast;
  for (uint32_t r = 0; fits && r < m_layout.regionCount; ++r) {
    const int64_t first = int64_t{m_dev_blocks} - Value(m_layout.regions[r].first);
    fits = Value(m_layout.regions[r].first) <= Value(m_layout.regions[r].last) &&
           Value(m_layout.regions[r].last) < m_dev_blocks && first > 0;
  }
  if (!fits)
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "The Cordawind2 layout does not fit a part of %u blocks", m_dev_blocks);
  void* work = nullptr;
  const uint32_t have = m_flashapi_p->WorkBufGet(&work);
  const uint64_t need = uint64_t{WorkSlots()} * BlockBytes();
  if (work == nullptr || have < need) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Work space too small: %u block slots (%u bytes) needed", WorkSlots(),
           static_cast<uint32_t>(need));
  }
  m_work_p = static_cast<uint8_t*>(work);
  for (uint32_t g = 0; g < m_lang_cnt; ++g) {
    for (uint32_t k = 0; k < 6; ++k) {
      ReadImageBlock(GroupBase(g) + kGroupSourceOffsets[k], m_layout.groupSlotBase + kGroupSet * g + k);
    }
  }
  for (uint32_t r = 0; r < m_layout.redirectCount; ++r) {
    const cordawind::Redirect& d = m_layout.redirects[r];
    ReadImageBlock(d.source, d.slotBase);
    ReadImageBlock(d.companion, d.slotBase + 1);
  }
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_layout.dynFirst, 1);
  m_flashapi_p->SectorMapCommit();
  for (uint32_t** maps : {m_map_p, m_word_p}) {
    for (uint32_t k = 0; k < MAX_SOCKET_NUM; ++k) {
      uint32_t*& map = maps[k];
      if (map == nullptr) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
      if (map == nullptr) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Not enough memory for the block maps");
      for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
    }
  }
  if (m_blank_p == nullptr) m_blank_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
  if (m_scan_p == nullptr) m_scan_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (m_blank_p == nullptr || m_scan_p == nullptr) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Not enough memory for the erased-block check");
  }
  std::memset(m_blank_p, 0, m_dev_blocks);
  return BBMgr_Skip::Initialize();
}

void CordawindLayout::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_mgmt_page_p[i] == nullptr) continue;
    bbmformat::MgmtPageReset(m_mgmt_page_p[i], m_page_bytes);
    for (uint32_t s = 0; s < m_layout.slotCount; ++s) {
      const cordawind::Slot& slot = m_layout.slots[s];
      if (slot.kind == cordawind::Slot::kConst) Store_Address_Into_Managment_Block(i, slot.slot, Value(slot.blk));
    }
  }
  if (m_work_p == nullptr) return;
  const uint32_t k = BlockBytes();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (uint32_t g = 0; g < m_lang_cnt; ++g) {
      const uint32_t base = m_layout.groupSlotBase + kGroupSet * g;
      std::memcpy(WorkSlot(base + 6 * (i + 1)), WorkSlot(base), uint64_t{6} * k);
    }
    for (uint32_t r = 0; r < m_layout.redirectCount; ++r) {
      const uint32_t base = m_layout.redirects[r].slotBase;
      std::memcpy(WorkSlot(base + 2 * (i + 1)), WorkSlot(base), uint64_t{2} * k);
    }
  }
}

uint32_t CordawindLayout::Search_Valid_Block(uint32_t socket, uint32_t from) const {
  uint32_t b = from;
  while (b < m_dev_blocks && IsListedBad(socket, b)) ++b;
  return b;
}

uint32_t CordawindLayout::Assign_Dynamic_Region(uint32_t socket, uint32_t from, uint32_t count) const {
  uint32_t a = from;
  while (uint64_t{a} + count <= m_dev_blocks) {
    uint32_t next = a;
    for (uint32_t k = 0; k < count; ++k) {
      if (IsListedBad(socket, a + k)) next = a + k + 1;
    }
    if (next == a) return a;
    a = next;
  }
  return m_dev_blocks;  // no window left: past every region's end
}

void CordawindLayout::Store_Address_Into_Managment_Block(uint32_t socket, uint32_t slot, uint32_t block) {
  bbmformat::MgmtSlotPut(m_mgmt_page_p[socket], slot, block * m_main_bytes * m_pages_per_blk);
}

void CordawindLayout::Store_ECC_Into_Managment_Block(uint32_t socket, uint32_t which) {
  bbmformat::MgmtPageSeal(m_mgmt_page_p[socket], which);
}

bool CordawindLayout::ImageHasData(uint32_t log) {
  if (log == 0 || log == m_layout.dynFirst) return true;  // the management page
  if (m_blank_p[log] != 0) return m_blank_p[log] == 2;
  uint8_t state = 1;
  for (uint32_t page = 0; page < m_pages_per_blk && state == 1; ++page) {
    void* dst = m_scan_p;
    const uint32_t at = (log * m_pages_per_blk + page) * m_page_sz_bytes;
    if (m_flashapi_p->ImageBufGet(at, &dst, m_page_sz_bytes) != m_page_sz_bytes) {
      ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "Image block %u read short", log);
    }
    for (uint32_t b = 0; b < m_page_sz_bytes; ++b) {
      if (m_scan_p[b] != 0xFF) {
        state = 2;
        break;
      }
    }
  }
  m_blank_p[log] = state;
  return state == 2;
}

bool CordawindLayout::Resolve(uint32_t i, uint32_t first, uint32_t last, uint32_t target) {
  uint32_t* map = m_map_p[i];
  uint32_t stacked = 0, data = 0, winner = kNoBlock;
  for (uint32_t l = first; l <= last; ++l) {
    if (map[l] != target) continue;
    ++stacked;
    if (ImageHasData(l)) {
      ++data;
      winner = l;
    }
  }
  const bool bad = IsListedBad(i, target);
  if (stacked == 0 || (stacked == 1 && !bad)) return true;
  if (data > 1 || (data == 1 && bad)) return false;
  for (uint32_t l = first; l <= last; ++l) {
    if (map[l] == target && l != winner) map[l] = kNoBlock;
  }
  return true;
}

bool CordawindLayout::MapSocket(uint32_t i, const char*& why, const char*& where) {
  const BadListView list = BadList(i);
  auto skip = [&](uint32_t log, uint32_t start, uint32_t last) {
    const uint64_t p = bbmcore::SkipWalk(list.first, list.count, log, start);
    return static_cast<uint32_t>(p > last ? last : p);
  };
  uint32_t from = m_layout.dynFirst;
  for (uint32_t n = 0; n < m_layout.windowCount; ++n) {
    const uint32_t size = m_layout.windowSize[n];
    const uint32_t a = Assign_Dynamic_Region(i, from, size);
    m_dyn_start[i][n] = a;
    if (uint64_t{a} + size - 1 > m_layout.dynLast) {
      why = "no window left in the dynamic region";
      return false;
    }
    from = a + size;
  }
  for (uint32_t g = 0; g < m_lang_cnt; ++g) {
    const uint32_t base = GroupBase(g);
    const uint32_t a = Assign_Dynamic_Region(i, base, 2);
    const uint32_t b = a < m_dev_blocks ? Assign_Dynamic_Region(i, a + 2, 2) : m_dev_blocks;
    m_group_pair[i][g] = {a, b};
    if (uint64_t{b} + 1 > base + 67) {
      why = "no block pair left in a language group";
      return false;
    }
  }

  uint32_t* map = m_map_p[i];
  const uint64_t zero = bbmcore::SkipWalk(list.first, list.count, 0, 0);
  map[0] = zero < m_dev_blocks ? static_cast<uint32_t>(zero) : kNoBlock;
  for (uint32_t r = 0; r < m_layout.regionCount; ++r) {
    const uint32_t first = Value(m_layout.regions[r].first), last = Value(m_layout.regions[r].last);
    for (uint32_t l = first; l <= last; ++l) map[l] = skip(l, first, last);
  }
  uint32_t l = m_layout.dynFirst;
  for (uint32_t n = 0; n < m_layout.windowCount; ++n) {
    for (uint32_t k = 0; k < m_layout.windowSize[n]; ++k) map[l++] = m_dyn_start[i][n] + k;
  }
  for (; l <= m_layout.dynLast; ++l) map[l] = m_layout.dynLast;
  for (uint32_t g = 0; g < m_lang_cnt; ++g) {
    const uint32_t base = GroupBase(g);
    const GroupPair pr = m_group_pair[i][g];
    map[base] = pr.a;
    map[base + 1] = pr.a + 1;
    map[base + 2] = pr.b;
    map[base + 3] = pr.b + 1;
    for (uint32_t c = 4; c < 68; ++c) map[base + c] = skip(pr.b + 2 + (c - 4), pr.b + 2, base + 67);
    for (uint32_t c = 68; c < cordawind::kGroupBlocks; ++c) map[base + c] = skip(base + c, base + 68, base + 397);
  }

  std::memcpy(m_word_p[i], map, uint64_t{m_dev_blocks} * 4);
  // Logical blocks stacked on one block: at most one with data, on a good target.
  why = "more blocks with data than good blocks in ";
  for (uint32_t r = 0; r < m_layout.regionCount; ++r) {
    const uint32_t first = Value(m_layout.regions[r].first), last = Value(m_layout.regions[r].last);
    if (!Resolve(i, first, last, last)) {
      where = m_layout.regions[r].name;
      return false;
    }
  }
  if (!Resolve(i, m_layout.dynFirst, m_layout.dynLast, m_layout.dynLast)) {
    where = "the dynamic region";
    return false;
  }
  for (uint32_t g = 0; g < m_lang_cnt; ++g) {
    const uint32_t base = GroupBase(g);
    if (!Resolve(i, base, base + 67, base + 67) || !Resolve(i, base + 68, base + 397, base + 397)) {
      where = "a language group";
      return false;
    }
  }
  return true;
}

bool CordawindLayout::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const char* why = "";
    const char* where = "";
    const bool served = MapSocket(i, why, where);
    if (m_mgmt_page_p[i] != nullptr) {
      for (uint32_t s = 0; s < m_layout.slotCount; ++s) {
        const cordawind::Slot& slot = m_layout.slots[s];
        if (slot.kind == cordawind::Slot::kFirstGood) {
          Store_Address_Into_Managment_Block(i, slot.slot, Search_Valid_Block(i, Value(slot.blk)));
        } else if (slot.kind == cordawind::Slot::kWindow) {
          Store_Address_Into_Managment_Block(i, slot.slot, m_dyn_start[i][slot.window] + slot.add);
        }
      }
      Store_ECC_Into_Managment_Block(i, 0);
      for (uint32_t g = 0; g < m_lang_cnt; ++g) {
        const uint32_t base = GroupBase(g), s = 100 + 6 * g;
        const uint32_t G = Search_Valid_Block(i, base + 68);
        Store_Address_Into_Managment_Block(i, s, m_group_pair[i][g].a);
        Store_Address_Into_Managment_Block(i, s + 1, m_group_pair[i][g].b);
        Store_Address_Into_Managment_Block(i, s + 2, base + 68);
        Store_Address_Into_Managment_Block(i, s + 3, G);
        Store_Address_Into_Managment_Block(i, s + 4, Search_Valid_Block(i, G + 1));
        Store_Address_Into_Managment_Block(i, s + 5, base + cordawind::kGroupBlocks);
      }
      Store_ECC_Into_Managment_Block(i, 1);
      const uint32_t capacity = bbmformat::MgmtListCapacity(m_main_bytes);
      uint32_t k = 0;
      for (const BadBlkTable& e : BadList(i)) {
        if (k < capacity) Store_Address_Into_Managment_Block(i, 200 + k++, e.bad_blk);
      }
    }
    if (!served) {
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_map_p[i][b] = m_word_p[i][b] = kNoBlock;
      if (FailSocket(i, 0, "%s: DUT%d cannot be served: %s%s\n", m_layout.file + 3, SocketNumChange(i + 1), why,
                     where) == 0) {
        return true;
      }
    }
  }

  // The stored addresses, per socket, from the pristine image blocks.
  const uint32_t k = BlockBytes(), unit = m_main_bytes * m_pages_per_blk;
  auto rewrite = [](uint8_t* copy, uint8_t* companion, uint32_t o, uint32_t v) {
    PutBE32(copy + o, v);
    uint8_t bytes[4];
    PutBE32(bytes, v);
    PutBE32(companion + o, ::tools_calculate_ecc(bytes, 4));
  };
  for (uint32_t g = 0; g < m_lang_cnt; ++g) {
    const uint32_t base = m_layout.groupSlotBase + kGroupSet * g;
    const uint32_t pairs[3][2] = {{0, 2}, {1, 3}, {4, 5}};
    for (const auto& pr : pairs) {
      const uint8_t* src = WorkSlot(base + pr[0]);
      for (uint32_t o = 0; o + 4 <= k; o += 4) {
        const uint32_t v = GetBE32(src + o);
        if (v == 0xFFFFFFFFu) continue;
        const uint32_t l = v / unit;
        if (l >= m_dev_blocks) ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
        for (uint32_t m = 0; m < MAX_SOCKET_NUM; ++m) {
          const uint32_t p = m_word_p[m][l];
          if (p == l || p == kNoBlock) continue;
          rewrite(WorkSlot(base + 6 * (m + 1) + pr[0]), WorkSlot(base + 6 * (m + 1) + pr[1]), o, v + (p - l) * unit);
        }
      }
    }
  }
  for (uint32_t r = 0; r < m_layout.redirectCount; ++r) {
    const cordawind::Redirect& d = m_layout.redirects[r];
    const uint8_t* src = WorkSlot(d.slotBase);
    for (uint32_t o = 0; o + 4 <= k; o += 4) {
      const uint32_t v = GetBE32(src + o);
      if (v == 0xFFFFFFFFu) continue;
      const uint32_t l = v / unit;
      for (uint32_t m = 0; m < MAX_SOCKET_NUM; ++m) {
        if (m_map_p[m][d.source] == kNoBlock) continue;
        const uint32_t t = m_dyn_start[m][d.window] + d.add;
        if (t == l) continue;
        rewrite(WorkSlot(d.slotBase + 2 * (m + 1)), WorkSlot(d.slotBase + 2 * (m + 1) + 1), o, v + (t - l) * unit);
      }
    }
  }
  return false;
}

void CordawindLayout::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = (log < m_dev_blocks && m_map_p[i] != nullptr) ? m_map_p[i][log] : kNoBlock;
  }
}

int64_t CordawindLayout::CopySlot(uint32_t i, uint32_t log) const {
  for (uint32_t r = 0; r < m_layout.redirectCount; ++r) {
    const cordawind::Redirect& d = m_layout.redirects[r];
    if (log == d.source) return d.slotBase + 2 * (i + 1);
    if (log == d.companion) return d.slotBase + 2 * (i + 1) + 1;
  }
  for (uint32_t g = 0; g < m_lang_cnt; ++g) {
    const uint32_t base = GroupBase(g);
    if (log < base || log >= base + 70) continue;
    const uint32_t c = log - base;
    const uint32_t slot0 = m_layout.groupSlotBase + kGroupSet * g + 6 * (i + 1);
    if (c < 4) return slot0 + c;
    if (c >= 68) return slot0 + c - 64;
  }
  return -1;
}

void CordawindLayout::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
  if (page == 0 && (blk == 0 || blk == m_layout.dynFirst)) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_mgmt_page_p[i];
  } else if (m_work_p != nullptr && CopySlot(0, blk) >= 0) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      ptr[i] = WorkSlot(static_cast<uint32_t>(CopySlot(i, blk))) + page * m_page_sz_bytes;
    }
  }
  NullPagesWithoutBlock(m_map_p, blk, mode, ptr);
}
