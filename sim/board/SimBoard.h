// Stand-in for the programmer board: register file, gang and single-socket
// ports, FPGA state machine, block RAM and image stream loader, memory
// controller and board timer, with four SimNand parts in the sockets.
//
// The platform bus functions (platform/bus.h) and platform::CpuImmrGet
// dispatch to the installed board. Nothing here allocates or searches a map
// per bus cycle: the gang port is decoded first by a plain compare.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/board_map.h"
#include "sim/board/image_stream.h"
#include "sim/nand/SimNand.h"

namespace sim {

namespace map {
// FPGA block offsets (relative to kFpgaBase).
constexpr uint32_t kSmCtrl = kFpgaBase + 0x80;
constexpr uint32_t kSmNandCfg = kFpgaBase + 0x84;
constexpr uint32_t kSmLength = kFpgaBase + 0x88;
constexpr uint32_t kSmCompQ = kFpgaBase + 0x8C;
constexpr uint32_t SmSwitchMask(unsigned i) { return kFpgaBase + 0x90 + 4u * i; }
constexpr uint32_t kStrobeRoute = kFpgaBase + 0xA0;
constexpr uint32_t kBitFaultSum = kFpgaBase + 0xA4;
constexpr uint32_t kExtPin = kFpgaBase + 0xA8;
constexpr uint32_t kSmBusyWait = kFpgaBase + 0xAC;
constexpr uint32_t kSmBramAddr = kFpgaBase + 0xB0;
constexpr uint32_t kMsBramAddr = kFpgaBase + 0x250;
constexpr uint32_t kPageBuf1 = kFpgaBase + 0x10000;         // 8 KiB
constexpr uint32_t kSmAddrRam = kFpgaBase + 0x12000;        // two 8-word slots, slot 1 at +0x20
constexpr uint32_t kPageBuf2 = kFpgaBase + 0x14000;         // 8 KiB
constexpr uint32_t kBitFaultRecords = kFpgaBase + 0x16000;  // 255 words (0xF116/0xF117)
constexpr uint32_t kRgBram = kFpgaBase + 0x18000;           // 0x4800 bytes (streamed FPGAs)
constexpr uint32_t kRgBram2 = kRgBram + 0x2400;
constexpr uint32_t kBramBytes = 0x4800;
// Board registers of the image stream.
constexpr uint32_t kRgLength1 = 0xFA800228u;
constexpr uint32_t kRgLength2 = 0xFA800240u;
constexpr uint32_t kMsRecorded[6] = {0xFA800224u, 0xFA800230u, 0xFA800234u, 0xFA80023Cu, 0xFA800248u, 0xFA80024Cu};
}  // namespace map

// HWRegGet ids and the bus address the board answers at (0 = no register).
uint32_t HwRegAddr(int id);

struct BoardConfig {
  uint16_t fpgaVersion = 0x0010;  // standard FPGA
  uint8_t fpgaRevision = 0;       // bits 24-31 of the version register
  // Bank of the memory controller that maps the FPGA: 3 (default), 0, or -1 (none).
  int fpgaBank = 3;
};

// Something the board saw that real hardware would not tolerate, or that
// shows a fault in the module's use of it.
enum class BoardFault : uint8_t {
  kUnknownAddress,     // no register answers (reads return 0)
  kBusConflict,        // processor cycle while the SM switch masks are nonzero
  kSmStartWhileBusy,   // a start written while a state-machine op is in progress
  kSmBufferInUse,      // page buffer or address slot written while the SM uses it
  kSmBadLength,        // length beyond the page buffer
  kNoBoard,            // (global) a bus call with no board installed
  kCleAleBoth,         // gang write with CLE and ALE both set
  kSmOffBus,           // state-machine start while its switch masks are zero
  kStreamFault,        // load with no stream, past the RAM end without wrap, or while busy
  kBadWidth,           // 8-bit access to a register
  kSmResultWhileBusy,  // COMP_Q, bit-error sum or records read before the op completed
  kCycleNotLegacy,     // NAND cycle while ADDR_CFG's legacy NAND mode (0x10) is off
};
constexpr size_t kBoardFaultKinds = static_cast<size_t>(BoardFault::kCycleNotLegacy) + 1;
const char* BoardFaultName(BoardFault f);

struct BoardEvent {
  BoardFault kind;
  uint32_t addr;
  uint32_t value;
  uint8_t width;  // 8, 16, 32 (0 for copies)
  bool write;
};

// Bus cycles by kind, for benchmarks and tests.
struct BusCounters {
  uint64_t cmdCycles = 0;  // gang-port command cycles
  uint64_t addrCycles = 0;
  uint64_t dataInCycles = 0;
  uint64_t dataOutCycles = 0;  // gang and single-socket reads
  uint64_t busOnlyWrites = 0;  // pin-mode 0x40 writes (no NAND cycle)
  uint64_t regReads = 0;
  uint64_t regWrites = 0;
  uint64_t ramBytes = 0;  // bytes moved by board RAM accesses and copies
};

// What the state machine did last (tests check buffer/slot choice).
struct SmOpRecord {
  enum Kind : uint8_t { kNone, kProgram, kCompare } kind = kNone;
  bool secondBuffer = false;
  bool slot1 = false;
  bool fromStream = false;  // data from block RAM at SM_BRAM_ADDR
  uint32_t length = 0;
  uint32_t bramOffset = 0;
  uint8_t duts = 0;  // participating DUT mask
};

class SimBoard {
 public:
  static constexpr unsigned kSockets = 4;

  explicit SimBoard(const BoardConfig& cfg = BoardConfig());
  ~SimBoard();
  SimBoard(const SimBoard&) = delete;
  SimBoard& operator=(const SimBoard&) = delete;

  // ---- installation (one current board per process) ----
  static void Install(SimBoard* board) { s_current.store(board, std::memory_order_release); }
  static SimBoard* Current() { return s_current.load(std::memory_order_acquire); }
  // Bus calls made while no board was installed (answered with 0).
  static uint64_t NoBoardAccesses();
  class Scoped {  // installs for its lifetime, restores the previous one
   public:
    explicit Scoped(SimBoard& b) : m_prev(Current()) { Install(&b); }
    ~Scoped() { Install(m_prev); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    SimBoard* m_prev;
  };

  // ---- bus (what platform/bus.h reaches) ----
  uint8_t Read8(uint32_t addr);
  uint16_t Read16(uint32_t addr) { return addr == map::kGangPort ? GangRead() : Read16Other(addr); }
  uint32_t Read32(uint32_t addr);
  void Write8(uint32_t addr, uint8_t v);
  void Write16(uint32_t addr, uint16_t v) {
    if (addr == map::kGangPort)
      GangWrite(v);
    else
      Write16Other(addr, v);
  }
  void Write32(uint32_t addr, uint32_t v);
  void CopyToBoard(uint32_t dst, const uint8_t* src, size_t bytes);
  void CopyFromBoard(uint8_t* dst, uint32_t src, size_t bytes);
  void WritePort16(uint32_t port, const uint8_t* data, size_t count, bool x8);
  void ReadPort16(uint32_t port, uint8_t* data, size_t count, bool x8);
  uint32_t Immr() const { return map::kImmr; }

  // ---- parts ----
  SimNand& Nand(unsigned dut) { return *m_nand[dut & 3]; }
  const SimNand& Nand(unsigned dut) const { return *m_nand[dut & 3]; }

  // ---- settings and sim control ----
  void FpgaVersionSet(uint16_t version, uint8_t revision);
  const BoardConfig& Config() const { return m_cfg; }
  bool Accelerated() const { return m_accel; }   // has the state machine
  bool Streamed() const { return m_rg; }         // has the streamed block RAM path
  bool HasRecords() const { return m_records; }  // bit-error records
  // Memory-controller bank that maps the FPGA: 3, 0 or -1 (BR/OR reset values).
  void FpgaBankSet(int bank);
  // Wait states the memory controller currently gives the FPGA bank (-1: not mapped).
  int FpgaWaitStates() const;
  // Host side of DUT_CTRL (active mask bits 12-15, read DUT bits 8-9).
  void ActiveMaskSet(uint8_t mask);
  uint8_t ActiveMask() const { return static_cast<uint8_t>((m_dutCtrl >> 12) & 0xF); }
  void ReadDutSet(unsigned dut);
  // Image stream the loader reads; injected error bits (0x800/0x1000/0x2000)
  // show in MS_CTRL after the next load.
  void ImageStreamSet(ImageStream* s) { m_stream = s; }
  void StreamErrorInject(uint32_t bits) { m_streamErrInject = bits & 0x3800u; }
  // Load-busy polls a load shows before it completes (0: complete at once).
  void StreamBusyPollsSet(uint32_t polls) { m_streamBusyPolls = polls; }
  uint64_t StreamBytesLoaded() const { return m_streamBytes; }
  // Stuck bits on a register or RAM address: reads return (v & ~mask) | (value & mask).
  // For a RAM address the mask covers the 32-bit word at that (aligned) address.
  void StuckBitsInject(uint32_t addr, uint32_t mask, uint32_t value);
  void StuckBitsClear() { m_stuck.clear(); }
  // State-machine internal status-poll limit before a DUT times out.
  void SmPollLimitSet(uint32_t polls) { m_smPollLimit = polls; }

  // ---- observation ----
  const std::vector<BoardEvent>& Events() const { return m_events; }
  size_t EventCount(BoardFault f) const;
  void EventsClear();
  std::string EventsText() const;
  const BusCounters& Counters() const { return m_counters; }
  void CountersClear() { m_counters = BusCounters(); }
  const SmOpRecord& LastSmOp() const { return m_lastSmOp; }
  uint64_t SmOps() const { return m_smOps; }
  // Register contents without side effects (0 for an address without storage).
  uint32_t Peek(uint32_t addr) const;
  // Board RAM without side effects: the FPGA RAM (FPGA base + 0x10000 ...),
  // block RAM (also at the page-RAM window).
  uint8_t* BlockRam() { return m_fpgaRam.get() + (map::kRgBram - map::kPageBuf1); }
  // Board RAM at a bus address for `bytes` bytes (nullptr when that is not
  // RAM of this board's FPGA class).
  uint8_t* FpgaRam(uint32_t addr, size_t bytes = 1) { return RamPtr(addr, bytes); }
  uint32_t MsCtrl() const { return m_msCtrl; }
  uint32_t RgLength(unsigned i) const { return m_rgLen[i & 1]; }
  uint32_t RecordedReg(unsigned i) const { return m_msRecorded[i % 6]; }

 private:
  static inline std::atomic<SimBoard*> s_current{nullptr};
  uint16_t Read16Other(uint32_t addr);
  void Write16Other(uint32_t addr, uint16_t v);
  void Fault(BoardFault f, uint32_t addr, uint32_t value, uint8_t width, bool write);
  void RamWritten(uint32_t off, size_t bytes);
  uint32_t RamRead(uint32_t addr, const uint8_t* p, unsigned bytes) const;
  void DefaultsApply();
  uint32_t RegRead(uint32_t addr, uint8_t width);
  void RegWrite(uint32_t addr, uint32_t v, uint8_t width);
  uint16_t GangRead();
  void GangWrite(uint16_t v) {
    const uint32_t ctrl = m_nandCtrl;
    // Common case inline: a shared data byte to sockets that are all selected.
    if (((ctrl & 0x30) | (m_oscCtrl & 0x40) | m_swMask[0] | m_swMask[1] | m_swMask[2] | (m_active & ctrl & 0xF) |
         m_dataSel | static_cast<uint32_t>(~m_addrCfg & kLegacyMode)) == 0 &&
        (m_active & 0xF) == 0xF) {
      ++m_counters.dataInCycles;
      const uint8_t b = static_cast<uint8_t>(v);
      m_nand[0]->DataIn(b);
      m_nand[1]->DataIn(b);
      m_nand[2]->DataIn(b);
      m_nand[3]->DataIn(b);
      return;
    }
    GangWriteSlow(v);
  }
  void GangWriteSlow(uint16_t v);
  uint16_t SingleRead();
  void CeHighNotice(uint8_t duts);
  // The NAND_CTRL bits are CE/CLE/ALE only in legacy NAND mode, the only
  // wiring this board models.
  static constexpr uint16_t kLegacyMode = 0x10;
  void LegacyCheck(uint32_t port, uint32_t value, bool write) {
    if (!(m_addrCfg & kLegacyMode)) Fault(BoardFault::kCycleNotLegacy, port, value, 16, write);
  }
  void ResultReadCheck(uint32_t addr) {
    if (m_smPending) Fault(BoardFault::kSmResultWhileBusy, addr, 0, 32, false);
  }
  void RecordsReadCheck(uint32_t addr, size_t bytes) {
    if (m_smPending && addr < map::kBitFaultRecords + 0x400 && addr + bytes > map::kBitFaultRecords)
      ResultReadCheck(addr);
  }
  void SmCtrlWrite(uint32_t v);
  void SmComplete();
  void SmProgram(uint8_t duts);
  void SmCompare(uint8_t duts);
  void SmAddress(uint8_t dut, bool slot1, unsigned cycles);
  bool SmWaitStatus(SimNand& n, bool useCompare);
  void SmGather();
  void SmReset();
  void MsCtrlWrite(uint32_t v);
  void StreamLoad();
  uint32_t Stuck(uint32_t addr, uint32_t v) const;
  uint8_t* RamPtr(uint32_t addr, size_t bytes);
  // Revisions up to 3 keep both pages in the first buffer.
  bool SecondBufferPresent() const { return m_accel && !m_rg && m_cfg.fpgaRevision > 3; }
  bool SmOwnsBus() const { return (m_swMask[0] | m_swMask[1] | m_swMask[2]) != 0; }

  BoardConfig m_cfg;
  bool m_accel = false, m_rg = false, m_records = false;
  std::unique_ptr<SimNand> m_nand[kSockets];

  // register file
  uint32_t m_nandCtrl = 0xF;  // CE deselected
  uint16_t m_mode = 0;
  uint16_t m_dutCtrl = 0xF000;
  uint8_t m_active = 0xF;  // DUT_CTRL bits 12-15
  uint16_t m_dataSel = 0;
  uint32_t m_oscCtrl = 0;
  uint16_t m_legacyCfg = 0;
  uint32_t m_fpgaVer = 0;
  uint32_t m_oscFreq = 0;
  uint16_t m_addrCfg = 0;
  uint16_t m_wdata[kSockets] = {};
  uint16_t m_rdata[kSockets] = {};
  uint16_t m_cmpValue = 0xFFFF;
  uint16_t m_cmpMask = 0xFF00;
  uint32_t m_scope = 0;
  // state machine
  uint32_t m_smCtrl = 0, m_smCfg = 0, m_smLength = 0, m_compQ = 0;
  uint32_t m_swMask[3] = {};
  uint32_t m_strobeRoute = 0, m_bitSum = 0, m_extPin = 0, m_busyWait = 0, m_smBramAddr = 0;
  uint32_t m_msBramAddr = 0;
  bool m_smPending = false;
  uint32_t m_smBusyPolls = 0;  // CTRL reads that still show the pending op busy
  SmOpRecord m_smOp;           // the pending op (snapshot at start)
  uint32_t m_smSrcOff = 0;     // RAM offset of its data (block RAM offset when streamed)
  uint32_t m_smCfgAtStart = 0;
  uint16_t m_smCmpValue = 0, m_smCmpMask = 0;  // status compare latched at the start
  uint32_t m_smLo = 0, m_smHi = 0;             // RAM range the pending op reads
  uint32_t m_smLo2 = 0, m_smHi2 = 0;           // its start of the ring when it wraps
  uint8_t m_smData[0x2400];
  uint8_t m_smRead[kSockets][0x2400];
  SmOpRecord m_lastSmOp;
  uint64_t m_smOps = 0;
  uint32_t m_smPollLimit = 1000;
  // board registers
  uint32_t m_msCtrl = 0;
  uint32_t m_rgLen[2] = {};
  uint32_t m_msRecorded[6] = {};
  uint16_t m_timer = 0;
  uint32_t m_br[8] = {}, m_or[8] = {};
  // RAM: FPGA base + 0x10000 .. + 0x1C7FF (page buffers, address slots,
  // records, block RAM); the page-RAM window aliases the block RAM part.
  std::unique_ptr<uint8_t[]> m_fpgaRam;
  // image stream
  ImageStream* m_stream = nullptr;
  uint32_t m_streamErrInject = 0;
  uint32_t m_streamBusyPolls = 0, m_streamBusyLeft = 0;
  uint64_t m_streamBytes = 0;

  struct StuckBits {
    uint32_t addr, mask, value;
  };
  std::vector<StuckBits> m_stuck;
  static constexpr size_t kMaxEvents = 4096;  // counts go on beyond this
  std::vector<BoardEvent> m_events;
  uint64_t m_eventCounts[kBoardFaultKinds] = {};
  BusCounters m_counters;
};

}  // namespace sim
