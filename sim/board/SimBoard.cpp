/*
 * Answers bus reads and writes as the programmer board would, from register variables, one array
 * of board RAM and a simulated NAND part in each socket. An access is tried as RAM first in most
 * entry points, then as a data port, then as a register; misuse is logged as a fault event and the
 * run goes on. Port cycles reach the parts at once. A state-machine start only latches its
 * operation, and later reads of the control register carry it out. The FPGA version must be set
 * first, since it decides which RAM and registers exist.
 */
#include "sim/board/SimBoard.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

constexpr uint32_t kRamBase = map::kPageBuf1;  // FPGA base + 0x10000
// One array spans from the first page buffer to the end of the block RAM, gaps included; RamPtr
// decides which parts of it answer.
constexpr uint32_t kRamBytes = map::kRgBram + map::kBramBytes - map::kPageBuf1;
// Offsets into that array, in rising order. RamPtr tests them from the highest down, so a new
// region must keep the order.
constexpr uint32_t kOffBuf1 = 0x0000, kOffAddrRam = 0x2000, kOffBuf2 = 0x4000, kOffRecords = 0x6000, kOffBram = 0x8000;
constexpr uint32_t kBufBytes = 0x2000;
constexpr uint32_t kAddrRamBytes = 0x40;
constexpr uint32_t kRecordsMax = 255;
// Longer than one page buffer (0x2400 against 0x2000), so an operation on a page buffer is cut a
// second time in SmCtrlWrite.
constexpr uint32_t kSmMaxLen = 0x2400;

// SM_CTRL bits.
constexpr uint32_t kSmBusy = 0x1, kSmTimeouts = 0xF0, kSmStartProg = 0x100, kSmStartComp = 0x600, kSmReset = 0x10000,
                   kSmInputBuffers = 0x20000;
// Bit 29 of the length register picks the second buffer. It lies inside the upper half that also
// carries the buffer offset, hence the 0xDFFF mask where that offset is taken out.
constexpr uint32_t kLenSecond = 0x20000000u;
// MS_CTRL bits.
constexpr uint32_t kMsBusy = 0x400, kMsErrors = 0x3800, kMsHalf = 0x4000, kMsStrobe = 0x20000, kMsWrap = 0x800000,
                   kMsUnits = 0x3F000000, kMsMux = 0xC0000000u;

// The end is exclusive: BR(8) would be the first address after the eighth BR/OR pair.
constexpr uint32_t kMcFirst = map::BR(0), kMcEnd = map::BR(8);
constexpr uint32_t kFpgaWindowLo = 0xFA400000u, kFpgaWindowHi = 0xFA4FFFFFu;

// Number of set bits in a byte, built at compile time; v[0x0F] is 4. SmCompare applies it to the
// XOR of read and expected bytes to count wrong bits.
struct PopTable {
  uint8_t v[256];
  constexpr PopTable() : v() {
    for (int i = 0; i < 256; ++i) {
      int n = 0;
      for (int b = i; b; b >>= 1) n += b & 1;
      v[i] = static_cast<uint8_t>(n);
    }
  }
};
constexpr PopTable kPop;

std::atomic<uint32_t> g_noBoard{0};  // 32-bit: lock-free on the target too

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A register narrower than the access keeps its width; a 16-bit access to a
// 32-bit register reaches its low half.
void Store32(uint32_t& r, uint32_t v, uint8_t width) { r = width == 32 ? v : ((r & 0xFFFF0000u) | (v & 0xFFFFu)); }

}  // namespace

const char* BoardFaultName(BoardFault f) {
  switch (f) {
    case BoardFault::kUnknownAddress: return "no register at this address";
    case BoardFault::kBusConflict: return "processor cycle while the state machine owns the bus";
    case BoardFault::kSmStartWhileBusy: return "state-machine start while busy";
    case BoardFault::kSmBufferInUse: return "page buffer or address slot written while in use";
    case BoardFault::kSmBadLength: return "state-machine length beyond the page buffer";
    case BoardFault::kNoBoard: return "no board installed";
    case BoardFault::kCleAleBoth: return "gang write with CLE and ALE set";
    case BoardFault::kSmOffBus: return "state-machine start with switch masks zero";
    case BoardFault::kStreamFault: return "stream load fault";
    case BoardFault::kBadWidth: return "8-bit register access";
    case BoardFault::kSmResultWhileBusy: return "state-machine result read before the op completed";
    case BoardFault::kCycleNotLegacy: return "NAND cycle with legacy NAND mode off";
  }
  // Reached only by a value outside the enumerators. With no default label above, the compiler can
  // warn when a new fault has no text.
  return "?";
}

// Translates a register number into its bus address. Numbers 13 to 16 are the read-data registers
// of sockets 0 to 3; 0 means that the number has no register.
uint32_t HwRegAddr(int id) {
  switch (id) {
    case 0:
    case 1:
    case 2:
    case 3: return map::DutWData(static_cast<unsigned>(id));
    case 4: return map::kNandCtrl;
    case 5: return map::kMode;
    case 6: return map::kDutCtrl;
    case 7: return map::kDutDataSel;
    case 8: return map::kOscCtrl;
    case 9: return map::kLegacyCfg;
    case 12: return map::kFpgaVer;
    case 13:
    case 14:
    case 15:
    case 16: return map::DutRData(static_cast<unsigned>(id - 13));
    case 21: return map::kOscFreq;
    case 26: return map::kAddrCfg;
    default: return 0;
  }
}

// ---------------------------------------------------------------- set-up

SimBoard::SimBoard(const BoardConfig& cfg) : m_cfg(cfg), m_fpgaRam(new uint8_t[kRamBytes]) {
  // The RAM must start as zeros because new[] leaves the bytes undefined. A compare also relies on
  // the address slots and buffers having some defined content.
  std::memset(m_fpgaRam.get(), 0, kRamBytes);
  std::memset(m_smData, 0xFF, sizeof m_smData);
  for (auto& n : m_nand) n.reset(new SimNand());
  // Sets the flags that RamPtr and the register switches consult, so it has to run before the
  // first access.
  FpgaVersionSet(cfg.fpgaVersion, cfg.fpgaRevision);
  FpgaBankSet(cfg.fpgaBank);
}

SimBoard::~SimBoard() {
  // The exchange clears the current board only if it is still this one, so destroying an old board
  // leaves a newer one installed. It overwrites its first argument on failure, hence the local
  // copy of this.
  SimBoard* self = this;
  s_current.compare_exchange_strong(self, nullptr);
}

uint64_t SimBoard::NoBoardAccesses() { return g_noBoard.load(); }

namespace detail {
void NoBoardAccess(uint32_t addr) {
  // The message is printed for the first such access only; later ones are just counted.
  if (g_noBoard.fetch_add(1) == 0)
    std::fprintf(stderr, "sim board: bus access to 0x%08X with no board installed\n", addr);
}
}  // namespace detail

void SimBoard::FpgaVersionSet(uint16_t version, uint8_t revision) {
  m_cfg.fpgaVersion = version;
  m_cfg.fpgaRevision = revision;
  // The version sits in the low half and the revision in the top byte: version 0xF117 with
  // revision 2 reads as 0x0200F117.
  m_fpgaVer = version | static_cast<uint32_t>(revision) << 24;
  // These flags select the FPGA class: m_rg for block RAM in place of the first page buffer,
  // m_accel for the state machine and its RAM, m_records for the error record table. m_rg implies
  // m_accel, which RamPtr relies on for the page-RAM window.
  m_rg = version == 0xF112 || version == 0xF117;
  m_accel = m_rg || version == 0xF110 || version == 0xF111 || version == 0xF116;
  m_records = version == 0xF116 || version == 0xF117;
}

void SimBoard::FpgaBankSet(int bank) {
  m_cfg.fpgaBank = bank;
  // Starts from empty banks so that no setting of an earlier call survives. A bank other than 0 or
  // 3 leaves the FPGA window unmapped, and FpgaWaitStates then answers -1.
  for (unsigned i = 0; i < 8; ++i) m_br[i] = m_or[i] = 0;
  // Bank 0 is the boot flash unless the FPGA sits there.
  m_br[0] = 0xFE000001u;
  m_or[0] = 0xFF800000u | 0x40u;
  // Bit 0 of the BR value is set on top of the base address, and bits 4 to 7 of the OR value hold
  // the wait states, here 3.
  const uint32_t fpgaBr = kFpgaWindowLo | 1u, fpgaOr = 0xFFF00000u | (3u << 4);
  if (bank == 3) {
    m_br[3] = fpgaBr;
    m_or[3] = fpgaOr;
  } else if (bank == 0) {
    m_br[0] = fpgaBr;
    m_or[0] = fpgaOr;
  }
}

int SimBoard::FpgaWaitStates() const {
  // Compares the whole BR value, low flag bits included; they are too small to push a base at the
  // window's start out of the range.
  auto inWindow = [](uint32_t br) { return br >= kFpgaWindowLo && br <= kFpgaWindowHi; };
  // Bank 3 wins if both banks point into the window. The registers are read live, so a bus write
  // to them changes the answer.
  if (inWindow(m_br[3])) return static_cast<int>((m_or[3] >> 4) & 0xF);
  if (inWindow(m_br[0])) return static_cast<int>((m_or[0] >> 4) & 0xF);
  return -1;
}

void SimBoard::ActiveMaskSet(uint8_t mask) {
  // The mask is held twice, in the top four bits of the register and in m_active. Both must change
  // together, as they do when the register is written over the bus.
  m_dutCtrl = static_cast<uint16_t>((m_dutCtrl & 0x0FFF) | (mask & 0xF) << 12);
  m_active = mask & 0xF;
}

// Bits 8 and 9 choose the socket that the single-socket port reads; the active mask above them is
// left alone.
void SimBoard::ReadDutSet(unsigned dut) { m_dutCtrl = static_cast<uint16_t>((m_dutCtrl & ~0x0300) | (dut & 3) << 8); }

void SimBoard::StuckBitsInject(uint32_t addr, uint32_t mask, uint32_t value) {
  // RAM words are matched by their aligned address.
  if (RamPtr(addr, 1)) addr &= ~3u;
  // A set bit in mask forces that bit to its level in value on later bus reads. Stored contents
  // stay as they are, so the state machine, which reads the array directly, does not see stuck RAM
  // bits. Where entries overlap, the last one added wins.
  m_stuck.push_back({addr, mask, value});
}

// ---------------------------------------------------------------- records

void SimBoard::Fault(BoardFault f, uint32_t addr, uint32_t value, uint8_t width, bool write) {
  // The counter goes up even when the list is full, so EventCount stays exact while EventsText may
  // lack later events.
  ++m_eventCounts[static_cast<size_t>(f)];
  if (m_events.size() < kMaxEvents) m_events.push_back({f, addr, value, width, write});
}

size_t SimBoard::EventCount(BoardFault f) const { return static_cast<size_t>(m_eventCounts[static_cast<size_t>(f)]); }

void SimBoard::EventsClear() {
  m_events.clear();
  std::memset(m_eventCounts, 0, sizeof m_eventCounts);
}

std::string SimBoard::EventsText() const {
  std::string s;
  char line[160];
  for (const BoardEvent& e : m_events) {
    std::snprintf(line, sizeof line, "%s: %s%u 0x%08X value 0x%X\n", BoardFaultName(e.kind), e.write ? "write" : "read",
                  e.width, e.addr, e.value);
    s += line;
  }
  return s;
}

// ---------------------------------------------------------------- RAM

// Board RAM present on this FPGA class; the page-RAM window aliases the block RAM.
uint8_t* SimBoard::RamPtr(uint32_t addr, size_t bytes) {
  uint32_t off;
  // Unsigned subtraction makes one test do for both ends: an address below the base wraps to a
  // huge number and fails.
  if (addr - kRamBase < kRamBytes) {
    off = addr - kRamBase;
  } else if (addr - map::kPageRamWindow < map::kBramBytes) {
    if (!m_rg) return nullptr;
    off = kOffBram + (addr - map::kPageRamWindow);
    // Checked here because this path returns before the common range test at the end.
    if (bytes > map::kBramBytes - (addr - map::kPageRamWindow)) return nullptr;
    return m_fpgaRam.get() + off;
  } else {
    return nullptr;
  }
  // Without the accelerator no board RAM answers, so these addresses go on to the register code
  // and are reported there.
  if (!m_accel) return nullptr;
  uint32_t lo, size;
  if (off >= kOffBram) {
    if (!m_rg) return nullptr;
    lo = kOffBram, size = map::kBramBytes;
  } else if (off >= kOffRecords) {
    if (!m_records) return nullptr;
    lo = kOffRecords, size = kRecordsMax * 4;
  } else if (off >= kOffBuf2) {
    if (!SecondBufferPresent()) return nullptr;
    lo = kOffBuf2, size = kBufBytes;
  } else if (off >= kOffAddrRam) {
    lo = kOffAddrRam, size = kAddrRamBytes;
  } else {
    // On the block-RAM class the first page buffer does not exist.
    if (m_rg) return nullptr;
    lo = kOffBuf1, size = kBufBytes;
  }
  // The whole run must lie in one region. With the 0x40-byte address RAM, 4 bytes at offset 0x3C
  // fit, while 8 bytes give null because only 4 are left. Comparing with the remaining size avoids
  // an overflow in off + bytes.
  if (off - lo >= size || bytes > size - (off - lo)) return nullptr;
  return m_fpgaRam.get() + off;
}

// Callers store first and report here afterwards, so a write into a busy buffer still takes effect
// and is only logged. Since SmGather copies the page at completion, the operation uses the changed
// bytes. Ranges are half-open, and the unused second range of 0 to 0 matches nothing.
void SimBoard::RamWritten(uint32_t off, size_t bytes) {
  if (m_smPending && ((off < m_smHi && off + bytes > m_smLo) || (off < m_smHi2 && off + bytes > m_smLo2)))
    Fault(BoardFault::kSmBufferInUse, kRamBase + off, 0, 0, true);
  if (m_smPending) {
    // Each address slot is 0x20 bytes, eight 32-bit words; only the slot of the pending operation
    // is guarded.
    const uint32_t slotLo = kOffAddrRam + (m_smOp.slot1 ? 0x20u : 0u);
    if (off < slotLo + 0x20 && off + bytes > slotLo) Fault(BoardFault::kSmBufferInUse, kRamBase + off, 0, 0, true);
  }
}

uint32_t SimBoard::RamRead(uint32_t addr, const uint8_t* p, unsigned bytes) const {
  uint32_t v = 0;
  // Bytes are joined in address order, most significant first, whatever the host's byte order.
  for (unsigned i = 0; i < bytes; ++i) v = v << 8 | p[i];
  if (!m_stuck.empty()) {
    for (const StuckBits& s : m_stuck) {
      // Stuck bits are given for the big-endian word at s.addr.
      for (unsigned i = 0; i < bytes; ++i) {
        const uint32_t a = addr + i;
        if ((a & ~3u) != s.addr) continue;
        // shift finds the byte's place in the stuck word, pos its place in the value read. For a
        // 16-bit read at word offset 2 the first byte has shift 8 and pos 8, so mask 0x0000FF00
        // hits the upper half of the result.
        const unsigned shift = 8 * (3 - (a & 3));
        const uint32_t m = (s.mask >> shift) & 0xFF, val = (s.value >> shift) & 0xFF;
        const unsigned pos = 8 * (bytes - 1 - i);
        v = (v & ~(m << pos)) | (val & m) << pos;
      }
    }
  }
  return v;
}

uint32_t SimBoard::Stuck(uint32_t addr, uint32_t v) const {
  for (const StuckBits& s : m_stuck)
    if (s.addr == addr) v = (v & ~s.mask) | (s.value & s.mask);
  return v;
}

// ---------------------------------------------------------------- bus entry

uint8_t SimBoard::Read8(uint32_t addr) {
  if (uint8_t* p = RamPtr(addr, 1)) {
    RecordsReadCheck(addr, 1);
    ++m_counters.ramBytes;
    return static_cast<uint8_t>(RamRead(addr, p, 1));
  }
  // Registers do not take 8-bit cycles. The width-0 probe tells a known register from an empty
  // address without the side effects of a read, so the fault gets the right kind.
  Fault(RegRead(addr, 0) == 0xFFFFFFFFu ? BoardFault::kUnknownAddress : BoardFault::kBadWidth, addr, 0, 8, false);
  return 0;
}

uint16_t SimBoard::Read16Other(uint32_t addr) {
  if (addr == map::kSingleSktPort) return SingleRead();
  if (uint8_t* p = RamPtr(addr, 2)) {
    RecordsReadCheck(addr, 2);
    m_counters.ramBytes += 2;
    return static_cast<uint16_t>(RamRead(addr, p, 2));
  }
  return static_cast<uint16_t>(RegRead(addr, 16));
}

uint32_t SimBoard::Read32(uint32_t addr) {
  if (uint8_t* p = RamPtr(addr, 4)) {
    RecordsReadCheck(addr, 4);
    m_counters.ramBytes += 4;
    return RamRead(addr, p, 4);
  }
  // The gang port answers with the mask of failing sockets, not with data; the single-socket port
  // answers with the data itself.
  if (addr == map::kGangPort) return GangRead();
  if (addr == map::kSingleSktPort) return SingleRead();
  return RegRead(addr, 32);
}

void SimBoard::Write8(uint32_t addr, uint8_t v) {
  if (uint8_t* p = RamPtr(addr, 1)) {
    ++m_counters.ramBytes;
    *p = v;
    RamWritten(static_cast<uint32_t>(p - m_fpgaRam.get()), 1);
    return;
  }
  // The value is logged with the fault but stored nowhere.
  Fault(RegRead(addr, 0) == 0xFFFFFFFFu ? BoardFault::kUnknownAddress : BoardFault::kBadWidth, addr, v, 8, true);
}

void SimBoard::Write16Other(uint32_t addr, uint16_t v) {
  if (uint8_t* p = RamPtr(addr, 2)) {
    m_counters.ramBytes += 2;
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    RamWritten(static_cast<uint32_t>(p - m_fpgaRam.get()), 2);
    return;
  }
  RegWrite(addr, v, 16);
}

void SimBoard::Write32(uint32_t addr, uint32_t v) {
  if (uint8_t* p = RamPtr(addr, 4)) {
    m_counters.ramBytes += 4;
    PutBe32(p, v);
    RamWritten(static_cast<uint32_t>(p - m_fpgaRam.get()), 4);
    return;
  }
  if (addr == map::kGangPort) {
    // The data port is 16 bits wide, so the upper half of the word is dropped.
    GangWrite(static_cast<uint16_t>(v));
    return;
  }
  RegWrite(addr, v, 32);
}

void SimBoard::CopyToBoard(uint32_t dst, const uint8_t* src, size_t bytes) {
  if (bytes == 0) return;
  if (uint8_t* p = RamPtr(dst, bytes)) {
    std::memcpy(p, src, bytes);
    m_counters.ramBytes += bytes;
    RamWritten(static_cast<uint32_t>(p - m_fpgaRam.get()), bytes);
    return;
  }
  // A run that does not fit one RAM region is taken byte by byte: bytes that hit RAM are stored,
  // and each of the others raises its own fault.
  for (size_t i = 0; i < bytes; ++i) Write8(dst + static_cast<uint32_t>(i), src[i]);
}

void SimBoard::CopyFromBoard(uint8_t* dst, uint32_t src, size_t bytes) {
  if (bytes == 0) return;
  if (uint8_t* p = RamPtr(src, bytes)) {
    RecordsReadCheck(src, bytes);
    m_counters.ramBytes += bytes;
    // The plain copy is right only without stuck bits; otherwise each byte goes through RamRead so
    // that they show.
    if (m_stuck.empty()) {
      std::memcpy(dst, p, bytes);
    } else {
      for (size_t i = 0; i < bytes; ++i)
        dst[i] = static_cast<uint8_t>(RamRead(src + static_cast<uint32_t>(i), p + i, 1));
    }
    return;
  }
  for (size_t i = 0; i < bytes; ++i) dst[i] = Read8(src + static_cast<uint32_t>(i));
}

void SimBoard::WritePort16(uint32_t port, const uint8_t* data, size_t count, bool x8) {
  if (port != map::kGangPort) {
    for (size_t i = 0; i < count; ++i)
      Write16(port, x8 ? data[i] : static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1]));
    return;
  }
  // A burst of data-input cycles: hand each part the whole run at once.
  const uint32_t ctrl = m_nandCtrl;
  // The block path holds only for x8 data-input cycles with CLE and ALE low, the pins-only mode
  // off, the bus free, legacy mode on and no active socket with its chip enable high. Anything
  // else goes cycle by cycle, so that faults and chip-enable notices come once per cycle.
  if (!x8 || (ctrl & 0x30) || (m_oscCtrl & 0x40) || SmOwnsBus() || (m_active & ctrl & 0xF) ||
      !(m_addrCfg & kLegacyMode)) {
    for (size_t i = 0; i < count; ++i)
      GangWrite(x8 ? data[i] : static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1]));
    return;
  }
  // Chip-enable bits are active low: a socket takes part when it is active and its bit is 0.
  const uint8_t parts = m_active & ~ctrl & 0xF;
  m_counters.dataInCycles += count;
  for (unsigned i = 0; i < kSockets; ++i) {
    if (!(parts & (1u << i))) continue;
    // Such a socket takes its own data register instead of the bus byte. The register cannot
    // change within the burst, so the same byte goes in count times.
    if (m_dataSel & (1u << i))
      m_nand[i]->DataInRepeat(static_cast<uint8_t>(m_wdata[i]), count);
    else
      m_nand[i]->DataInBlock(data, count);
  }
}

void SimBoard::ReadPort16(uint32_t port, uint8_t* data, size_t count, bool x8) {
  // A burst of read strobes on the single-socket port: the part hands over
  // the whole run at once (the x8 part drives the low byte only).
  const unsigned dut = (m_dutCtrl >> 8) & 3;
  if (port != map::kSingleSktPort || !x8 || SmOwnsBus() || !(m_addrCfg & kLegacyMode) || (m_nandCtrl & (1u << dut))) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t v = Read16(port);
      if (x8) {
        data[i] = static_cast<uint8_t>(v);
      } else {
        data[2 * i] = static_cast<uint8_t>(v >> 8);
        data[2 * i + 1] = static_cast<uint8_t>(v);
      }
    }
    return;
  }
  // Must come before the last line, which reads data[count - 1].
  if (count == 0) return;
  m_counters.dataOutCycles += count;
  m_nand[dut]->DataOutBlock(data, count);
  // Leaves in the register what a series of single reads would leave, the last byte.
  m_rdata[dut] = data[count - 1];
}

// ---------------------------------------------------------------- ports

void SimBoard::CeHighNotice(uint8_t duts) {
  for (unsigned i = 0; i < kSockets; ++i)
    if (duts & (1u << i)) m_nand[i]->CeHighCycle();
}

void SimBoard::GangWriteSlow(uint16_t v) {
  // Tested before bus ownership, because a pins-only write reaches no part and so cannot conflict.
  if (m_oscCtrl & 0x40) {  // SetDataPins: drives the pins only
    ++m_counters.busOnlyWrites;
    return;
  }
  if (SmOwnsBus()) {
    Fault(BoardFault::kBusConflict, map::kGangPort, v, 16, true);
    return;
  }
  LegacyCheck(map::kGangPort, v, true);
  const uint32_t ctrl = m_nandCtrl;
  const uint8_t parts = m_active & ~ctrl & 0xF;
  if (m_active & ctrl & 0xF) CeHighNotice(m_active & ctrl & 0xF);
  const uint8_t common = static_cast<uint8_t>(v);
  const uint16_t sel = m_dataSel;
  // Bits 4 and 5 are CLE and ALE. With active mask 0xF and control 0x11 the byte is a command for
  // sockets 1 to 3, while socket 0 only gets the chip-enable notice.
  switch (ctrl & 0x30) {
    case 0x00:
      ++m_counters.dataInCycles;
      for (unsigned i = 0; i < kSockets; ++i)
        if (parts & (1u << i)) m_nand[i]->DataIn((sel & (1u << i)) ? static_cast<uint8_t>(m_wdata[i]) : common);
      break;
    case 0x10:
      ++m_counters.cmdCycles;
      // Commands come from the bus byte for each part; the per-socket registers serve data and
      // address cycles only.
      for (unsigned i = 0; i < kSockets; ++i)
        if (parts & (1u << i)) m_nand[i]->Command(common);
      break;
    case 0x20:
      ++m_counters.addrCycles;
      for (unsigned i = 0; i < kSockets; ++i)
        if (parts & (1u << i)) m_nand[i]->Address((sel & (1u << i)) ? static_cast<uint8_t>(m_wdata[i]) : common);
      break;
    default: Fault(BoardFault::kCleAleBoth, map::kGangPort, v, 16, true); break;
  }
}

uint16_t SimBoard::GangRead() {
  if (m_oscCtrl & 0x40) {
    ++m_counters.busOnlyWrites;
    // Reads as if no socket had failed the compare.
    return 0;
  }
  const uint32_t ctrl = m_nandCtrl;
  const uint8_t parts = m_active & ~ctrl & 0xF;
  if (SmOwnsBus()) {
    // The cycle never reaches the parts; report every participant as failing.
    Fault(BoardFault::kBusConflict, map::kGangPort, 0, 16, false);
    return parts;
  }
  LegacyCheck(map::kGangPort, 0, false);
  if (m_active & ctrl & 0xF) CeHighNotice(m_active & ctrl & 0xF);
  ++m_counters.dataOutCycles;
  // A set bit in the mask register takes that bit out of the compare. With value 0x40 and mask
  // 0xFFBF only bit 6 counts: 0xC0 from socket 0 passes, 0x80 from socket 1 fails, and the result
  // is 0x2.
  const uint16_t keep = static_cast<uint16_t>(~m_cmpMask);
  // Bit 3 of the address configuration compares each socket with its own data register instead of
  // the common value.
  const bool perDut = (m_addrCfg & 0x8) != 0;
  uint16_t mask = 0;
  for (unsigned i = 0; i < kSockets; ++i) {
    if (!(parts & (1u << i))) continue;
    const uint16_t val = m_nand[i]->DataOut();
    m_rdata[i] = val;
    const uint16_t expect = perDut ? m_wdata[i] : m_cmpValue;
    if ((val ^ expect) & keep) mask |= static_cast<uint16_t>(1u << i);
  }
  return mask;
}

uint16_t SimBoard::SingleRead() {
  // The socket comes from the control register alone; the active mask is not consulted.
  const unsigned dut = (m_dutCtrl >> 8) & 3;
  if (SmOwnsBus()) {
    Fault(BoardFault::kBusConflict, map::kSingleSktPort, 0, 16, false);
    return 0xFFFF;
  }
  LegacyCheck(map::kSingleSktPort, 0, false);
  if (m_nandCtrl & (1u << dut)) {
    m_nand[dut]->CeHighCycle();
    return 0xFFFF;  // no part drives the bus
  }
  ++m_counters.dataOutCycles;
  const uint16_t val = m_nand[dut]->DataOut();
  m_rdata[dut] = val;
  return val;
}

// ---------------------------------------------------------------- registers

// Returns 0xFFFFFFFF for an address no register answers to when width is 0
// (a probe without side effects).
uint32_t SimBoard::RegRead(uint32_t addr, uint8_t width) {
  const bool probe = width == 0;
  uint32_t v;
  switch (addr) {
    case map::kNandCtrl: v = m_nandCtrl; break;
    case map::kScope: v = m_scope; break;
    case map::kMode: v = m_mode; break;
    case map::kDutCtrl: v = m_dutCtrl; break;
    case map::kDutDataSel: v = m_dataSel; break;
    case map::kOscCtrl: v = m_oscCtrl; break;
    case map::kLegacyCfg: v = m_legacyCfg; break;
    case map::kFpgaVer: v = m_fpgaVer; break;
    case map::kOscFreq: v = m_oscFreq; break;
    case map::kAddrCfg: v = m_addrCfg; break;
    case map::DutWData(0):
    case map::DutWData(1):
    case map::DutWData(2):
    case map::DutWData(3): v = m_wdata[(addr - map::DutWData(0)) / 2]; break;
    case map::DutRData(0):
    case map::DutRData(1):
    case map::DutRData(2):
    case map::DutRData(3): v = m_rdata[(addr - map::DutRData(0)) / 2]; break;
    case map::kCompareValue: v = m_cmpValue; break;
    case map::kCompareMask: v = m_cmpMask; break;
    case map::kTimer:
      // Reading advances the timer by one, so a probe has to leave before that.
      if (probe) return 0;
      v = m_timer++;
      break;
    case map::kMsCtrl:
      if (probe) return 0;
      v = m_msCtrl;
      // v was taken before the count-down, so a load set to stay busy for 3 polls shows busy on
      // three reads and clear on the fourth.
      if (m_streamBusyLeft > 0 && --m_streamBusyLeft == 0) m_msCtrl &= ~kMsBusy;
      break;
    case map::kRgLength1: v = m_rgLen[0]; break;
    case map::kRgLength2: v = m_rgLen[1]; break;
    case map::kMsRecorded[0]:
    case map::kMsRecorded[1]:
    case map::kMsRecorded[2]:
    case map::kMsRecorded[3]:
    case map::kMsRecorded[4]:
    case map::kMsRecorded[5]: {
      unsigned i = 0;
      while (map::kMsRecorded[i] != addr) ++i;
      v = m_msRecorded[i];
      break;
    }
    default:
      // On an FPGA without the accelerator these addresses fall through and end as unknown.
      if (m_accel) {
        switch (addr) {
          case map::kSmCtrl:
            // A started operation is carried out by polling here. With one busy poll the first
            // read returns busy; the second runs the operation and already returns its timeout
            // bits.
            if (probe) return 0;
            // The first poll after a start still sees the op running, so a
            // start that skips collecting the previous result finds it busy.
            if (m_smPending && m_smBusyPolls-- == 0) SmComplete();
            v = m_smCtrl;
            goto done;
          case map::kSmNandCfg: v = m_smCfg; goto done;
          case map::kSmLength: v = m_smLength; goto done;
          case map::kSmCompQ:
            if (!probe) ResultReadCheck(addr);
            v = m_compQ;
            goto done;
          case map::SmSwitchMask(0):
          case map::SmSwitchMask(1):
          case map::SmSwitchMask(2): v = m_swMask[(addr - map::SmSwitchMask(0)) / 4]; goto done;
          case map::kStrobeRoute: v = m_strobeRoute; goto done;
          case map::kBitFaultSum:
            if (!probe) ResultReadCheck(addr);
            v = m_bitSum;
            goto done;
          case map::kExtPin: v = m_extPin; goto done;
          case map::kSmBusyWait: v = m_busyWait; goto done;
          case map::kSmBramAddr: v = m_smBramAddr; goto done;
          case map::kMsBramAddr: v = m_msBramAddr & ~7u; goto done;
          default: break;
        }
      }
      // Each bank takes 8 bytes, BR then OR: offset 0x1C is bank 3 with bit 2 set, so OR3.
      // Unaligned addresses are refused.
      if (addr - kMcFirst < kMcEnd - kMcFirst && (addr & 3) == 0) {
        const unsigned bank = (addr - kMcFirst) / 8;
        v = (addr & 4) ? m_or[bank] : m_br[bank];
        break;
      }
      if (probe) return 0xFFFFFFFFu;
      Fault(BoardFault::kUnknownAddress, addr, 0, width, false);
      return 0;
  }
done:
  // A probe answers 0 for a known register, not its value, so contents of all ones are not
  // mistaken for a missing register.
  if (probe) return 0;
  ++m_counters.regReads;
  if (!m_stuck.empty()) v = Stuck(addr, v);
  return width == 16 ? (v & 0xFFFF) : v;
}

void SimBoard::RegWrite(uint32_t addr, uint32_t v, uint8_t width) {
  const uint16_t h = static_cast<uint16_t>(v);
  ++m_counters.regWrites;
  switch (addr) {
    case map::kNandCtrl: Store32(m_nandCtrl, v, width); return;
    case map::kScope: m_scope = h; return;
    case map::kMode: m_mode = h; return;
    case map::kDutCtrl:
      m_dutCtrl = h;
      // Keeps the cached mask in step with the register; the port code reads only the cache.
      m_active = static_cast<uint8_t>((h >> 12) & 0xF);
      return;
    case map::kDutDataSel: m_dataSel = h; return;
    case map::kOscCtrl: Store32(m_oscCtrl, v, width); return;
    case map::kLegacyCfg: m_legacyCfg = h; return;
    // Writes to read-only registers are dropped without a fault, though they are counted.
    case map::kFpgaVer: return;  // read-only
    case map::kOscFreq: Store32(m_oscFreq, v, width); return;
    case map::kAddrCfg: m_addrCfg = h; return;
    case map::DutWData(0):
    case map::DutWData(1):
    case map::DutWData(2):
    case map::DutWData(3): m_wdata[(addr - map::DutWData(0)) / 2] = h; return;
    case map::DutRData(0):
    case map::DutRData(1):
    case map::DutRData(2):
    case map::DutRData(3): return;  // read-only
    case map::kCompareValue: m_cmpValue = h; return;
    case map::kCompareMask: m_cmpMask = h; return;
    case map::kTimer: return;
    case map::kMsCtrl: MsCtrlWrite(v); return;
    case map::kRgLength1: m_rgLen[0] = v; return;
    case map::kRgLength2: m_rgLen[1] = v; return;
    case map::kMsRecorded[0]:
    case map::kMsRecorded[1]:
    case map::kMsRecorded[2]:
    case map::kMsRecorded[3]:
    case map::kMsRecorded[4]:
    case map::kMsRecorded[5]: {
      unsigned i = 0;
      while (map::kMsRecorded[i] != addr) ++i;
      m_msRecorded[i] = v;
      return;
    }
    default: break;
  }
  if (m_accel) {
    switch (addr) {
      case map::kSmCtrl: SmCtrlWrite(v); return;
      case map::kSmNandCfg: Store32(m_smCfg, v, width); return;
      case map::kSmLength: Store32(m_smLength, v, width); return;
      case map::kSmCompQ: return;      // read-only
      case map::kBitFaultSum: return;  // read-only
      case map::SmSwitchMask(0):
      case map::SmSwitchMask(1):
      case map::SmSwitchMask(2): Store32(m_swMask[(addr - map::SmSwitchMask(0)) / 4], v, width); return;
      case map::kStrobeRoute: Store32(m_strobeRoute, v, width); return;
      case map::kExtPin: Store32(m_extPin, v, width); return;
      case map::kSmBusyWait: Store32(m_busyWait, v, width); return;
      case map::kSmBramAddr: Store32(m_smBramAddr, v, width); return;
      case map::kMsBramAddr: Store32(m_msBramAddr, v, width); return;
      default: break;
    }
  }
  if (addr - kMcFirst < kMcEnd - kMcFirst && (addr & 3) == 0) {
    const unsigned bank = (addr - kMcFirst) / 8;
    Store32((addr & 4) ? m_or[bank] : m_br[bank], v, width);
    return;
  }
  // Takes back the count from the top of the method, so an address that no register answers to is
  // not counted as a register write.
  --m_counters.regWrites;
  Fault(BoardFault::kUnknownAddress, addr, v, width, true);
}

uint32_t SimBoard::Peek(uint32_t addr) const {
  // Registers with read side effects are answered from their storage.
  switch (addr) {
    case map::kTimer: return m_timer;
    case map::kMsCtrl: return m_msCtrl;
    // Shows a pending operation as busy without using up a poll, so looking does not complete it.
    case map::kSmCtrl: return m_accel ? (m_smCtrl | (m_smPending ? kSmBusy : 0u)) : 0;
    case map::kSmCompQ: return m_accel ? m_compQ : 0;
    case map::kBitFaultSum: return m_accel ? m_bitSum : 0;
    default: break;
  }
  SimBoard& self = const_cast<SimBoard&>(*this);
  const uint32_t v = self.RegRead(addr, 0);
  // Leaving here keeps a look at an unknown address out of the fault list.
  if (v == 0xFFFFFFFFu) return 0;
  // The probe only classifies; read the value without counting it.
  const BusCounters saved = m_counters;
  const uint32_t r = self.RegRead(addr, 32);
  self.m_counters = saved;
  return r;
}

// ---------------------------------------------------------------- state machine

void SimBoard::SmReset() {
  // Drops a pending operation before it has touched the parts. Clearing the ranges also ends the
  // guard on its buffers.
  m_smPending = false;
  m_smCtrl &= ~(kSmBusy | kSmTimeouts);
  m_compQ = 0;
  m_bitSum = 0;
  m_smLo = m_smHi = m_smLo2 = m_smHi2 = 0;
}

void SimBoard::SmCtrlWrite(uint32_t v) {
  const uint32_t kept = v & (kSmReset | kSmInputBuffers);
  // Reset wins over a start bit in the same write.
  if (v & kSmReset) {
    SmReset();
    m_smCtrl = kept;
    return;
  }
  const uint32_t start = v & (kSmStartProg | kSmStartComp);
  // Busy and timeout bits belong to the state machine and survive a plain write; the reset and
  // input-buffer bits take their value from each write.
  m_smCtrl = (m_smCtrl & (kSmBusy | kSmTimeouts)) | kept;
  if (!start) return;
  // The second start is refused and the first operation goes on with the settings it latched.
  if (m_smPending) {
    Fault(BoardFault::kSmStartWhileBusy, map::kSmCtrl, v, 32, true);
    return;
  }
  // A new op starts with clean results.
  m_smCtrl &= ~kSmTimeouts;
  m_compQ = 0;
  m_bitSum = 0;
  SmOpRecord op;
  // Program wins if both kinds of start bit are set.
  op.kind = (start & kSmStartProg) ? SmOpRecord::kProgram : SmOpRecord::kCompare;
  op.secondBuffer = (m_smLength & kLenSecond) != 0;
  // The address slot follows the buffer choice, so software can fill the other buffer and slot
  // while this operation is pending.
  op.slot1 = op.secondBuffer;
  op.length = m_smLength & 0xFFFF;
  // The sockets are fixed at the start; changing chip enables or the active mask afterwards does
  // not alter the operation.
  op.duts = m_active & ~m_nandCtrl & 0xF;
  if (op.length > kSmMaxLen) {
    Fault(BoardFault::kSmBadLength, map::kSmLength, m_smLength, 32, true);
    op.length = kSmMaxLen;
  }
  if (m_rg && !(m_smCtrl & kSmInputBuffers)) {
    op.fromStream = true;
    // The ring's offsets end at its size: the engine reduces them itself.
    if (m_smBramAddr >= map::kBramBytes) Fault(BoardFault::kSmBadLength, map::kSmBramAddr, m_smBramAddr, 32, true);
    op.bramOffset = m_smBramAddr % map::kBramBytes;
    m_smSrcOff = kOffBram + op.bramOffset;
    // Two ranges guard a wrapped page. Starting 0x100 bytes before the ring's end with length
    // 0x800, the first covers those 0x100 bytes and the second the first 0x700 of the ring.
    if (op.bramOffset + op.length > map::kBramBytes) {
      // Wraps: the tail of the ring and its start.
      m_smLo = m_smSrcOff, m_smHi = kOffBram + map::kBramBytes;
      m_smLo2 = kOffBram, m_smHi2 = kOffBram + (op.bramOffset + op.length - map::kBramBytes);
    } else {
      m_smLo = m_smSrcOff, m_smHi = m_smSrcOff + op.length;
    }
  } else {
    // Example without block RAM: length register 0x60000800 has bit 29 set, its upper half 0x6000
    // masked with 0xDFFF gives offset 0x4000, the second page buffer, and the length is 0x800.
    uint32_t off;
    if (m_rg)
      off = kOffBram + (op.secondBuffer ? map::kBramBytes / 2 : 0);
    else  // the second buffer's offset travels in the length register
      off = kOffBuf1 + (op.secondBuffer ? ((m_smLength >> 16) & 0xDFFFu) : 0);
    // The page lies inside one page buffer, never across into the next RAM.
    const uint32_t bufLo = m_rg ? kOffBram : (off >= kOffBuf2 && SecondBufferPresent()) ? kOffBuf2 : kOffBuf1;
    const uint32_t bufEnd = m_rg ? kOffBram + map::kBramBytes : bufLo + kBufBytes;
    if (off + op.length > bufEnd) {
      Fault(BoardFault::kSmBadLength, map::kSmLength, m_smLength, 32, true);
      // An offset past the buffer leaves an operation of length 0, which still runs its commands;
      // otherwise the page is cut at the buffer's end.
      if (off >= bufEnd) {
        off = bufLo;
        op.length = 0;
      } else {
        op.length = bufEnd - off;
      }
    }
    m_smSrcOff = off;
    m_smLo = off, m_smHi = off + op.length;
  }
  // Latched with the compare registers, because the work is done at a later poll and software may
  // have changed them by then.
  m_smCfgAtStart = m_smCfg;
  // The status the program op waits for is the one loaded before its start.
  m_smCmpValue = m_cmpValue;
  m_smCmpMask = m_cmpMask;
  m_smOp = op;
  m_smPending = true;
  m_smBusyPolls = 1;
  m_smCtrl |= kSmBusy;
  ++m_smOps;
  m_lastSmOp = op;
}

void SimBoard::SmGather() {
  const uint32_t len = m_smOp.length;
  const uint8_t* ram = m_fpgaRam.get();
  if (m_smOp.fromStream) {
    // Copies up to the end of the ring first, then the rest from its start; the second copy is
    // empty when the page does not wrap.
    const uint32_t first = std::min(len, map::kBramBytes - m_smOp.bramOffset);
    std::memcpy(m_smData, ram + kOffBram + m_smOp.bramOffset, first);
    std::memcpy(m_smData + first, ram + kOffBram, len - first);
  } else {
    std::memcpy(m_smData, ram + m_smSrcOff, len);
  }
}

// Each address cycle is one 32-bit word with a byte per socket, socket 0 lowest. From 0x44332211
// socket 0 receives 0x11 and socket 2 receives 0x33.
void SimBoard::SmAddress(uint8_t dut, bool slot1, unsigned cycles) {
  const uint8_t* slot = m_fpgaRam.get() + kOffAddrRam + (slot1 ? 0x20u : 0u);
  for (unsigned k = 0; k < cycles && k < 8; ++k)
    m_nand[dut]->Address(static_cast<uint8_t>(Be32(slot + 4 * k) >> (8 * dut)));
}

bool SimBoard::SmWaitStatus(SimNand& n, bool useCompare) {
  // 0x70 puts the part into status output and it stays there, which is why a compare sends 0x00
  // again before reading data.
  n.Command(0x70);
  for (uint32_t k = 0; k < m_smPollLimit; ++k) {
    const uint16_t s = n.DataOut();
    // Either the status must equal the latched value in the unmasked bits, or bit 6, ready, must
    // be set.
    if (useCompare ? ((s ^ m_smCmpValue) & ~m_smCmpMask & 0xFFFF) == 0 : (s & 0x40) != 0) return true;
  }
  return false;
}

// Runs a NAND page program per socket: 0x80, address, data, 0x10, then the status wait. The
// sockets share the page data but have addresses of their own.
void SimBoard::SmProgram(uint8_t duts) {
  const unsigned cycles = m_smCfgAtStart & 7;
  uint8_t timeouts = 0;
  for (uint8_t i = 0; i < kSockets; ++i) {
    if (!(duts & (1u << i))) continue;
    SimNand& n = *m_nand[i];
    n.Command(0x80);
    SmAddress(i, m_smOp.slot1, cycles);
    n.DataInBlock(m_smData, m_smOp.length);
    n.Command(0x10);
    // Pass = the status the engine loaded into the compare registers.
    if (!SmWaitStatus(n, true)) timeouts |= static_cast<uint8_t>(1u << i);
  }
  // Timeout bits occupy bits 4 to 7, one per socket: a timeout of socket 2 sets 0x40.
  m_smCtrl |= static_cast<uint32_t>(timeouts) << 4;
  // Bit 5 of the configuration asks for a verify pass, done only on sockets whose program status
  // passed.
  if (m_smCfgAtStart & 0x20) SmCompare(duts & ~timeouts);
}

void SimBoard::SmCompare(uint8_t duts) {
  const unsigned cycles = m_smCfgAtStart & 7;
  // Parts that need the second read command, 0x30, after the address are selected by bit 4.
  const bool twoCycle = (m_smCfgAtStart & 0x10) != 0;
  const uint32_t len = m_smOp.length;
  uint8_t timeouts = 0, read = 0;
  // Each socket's page as read: in place in the part where the whole run
  // comes from its register, so a verify pass copies no page.
  const uint8_t* got[kSockets] = {};
  for (uint8_t i = 0; i < kSockets; ++i) {
    if (!(duts & (1u << i))) continue;
    SimNand& n = *m_nand[i];
    n.Command(0x00);
    SmAddress(i, m_smOp.slot1, cycles);
    if (twoCycle) n.Command(0x30);
    if (!SmWaitStatus(n, false)) {
      // A socket that timed out is left out of the compare, so its timeout bit alone reports it,
      // not the error sums.
      timeouts |= static_cast<uint8_t>(1u << i);
      continue;
    }
    // Returns the part from status output to page data.
    n.Command(0x00);
    got[i] = n.DataOutView(len);
    if (got[i] == nullptr) {
      n.DataOutBlock(m_smRead[i], len);
      got[i] = m_smRead[i];
    }
    // The pointer in got is still read below, so the parts must get no further command until the
    // compare is done.
    n.TransferEnded();
    read |= static_cast<uint8_t>(1u << i);
  }
  m_smCtrl |= static_cast<uint32_t>(timeouts) << 4;

  uint32_t sum[kSockets] = {};
  uint32_t records = 0;
  uint8_t* rec = m_fpgaRam.get() + kOffRecords;
  // A real record is never zero, so the cleared words mark the end of the list.
  if (m_records) std::memset(rec, 0, kRecordsMax * 4);
  // Only sockets whose page differs are counted, and only in the words
  // where it differs; the records stay in word order across the sockets.
  uint8_t differ = 0;
  for (unsigned i = 0; i < kSockets; ++i)
    if ((read & (1u << i)) && std::memcmp(got[i], m_smData, len) != 0) differ |= static_cast<uint8_t>(1u << i);
  // Skips equal stretches of 8 bytes at a time; only a stretch with a difference is examined byte
  // by byte.
  constexpr uint32_t kWord = 8;
  for (uint32_t at = 0; differ && at < len; at += kWord) {
    const uint32_t end = std::min(len, at + kWord);
    uint8_t here = 0;
    for (unsigned i = 0; i < kSockets; ++i)
      if ((differ & (1u << i)) && std::memcmp(got[i] + at, m_smData + at, end - at) != 0)
        here |= static_cast<uint8_t>(1u << i);
    for (uint32_t k = at; here && k < end; ++k) {
      uint32_t word = 0;
      for (unsigned i = 0; i < kSockets; ++i) {
        if (!(here & (1u << i))) continue;
        const uint8_t e = kPop.v[got[i][k] ^ m_smData[k]];
        if (!e) continue;
        sum[i] += e;
        m_compQ |= 1u << i;
        // One record covers one byte position: four bits per socket with its wrong bits, at most
        // 8, and the byte offset from bit 16. Three wrong bits in socket 1 at offset 0x12 give
        // 0x00120030.
        word |= static_cast<uint32_t>(e) << (4 * i);
      }
      // Beyond 255 records no more are written, but the sums and the socket mask go on counting.
      if (word && m_records && records < kRecordsMax) PutBe32(rec + 4 * records++, word | k << 16);
    }
  }
  // Sums saturate so that they cannot spill into the next socket's field. Sums of 300 and 2 for
  // sockets 0 and 1 read as 0x02FF with 8-bit fields and as 0x2F with 4-bit fields.
  const uint32_t cap = m_records ? 0xFF : 0xF;
  const unsigned field = m_records ? 8 : 4;
  for (unsigned i = 0; i < kSockets; ++i) m_bitSum |= std::min(sum[i], cap) << (field * i);
}

void SimBoard::SmComplete() {
  m_smPending = false;
  m_smLo = m_smHi = m_smLo2 = m_smHi2 = 0;
  m_smCtrl &= ~kSmBusy;
  if (!SmOwnsBus()) {
    // Nothing connects the state machine to the sockets.
    Fault(BoardFault::kSmOffBus, map::kSmCtrl, m_smCtrl, 32, false);
    // Reports each participating socket as timed out, and no data moves.
    m_smCtrl |= static_cast<uint32_t>(m_smOp.duts) << 4;
    return;
  }
  // The page is copied before the first command, so program and compare work from the same bytes.
  SmGather();
  if (m_smOp.kind == SmOpRecord::kProgram)
    SmProgram(m_smOp.duts);
  else
    SmCompare(m_smOp.duts);
}

// ---------------------------------------------------------------- image stream

void SimBoard::MsCtrlWrite(uint32_t v) {
  // Busy and error bits cannot be changed by software here. The strobe is not stored, so it reads
  // back as 0.
  m_msCtrl = (m_msCtrl & (kMsBusy | kMsErrors)) | (v & (kMsHalf | kMsWrap | kMsUnits | kMsMux));
  if (!(v & kMsStrobe)) return;
  // The new settings are kept although the load itself is refused.
  if (m_msCtrl & kMsBusy) {
    Fault(BoardFault::kStreamFault, map::kMsCtrl, v, 32, true);
    return;
  }
  StreamLoad();
}

void SimBoard::StreamLoad() {
  // The field holds the number of 512-byte units less one: 0 loads 512 bytes, 7 loads 4096.
  const uint32_t bytes = (((m_msCtrl & kMsUnits) >> 24) + 1) * 512;
  const bool wrap = (m_msCtrl & kMsWrap) != 0;
  // The address register counts half bytes and ignores its low three bits: 0x1000 means byte
  // 0x800.
  uint32_t ptr = (m_msBramAddr & ~7u) >> 1;
  m_msCtrl &= ~kMsErrors;
  uint8_t* bram = BlockRam();
  // A load that runs past the end without wrap, or has no stream, is still carried out as far as
  // it goes and marked as failed afterwards.
  bool fault = m_stream == nullptr || (!wrap && ptr + bytes > map::kBramBytes);
  if (wrap) ptr %= map::kBramBytes;
  uint8_t chunk[512];
  uint32_t segStart = ptr;  // start of the run written since the last wrap
  for (uint32_t done = 0; done < bytes; done += 512) {
    uint32_t got = m_stream ? m_stream->StreamRead(chunk, 512) : 0;
    if (got < 512) std::memset(chunk + got, 0xFF, 512 - got);  // past the image end
    m_streamBytes += got;
    for (uint32_t i = 0; i < 512; ++i) {
      if (ptr >= map::kBramBytes) {
        // Leaves the inner loop only, so the remaining units are still taken from the stream and
        // its position moves by the full length.
        if (!wrap) break;
        // The part before the wrap is reported on its own, because RamWritten checks one unbroken
        // range.
        RamWritten(kOffBram + segStart, ptr - segStart);
        ptr = segStart = 0;
      }
      bram[ptr++] = chunk[i];
    }
  }
  RamWritten(kOffBram + segStart, ptr - segStart);
  m_counters.ramBytes += bytes;
  // A load that ends exactly at the ring's end leaves ptr equal to the size; the next one must
  // start at 0.
  if (wrap) ptr %= map::kBramBytes;
  // Written back in half bytes, so the next load continues where this one stopped.
  m_msBramAddr = ptr * 2;
  if (fault) {
    Fault(BoardFault::kStreamFault, map::kMsCtrl, m_msCtrl, 32, true);
    m_msCtrl |= 0x800;
  }
  m_msCtrl |= m_streamErrInject;
  // An injected error applies to one load only.
  m_streamErrInject = 0;
  // The data is already in RAM at this point; busy only keeps the flag up for the given number of
  // reads.
  if (m_streamBusyPolls) {
    m_msCtrl |= kMsBusy;
    m_streamBusyLeft = m_streamBusyPolls;
  }
}

}  // namespace sim
