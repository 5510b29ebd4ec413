/*
 * Replaces bad blocks from a reserve at the device end and supplies the table pages that describe
 * this. Initialize sizes the tables and sets up the bad-block marks; BadBlocksReadNotify adjusts
 * the program and erase maps and calls MapTableGenerate, which fills the tables, their block
 * numbers and the repl_blk fields of the bad-block list. BlockNumTranslate and PageDataGet only
 * look these results up, so that pass must have run before them. m_served records the sockets left
 * out, which get neither block nor data.
 */
#include "bbm/remap/BBMgr_Bremmick_NAND.h"

#include <cstring>

#include "bbm/codec/ReservedAreaEcc.h"
#include "bbm/core/MarkTable.h"
#include "bbm/core/ServedSockets.h"
#include "bbm/format/BremmickTables.h"

using namespace bbmformat;

namespace {
constexpr uint32_t kMarkEntries = 64;
constexpr uint32_t kTables = 5;
}  // namespace

// Keeps the programmed range off the last m_blk_bad_max blocks: 1,024 device blocks with a maximum
// of 20 give at most 1,004.
uint32_t BBMgr_Bremmick_NAND::NumBlocksProgGet() {
  const uint32_t top = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < top ? m_img_blocks : top;
}

int BBMgr_Bremmick_NAND::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  const uint32_t mainBytes = m_mainarea_sz_bytes;
  // Highest block below that tail: 1,003 for 1,024 blocks with a maximum of 20. The reserve starts
  // four blocks lower, at 999, and runs to the device end, which makes 25 blocks.
  m_PoolTop = m_dev_blocks - m_blk_bad_max - 1;
  m_BbtPages = BremmickBbtPages(m_dev_blocks, mainBytes);
  m_BbmPages = BremmickBbmPages(m_dev_blocks, mainBytes, m_page_size);
  SocketPagesAlloc(m_BlankPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Unable to allocate Blank Page memory");
  SocketPagesAlloc(m_Bbm, m_BbmPages * m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP,
                   "Unable to allocate BBM table memory");
  SocketPagesAlloc(m_Bbt, m_BbtPages * m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP,
                   "Unable to allocate BBT table memory");
  SocketPagesAlloc(m_page, m_page_sz_bytes, __LINE__);
  if (m_img_blocks > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  if (uint64_t{m_blk_bad_max} + kTables > m_img_blocks)
    ErrorF(TC_JOB_SETUP, __LINE__, "Image blks do not reach the five table blocks");
  // The codes start at spare byte 40: three per sector.
  if (m_spare_sz_bytes < 40 + 3 * (mainBytes / ReservedAreaEcc::kSectorBytes))
    ErrorF(TC_JOB_SETUP, __LINE__, "Spare area too small for the table codes");

  // An existing mark table is kept, so a repeated Initialize does not build a second one.
  if (m_SpecialMark == nullptr) {
    FlashProgAPI* api = m_flashapi_p;
    m_SpecialMark = bbmcore::MarkTableNew(api, kMarkEntries, kMarkEntries - 1);
    uint32_t valid = 0, offset = 0, masks = 0;
    api->SFValueGet("Special BB Mark Valid", &valid);
    api->SFValueGet("Bad Block Marker Offset", &offset);
    api->SFValueGet("Bad Block Mark Masks", &masks);
    int16_t code = BBMARK_CODE_LOW_GOOD;
    bool fifth = m_page_size == 512;
    if (m_dev_word_size == 2) {
      fifth = m_page_size == 256;
      // On a 16-bit device one byte alone is judged only when the special mark is valid and masks
      // is 1 (low) or 2 (high); otherwise the whole word counts.
      code = valid == 0 || (masks != 1 && masks != 2) ? BBMARK_CODE_WORD_GOOD
             : masks == 1                             ? BBMARK_CODE_LOW_GOOD
                                                      : BBMARK_CODE_HIGH_GOOD;
    } else if (m_dev_word_size != 1) {
      ErrorF(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
    }
    const auto put = [&](uint32_t item) { bbmcore::MarkTablePut(api, m_SpecialMark, kMarkEntries - 1, item, code); };
    put(0);
    if (fifth) put(5);
    if (valid != 0) put(offset);
  }
  for (bool& s : m_served) s = true;
  return 0;
}

BBMgr_Bremmick_NAND::~BBMgr_Bremmick_NAND() {
  SocketPagesFree(m_BlankPage);
  SocketPagesFree(m_Bbt);
  SocketPagesFree(m_Bbm);
  SocketPagesFree(m_page);
  bbmcore::MarkTableFree(m_flashapi_p, m_SpecialMark);
}

bool BBMgr_Bremmick_NAND::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (!stop) {
    const uint32_t d = TableStart() + kTables;
    for (uint32_t b = TableStart(); b < d; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    // Logical blocks past the tables carry no block of the job.
    for (uint32_t b = d; b < NumBlocksProgGet(); ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    // Blocks above m_PoolTop are erased, since tables and replacements can land there, but are not
    // programmed under their own numbers; translation reaches them from lower logical blocks.
    for (uint32_t b = m_PoolTop + 1; b < m_dev_blocks; ++b) {
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_ERASE, b, 1);
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    }
    stop = MapTableGenerate();
  }
  m_flashapi_p->SectorMapCommit();
  return stop;
}

uint32_t BBMgr_Bremmick_NAND::FindReplacement(bbmcore::ReservePool& pool) {
  uint32_t r = bbmcore::kNoBlock;
  return pool.TakeBottom(&r) ? r : bbmcore::kNoBlock;
}

void BBMgr_Bremmick_NAND::UPDATE_BBT(uint32_t dut, uint32_t blk) {
  if (!BremmickBbtMarkBad(m_Bbt[dut], m_BbtPages, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_word_size == 2, blk))
    ErrorF(TC_JOB_SETUP, __LINE__, "Bad BBT table");
}

void BBMgr_Bremmick_NAND::UPDATE_BBM(uint32_t dut, uint32_t blk, uint32_t repl) {
  // The entry is an offset from the first reserve block, m_PoolTop - 4: when that is 999,
  // replacement 1,001 is stored as 2.
  BremmickBbmSet(m_Bbm[dut], m_BbmPages, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_word_size == 2, blk,
                 static_cast<uint16_t>(repl - (m_PoolTop - 4)));
}

void BBMgr_Bremmick_NAND::InsertTableMarker(uint8_t* page, uint32_t k) {
  BremmickTableMarker(page, m_page_sz_bytes, m_mainarea_sz_bytes, k);
}

bool BBMgr_Bremmick_NAND::MapTableGenerate() {
  if (m_dev_blocks > 8192) ErrorF(TC_JOB_SETUP, __LINE__, "BBM table is larger than one block");
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // Blanked before the ListKept test, so a skipped socket holds no entries from an earlier scan.
    std::memset(m_Bbm[i], 0xFF, m_BbmPages * m_page_sz_bytes);
    std::memset(m_Bbt[i], 0xFF, m_BbtPages * m_page_sz_bytes);
    // The framework failed this socket and kept only part of its list.
    m_served[i] = bbmcore::ListKept(*this, i);
    if (!m_served[i]) continue;
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    bbmcore::ReservePool pool(bad, {m_PoolTop - 4, m_dev_blocks - 1});
    bool ok = true;
    // Tables come from the top and replacements from the bottom of one pool. With no bad blocks up
    // there, a device of 1,024 blocks puts the tables at 1,023 down to 1,019.
    for (uint32_t& t : m_table[i]) ok &= pool.TakeTop(&t);
    for (uint32_t j = 0; j < bad.Count(); ++j) {
      BadBlkTable& e = bad.Entries()[j];
      UPDATE_BBT(i, e.bad_blk);
      // A bad block inside the reserve is marked in the BBT but needs no replacement: with the
      // reserve starting at 999, block 998 gets one and 999 does not.
      if (e.bad_blk > m_PoolTop - 5) continue;
      // e refers to the entry in the bad-block list itself, where BlockNumTranslate later finds
      // the replacement.
      e.repl_blk = FindReplacement(pool);
      ok &= e.repl_blk != bbmcore::kNoBlock;
      if (ok) UPDATE_BBM(i, e.bad_blk, e.repl_blk);
    }
    // At most max listed blocks in a pool of max + 5 always fit; a socket they would
    // not fit is left out.
    if (!ok) {
      stop |=
          bbmcore::FailServed(*this, m_served, i, 0, "Not enough good blocks in the reserve pool on DUT%u \n", i + 1);
    }
  }
  return stop;
}

void BBMgr_Bremmick_NAND::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  const uint32_t first = TableStart();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log;
    // Tested first, so that neither m_table nor repl_blk is used for a socket that was left out.
    if (!m_served[i] || log >= first + kTables) {
      phys[i] = bbmcore::kNoBlock;
    } else if (log >= first) {
      phys[i] = m_table[i][log - first];
    } else if (const BadBlkTable* e = bbmcore::BadSet::OfDut(*this, i).Find(log)) {
      phys[i] = e->repl_blk;
    }
  }
}

void BBMgr_Bremmick_NAND::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                      ImagePageInfo& ipi) {
  const uint32_t first = TableStart();
  const bool all = bbmcore::AllServed(m_served);
  if (blk < first || blk >= first + kTables) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    // With every socket served, the base class's answer stands, mode included. Otherwise control
    // falls through to per-socket mode, where a left-out socket can get null.
    if (all) return;
  } else {
    if (page >= m_pages_per_blk) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    const uint32_t k = blk - first;
    const bool bbm = k >= 3;
    const uint32_t pages = bbm ? m_BbmPages : m_BbtPages;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      // Pages after the table's last one are blank, and one blank page does for every socket
      // because the content is the same.
      ptr[i] = m_BlankPage[0];
      if (page >= pages) continue;
      uint8_t* out = m_page[i];
      // Codes and marker go into a per-socket working copy, so the stored table stays as generated
      // and serves all its copies: blocks 0 to 2 carry the BBT, 3 and 4 the BBM.
      std::memcpy(out, (bbm ? m_Bbm[i] : m_Bbt[i]) + uint64_t{page} * m_page_sz_bytes, m_page_sz_bytes);
      ReservedAreaEcc::BremmickSectorCodes(out, m_mainarea_sz_bytes, out + m_mainarea_sz_bytes, m_spare_sz_bytes,
                                           m_dev_word_size == 2);
      if (page == 0) InsertTableMarker(out, k);
      ptr[i] = out;
    }
  }
  mode = DATA_MODE_PER_SOCKET;
  bbmcore::NullUnserved(m_served, ptr);
}

BBM_REGISTER_CLASS(174, "BBMgr_Bremmick_NAND", BBMgr_Bremmick_NAND)
