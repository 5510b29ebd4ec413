#include "bbm/remap/RbaCommon.h"

#include <algorithm>
#include <cstring>

#include "frame/LM_Phapi.h"

namespace rbacommon {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("RbaCommon");  // host errors raised here name this file
}  // namespace

int Open(BadBlockMgr& s, const OpenArgs& a, Buffers& maps, Buffers& pages, uint16_t line) {
  if (s.m_dev_blocks <= a.rbaStart) {
    s.ErrorF(TC_JOB_SETUP, line, "Device of %u blocks has no reserved block area above block %u", s.m_dev_blocks,
             a.rbaStart - 1);
  }
  s.EventLogF(a.totalLine, static_cast<int>(s.m_dev_blocks), static_cast<int>(a.rbaSize));
  s.EventLogF("User Block Start=%d", static_cast<int>(a.ubaStart));
  if (s.m_img_blocks > s.m_dev_blocks) s.ErrorF(TC_JOB_SETUP, line, "Image blks exceed device blks");
  // Every listed block must find a replacement and a pair in the table page.
  s.m_blk_bad_max = std::min({s.m_blk_bad_max, a.rbaSize, a.pairCapacity});
  if (s.BadBlockMgr::Initialize() != 0) return 1;
  s.SocketPagesAlloc(maps, 4 * s.m_dev_blocks, line, 0xFF, TC_JOB_SETUP, "Not enough memory for the block maps");
  s.SocketPagesAlloc(pages, s.m_page_sz_bytes, line, a.pageFill, TC_JOB_SETUP, "Not enough memory for the table pages");
  return 0;
}

bool FailActive(BadBlockMgr& s, uint32_t dut, const FmtInts<1>& line) {
  if (!(::ActiveDUTMaskGet() & (1u << dut))) return false;
  return s.FailSocket(dut, 0, line, static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1))) == 0;
}

bbmcore::ReplaceOutcome MapSocket(BadBlockMgr& s, uint32_t dut, bbmcore::ReservePool& pool,
                                  const bbmcore::ReplaceRule& rule, uint32_t* map, bool* stop) {
  for (uint32_t b = 0; b < s.m_dev_blocks; ++b) map[b] = b;
  const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(s, dut);
  const bbmcore::ReplaceOutcome out =
      bbmcore::ReplaceListed(bad.Entries(), bad.Count(), pool, rule, map, s.m_dev_blocks);
  // The blocks left without a replacement would get no data: the socket
  // cannot be served and fails alone.
  if (out.unserved == 0) return out;
  DropSocket(s, map);
  if ((::ActiveDUTMaskGet() & (1u << dut)) &&
      s.FailSocket(dut, 0, "Not enough reserved blocks on Skt%d: %u bad blocks unreplaced",
                   static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)), out.unserved) == 0)
    *stop = true;
  return out;
}

void DropSocket(const BadBlockMgr& s, uint32_t* map) {
  for (uint32_t b = 0; b < s.m_dev_blocks; ++b) map[b] = bbmcore::kNoBlock;
}

void LeaveOutNoBlock(const BadBlockMgr& s, Buffers& maps, uint32_t blk, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr) {
  uint32_t* words[BadBlockMgr::MAX_SOCKET_NUM];
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) words[i] = maps[i] != nullptr ? MapOf(maps[i]) : nullptr;
  s.NullPagesWithoutBlock(words, blk, mode, ptr);
}

void Translate(BadBlockMgr& s, Buffers& maps, uint32_t log, uint32_t* phys, uint16_t line, const char* file) {
  if (log >= s.NumBlocksProgGet() || maps[0] == nullptr) {
    s.ErrorF(file != nullptr ? file : s.UnitFile(), TC_ADDR_RANGE, line, nullptr);
  }
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) phys[i] = MapOf(maps[i])[log];
}

void ServeTablePage(Buffers& maps, Buffers& pages, uint32_t blk, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr) {
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i)
    ptr[i] = MapOf(maps[i])[blk] == bbmcore::kNoBlock ? nullptr : pages[i];
}

bool PlaceCopies(const bbmcore::BadSet& bad, uint32_t lo, uint32_t hi, uint32_t* map, uint32_t log1, uint32_t log2) {
  bbmcore::ReservePool window(bad, {lo, hi});
  uint32_t copy1 = bbmcore::kNoBlock, copy2 = bbmcore::kNoBlock;
  const bool placed = window.TakeBottom(&copy1) && window.TakeTop(&copy2);
  map[log1] = placed ? copy1 : bbmcore::kNoBlock;
  map[log2] = placed ? copy2 : bbmcore::kNoBlock;
  return placed;
}

void LinearTable(BadBlockMgr& s, uint32_t dut, uint8_t* page, const rba::TableHeader& h, uint32_t below) {
  rba::TableStart(page, s.m_mainarea_sz_bytes, h, rba::Order::kBigEndian);
  uint32_t n = 0;
  for (const BadBlockMgr::BadBlkTable& e : s.BadList(dut)) {
    if (e.bad_blk >= below) continue;
    rba::TablePairPut(page, s.m_mainarea_sz_bytes, n++, e.bad_blk, e.repl_blk, rba::Order::kBigEndian);
  }
  std::memset(page + s.m_mainarea_sz_bytes, 0xFF, s.m_page_sz_bytes - s.m_mainarea_sz_bytes);
}

TableScheme::~TableScheme() {
  SocketPagesFree(m_dwBlockMap);
  SocketPagesFree(m_pBBTPage);
}

void TableScheme::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  Translate(*this, m_dwBlockMap, log, phys, __LINE__, kFile);
}

bool TableScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const bool stop = MapBlocks();
  BMPBufferGenerate();
  return stop;
}

}  // namespace rbacommon
