// Streamed path: Program and Verify with the page data the host streams into
// the FPGA's block RAM. The state machine programs or compares page n from
// the stream while the processor sets up page n + 1 and keeps the block RAM
// filled just far enough ahead; pages a scheme serves per socket are done
// by the processor from a one-page window of their own.
#include <cstring>

#include "engine/block_walk.h"
#include "engine/stdnand.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

namespace {

const char kFile[] = "..\\stdnand";

using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

constexpr int kUnitBytes = 512;      // the stream loads whole units
constexpr int kPreloadBytes = 8192;  // what the host places in block RAM at a seek
constexpr uint32_t kRamBytes = NANDHardwareAPI::RG_PAGE_RAM_SIZE;
constexpr uint8_t kPseudoFill = 0xDE;
constexpr uint32_t kPseudoEdgeBytes = 8;

const char kAssertUnits[] = "assert failed: nNumPages_MS > 0";
const char kAssertUnitsPull[] = "assert failed: nNumPages_MS>0";
const char kAssertLevels[] = "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS";

uint64_t ImageOffset(const ImagePageInfo& w) { return static_cast<uint64_t>(w.beg_addr_hi) << 32 | w.beg_addr; }

// A scheme that serves a page from the window must hand out the window's own
// copy of it: that is the page the stream delivers.
bool IsWindowPage(const ImagePageInfo& w, const uint8_t* p, uint64_t pageOffset) {
  const uint64_t imageOff = ImageOffset(w);
  if (p == nullptr || w.beg_data_p == nullptr || pageOffset < imageOff) return false;
  const uintptr_t beg = reinterpret_cast<uintptr_t>(w.beg_data_p);
  const uintptr_t q = reinterpret_cast<uintptr_t>(p);
  return q >= beg && static_cast<uint64_t>(q - beg) == pageOffset - imageOff;
}

// A pseudo page the scheme never wrote into still shows the fill pattern at
// one end: the scheme took its data from somewhere the stream cannot serve.
bool PseudoUntouched(const uint8_t* buf, uint32_t bytes) {
  const uint32_t n = bytes < kPseudoEdgeBytes ? bytes : kPseudoEdgeBytes;
  bool head = true, tail = true;
  for (uint32_t i = 0; i < n; ++i) {
    head = head && buf[i] == kPseudoFill;
    tail = tail && buf[bytes - 1 - i] == kPseudoFill;
  }
  return head || tail;
}

// One streamed pass: the engine, what it talks to, and the block-RAM
// bookkeeping (bytes since the seek: loaded into block RAM, needed so far).
struct RgPass {
  RgPass(StdNand& engine, FlashProgAPI* host, DEV_OP_E operation)
      : e(engine), hw(*engine.m_nand_api_p), api(host), op(operation) {}
  ~RgPass() {
    if (scratch != nullptr) api->MemFree(scratch);
  }
  RgPass(const RgPass&) = delete;
  RgPass& operator=(const RgPass&) = delete;

  StdNand& e;
  NANDHardwareAPI& hw;
  FlashProgAPI* api;
  DEV_OP_E op;
  int failCode = OP_PROGRAM_FAIL;
  const char* label = "Program";
  bool newWindow = false;
  int fill = 0;
  int required = 0;
  int units = 0;               // 512-byte units loaded in this pass
  uint32_t readPos = 0;        // block-RAM offset of the next page
  bool second = false;         // address slot of the next state-machine page
  uint8_t* scratch = nullptr;  // stream data that is pulled through unused
};

// Host memory of a pseudo window, returned however the page ends.
class PseudoHold {
 public:
  PseudoHold(FlashProgAPI* api, ImagePageInfo& w) : m_api(api), m_w(w) {}
  ~PseudoHold() {
    if (m_w.beg_data_p != nullptr) m_api->MemFree(m_w.beg_data_p);
  }
  PseudoHold(const PseudoHold&) = delete;
  PseudoHold& operator=(const PseudoHold&) = delete;

 private:
  FlashProgAPI* m_api;
  ImagePageInfo& m_w;
};

void LoadAhead(RgPass& s, const char* assertText) {
  if (s.required <= s.fill) return;
  const int units = (s.required - s.fill + kUnitBytes - 1) / kUnitBytes;
  if (units <= 0) {
    s.e.Throw(TC_ASSERT, __LINE__, kFile, assertText);
    return;
  }
  s.hw.SD_MassStorageWaitDone();
  s.hw.SD_MassStorageLoad(units);
  s.fill += kUnitBytes * units;
  s.units += units;
}

void LevelsCheck(RgPass& s) {
  if (s.fill != s.required) s.e.Throw(TC_ASSERT, __LINE__, kFile, kAssertLevels);
}

// Pages [from, pages) of a block go through the block RAM and are not used,
// so the stream stays with the window's blocks. `required` already counts
// page `from`. The copy goes to a page of the engine's own: the host's
// window is the host's.
void PullPages(RgPass& s, uint32_t from) {
  StdNand& e = s.e;
  if (from >= e.m_PagesPerBlk) return;
  if (s.scratch == nullptr) {
    s.scratch = static_cast<uint8_t*>(s.api->MemAlloc(e.m_PageBytes));
    if (s.scratch == nullptr) {
      e.Throw(TC_JOB_SETUP, __LINE__, kFile, "Malloc is not successful.");
      return;
    }
  }
  for (uint32_t q = from; q < e.m_PagesPerBlk; ++q) {
    if (q + 1 < e.m_PagesPerBlk) {
      s.required += static_cast<int>(e.m_PageBytes);
      LoadAhead(s, kAssertUnitsPull);
    }
    s.hw.SD_MassStorageWaitDone();
    s.hw.RG_CopyBRAMBuffer(s.scratch, e.m_PageBytes, s.readPos, s.newWindow);
    s.readPos = (s.readPos + e.m_PageBytes) % kRamBytes;
  }
}

void PullBlock(RgPass& s) {
  s.required += static_cast<int>(s.e.m_PageBytes);
  LoadAhead(s, kAssertUnitsPull);
  PullPages(s, 0);
  LevelsCheck(s);
}

// Result of the page the state machine ran: 0 go on, else the failure code.
int Collect(RgPass& s, uint32_t blk, uint32_t page) {
  uint16_t r = s.hw.SM_VerData_GetResult();
  if (r != 0 && s.op == AlgorithmTypes::VERIFY) r = s.e.ProcessVerifyBitFail(blk, page, r, nullptr);
  if (r == 0) return OP_OK;
  DebugPrintf("StdNand::%s_RG() blk %d page %d failed, mask 0x%X\n", s.label, static_cast<int>(blk),
              static_cast<int>(page), static_cast<unsigned>(r));
  return s.e.SmFailReport(s.op, static_cast<uint8_t>(r & 0xFF), StdNand::DeviceAddrCompute(blk, page), 0) ? OP_OK
                                                                                                          : s.failCode;
}

// The status a program page is judged by is latched when the state machine starts.
void ProgStatusCompareLoad(RgPass& s) { s.e.StatusCompareLoad(); }

// A page the scheme serves per socket, driven by the processor.
int SocketPage(RgPass& s, uint32_t blk, uint32_t* phys, uint32_t page, uint8_t* const* data, uint32_t words,
               uint32_t compareWords) {
  StdNand& e = s.e;
  s.hw.SM_ResetSwitchMask();
  int result = OP_OK;
  const uint8_t duts = e.CheckDutlife(BadBlockMgr::DATA_MODE_PER_SOCKET, data);
  if (duts != 0) {
    const bool partial = duts != 0xFF;
    if (partial) e.SetDutsState(duts);
    result = s.op == AlgorithmTypes::PROGRAM
                 ? e.SocketPageProgram(blk, phys, page, data, words)
                 : e.PageReadCompare(blk, phys, page, BadBlockMgr::DATA_MODE_PER_SOCKET, data, compareWords);
    if (partial) e.DutsRestore();
  }
  s.hw.SM_SetSwitchMask(2, 0);
  return result;
}

// One selected block on one die: 0, or the result that ends the pass.
int StreamBlock(RgPass& s, ImagePageInfo& w, uint32_t blk, uint32_t* phys, uint32_t x) {
  StdNand& e = s.e;
  NANDHardwareAPI& hw = s.hw;
  BadBlockMgr& bbm = *e.m_bb_mgr_p;
  const uint32_t pages = e.m_PagesPerBlk;
  const int pageBytes = static_cast<int>(e.m_PageBytes);

  (void)hw.GangRead();
  hw.SM_SetSwitchMask(2, 0);
  e.CmpMaskSet(e.m_DefaultCompMask);
  s.required += pageBytes;
  LoadAhead(s, kAssertUnits);

  // Only a page the state machine ran has a result: a per-socket page in
  // between must not make the previous compare count twice.
  bool running = false;
  uint32_t runningPage = 0;
  uint32_t passed = 0;  // pages the read position has gone past
  int result = OP_OK;
  // A scheme error ends the job: the page in the state machine is let finish
  // first, so nothing is cut off in the middle of a page.
  auto settle = [&] {
    if (!running) return;
    running = false;
    (void)hw.SM_VerData_GetResult();
  };
  for (uint32_t p = 0; p < pages && result == OP_OK && !e.m_bRaised; ++p) {
    const uint32_t n = bbm.NumWordsProgPerPageGet(blk, p);
    if (n != e.m_PageWords) {
      settle();
      e.Throw(TC_JOB_SETUP, __LINE__, kFile, "RG des not support  partial page yet\n");
      return s.failCode;
    }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* data[StdNand::MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    bbm.PageDataGet(blk, p, mode, data, w);
    // Per-socket pages are judged by the data of their own window below.
    if (mode == BadBlockMgr::DATA_MODE_SHARED && !e.NoBlockDataCheck(mode, data)) {
      settle();
      return s.failCode;
    }

    ImagePageInfo pseudo;
    std::memset(&pseudo, 0, sizeof pseudo);
    PseudoHold hold(s.api, pseudo);
    uint8_t* sock[StdNand::MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    if (mode == BadBlockMgr::DATA_MODE_SHARED) {
      const uint64_t pageOffset = static_cast<uint64_t>(e.m_PageBytes) * (static_cast<uint64_t>(blk) * pages + p);
      if (!IsWindowPage(w, data[0], pageOffset)) {
        settle();
        DebugPrintf("This special BBM might can't run with RG\n");
        e.Throw(TC_JOB_SETUP, __LINE__, kFile, "buf_p != data_pp[0]");
        return s.failCode;
      }
    } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
      // The processor needs the bus for this page anyway.
      if (running) {
        running = false;
        result = Collect(s, blk, runningPage);
        if (result != OP_OK) break;
      }
      if (!e.CreatePseudoImagePageInfo(pseudo, static_cast<int>(blk), static_cast<int>(p))) return s.failCode;
      BadBlockMgr::DATA_MODE_E own = BadBlockMgr::DATA_MODE_SHARED;
      uint8_t* ownData[StdNand::MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
      bbm.PageDataGet(blk, p, own, ownData, pseudo);
      // Checked before use; the page itself may point into the pseudo window,
      // so it is released only after the page is done.
      if (PseudoUntouched(pseudo.beg_data_p, e.m_PageBytes)) e.DestroyPseudoImagePageInfo(pseudo);
      for (unsigned i = 0; i < StdNand::MAX_SOCKET_NUM; ++i)
        sock[i] = own == BadBlockMgr::DATA_MODE_SHARED ? ownData[0] : ownData[i];
      if (!e.NoBlockDataCheck(BadBlockMgr::DATA_MODE_PER_SOCKET, sock)) return s.failCode;
    } else {
      settle();
      e.Throw(TC_JOB_SETUP, __LINE__, kFile, nullptr);
      return s.failCode;
    }

    uint32_t addr[5] = {0, 0, 0, 0, 0};
    e.GenerateDevAddr(phys, p, addr);
    hw.SM_SetNandAddr(addr, s.second);
    if (running) {
      running = false;
      result = Collect(s, blk, runningPage);
      if (result != OP_OK) break;
    }
    hw.SD_MassStorageWaitDone();
    const uint32_t count = n > x ? n - x : 0;
    if (mode == BadBlockMgr::DATA_MODE_SHARED) {
      if (s.op == AlgorithmTypes::PROGRAM) ProgStatusCompareLoad(s);
      hw.RG_StartOp(s.op, count, s.readPos, true, s.newWindow, s.second);
      running = true;
      runningPage = p;
    } else {
      result = SocketPage(s, blk, phys, p, sock, n, count);
      e.DestroyPseudoImagePageInfo(pseudo);
    }
    if (p + 1 < pages) {
      s.required += pageBytes;
      LoadAhead(s, kAssertUnits);
    }
    s.readPos = (s.readPos + e.m_PageBytes) % kRamBytes;
    ++passed;
    s.second = !s.second;
  }
  if (result == OP_OK && running) result = Collect(s, blk, runningPage);

  // A first pass that stops takes the rest of the block off the stream.
  if (result != OP_OK && s.newWindow) PullPages(s, passed);
  if (result == OP_OK || s.newWindow) LevelsCheck(s);
  hw.SM_ResetSwitchMask();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------

int StdNand::PV_RG(ImagePageInfo& window, DEV_OP_E op) {
  RgPass s(*this, m_pProgAPI, op);
  if (op == AlgorithmTypes::PROGRAM) {
    s.failCode = OP_PROGRAM_FAIL;
    s.label = "Program";
  } else if (op == AlgorithmTypes::VERIFY) {
    s.failCode = OP_VERIFY_FAIL;
    s.label = "Verify ";
    InterleavedChargesUndo(false);  // every page is judged here, whatever a program compared
  } else {
    Throw(TC_ASSERT, __LINE__, kFile, nullptr);
    return OP_NOT_SUPPORTED;
  }
  NANDHardwareAPI& hw = *m_nand_api_p;
  const uint32_t first = window.beg_sector;
  const uint32_t windowEnd = first + window.num_sectors;
  uint32_t end = CompareBlocksGet();
  if (windowEnd < end) end = windowEnd;
  DebugPrintf("StdNand::PV_RG runs blk %d to %d (paging end block is %d)\n", static_cast<int>(first),
              static_cast<int>(end) - 1, static_cast<int>(windowEnd) - 1);

  const uint64_t position =
      window.stream_pos != ImagePageInfo::STREAM_POS_NONE ? window.stream_pos : ImageOffset(window);
  s.newWindow = position != m_RGStreamPos;
  RG_Seek(position, s.fill, s.required, s.units, s.readPos);

  int result = ResetDevice() ? s.failCode : OP_OK;
  hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
  if (result == OP_OK && m_pProgAPI->AbortCheck()) result = OP_ABORTED;
  if (first < end)
    DebugPrintf("StdNand::%s_RG() blk %d to %d\n", s.label, static_cast<int>(first), static_cast<int>(end) - 1);
  hw.SM_Clear();
  m_Pending.active = false;

  uint32_t next = first;  // first window block whose data is still ahead in the stream
  BlockWalk walk(*this, first, end, BlockWalk::kProgMap | BlockWalk::kAbortFirst | BlockWalk::kShowUnselected);
  while (result == OP_OK && walk.Next(&result)) {
    const uint32_t blk = walk.blk;
    if (!walk.selected) {
      // The stream carries every block of the window.
      PullBlock(s);
      next = blk + 1;
      continue;
    }
    if (op == AlgorithmTypes::VERIFY) {
      (void)hw.GangRead();
      VerifyAllowancesLoad(blk, true);
    }
    const uint32_t x = (op == AlgorithmTypes::VERIFY && m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(blk)) != 0)
                           ? m_SpareWords
                           : 0;
    SetChipECC(QueryExpOnChipECCState(static_cast<int>(blk)));
    while (result == OP_OK && walk.NextDie()) result = StreamBlock(s, window, blk, walk.dieBlocks, x);
    next = blk + 1;
  }

  // A first pass that ended early still takes the rest of its window off
  // the stream.
  if (s.newWindow && next < windowEnd) {
    DebugPrintf("StdNand::%s_RG() blk %d to %d - Calc CRC\n", s.label, static_cast<int>(next),
                static_cast<int>(windowEnd) - 1);
    for (uint32_t blk = next; blk < windowEnd; ++blk) PullBlock(s);
  }

  hw.SD_MassStorageWaitDone();
  hw.RG_MassStorageSetAddrWrapMode(false);
  hw.SD_MassStorageSetNumPages(16);
  hw.SM_ResetSwitchMask();
  m_RGStreamPos = position;
  if (s.units > 0) {
    uint32_t status[2] = {0, 1};
    uint64_t endPos = position + static_cast<uint64_t>(kUnitBytes) * static_cast<uint64_t>(s.units);
    m_pProgAPI->MassStorageCtl(MSCTL_END, status, &endPos, nullptr);
  }

  if (result == OP_OK) result = PendingStatusCheck();
  walk.Finish();
  if (ResetDevice()) result = s.failCode;
  return result;
}

int StdNand::RG_Seek(uint64_t position, int& fillLevel, int& requiredLevel, int& units, uint32_t& readPosition) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  hw.SD_MassStorageWaitDone();
  uint32_t status[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  uint64_t pos = ImagePageInfo::STREAM_POS_NONE;
  uint64_t aux = 0;
  m_pProgAPI->MassStorageCtl(MSCTL_QUERY, status, &pos, &aux);
  if (status[0] != 0 || status[1] != 1) Throw(TC_DEVICE_SETUP, __LINE__, kFile, nullptr);
  if (pos != position) {
    DebugPrintf("StdNand::PV_RG: runnning Seek\n");
    uint32_t seekStatus[2] = {0, 1};
    uint64_t target = position;
    if (!m_pProgAPI->MassStorageCtl(MSCTL_SEEK, seekStatus, &target, nullptr))
      Throw(TC_IMAGE_STREAM, __LINE__, kFile, nullptr);
  }
  fillLevel = kPreloadBytes;
  requiredLevel = 0;
  readPosition = 0;
  units = 0;
  if (hw.RG_MassStorageGetCurrentBRAMBuffer() == 1) {
    fillLevel += kPreloadBytes;
    requiredLevel += kPreloadBytes;
    readPosition += kPreloadBytes;
  }
  hw.SD_MassStorageWaitDone();
  hw.RG_MassStorageSetAddrWrapMode(true);
  hw.RG_MassStorageSetBRAMAddr(static_cast<uint32_t>(fillLevel));
  return 1;
}

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& window, int block, int page) {
  uint8_t* buf = static_cast<uint8_t*>(m_pProgAPI->MemAlloc(m_PageBytes));
  if (buf == nullptr) {
    Throw(TC_ASSERT, __LINE__, kFile, "assert failed: impi.beg_data_p != NULL");
    return 0;
  }
  std::memset(buf, kPseudoFill, m_PageBytes);
  std::memset(&window, 0, sizeof window);
  const uint64_t offset =
      static_cast<uint64_t>(m_PageBytes) *
      (static_cast<uint64_t>(static_cast<uint32_t>(block)) * m_PagesPerBlk + static_cast<uint32_t>(page));
  window.beg_data_p = buf;
  window.end_data_p = buf + m_PageBytes - 1;
  window.beg_addr = static_cast<uint32_t>(offset);
  window.beg_addr_hi = static_cast<uint32_t>(offset >> 32);
  window.stream_pos = offset;
  window.beg_sector = static_cast<uint32_t>(block);
  window.num_sectors = 1;
  window.host_flag0 = 0;
  window.host_flag1 = 1;
  window.host_flag2 = 1;
  window.host_flag3 = 1;
  window.host_flag4 = 0;
  window.xfer_mode = ImagePageInfo::XFER_MODE_BUFFER;
  DebugPrintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, static_cast<unsigned>(offset));
  return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& window) {
  uint8_t* buf = window.beg_data_p;
  if (buf == nullptr) return;
  const bool untouched = PseudoUntouched(buf, m_PageBytes);
  m_pProgAPI->MemFree(buf);
  window.beg_data_p = nullptr;
  window.end_data_p = nullptr;
  if (untouched) Throw(TC_DEVICE_SETUP, __LINE__, kFile, "RG not compatible with this BBM\n");
}
