// Contract driver (see SchemeDriver.h).
#include "tests/support/SchemeDriver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "tests/support/host_check.h"

namespace testsupport {

namespace {

// The attribute makes the compiler check the arguments against the format string; GCC takes it on
// a declaration, not on a definition, hence the separate line. Text past 255 characters is cut,
// not overrun.
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// DUT masks in this file are bit fields with bit i for DUT i, and constants such as 0xF and the
// four-entry initializers below assume that this is four.
constexpr uint32_t kDuts = BadBlockMgr::MAX_SOCKET_NUM;

// Codes 1 to 6 compare one spare item with the erased value; other codes before the end code only
// step past an item. Among the compares, an odd code narrows the set of bad DUTs and an even one
// widens it (see MarkCompare).
bool IsCheck(int c) { return c >= 1 && c <= 6; }
bool IsProving(int c) { return c == 1 || c == 3 || c == 5; }
// Compare-mask register value of a mark code (set bits are not compared).
uint16_t CodeMask(int c) { return c <= 2 ? 0x0000 : (c <= 4 ? 0xFF00 : 0x00FF); }

}  // namespace

SchemeDriver::SchemeDriver(const Geometry& g) : geo(g), m_scoped(board) {
  theLM_Phapi.LMRegisterAPI(&host);
  board.ActiveMaskSet(0xF);
  host.SectorCountSet(g.blocks);
  params.dev_blocks = g.blocks;
  params.img_blocks = g.ImageBlocks();
  params.pages_per_blk = g.pages;
  params.blk_bad_max = g.badMax;
  params.page_size = g.mainWords;
  params.spare_size = g.spareWords;
  params.flashapi_p = &host;
  params.data_width = g.width;
  // Baseline for the leak check in the destructor, so it has to be read before a scheme is
  // constructed.
  m_heapBlocks = LM_Phapi::pPSCurPtrNum;
  m_markOffset = g.markOffset;
  const uint64_t blockBytes = g.BlockBytes();
  // The host pulls image bytes by offset on demand. A request may cross image blocks, so it is
  // served in pieces: with 135168-byte blocks, 1000 bytes from offset 135000 come as 168 from
  // block 0 and 832 from block 1.
  host.ImageSourceSet(blockBytes * g.ImageBlocks(), [this, blockBytes](uint64_t off, uint8_t* dst, uint32_t n) {
    uint32_t done = 0;
    while (done < n) {
      const uint64_t at = off + done;
      const uint32_t blk = uint32_t(at / blockBytes);
      const uint64_t in = at % blockBytes;
      const uint32_t take = uint32_t(std::min<uint64_t>(n - done, blockBytes - in));
      const std::vector<uint8_t> b = ImageBlock(blk);
      std::memcpy(dst + done, b.data() + in, take);
      done += take;
    }
  });
}

// The scheme gives back its mark lists before it is deleted. A destructor must not let an
// exception out, so a host error here becomes a test failure. Violations nobody took are reported
// after that.
SchemeDriver::~SchemeDriver() {
  if (m_scheme != nullptr) {
    try {
      m_scheme->CleanUpGetBlocksToMarkBad(m_markCount, m_markBlocks);
      m_scheme->DeleteObj();
    } catch (const sim::HostError& e) {
      ADD_FAILURE() << "scheme raised a host error on the way out: " << e.what();
    }
  }
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, m_heapBlocks) << "scheme objects left in the aligned heap";
  for (const std::string& v : m_violations) ADD_FAILURE() << "scheme contract: " << v;
  ExpectHostClean(host);
  // The image source holds a pointer to this driver, so it is dropped before the driver's members
  // go.
  host.ImageSourceSet(0, nullptr);
  LM_Phapi::LoadStateRestore();
}

void SchemeDriver::Violation(const std::string& text) {
  if (m_seen.insert(text).second) m_violations.push_back(text);
}

// Only the list is emptied. The set of texts already seen stays, so a breach that was taken once
// is not recorded again when the same text comes up later.
std::vector<std::string> SchemeDriver::TakeViolations() {
  std::vector<std::string> out;
  out.swap(m_violations);
  return out;
}

// ---------------------------------------------------------------- parts

SchemeDriver::Stored& SchemeDriver::Cell(uint32_t dut, uint32_t block, uint32_t page) {
  // Pages are stored sparsely: the first access through here creates an erased page. Find never
  // creates one, and its callers read a missing page as all 0xFF with no programs.
  Stored& s = m_store[dut][Key(block, page)];
  if (s.bytes.empty()) s.bytes.assign(geo.PageBytes(), 0xFF);
  return s;
}

const SchemeDriver::Stored* SchemeDriver::Find(uint32_t dut, uint32_t block, uint32_t page) const {
  const auto it = m_store[dut].find(Key(block, page));
  return it == m_store[dut].end() ? nullptr : &it->second;
}

void SchemeDriver::FactoryBad(uint32_t dut, uint32_t block, uint8_t mark) {
  // Words become bytes here: on a 16-bit part with 1024 main words and mark offset 0 the mark
  // starts at byte 2048 and fills both bytes of the item. Before Setup the offset is the
  // geometry's; afterwards it may be the scheme's.
  const uint32_t at = geo.MainBytes() + m_markOffset * geo.WordBytes();
  std::vector<uint8_t> item(geo.WordBytes(), mark);
  for (uint32_t p = 0; p < 2 && p < geo.pages; ++p) RawWrite(dut, block, p, at, item);
}

void SchemeDriver::RawWrite(uint32_t dut, uint32_t block, uint32_t page, uint32_t column,
                            const std::vector<uint8_t>& bytes) {
  ASSERT_LT(dut, kDuts);
  ASSERT_LT(block, geo.blocks);
  ASSERT_LT(page, geo.pages);
  ASSERT_LE(column + bytes.size(), geo.PageBytes());
  // Bytes are replaced, not ANDed as in PageWrite, and neither the program count nor the block's
  // owner changes, so a later program still counts as the first.
  Stored& s = Cell(dut, block, page);
  std::copy(bytes.begin(), bytes.end(), s.bytes.begin() + column);
}

std::vector<uint8_t> SchemeDriver::Page(uint32_t dut, uint32_t block, uint32_t page) const {
  const Stored* s = Find(dut, block, page);
  return s != nullptr ? s->bytes : std::vector<uint8_t>(geo.PageBytes(), 0xFF);
}

uint32_t SchemeDriver::ProgramCount(uint32_t dut, uint32_t block, uint32_t page) const {
  const Stored* s = Find(dut, block, page);
  return s != nullptr ? s->programs : 0;
}

// One data cycle's value as the board's read registers hold it: the byte on
// an 8-bit bus (high byte 0), the big-endian byte pair on a 16-bit bus.
uint16_t SchemeDriver::Item(uint32_t dut, uint32_t block, uint32_t page, uint32_t word) const {
  const Stored* s = Find(dut, block, page);
  if (geo.width == 8) return s != nullptr ? s->bytes[word] : 0x00FF;
  if (s == nullptr) return 0xFFFF;
  // Stored bytes 0x12, 0x34 read as 0x1234.
  return uint16_t(s->bytes[2 * word] << 8 | s->bytes[2 * word + 1]);
}

void SchemeDriver::EraseBlock(uint32_t dut, uint32_t block) {
  Store& st = m_store[dut];
  // Keys are block * pages + page in an ordered map, so a block is one contiguous range: with 64
  // pages, block 3 is keys 192 to 255. Dropping the entries also resets the program counts, and
  // clearing the owner lets another logical block use this block.
  st.erase(st.lower_bound(Key(block, 0)), st.lower_bound(Key(block + 1, 0)));
  m_owner[dut].erase(block);
  m_firstTwice[dut].erase(block);
}

// ---------------------------------------------------------------- image

void SchemeDriver::ImageBlockSet(uint32_t blk, std::vector<uint8_t> bytes) {
  // A short block is padded with erased bytes and a long one is cut, so readers can rely on a full
  // block.
  bytes.resize(geo.BlockBytes(), 0xFF);
  m_image[blk] = std::move(bytes);
}

void SchemeDriver::ImageFill(std::function<void(uint32_t, uint8_t*)> fill) { m_fill = std::move(fill); }

std::vector<uint8_t> SchemeDriver::ImageBlock(uint32_t blk) const {
  // An explicitly set block wins over the fill function, and the fill is not asked for blocks past
  // the image; what neither supplies is erased.
  const auto it = m_image.find(blk);
  if (it != m_image.end()) return it->second;
  std::vector<uint8_t> b(geo.BlockBytes(), 0xFF);
  if (m_fill && blk < geo.ImageBlocks()) m_fill(blk, b.data());
  return b;
}

ImagePageInfo SchemeDriver::Window(uint32_t first, uint32_t count, std::vector<uint8_t>& buf) const {
  const uint64_t blockBytes = geo.BlockBytes();
  buf.assign(size_t(blockBytes * count), 0xFF);
  for (uint32_t b = 0; b < count; ++b) {
    const std::vector<uint8_t> blk = ImageBlock(first + b);
    std::copy(blk.begin(), blk.end(), buf.begin() + static_cast<long>(blockBytes * b));
  }
  ImagePageInfo w;
  std::memset(&w, 0, sizeof w);
  const uint64_t offset = blockBytes * first;
  // The window points into the caller's buffer, so that buffer must outlive the window and keep
  // its size. The end pointer is the last byte itself, not one past it, so count must be at least
  // 1.
  w.beg_data_p = buf.data();
  w.end_data_p = buf.data() + buf.size() - 1;
  // The 64-bit byte offset is split into words: 0x123450000 gives 0x23450000 low and 0x1 high.
  w.beg_addr = uint32_t(offset);
  w.beg_addr_hi = uint32_t(offset >> 32);
  w.beg_sector = first;
  w.num_sectors = count;
  w.host_flag1 = 1;
  w.host_flag2 = 1;
  w.host_flag3 = 1;
  w.xfer_mode = 0;
  w.stream_pos = ImagePageInfo::STREAM_POS_NONE;
  return w;
}

// ---------------------------------------------------------------- set-up

BadBlockMgr* SchemeDriver::Start(uint32_t id) {
  // The setting has to be in place before Construct, which selects the scheme by it.
  host.SettingSet("Bad block handling type", id);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  if (s == nullptr) {
    ADD_FAILURE() << "id " << id << " did not construct";
    return nullptr;
  }
  return StartWith(s);
}

BadBlockMgr* SchemeDriver::StartWith(BadBlockMgr* scheme) {
  EXPECT_EQ(m_scheme, nullptr) << "one scheme per driver";
  m_scheme = scheme;
  Setup();
  return scheme;
}

void SchemeDriver::Setup() {
  BadBlockMgr& s = *m_scheme;
  const uint32_t off = s.GetBadBlockMarkOffset();
  // A nonzero answer replaces the geometry's mark column, and only its low byte counts; zero keeps
  // the geometry's.
  if (off != 0) m_markOffset = off & 0xFF;
  s.Initialize();
  s.NewImageDataNotify();
  uint32_t v = 0;
  if (host.SFValueGet("bad block detection", &v)) m_detection = v;
  // The style is fixed once here and reused for every device set. With detection off the scheme is
  // not asked, and Scan goes straight to the default marks.
  m_style = m_detection != 0 ? s.BB_QueryStyle() : BadBlockMgr::BBMARK_DEFAULT;
  // The answers of these last queries are dropped; they are made because the engine makes them at
  // this point. The block counts are asked again where they are used.
  s.BBMDisturbBlankCheck();
  s.GetNumBlocksPreProg();
  s.NumBlocksProgGet();
}

bool SchemeDriver::DeviceSet() {
  BadBlockMgr& s = *m_scheme;
  BadBlockMgr::DroppedSocketsRestore(&host);
  BadBlockMgr::DeviceSetBegin();
  s.ResetVariantBeforeBBScan();
  if (!Scan()) return false;

  m_markPage.assign(geo.PageBytes(), 0xFF);
  // Cleared first, so a scheme that leaves an entry alone reads as having no blocks to mark on
  // that DUT.
  for (uint32_t i = 0; i < kDuts; ++i) {
    m_markCount[i] = 0;
    m_markBlocks[i] = nullptr;
  }
  m_markPages = 0;
  m_markResult = s.GetBlocksToMarkBad(m_markCount, m_markBlocks, m_markPage.data(), &m_markPages);
  // The copy is taken before the new marks are merged in. NewPartsWork needs it to tell blocks the
  // scan found bad, which get the zero fill, from blocks the scheme adds, which get a mark.
  m_snapshot = m_scan;
  // Result 2 adds nothing. Any other result merges the named blocks into the scan, so they are
  // reported below and count as bad from here on, but only result 0 also makes NewPartsWork write
  // the marks.
  if (m_markResult != 2) {
    for (uint32_t i = 0; i < kDuts; ++i) {
      if (!(Active() & (1u << i)) || m_markBlocks[i] == nullptr) continue;
      for (int j = 0; j < m_markCount[i]; ++j) {
        const uint32_t b = m_markBlocks[i][j];
        if (b >= geo.blocks) {
          Violation(Fmt("names block %u to mark bad on DUT %u, past the device", b, i));
          continue;
        }
        m_scan[b] = uint8_t(m_scan[b] | (1u << i));
      }
    }
  }

  s.NewDevicesNotify();
  for (uint32_t b = 0; b < geo.blocks; ++b) {
    if (m_scan[b] != 0 && s.ReportBadBlock(m_scan[b], b) != 0) {
      ADD_FAILURE() << "ReportBadBlock of block " << b << " answered nonzero (the engine raises 553)";
      return false;
    }
  }
  s.ReportBackBadBlock(m_scan.data());
  s.PostBadBlockInfo();
  if (s.BadBlocksReadNotify()) return false;
  // Makes the next Program run NewPartsWork, once per device set.
  m_newParts = true;

  // The engine gives the pre-programmed blocks back to the program map.
  if (!m_preDeselected.empty()) {
    for (uint32_t b : m_preDeselected) host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    host.SectorMapCommit();
    m_preDeselected.clear();
  }
  return true;
}

bool SchemeDriver::Scan() {
  BadBlockMgr& s = *m_scheme;
  m_scan.assign(geo.blocks, 0);
  s.BB_InitialHandleBBMark();
  bool runDefault = true;
  if (m_detection != 0) {
    if (m_style == BadBlockMgr::BBMARK_TABLE)
      TableScan();
    else if (m_style == BadBlockMgr::BBMARK_PAGECHECK)
      PageCheckScan();
    if (m_style != BadBlockMgr::BBMARK_DEFAULT) {
      // The socket mask is read afresh, so a replay that ended with no socket active fails the
      // scan.
      if (Active() == 0) return false;
      // Nonzero means the scheme filled in the bad masks itself; they are cut to the four DUT bits
      // and the default scan is skipped. On zero, detection value 1 makes it an error, while other
      // values fall back to the default scan.
      if (s.BB_GetBadBlockInfo(m_scan.data()) != 0) {
        runDefault = false;
        for (uint8_t& m : m_scan) m = uint8_t(m & 0xF);
      } else if (m_detection == 1) {
        host.EventLogPost("BB mark style As error met\n");
        host.MisCompareReport(AlgorithmTypes::BAD_BLOCK_CHECK, Active(), 0, 0);
        return false;
      } else {
        // Discards whatever the scheme wrote before it answered zero.
        std::fill(m_scan.begin(), m_scan.end(), 0);
      }
    }
  }
  if (runDefault) DefaultScan();
  return true;
}

void SchemeDriver::TableScan() {
  BadBlockMgr& s = *m_scheme;
  const uint32_t words = geo.mainWords + geo.spareWords;
  std::vector<uint16_t> bufs[kDuts];
  uint16_t* ptrs[kDuts];
  for (uint32_t i = 0; i < kDuts; ++i) {
    bufs[i].assign(words, 0xA5A5);  // host memory is not cleared
    ptrs[i] = bufs[i].data();
  }
  const uint64_t maxPages = uint64_t(geo.pages) * geo.blocks;
  // The page count is asked again each round, so the scheme may change it as it analyses pages;
  // the device's page total bounds the loop in any case.
  for (int k = 0; uint64_t(k) < maxPages && k < s.BB_TableGetNumPages(); ++k) {
    int blk = 0, page = 0;
    s.BB_TableQueryPage(k, blk, page);
    if (blk < 0 || uint32_t(blk) >= geo.blocks || page < 0 || uint32_t(page) >= geo.pages) {
      Violation(Fmt("table page %d names block %d page %d, outside the device", k, blk, page));
      break;
    }
    for (uint32_t i = 0; i < kDuts; ++i) {
      // An inactive DUT gets no new data, so its buffer keeps what it held before.
      if (!(Active() & (1u << i))) continue;
      for (uint32_t w = 0; w < words; ++w) bufs[i][w] = Item(i, uint32_t(blk), uint32_t(page), w);
    }
    if (s.BB_TableAnalyzeResult(k, ptrs) == 0) break;
  }
}

void SchemeDriver::PageCheckScan() {
  BadBlockMgr& s = *m_scheme;
  const uint32_t words = geo.mainWords + geo.spareWords;
  std::vector<uint16_t> expected(words), masks(words), results(words);
  for (uint32_t blk = 0; blk < geo.blocks; ++blk) {
    for (int j = 0; j < int(geo.pages) && j < s.BB_MarkGetNumPages(int(blk)); ++j) {
      int page = 0;
      // Presets for a scheme that fills in only some words: the others are expected erased, with
      // no bit masked out.
      std::fill(expected.begin(), expected.end(), 0xFFFF);
      std::fill(masks.begin(), masks.end(), 0);
      s.BB_MarkQueryPage(j, int(blk), page, expected.data(), masks.data());
      if (page < 0 || uint32_t(page) >= geo.pages) {
        Violation(Fmt("page check %d of block %u names page %d", j, blk, page));
        return;
      }
      const uint8_t active = Active();
      for (uint32_t k = 0; k < words; ++k) {
        uint16_t r = 0;
        for (uint32_t i = 0; i < kDuts; ++i) {
          // A mask bit of 1 leaves that bit out of the compare. Each result word holds one bit per
          // DUT, so 0x5 at word k means DUTs 0 and 2 differ there.
          if ((active & (1u << i)) && ((Item(i, blk, uint32_t(page), k) ^ expected[k]) & ~masks[k]) != 0)
            r = uint16_t(r | (1u << i));
        }
        results[k] = r;
      }
      const uint16_t r = s.BB_MarkAnalyzePageResult(j, int(blk), results.data());
      // The high byte of the answer is a stop mask: 0x0100 ends the whole scan, not just this
      // block, if DUT 0 is active.
      if ((r >> 8) & Active()) return;
    }
  }
}

// The engine's evaluation of a mark code table over the spare items from
// the mark column; the result is the mask of DUTs found bad.
uint8_t SchemeDriver::MarkCompare(uint32_t block, uint32_t page, const BadBlockMgr::SpecialBBmark* codes) {
  // A special code table starts at the first spare item, any other table at the mark column.
  const uint32_t column = (m_scheme->HasSpecialBBmark() ? 0 : m_markOffset) + geo.mainWords;
  const uint8_t active = Active();
  // Returns the active DUTs whose item is not erased in the bits the code compares. An 8-bit item
  // has a zero high byte, so an erased one, 0x00FF, matches under codes 3 and 4 but not under
  // codes that compare the high byte.
  auto mismatch = [&](uint32_t item, int code) {
    uint8_t m = 0;
    for (uint32_t i = 0; i < kDuts; ++i) {
      if ((active & (1u << i)) && ((Item(i, block, page, item) ^ 0xFFFF) & ~CodeMask(code) & 0xFFFF) != 0)
        m = uint8_t(m | (1u << i));
    }
    return m;
  };
  if (codes == nullptr) return 0;
  const uint32_t limit = geo.spareWords;
  uint32_t i = 0;
  while (i < limit && codes[i] != BadBlockMgr::BBMARK_CODE_END && !IsCheck(codes[i])) ++i;
  // A table without a compare code finds nothing bad.
  if (i >= limit || codes[i] == BadBlockMgr::BBMARK_CODE_END) return 0;
  uint8_t bad = mismatch(column + i, codes[i]);
  if (IsProving(codes[i]) && bad == 0) return 0;
  // Codes fold strictly left to right. With codes 3, 0, 3 and mismatches 0x3 at item 0 and 0x1 at
  // item 2 the result is 0x1; with 3, 4 and mismatches 0x3 and 0x4 it is 0x7. Once an odd code
  // empties the set, the rest of the table is not looked at.
  for (++i; i < limit && codes[i] != BadBlockMgr::BBMARK_CODE_END; ++i) {
    const int c = codes[i];
    if (!IsCheck(c)) continue;
    const uint8_t m = mismatch(column + i, c);
    if (IsProving(c)) {
      bad = uint8_t(bad & m);
      if (bad == 0) return 0;
    } else {
      bad = uint8_t(bad | m);
    }
  }
  return bad;
}

void SchemeDriver::DefaultScan() {
  static const BadBlockMgr::SpecialBBmark kSmallX16[] = {2, 0, 0, 0, 0, 0, 15};
  BadBlockMgr& s = *m_scheme;
  // If the scheme claims a special mark but hands over no table, codes stays null and the plain
  // mark read is used.
  const bool special = s.HasSpecialBBmark() != 0;
  const BadBlockMgr::SpecialBBmark* codes = nullptr;
  if (special)
    codes = s.GetSpecialBBmark();
  else if (geo.width == 16 && geo.mainWords < 1024)
    codes = kSmallX16;
  // The plain mark read compares the low byte on an 8-bit bus, the word on a 16-bit one.
  const uint16_t markMask = geo.width == 8 ? 0xFF00 : 0x0000;
  for (uint32_t blk = 0; blk < geo.blocks; ++blk) {
    uint8_t mask = 0;
    // A bad mark on either of the first two pages is enough.
    for (uint32_t page = 0; page < 2 && page < geo.pages; ++page) {
      if (codes != nullptr) {
        mask = uint8_t(mask | MarkCompare(blk, page, codes));
        continue;
      }
      for (uint32_t i = 0; i < kDuts; ++i) {
        // On an 8-bit bus an erased item gives 0x00FF ^ 0xFFFF = 0xFF00, which the mask removes,
        // so the block is good; a mark of 0x00 leaves 0x00FF. One cleared bit in the compared part
        // already makes the block bad.
        if ((Active() & (1u << i)) && ((Item(i, blk, page, geo.mainWords + m_markOffset) ^ 0xFFFF) & ~markMask) != 0)
          mask = uint8_t(mask | (1u << i));
      }
    }
    m_scan[blk] = mask;
  }
}

// ---------------------------------------------------------------- passes

void SchemeDriver::Erase() {
  for (uint32_t b = 0; b < geo.blocks; ++b) {
    if (!host.SectorSelectedGet(SECTOR_MAP_ERASE, b)) continue;
    for (uint32_t i = 0; i < kDuts; ++i) {
      // Decided per DUT: a block bad on DUT 0 is still erased on the others. The mask includes
      // blocks the scheme asked to mark.
      if ((Active() & (1u << i)) && !(BadMask(b) & (1u << i))) EraseBlock(i, b);
    }
  }
}

void SchemeDriver::Translate(uint32_t log, uint32_t* phys, uint8_t* usable, bool given) {
  if (!given) {
    // An entry the scheme forgets to set keeps this value, which lies past the device and so shows
    // up as a violation below.
    for (uint32_t i = 0; i < kDuts; ++i) phys[i] = 0xA5A5A5A5u;  // the engine's array is not preset
    m_scheme->BlockNumTranslate(log, phys);
  }
  *usable = 0;
  for (uint32_t i = 0; i < kDuts; ++i) {
    // No block is a legal answer and passes silently here; it becomes a violation in BlockPass if
    // the scheme still hands over data for that DUT.
    if (!(Active() & (1u << i)) || phys[i] == kNoBlock) continue;
    if (phys[i] >= geo.blocks) {
      Violation(Fmt("translates logical block %u to block %u on DUT %u, past the device", log, phys[i], i));
      continue;
    }
    *usable = uint8_t(*usable | (1u << i));
  }
}

void SchemeDriver::PageWrite(uint32_t dut, uint32_t log, uint32_t block, uint32_t page, const uint8_t* data,
                             uint32_t bytes, bool checked) {
  // Marks and zero fill come in unchecked because they write bad blocks on purpose; they neither
  // claim the block nor raise a violation for a repeated program.
  if (checked) {
    if (!badBlocksProgrammable && (BadMask(block) & (1u << dut)))
      Violation(Fmt("programs listed bad block %u on DUT %u (logical block %u)", block, dut, log));
    const auto owner = m_owner[dut].find(block);
    // The first checked program claims the physical block for its logical block until the next
    // erase.
    if (owner == m_owner[dut].end()) {
      m_owner[dut][block] = log;
    } else if (owner->second != log) {
      Violation(Fmt("programs block %u on DUT %u for logical blocks %u and %u", block, dut, owner->second, log));
      checked = false;  // its pages' second programs are the same fault
    }
  }
  Stored& s = Cell(dut, block, page);
  // One line per block: every page of a block programmed again would repeat it.
  if (checked && s.programs > 0)
    Violation(Fmt("programs block %u on DUT %u twice without an erase (first at page %u)", block, dut,
                  m_firstTwice[dut].emplace(block, page).first->second));
  // Unchecked writes count too.
  ++s.programs;
  if (bytes > geo.PageBytes()) {
    Violation(Fmt("hands %u bytes for a page of %u (block %u page %u)", bytes, geo.PageBytes(), block, page));
    bytes = geo.PageBytes();
  }
  // Programming only clears bits, as on NAND: 0xF0 over a stored 0x3C leaves 0x30. Bytes past the
  // data handed over stay as they were.
  for (uint32_t k = 0; k < bytes; ++k) s.bytes[k] &= data[k];
}

void SchemeDriver::BlockPass(ImagePageInfo& window, uint32_t log, const uint32_t* phys, uint8_t usable, bool write,
                             std::vector<Mismatch>* mismatches) {
  BadBlockMgr& s = *m_scheme;
  // Only a compare leaves the spare out. A program writes all the words the scheme asks for.
  const uint32_t skipSpare = (!write && s.QueryExpOnChipECCState(int(log)) != 0) ? geo.spareWords : 0;
  for (uint32_t p = 0; p < geo.pages; ++p) {
    const uint32_t words = s.NumWordsProgPerPageGet(log, p);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* data[kDuts] = {nullptr, nullptr, nullptr, nullptr};
    s.PageDataGet(log, p, mode, data, window);
    for (uint32_t i = 0; i < kDuts; ++i) {
      if (!(Active() & (1u << i))) continue;
      // In shared mode the first pointer serves every DUT; otherwise each has its own. A null
      // pointer means the page is neither programmed nor compared for that DUT.
      const uint8_t* d = mode == BadBlockMgr::DATA_MODE_SHARED ? data[0] : data[i];
      if (d == nullptr) continue;
      if (phys[i] == kNoBlock) {
        Violation(Fmt("hands page data of logical block %u to DUT %u, which has no block for it", log, i));
        continue;
      }
      if (!(usable & (1u << i))) continue;
      if (write) {
        PageWrite(i, log, phys[i], p, d, words * geo.WordBytes(), true);
        continue;
      }
      // With 1056 words, 32 of them spare, on a 16-bit part, 1024 words or 2048 bytes are
      // compared. The test keeps the unsigned subtraction from wrapping when a page has fewer
      // words than the spare.
      const uint32_t n = (words > skipSpare ? words - skipSpare : 0) * geo.WordBytes();
      const std::vector<uint8_t> have = Page(i, phys[i], p);
      // The length test comes first, so a count larger than the page is a mismatch and memcmp
      // never runs past the stored bytes.
      if (n > have.size() || std::memcmp(have.data(), d, n) != 0) mismatches->push_back(Mismatch{i, log, p, phys[i]});
    }
  }
}

void SchemeDriver::NewPartsWork() {
  BadBlockMgr& s = *m_scheme;
  // New bad-block marks, on their DUT alone, where the scan had none.
  if (m_markResult == 0) {
    const uint32_t pages = m_markPages <= 0 ? 0 : std::min<uint32_t>(uint32_t(m_markPages), geo.pages);
    for (uint32_t i = 0; i < kDuts; ++i) {
      if (!(Active() & (1u << i)) || m_markBlocks[i] == nullptr) continue;
      for (int j = 0; j < m_markCount[i]; ++j) {
        const uint32_t b = m_markBlocks[i][j];
        // Blocks the scan already found bad on this DUT are not marked again.
        if (b >= geo.blocks || (m_snapshot[b] & (1u << i))) continue;
        for (uint32_t p = 0; p < pages; ++p) PageWrite(i, b, b, p, m_markPage.data(), geo.PageBytes(), false);
      }
    }
  }
  // Zero fill of the first two pages of the scanned bad blocks.
  uint32_t fill = 0;
  // The scheme can turn the fill on when the setting leaves it off, but it cannot turn it off.
  host.SFValueGet("Fill bad block with zero", &fill);
  if (s.FillBadBlocksWithZeros() == 1) fill = 1;
  if (fill == 1) {
    const bool eraseFirst = s.EraseBadBlockBeforeFillWithZeros() == 1;
    const std::vector<uint8_t> zeros(geo.PageBytes(), 0x00);
    for (uint32_t b = 0; b < geo.blocks; ++b) {
      const uint8_t bad = m_snapshot[b];
      if (bad == 0) continue;
      for (uint32_t i = 0; i < kDuts; ++i) {
        if (eraseFirst && (Active() & (1u << i))) EraseBlock(i, b);  // the erase reaches every socket
      }
      for (uint32_t i = 0; i < kDuts; ++i) {
        if (!(bad & (1u << i))) continue;
        for (uint32_t p = 0; p < 2 && p < geo.pages; ++p) PageWrite(i, b, b, p, zeros.data(), geo.PageBytes(), false);
      }
    }
  }
  // Blocks the scheme programs (and verifies) itself, taken out of the program map.
  std::vector<uint8_t> buf;
  for (uint32_t i = 0; int(i) < s.GetNumBlocksPreProg(); ++i) {
    uint32_t phys[kDuts] = {0, 0, 0, 0};
    const int entry = s.GetPreProgBlock(i, phys);
    if (entry < 0) continue;
    const uint32_t blk = uint32_t(entry);
    ImagePageInfo w = Window(blk, 1, buf);
    if (blk >= geo.ImageBlocks()) {
      // An entry past the image has no data of its own and no place in the program map, so it is
      // handed an erased window.
      std::fill(buf.begin(), buf.end(), 0xFF);
    } else if (!m_preDeselected.count(blk)) {
      // Only a block still in the program map is taken. Removing it keeps the main pass in Program
      // from programming it a second time; when the scheme lists the same logical block again, the
      // set lets it through although it is now deselected.
      if (!host.SectorSelectedGet(SECTOR_MAP_PROG, blk)) continue;
      host.SectorSelectSet(SECTOR_MAP_PROG, blk, 0);
      host.SectorMapCommit();
      m_preDeselected.insert(blk);
    }
    uint8_t usable = 0;
    // The physical blocks came from GetPreProgBlock, so they are only range-checked, not
    // translated again.
    Translate(blk, phys, &usable, true);
    BlockPass(w, blk, phys, usable, true, nullptr);
    std::vector<Mismatch> mm;
    // Read back at once, because Verify walks the program map and no longer sees this block.
    BlockPass(w, blk, phys, usable, false, &mm);
    for (const Mismatch& m : mm)
      Violation(Fmt("pre-programmed logical block %u page %u reads back different on DUT %u", m.log, m.page, m.dut));
  }
}

void SchemeDriver::Program() {
  host.HostOpSet(HOST_OP_PROGRAM);
  // Runs before the windows because it takes blocks out of the map they follow, and under the
  // program operation set above.
  if (m_newParts) {
    m_newParts = false;
    NewPartsWork();
  }
  std::vector<uint8_t> buf;
  for (uint32_t first = 0; first < geo.ImageBlocks(); first += windowBlocks) {
    const uint32_t count = std::min(windowBlocks, geo.ImageBlocks() - first);
    ImagePageInfo w = Window(first, count, buf);
    // The scheme may program fewer blocks than the image has: with 32-block windows and a limit of
    // 40, the second window stops at 40 and later ones do nothing.
    const uint32_t end = std::min(m_scheme->NumBlocksProgGet(), first + count);
    for (uint32_t blk = first; blk < end; ++blk) {
      if (!host.SectorSelectedGet(SECTOR_MAP_PROG, blk)) continue;
      uint32_t phys[kDuts];
      uint8_t usable = 0;
      Translate(blk, phys, &usable, false);
      BlockPass(w, blk, phys, usable, true, nullptr);
    }
  }
}

std::vector<Mismatch> SchemeDriver::Verify() {
  host.HostOpSet(HOST_OP_VERIFY);
  std::vector<Mismatch> out;
  std::vector<uint8_t> buf;
  for (uint32_t first = 0; first < geo.ImageBlocks(); first += windowBlocks) {
    const uint32_t count = std::min(windowBlocks, geo.ImageBlocks() - first);
    ImagePageInfo w = Window(first, count, buf);
    const uint32_t end = std::min(m_scheme->NumBlocksProgGet(), first + count);
    for (uint32_t blk = first; blk < end; ++blk) {
      // Uses the same map as Program, so blocks that were not programmed there are not compared.
      if (!host.SectorSelectedGet(SECTOR_MAP_PROG, blk)) continue;
      uint32_t phys[kDuts];
      uint8_t usable = 0;
      Translate(blk, phys, &usable, false);
      BlockPass(w, blk, phys, usable, false, &out);
    }
  }
  return out;
}

std::vector<uint8_t> SchemeDriver::Read(uint32_t dut, uint32_t first, uint32_t count) {
  host.HostOpSet(HOST_OP_READ);
  BadBlockMgr& s = *m_scheme;
  const uint64_t blockBytes = geo.BlockBytes();
  std::vector<uint8_t> out;
  std::vector<uint8_t> buf;
  // A range past the scheme's read limit is cut, so the result can be shorter than asked for, or
  // empty.
  const uint32_t last = std::min(first + count, s.NumBlocksReadGet());
  for (uint32_t at = first; at < last; at += windowBlocks) {
    const uint32_t n = std::min(windowBlocks, last - at);
    ImagePageInfo w = Window(at, n, buf);
    // Window loads image data; it is wiped so that bytes the parts do not deliver read as erased
    // instead of looking like a correct read.
    std::fill(buf.begin(), buf.end(), 0xFF);
    for (uint32_t blk = at; blk < at + n; ++blk) {
      uint32_t phys[kDuts];
      uint8_t usable = 0;
      Translate(blk, phys, &usable, false);
      for (uint32_t p = 0; p < geo.pages; ++p) {
        const uint32_t words = s.NumWordsReadPerPageGet(blk, p);
        uint8_t* ptr = nullptr;
        s.PageDataGetRead(blk, p, ptr, w);
        // The scheme is asked for every page even when this DUT has no usable block; only the copy
        // is skipped.
        if (ptr == nullptr || !(usable & (1u << dut))) continue;
        const uint32_t bytes = std::min(words * geo.WordBytes(), geo.PageBytes());
        // The scheme chooses where the page goes in the window, so the whole target range is
        // checked before the copy.
        if (ptr < buf.data() || ptr + bytes > buf.data() + buf.size()) {
          Violation(Fmt("read of logical block %u page %u points outside its window", blk, p));
          continue;
        }
        const std::vector<uint8_t> have = Page(dut, phys[dut], p);
        std::memcpy(ptr, have.data(), bytes);
      }
    }
    // Whole windows are appended, so each logical block keeps its place in the result even if
    // nothing was read for it.
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(blockBytes * n));
  }
  return out;
}

}  // namespace testsupport
