// Contract driver: runs one scheme through the calls the engine makes, in
// the engine's order, on a host stand-in and four virtual parts, without the
// engine, the board's NAND protocol or a full-size image.
//
//   testsupport::SchemeDriver d(testsupport::Geometry::Of(1024, 64, 512, 16));
//   d.FactoryBad(0, 7);                     // DUT 0 (socket 4): block 7 marked
//   d.host.SettingSet("BB: max allowed", 20);
//   d.Start(1);                             // construct id 1 through the registry, set it up
//   ASSERT_TRUE(d.DeviceSet());             // scan, report, BadBlocksReadNotify
//   d.ImageBlockSet(0, bytes);              // other image blocks are erased
//   d.Program();                            // new-parts work, then every window
//   EXPECT_TRUE(d.Verify().empty());
//   d.Page(0, 8, 0);                        // what DUT 0's block 8 page 0 holds
//
// What no scheme may do is checked on the way and fails the test (or, for a
// test that wants to see it, is handed over by TakeViolations()): handing
// data to a block the scan listed bad on that DUT, programming a page twice
// without an erase or one physical block for two logical blocks, handing data
// to a DUT whose translation is kNoBlock, and translating to a block at or
// beyond the device. When the driver ends, the host stand-in must have
// recorded no problem (HostProblems) and the aligned heap must be as found.
//
// DUT i is socket 4 - i. Host errors a scheme raises reach the caller as
// sim::HostError, as they reach the host's call.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/BadBlockMgr.h"
#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"

namespace testsupport {

// Geometry of the parts, in words of the data width as BB_SCHEME_PARAMS has it.
struct Geometry {
  uint32_t blocks = 4096;
  uint32_t pages = 64;
  uint32_t mainWords = 2048;
  uint32_t spareWords = 64;
  uint8_t width = 8;  // bits
  uint32_t badMax = 80;
  uint32_t imgBlocks = 0;   // 0: as many as the device has
  uint32_t markOffset = 0;  // the engine's own mark column in the spare (items)

  static Geometry Of(uint32_t blocks, uint32_t pages, uint32_t mainWords, uint32_t spareWords, uint8_t width = 8) {
    Geometry g;
    g.blocks = blocks;
    g.pages = pages;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.width = width;
    return g;
  }
  uint32_t WordBytes() const { return width / 8u; }
  uint32_t PageBytes() const { return (mainWords + spareWords) * WordBytes(); }
  uint32_t MainBytes() const { return mainWords * WordBytes(); }
  uint64_t BlockBytes() const { return uint64_t(PageBytes()) * pages; }
  uint32_t ImageBlocks() const { return imgBlocks != 0 ? imgBlocks : blocks; }
};

struct Mismatch {
  uint32_t dut;
  uint32_t log;
  uint32_t page;
  uint32_t phys;
};

class SchemeDriver {
 public:
  static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

  explicit SchemeDriver(const Geometry& g = Geometry());
  ~SchemeDriver();
  SchemeDriver(const SchemeDriver&) = delete;
  SchemeDriver& operator=(const SchemeDriver&) = delete;

  sim::SimHost host;
  sim::SimBoard board;
  Geometry geo;
  BadBlockMgr::BB_SCHEME_PARAMS params{};

  // ---- the parts before set-up (raw: no program counted) ----
  // The factory mark item at the engine's mark column of pages 0 and 1.
  void FactoryBad(uint32_t dut, uint32_t block, uint8_t mark = 0x00);
  void RawWrite(uint32_t dut, uint32_t block, uint32_t page, uint32_t column, const std::vector<uint8_t>& bytes);
  // Page bytes as stored (erased: 0xFF).
  std::vector<uint8_t> Page(uint32_t dut, uint32_t block, uint32_t page) const;
  uint32_t ProgramCount(uint32_t dut, uint32_t block, uint32_t page) const;
  // Sockets taking part (bit i = DUT i); default all four.
  void SocketsSet(uint8_t mask) { board.ActiveMaskSet(mask); }
  uint8_t Active() const { return board.ActiveMask(); }

  // ---- the image (logical blocks of BlockBytes(); unset blocks erased) ----
  void ImageBlockSet(uint32_t blk, std::vector<uint8_t> bytes);
  void ImageFill(std::function<void(uint32_t blk, uint8_t* block)> fill);
  std::vector<uint8_t> ImageBlock(uint32_t blk) const;
  uint32_t windowBlocks = 32;  // blocks per host window
  // None alone programs bad blocks, by design; every other scheme must not.
  bool badBlocksProgrammable = false;

  // ---- the engine's order ----
  // Construct by id ("Bad block handling type") or adopt an object placed
  // with BadBlockMgr's aligned-heap new; then mark offset, Initialize,
  // NewImageDataNotify and the set-up queries. The driver deletes it.
  BadBlockMgr* Start(uint32_t id);
  BadBlockMgr* StartWith(BadBlockMgr* scheme);
  BadBlockMgr* Scheme() const { return m_scheme; }
  // One device set: reset hook, scan in the style fixed at Start (table or
  // page-check replay from the parts, else the factory marks), marks to
  // write, NewDevicesNotify, ascending ReportBadBlock, ReportBackBadBlock,
  // PostBadBlockInfo, BadBlocksReadNotify. False when the set-up ended
  // there (the scan failed or BadBlocksReadNotify answered true).
  bool DeviceSet();
  // The scan result: bit i = bad on DUT i.
  uint8_t BadMask(uint32_t block) const { return block < m_scan.size() ? m_scan[block] : 0; }
  BadBlockMgr::BBMARK_STYLE_E Style() const { return m_style; }

  // Erases every block of the erase map that the scan did not list bad.
  void Erase();
  // New-parts work of the first program after a device set (marks, zero
  // fill, pre-programmed blocks), then every window over the program map.
  void Program();
  // Compares every page the scheme hands over with the parts (leaving the
  // spare out for blocks the scheme expects on-chip ECC on).
  std::vector<Mismatch> Verify();
  // What a read of DUT `dut` hands the host for logical blocks
  // [first, first + count): the read windows' bytes (0xFF where nothing came).
  std::vector<uint8_t> Read(uint32_t dut, uint32_t first, uint32_t count);

  // Contract breaches so far; taking them keeps them from failing the test.
  std::vector<std::string> TakeViolations();

 private:
  struct Stored {
    std::vector<uint8_t> bytes;
    uint32_t programs = 0;
  };
  using Store = std::map<uint64_t, Stored>;  // block * pages + page

  uint64_t Key(uint32_t block, uint32_t page) const { return uint64_t(block) * geo.pages + page; }
  Stored& Cell(uint32_t dut, uint32_t block, uint32_t page);
  const Stored* Find(uint32_t dut, uint32_t block, uint32_t page) const;
  uint16_t Item(uint32_t dut, uint32_t block, uint32_t page, uint32_t word) const;
  void EraseBlock(uint32_t dut, uint32_t block);
  void Violation(const std::string& text);
  void Setup();
  bool Scan();
  void TableScan();
  void PageCheckScan();
  void DefaultScan();
  uint8_t MarkCompare(uint32_t block, uint32_t page, const BadBlockMgr::SpecialBBmark* codes);
  void NewPartsWork();
  ImagePageInfo Window(uint32_t first, uint32_t count, std::vector<uint8_t>& buf) const;
  // Translation of logical block `log`; DUTs with a usable block in `usable`.
  void Translate(uint32_t log, uint32_t* phys, uint8_t* usable, bool given);
  // One block's pages as the program path fetches them; `write` programs,
  // otherwise compares into `mismatches`.
  void BlockPass(ImagePageInfo& window, uint32_t log, const uint32_t* phys, uint8_t usable, bool write,
                 std::vector<Mismatch>* mismatches);
  void PageWrite(uint32_t dut, uint32_t log, uint32_t block, uint32_t page, const uint8_t* data, uint32_t bytes,
                 bool checked);

  sim::SimBoard::Scoped m_scoped;
  int m_heapBlocks = 0;
  BadBlockMgr* m_scheme = nullptr;
  BadBlockMgr::BBMARK_STYLE_E m_style = BadBlockMgr::BBMARK_DEFAULT;
  uint32_t m_detection = 0;
  uint32_t m_markOffset = 0;
  Store m_store[BadBlockMgr::MAX_SOCKET_NUM];
  // Logical block that programmed each physical block since its erase.
  std::map<uint32_t, uint32_t> m_owner[BadBlockMgr::MAX_SOCKET_NUM];
  std::map<uint32_t, uint32_t> m_firstTwice[BadBlockMgr::MAX_SOCKET_NUM];  // block -> page
  std::vector<uint8_t> m_scan;
  std::vector<uint8_t> m_snapshot;  // scan before the scheme's new marks
  bool m_newParts = false;
  int m_markResult = 2;
  int m_markCount[BadBlockMgr::MAX_SOCKET_NUM] = {};
  uint32_t* m_markBlocks[BadBlockMgr::MAX_SOCKET_NUM] = {};
  std::vector<uint8_t> m_markPage;
  int m_markPages = 0;
  std::set<uint32_t> m_preDeselected;
  std::map<uint32_t, std::vector<uint8_t>> m_image;
  std::function<void(uint32_t, uint8_t*)> m_fill;
  std::vector<std::string> m_violations;
  std::set<std::string> m_seen;  // one line per distinct breach
};

}  // namespace testsupport
