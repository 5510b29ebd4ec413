// NANDHardwareAPI: registers, pins, bus cycles, FPGA state machine, bit-error
// records, block RAM, host stream and the FPGA self tests.
#include "engine/NANDAPI.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/cpu.h"
#include "platform/kernel.h"

using platform::BusAddr;
using platform::BusCopyFromBoard;
using platform::BusCopyToBoard;
using platform::BusRead16;
using platform::BusRead32;
using platform::BusWrite16;
using platform::BusWrite32;
using platform::kernel::DebugPrintf;

namespace {

// Passed with every Throw as the file name; the line number that goes with it is narrowed to 16
// bits.
const char kFile[] = "..\\NANDAPI";

// NAND control register bits of the legacy wiring.
constexpr uint32_t kLegacyCeBits = 0x0F;
// Under legacy wiring these two become m_CLEbit and m_ALEbit. Otherwise InitPins derives the bits
// from the pin numbers, so bus-cycle code must use the members and not these constants.
constexpr uint32_t kLegacyCLE = 0x10;
constexpr uint32_t kLegacyALE = 0x20;
// The same bit position is used in two registers, the NAND control register and the pin-mode
// register; SetDataPins sets it in both.
constexpr uint32_t kDriveDataPins = 0x40;

// This and the next constant are bits of one register, m_AddrCfgReg, so each is changed by
// read-modify-write to leave the other alone.
constexpr uint16_t kAddrCfgLegacyPins = 0x100;
constexpr uint16_t kAddrCfgPerSocketCompare = 0x8;
constexpr uint16_t kModeExtPinEnable = 0x4000;

// The poll limits count register reads, not time, so how long a timeout takes depends on the speed
// of the bus.
constexpr uint32_t kProgPolls = 1000001;
constexpr uint32_t kVerPolls = 100001;
constexpr uint32_t kStreamPolls = 750001;
constexpr uint32_t kBramAddrReadBacks = 10000;

// Bit counts of a byte: the allowance compare counts differing bits per element.
struct PopTable {
  uint8_t n[256];
  // The table is built at compile time. Example: n[0x0B] is 3, as 0x0B is 1011 in binary.
  constexpr PopTable() : n() {
    for (int i = 0; i < 256; ++i) {
      n[i] = static_cast<uint8_t>((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1) + ((i >> 4) & 1) +
                                  ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1));
    }
  }
};
constexpr PopTable kPop;

// Adds the counts of the two low bytes, so 0x0180 gives 1 + 1 = 2; bits above the sixteenth are
// ignored.
inline uint32_t Pop16(uint32_t v) { return kPop.n[v & 0xFF] + kPop.n[(v >> 8) & 0xFF]; }

void LayerReady() {
  // Called ahead of the legacy-mode, wait-state and active-mask calls below, because those may be
  // reached before anyone has initialised the layer.
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

// Board RAM is handled in chunks of this many bytes through a stack buffer.
constexpr uint32_t kChunk = 256;

// Writes word k = k * mul (big-endian on the bus) to `words` words at addr.
void RamFillSequence(uint32_t addr, uint32_t words, uint32_t mul) {
  uint8_t chunk[kChunk];
  for (uint32_t k = 0; k < words;) {
    // A full chunk holds 64 words and the last one what is left: 100 words go out as 64 and then
    // 36. The index k + j keeps running across chunks, so the sequence does not restart at a chunk
    // border.
    const uint32_t n = (words - k) < kChunk / 4 ? (words - k) : kChunk / 4;
    for (uint32_t j = 0; j < n; ++j) PutBE32(chunk + 4 * j, (k + j) * mul);
    BusCopyToBoard(addr + 4 * k, chunk, 4 * n);
    k += n;
  }
}

// Counterpart of RamFillSequence and must be given the same mul. Products that overflow wrap in
// the same way on both sides, so they still match. It stops at the first wrong word, and zero
// words count as a match.
bool RamCheckSequence(uint32_t addr, uint32_t words, uint32_t mul) {
  uint8_t chunk[kChunk];
  for (uint32_t k = 0; k < words;) {
    const uint32_t n = (words - k) < kChunk / 4 ? (words - k) : kChunk / 4;
    BusCopyFromBoard(chunk, addr + 4 * k, 4 * n);
    for (uint32_t j = 0; j < n; ++j) {
      if (GetBE32(chunk + 4 * j) != (k + j) * mul) return false;
    }
    k += n;
  }
  return true;
}

// Compares in chunks through the stack buffer, so the caller needs no second buffer of the full
// size. The expected array must hold all the bytes asked for.
bool RamCheckBytes(uint32_t addr, const uint8_t* expected, uint32_t bytes) {
  uint8_t chunk[kChunk];
  for (uint32_t off = 0; off < bytes;) {
    const uint32_t n = (bytes - off) < kChunk ? (bytes - off) : kChunk;
    BusCopyFromBoard(chunk, addr + off, n);
    if (std::memcmp(chunk, expected + off, n) != 0) return false;
    off += n;
  }
  return true;
}

void RamZero(uint32_t addr, uint32_t bytes) {
  uint8_t chunk[kChunk] = {};
  for (uint32_t off = 0; off < bytes;) {
    const uint32_t n = (bytes - off) < kChunk ? (bytes - off) : kChunk;
    BusCopyToBoard(addr + off, chunk, n);
    off += n;
  }
}

}  // namespace

// Test values for FPGARegisterTest, which shifts a window of seven over them. They are not
// constant: the test adds 1 to each per pass and does not put them back, so a later run starts
// from where the last one ended.
uint16_t NANDHardwareAPI::s_RegTestPattern[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                                  0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

uint32_t GetAdxRegValue(PIN_NAME_E pin) {
  // Pins 160 to 191 map to bits 0 to 31, for example 178 to 1 << 18 = 0x40000. Any other pin gives
  // 0, which InitPins takes as unsupported.
  const uint32_t p = static_cast<uint32_t>(pin);
  return (p >= 160 && p <= 191) ? (1u << (p - 160)) : 0;
}

// ---------------------------------------------------------------------------
// Creation

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  // The object lives in a buffer from the platform layer and is built there by placement new. It
  // must therefore be released through DeleteObj, not with delete. Returns null when no buffer is
  // to be had.
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(NANDHardwareAPI));
  if (!mem) return nullptr;
  return new (mem) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj(NANDHardwareAPI* obj) {
  if (!obj) return;
  // The destructor is called by hand, and before the buffer is given back, because it still uses
  // the members to restore the hardware.
  obj->~NANDHardwareAPI();
  theLM_Phapi.AlignedBufFree(obj);
}

// Destruction runs on the module's own process after the host's last call:
// a fault found while restoring the defaults has been reported to the host by
// then and must not leave the destructor, so the object and its heap block go
// (and the owner's release goes on) whatever the hardware says.
NANDHardwareAPI::~NANDHardwareAPI() {
  try {
    RestoreHWDefaults();
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------
// Errors and messages

void NANDHardwareAPI::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
  // Before Initialize has stored the host API, errors go to the layer's own reporter. Callers in
  // this file that must stop follow Throw with a return, so they do not rely on the reporting call
  // to leave the method.
  if (m_pApi) {
    m_pApi->ErrorThrow(code, line, file, text);
  } else {
    ExcErrorMsg(code, line, file, text);
  }
}

void NANDHardwareAPI::Throw(uint32_t code, int line, const char* text) {
  ExceptionThrow(code, static_cast<uint16_t>(line), kFile, text);
}

void NANDHardwareAPI::ThrowF(uint32_t code, int line, const char* fmt, ...) {
  // Longer messages are cut to 159 characters by vsnprintf.
  char text[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  Throw(code, line, text);
}

void NANDHardwareAPI::Post(const char* fmt, ...) {
  char text[200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // Unlike ExceptionThrow there is no fallback here, so Post may be used only once m_pApi is set.
  m_pApi->EventLogPost(text);
}

// ---------------------------------------------------------------------------
// Initialisation and FPGA classification

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacyWiring) {
  m_bLegacyWiring = legacyWiring ? 1 : 0;
  // Stored before the null test, so a null API leaves the member null as well; RestoreHWDefaults
  // and ExceptionThrow both look for that state.
  m_pApi = api;
  if (!api) return 1;

  m_SingleSktPort = api->SingleSktBaseAddrGet();
  m_GangPort = api->GangSktBaseAddrGet();
  m_CompareValueReg = api->CompareValueRegGet();
  m_NandCtrlReg = api->HWRegGet(HWREG_NAND_CTRL);
  for (unsigned i = 0; i < 4; ++i) {
    // Relies on the four enumerators following one another from HWREG_DUT0_WDATA; the read
    // registers below rely on the same for theirs.
    m_DutWriteReg[i] = api->HWRegGet(static_cast<HW_REG_E>(HWREG_DUT0_WDATA + i));
  }
  for (unsigned i = 0; i < 4; ++i) {
    m_DutReadReg[i] = api->HWRegGet(static_cast<HW_REG_E>(HWREG_DUT0_RDATA + i));
  }
  m_DutDataSelReg = api->HWRegGet(HWREG_DUT_DATA_SEL);
  m_AddrCfgReg = api->HWRegGet(HWREG_ADDR_CFG);
  m_StrobeRouteCfgReg = api->HWRegGet(HWREG_OSC_FREQ);
  m_PinModeReg = api->HWRegGet(HWREG_OSC_CTRL);
  m_LegacyCfgReg = api->HWRegGet(HWREG_LEGACY_CFG);
  m_ModeReg = api->HWRegGet(HWREG_MODE);
  m_FPGAVerReg = api->HWRegGet(HWREG_FPGA_VER);

  // The block base is the control register's address with the low 16 bits cleared, so every kOff
  // constant is an offset from a 64 KiB boundary.
  m_FPGABase = m_NandCtrlReg & 0xFFFF0000u;
  m_SM_CTRL_REG = m_FPGABase + kOffSmCtrl;
  m_SM_NAND_CFG_REG = m_FPGABase + kOffSmNandCfg;
  m_SM_LENGTH_REG = m_FPGABase + kOffSmLength;
  m_SM_COMP_Q_REG = m_FPGABase + kOffSmCompQ;
  for (unsigned i = 0; i < 3; ++i) m_SM_SWITCH_MASK_REG[i] = m_FPGABase + kOffSmSwitchMask + 4 * i;
  m_STROBE_ROUTE_REG = m_FPGABase + kOffStrobeRoute;
  m_BIT_FAULT_SUM_REG = m_FPGABase + kOffBitFaultSum;
  m_EXT_PIN_REG = m_FPGABase + kOffExtPin;
  m_SM_BUSYWAIT_REG = m_FPGABase + kOffSmBusyWait;
  m_SM_BRAM_ADDR_REG = m_FPGABase + kOffSmBramAddr;
  m_MS_BRAM_ADDR_REG = m_FPGABase + kOffMsBramAddr;
  // These buffer addresses are the defaults. ClassifyFPGA replaces the two BRAM pointers on the RG
  // versions, so they have to be assigned before it runs.
  m_FPGA_BRAM_p = m_FPGABase + kOffBram;
  m_SM_ADDR_RAM = m_FPGABase + kOffSmAddrRam;
  m_FPGA_BRAM3_p = m_FPGABase + kOffBram3;
  m_BIT_FAULT_RECORDS = m_FPGABase + kOffBitFaultRecords;

  m_MS_CTRL_REG = kMsCtrlReg;
  m_RG_LENGTH_REG[0] = kRgLengthReg1;
  m_RG_LENGTH_REG[1] = kRgLengthReg2;
  static const BusAddr kUnused[6] = {0xFA800224u, 0xFA800230u, 0xFA800234u, 0xFA80023Cu, 0xFA800248u, 0xFA80024Cu};
  for (unsigned i = 0; i < 6; ++i) m_BoardRegsUnused[i] = kUnused[i];

  // Has to come before the steps below: it sets m_bAccelerated, which decides on the register
  // test, and m_bBitErrRecords, which ReadSectorSettings needs to accept an allowance.
  ClassifyFPGA();

  LayerReady();
  theLM_Phapi.SetFPGAAccessWS(-1);

  if (m_bAccelerated) FPGARegisterTest();

  ReadSectorSettings();
  return 0;
}

void NANDHardwareAPI::ClassifyFPGA() {
  const uint32_t ver = BusRead32(m_FPGAVerReg);
  // The version is the low half and the revision the top byte: 0x0600F116 gives version 0xF116,
  // revision 6. The flags are cleared next so that nothing from an earlier classification
  // survives.
  m_FPGAVersion = static_cast<uint16_t>(ver & 0xFFFF);
  m_FPGARevision = static_cast<uint8_t>(ver >> 24);
  m_RGRevision = 0;
  m_bAccelerated = 0;
  m_bRushgate = 0;
  m_bBitErrRecords = 0;

  char text[80];
  std::snprintf(text, sizeof text, "FPGA version (0x%X; revision %d)\n", m_FPGAVersion, m_FPGARevision);
  DebugPrintf("%s", text);
  m_pApi->EventLogPost(text);

  const uint16_t v = m_FPGAVersion;
  if (v <= 7) {
    Post("I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", v);
    Throw(TC_JOB_SETUP, __LINE__, "wrong FPGA version");
    return;
  }
  // Versions 8 to 0xFFF are plain FPGAs and leave every capability flag at 0. Above that range the
  // exact number decides.
  if (v <= 0xFFF) {
    Post("Using standard FPGA (0x%X)\n", v);
    return;
  }
  switch (v) {
    case 0xF019: Post("Using Nandx16 TSOP FPGA (0x%X)\n", v); break;
    case 0xF110:
    case 0xF111:
    case 0xF116:
      Post("Using Nand accelerated FPGA (0x%X; revision %d)\n", v, m_FPGARevision);
      m_bAccelerated = 1;
      // Revisions below 3 are refused on all but 0xF116. The accelerated flag is dropped before
      // the error is raised, so that RestoreHWDefaults leaves the state-machine registers alone
      // during teardown.
      if (m_FPGARevision < 3 && v != 0xF116) {
        DebugPrintf("obsolete FPGA revision 0x%X", m_FPGARevision);
        m_bAccelerated = 0;
        ThrowF(TC_ASSERT, __LINE__, "obsolete FPGA revision 0x%X", m_FPGARevision);
        return;
      }
      if (v == 0xF116) m_bBitErrRecords = 1;
      break;
    case 0xF112:
    case 0xF117:
      // On RG versions the revision moves to m_RGRevision and m_FPGARevision becomes 0. Every test
      // such as m_FPGARevision > 3 is then false for them, which is why code that must cover them
      // also asks m_bRushgate.
      m_RGRevision = m_FPGARevision;
      m_FPGARevision = 0;
      Post("Using Nand-RG FPGA (0x%X; revision %d)\n", v, m_RGRevision);
      m_bAccelerated = 1;
      m_bRushgate = 1;
      if (m_RGRevision < 2 && v != 0xF117) {
        DebugPrintf("obsolete FPGA revision 0x%X", m_RGRevision);
        ThrowF(TC_ASSERT, __LINE__, "obsolete FPGA revision 0x%X", m_RGRevision);
        return;
      }
      if (v == 0xF117) m_bBitErrRecords = 1;
      m_FPGA_BRAM_p = m_FPGABase + kOffRgBram;
      m_FPGA_BRAM3_p = m_FPGABase + kOffRgBram3;
      // The second buffer must begin exactly halfway through the page RAM, because offsets
      // elsewhere run over both halves as one range that wraps at RG_PAGE_RAM_SIZE.
      if (m_FPGA_BRAM3_p - m_FPGA_BRAM_p != RG_PAGE_RAM_SIZE / 2) {
        Throw(TC_ASSERT, __LINE__, "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == RG_PAGE_RAM_SIZE/2");
        return;
      }
      break;
    // An unlisted version above 0xFFF is accepted without a further message and handled as not
    // accelerated.
    default: break;
  }
}

void NANDHardwareAPI::ReadSectorSettings() {
  // The members are bytes; a larger setting saturates instead of wrapping to a
  // smaller (or disabling) value.
  uint32_t value = 0;
  // Example: a setting of 256 is stored as 255, where plain narrowing would give 0 and switch the
  // check off. If the host has no such setting, the member keeps its value.
  if (m_pApi->SFValueGet("Error bits allowed per sector", &value)) {
    m_ErrBitsAllowedPerSector = static_cast<uint8_t>(value > 0xFF ? 0xFF : value);
  }
  value = 0;
  if (m_pApi->SFValueGet("sector structure for error bits", &value)) {
    m_SectorStructForErrBits = static_cast<uint8_t>(value > 0xFF ? 0xFF : value);
  }

  // The allowance is set to 0 before the error is raised, so later code finds the sector check
  // disabled even if the host carries on.
  if (m_ErrBitsAllowedPerSector != 0 && !m_bBitErrRecords) {
    m_ErrBitsAllowedPerSector = 0;
    Throw(TC_JOB_SETUP, __LINE__,
          "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
    return;
  }
  if (m_ErrBitsAllowedPerSector == 0) {
    DebugPrintf("Error Bits Checking for Sector Disabled\n");
    return;
  }
  DebugPrintf("ErrBitsAllowedPerSector = #%d \n", m_ErrBitsAllowedPerSector);
  // The four values are the cases BitErrSectors::Of divides by. They are checked here only when an
  // allowance is set, so GetBitErrStatus tests the value once more.
  switch (m_SectorStructForErrBits) {
    case 0: DebugPrintf("Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n"); break;
    case 1: DebugPrintf("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"); break;
    case 2: DebugPrintf("Sector Structre for Error Bits: AutoSize (continuous from main area to spare area)\n"); break;
    case 3: DebugPrintf("Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n"); break;
    default: Throw(TC_JOB_SETUP, __LINE__, "!Not supported option of 'sector structure for error bits' !\n"); break;
  }
}

// ---------------------------------------------------------------------------
// Pins

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  m_pinCE = ce;
  m_pinWE = we;
  m_pinOE = oe;
  m_pinALE = ale;
  m_pinCLE = cle;
  // Both masks are built up with OR further down, so they start at 0; a second call would
  // otherwise keep the lines of the previous pins.
  m_StrobeSwitchMask = 0;
  m_StrobeSelect = 0;
  // The FPGA block (strobe routing included) exists only on accelerated FPGAs.
  if (m_bAccelerated) BusWrite32(m_STROBE_ROUTE_REG, 0);
  m_pApi->PinGroupSet(16, we, oe, ale, cle);

  if (m_bLegacyWiring) {
    LayerReady();
    theLM_Phapi.SetNandLegacyMode(true);
    uint32_t pinMode = BusRead32(m_PinModeReg);
    pinMode |= 0xF;
    pinMode |= 0x30;
    // Bit 6 of this register is kDriveDataPins. It has to start cleared, because SetDataPins
    // raises it around a single access and clears it after.
    pinMode &= ~0xC0u;
    BusWrite32(m_PinModeReg, pinMode);
    BusWrite16(m_LegacyCfgReg, static_cast<uint16_t>(BusRead16(m_LegacyCfgReg) & ~0x3u));
    m_CLEbit = kLegacyCLE;
    m_ALEbit = kLegacyALE;
    BusWrite16(m_AddrCfgReg, static_cast<uint16_t>(BusRead16(m_AddrCfgReg) | kAddrCfgLegacyPins));
    m_StrobeSwitchMask = 0xF0;
    m_StrobeSelect = 0;
    // Legacy wiring allows just one set of strobes. Its ALE and CLE pins, 0xA5 and 0xA4, are 165
    // and 164, whose bits by the rule of GetAdxRegValue are 0x20 and 0x10, the legacy constants.
    if (we != 0xA6 || oe != 0xA7 || ale != 0xA5 || cle != 0xA4) {
      Throw(TC_ASSERT, __LINE__, nullptr);
      return;
    }
  } else {
    // Pins 5 and 9 are picked by a bit in m_StrobeSelect. Pin 187 instead has to be routed and
    // enters the switch mask as bit 27, that is 187 - 160.
    if (oe == 5 || oe == 9) {
      m_StrobeSelect |= 1;
    } else if (oe == 187) {
      BusWrite16(m_StrobeRouteCfgReg, static_cast<uint16_t>((BusRead16(m_StrobeRouteCfgReg) & 0xF000) | 0x800));
      m_StrobeSwitchMask |= 0x8000000;
      if (m_bAccelerated) BusWrite32(m_STROBE_ROUTE_REG, BusRead32(m_STROBE_ROUTE_REG) | 0x400000);
    } else {
      Throw(TC_NOT_IMPLEMENTED, __LINE__, "unsupported setting for OE pin");
      return;
    }
    if (we == 6 || we == 10) {
      m_StrobeSelect |= 2;
    } else if (we == 186) {
      // Keeps bits 10 to 15, so the 0x800 set for OE pin 187 survives. The OE step clears all of
      // bits 0 to 11 and would wipe this 0x100, so OE has to be handled before WE.
      BusWrite16(m_StrobeRouteCfgReg, static_cast<uint16_t>((BusRead16(m_StrobeRouteCfgReg) & 0xFC00) | 0x100));
      m_StrobeSwitchMask |= 0x4000000;
    } else {
      Throw(TC_NOT_IMPLEMENTED, __LINE__, "unsupported setting for WE pin");
      return;
    }
    if (m_bAccelerated) {
      // On accelerated FPGAs just these pins are accepted, since some also need a route bit. The
      // literals equal GetAdxRegValue of the pin, for example 188 to bit 28, and join the switch
      // mask that SM_SetSwitchMask later writes.
      if (ale == 178) {
        m_ALEbit = 0x40000;
      } else if (ale == 188) {
        m_ALEbit = 0x10000000;
        BusWrite32(m_STROBE_ROUTE_REG, BusRead32(m_STROBE_ROUTE_REG) | 0x2000000);
      } else if (ale == 190) {
        m_ALEbit = 0x40000000;
        BusWrite32(m_STROBE_ROUTE_REG, BusRead32(m_STROBE_ROUTE_REG) | 0x20000000);
      } else {
        Throw(TC_NOT_IMPLEMENTED, __LINE__, "unsupported setting for ALE pin");
        return;
      }
      m_StrobeSwitchMask |= m_ALEbit;
      if (cle == 177) {
        m_CLEbit = 0x20000;
      } else if (cle == 189) {
        m_CLEbit = 0x20000000;
        BusWrite32(m_STROBE_ROUTE_REG, BusRead32(m_STROBE_ROUTE_REG) | 0xC000000);
      } else {
        Throw(TC_NOT_IMPLEMENTED, __LINE__, "unsupported setting for CLE pin");
        return;
      }
      m_StrobeSwitchMask |= m_CLEbit;
    } else {
      // Without the state machine any pin from 160 to 191 will do, and the switch mask is not
      // extended because only the state machine's registers receive it.
      m_ALEbit = GetAdxRegValue(ale);
      if (m_ALEbit == 0) {
        Throw(TC_NOT_IMPLEMENTED, __LINE__, "unsupported setting for ALE pin");
        return;
      }
      m_CLEbit = GetAdxRegValue(cle);
      if (m_CLEbit == 0) {
        Throw(TC_NOT_IMPLEMENTED, __LINE__, "unsupported setting for CLE pin");
        return;
      }
    }
    m_pApi->PinConfigSet(ale, 1, 0);
    m_pApi->PinConfigSet(cle, 1, 0);
    m_pApi->PinConfigSet(ce, 1, 1);
    m_pApi->PinConfigSet(we, 4, 1);
    m_pApi->PinConfigSet(oe, 4, 1);
  }
  // Both latch lines must idle low, or the next gang write would be taken as a command or an
  // address instead of data. This comes last because the two bits are known only now.
  BusWrite32(m_NandCtrlReg, BusRead32(m_NandCtrlReg) & ~(m_CLEbit | m_ALEbit));
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  if (m_bLegacyWiring && pin == 8) {
    uint32_t ctrl = BusRead32(m_NandCtrlReg);
    if (level == PIN_LEVEL_LOW) {
      LayerReady();
      // Chip enable is active low, with one bit per socket. Only sockets in the active mask are
      // selected: with mask 0x5 the low four bits go from 0xF to 0xA. Going high deselects all
      // four, whatever the mask.
      ctrl &= ~(static_cast<uint32_t>(theLM_Phapi.ActiveDUTMaskGet()) & kLegacyCeBits);
    } else if (level == PIN_LEVEL_HIGH) {
      ctrl |= kLegacyCeBits;
    } else {
      Throw(TC_JOB_SETUP, __LINE__, nullptr);
      return;
    }
    BusWrite32(m_NandCtrlReg, ctrl);
    return;
  }
  m_pApi->PinLevelSet(pin, level, 0, 0);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t duts) {
  if (!IsDUTSpecificCESupported()) {
    Throw(TC_ASSERT, __LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    return;
  }
  // The register gives each pin a group of four bits, one per socket. Example: pin 226 high for
  // sockets 0 and 1 sets 0x3 << 4 = 0x30. Pins 4 and 8 share one group.
  unsigned shift;
  switch (static_cast<uint32_t>(pin)) {
    case 225: shift = 0; break;
    case 226: shift = 4; break;
    case 227: shift = 8; break;
    case 228: shift = 12; break;
    case 4:
    case 8: shift = 16; break;
    case 26: shift = 20; break;
    default: Throw(TC_ARG_RANGE, __LINE__, nullptr); return;
  }
  // The mask with 0xF keeps stray high bits of duts out of the neighbouring pin's group.
  const uint32_t bits = static_cast<uint32_t>(duts & 0xF) << shift;
  uint32_t v = BusRead32(m_EXT_PIN_REG);
  if (level == PIN_LEVEL_HIGH) {
    v |= bits;
  } else if (level == PIN_LEVEL_LOW) {
    v &= ~bits;
  } else {
    Throw(TC_ARG_RANGE, __LINE__, nullptr);
    return;
  }
  BusWrite32(m_EXT_PIN_REG, v);
}

void NANDHardwareAPI::ExtPinEnable(bool enable) {
  if (!IsDUTSpecificCESupported()) {
    Throw(TC_ASSERT, __LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    return;
  }
  const uint16_t mode = BusRead16(m_ModeReg);
  if (!enable) {
    BusWrite16(m_ModeReg, static_cast<uint16_t>(mode & ~kModeExtPinEnable));
    return;
  }
  // Each mode bit is widened to the four socket bits of its pin, so mode 0x0C gives 0xF000F. The
  // result is written before the enable bit is set, so the per-socket register already holds these
  // levels when it takes over.
  uint32_t ext = 0;
  if (mode & 0x4) ext |= 0xF0000;
  if (mode & 0x8) ext |= 0xF;
  if (mode & 0x10) ext |= 0xF0;
  if (mode & 0x20) ext |= 0xF00;
  if (mode & 0x40) ext |= 0xF000;
  if (mode & 0x8000) ext |= 0xF00000;
  BusWrite32(m_EXT_PIN_REG, ext);
  BusWrite16(m_ModeReg, static_cast<uint16_t>(mode | kModeExtPinEnable));
}

void NANDHardwareAPI::SetCLE(bool on) {
  // Read-modify-write, because the same register holds the chip enables and the other latch line.
  const uint32_t ctrl = BusRead32(m_NandCtrlReg);
  BusWrite32(m_NandCtrlReg, on ? (ctrl | m_CLEbit) : (ctrl & ~m_CLEbit));
}

void NANDHardwareAPI::SetALE(bool on) {
  const uint32_t ctrl = BusRead32(m_NandCtrlReg);
  BusWrite32(m_NandCtrlReg, on ? (ctrl | m_ALEbit) : (ctrl & ~m_ALEbit));
}

// ---------------------------------------------------------------------------
// Bus cycles

void NANDHardwareAPI::AddrWriteSet(const uint16_t bytes[4]) {
  // One address cycle with a different byte per socket. The bytes are parked in the write
  // registers, 0xFFFF in the select register makes the gang write take its data from there, and
  // the 0 written to the port serves just to produce the strobe.
  for (unsigned i = 0; i < 4; ++i) BusWrite16(m_DutWriteReg[i], bytes[i]);
  const uint16_t sel = BusRead16(m_DutDataSelReg);
  BusWrite16(m_DutDataSelReg, 0xFFFF);
  const uint32_t ctrl = BusRead32(m_NandCtrlReg);
  BusWrite32(m_NandCtrlReg, ctrl | m_ALEbit);
  BusWrite16(m_GangPort, 0);
  // ALE is removed from the value read earlier, so it ends low even if it was high on entry.
  BusWrite32(m_NandCtrlReg, ctrl & ~m_ALEbit);
  // The old selection must return before the next gang write, or that write would still send the
  // per-socket registers instead of the common value.
  BusWrite16(m_DutDataSelReg, sel);
  for (unsigned i = 0; i < 4; ++i) BusWrite16(m_DutWriteReg[i], 0);
}

void NANDHardwareAPI::DataWriteSet(const uint16_t values[4]) {
  // The same sequence as AddrWriteSet without ALE, which makes it a data cycle.
  for (unsigned i = 0; i < 4; ++i) BusWrite16(m_DutWriteReg[i], values[i]);
  const uint16_t sel = BusRead16(m_DutDataSelReg);
  BusWrite16(m_DutDataSelReg, 0xFFFF);
  BusWrite16(m_GangPort, 0);
  BusWrite16(m_DutDataSelReg, sel);
  for (unsigned i = 0; i < 4; ++i) BusWrite16(m_DutWriteReg[i], 0);
}

uint16_t NANDHardwareAPI::DataCompareSet(const uint16_t expected[4]) {
  for (unsigned i = 0; i < 4; ++i) BusWrite16(m_DutWriteReg[i], expected[i]);
  const uint16_t cfg = BusRead16(m_AddrCfgReg);
  // With this bit set a gang read compares each socket with its own write register instead of the
  // common compare value. The old configuration is written back straight after the one read, since
  // the buffer compares depend on the common value.
  BusWrite16(m_AddrCfgReg, static_cast<uint16_t>(cfg | kAddrCfgPerSocketCompare));
  const uint16_t mask = BusRead16(m_GangPort);
  BusWrite16(m_AddrCfgReg, cfg);
  for (unsigned i = 0; i < 4; ++i) BusWrite16(m_DutWriteReg[i], 0);
  return mask;
}

void NANDHardwareAPI::SetDataPins(uint16_t value, bool write) {
  // Does nothing outside legacy wiring. The pin-mode bit is raised for one port access only; on a
  // read the value is dropped, as the bus cycle itself is what counts.
  if (!m_bLegacyWiring) return;
  BusWrite32(m_NandCtrlReg, BusRead32(m_NandCtrlReg) | kDriveDataPins);
  BusWrite32(m_PinModeReg, BusRead32(m_PinModeReg) | kDriveDataPins);
  if (write) {
    BusWrite16(m_GangPort, value);
  } else {
    (void)BusRead16(m_GangPort);
  }
  BusWrite32(m_PinModeReg, BusRead32(m_PinModeReg) & ~kDriveDataPins);
}

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* buf, uint32_t len) {
  // One gang write per byte in buffer order; the port routine streams the
  // buffer without a bus call per element.
  if (len == 0) return;
  platform::BusWritePort16(m_GangPort, buf, len, true);
}

void NANDHardwareAPI::DataWriteBuff16(const uint16_t* buf, uint32_t words) {
  const BusAddr port = m_GangPort;
  for (uint32_t k = 0; k < words; ++k) BusWrite16(port, buf[k]);
}

namespace {

// Bit errors of one read element against the expected one, in the data width.
inline int BitErrors(uint16_t read, uint8_t expected) { return kPop.n[(read ^ expected) & 0xFF]; }
// The buffer's element type picks the overload. The 8-bit one above masks the upper byte of the
// read register, so it cannot add errors on an 8-bit part.
inline int BitErrors(uint16_t read, uint16_t expected) { return static_cast<int>(Pop16(read ^ expected)); }

// Gang compare of a buffer: the OR of every element's mismatch mask.
template <typename T>
uint16_t GangCompare(BusAddr port, BusAddr cmp, const T* buf, uint32_t n) {
  // For each element the expected value must be in the compare register before the port is read,
  // as that read both clocks the parts and returns the mismatch bits. The loop does not stop at a
  // failure, so the failures of all sockets are gathered and the parts are read to the buffer's
  // end.
  uint16_t mask = 0;
  for (uint32_t k = 0; k < n; ++k) {
    BusWrite16(cmp, buf[k]);
    mask = static_cast<uint16_t>(mask | BusRead16(port));
  }
  return mask;
}

// Gang compare counting each mismatching DUT's bit errors from its read
// register; a DUT past `allowed` is no longer counted and is in the result.
template <typename T>
uint16_t GangCompareCounting(BusAddr port, BusAddr cmp, const BusAddr (&dutRead)[4], const T* buf, uint32_t n,
                             int allowed, uint32_t firstFail[4], int cnt[4]) {
  // Sockets already past the allowance. They are masked out below, which saves their register
  // reads and freezes their count at the value that crossed the limit.
  unsigned over = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const T exp = buf[k];
    BusWrite16(cmp, exp);
    unsigned m = BusRead16(port) & 0xFu & ~over;
    while (m) {
      // Picks the lowest mismatching socket, and the next statement clears its bit: m = 1010 in
      // binary handles socket 1 and then socket 3.
      const unsigned i = (m & 1u) ? 0u : (m & 2u) ? 1u : (m & 4u) ? 2u : 3u;
      m &= m - 1;
      cnt[i] += BitErrors(BusRead16(dutRead[i]), exp);
      if (cnt[i] > allowed) {
        over |= 1u << i;
        // Packs the element index into the low 24 bits and the bit count into the top 8. With 4
        // allowed, a count going from 3 to 5 at element 0x210 gives 0x05000210. Sockets that stay
        // within the allowance are not written, so the caller must preset the array.
        if (firstFail) firstFail[i] = k | static_cast<uint32_t>(cnt[i]) << 24;
      }
    }
  }
  return static_cast<uint16_t>(over);
}

}  // namespace

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t len) {
  return GangCompare(m_GangPort, m_CompareValueReg, buf, len);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* buf, uint32_t words) {
  return GangCompare(m_GangPort, m_CompareValueReg, buf, words);
}

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t len, int allowed, uint32_t firstFail[4],
                                           int counts[4]) {
  int cnt[4] = {0, 0, 0, 0};
  const uint16_t over =
      GangCompareCounting(m_GangPort, m_CompareValueReg, m_DutReadReg, buf, len, allowed, firstFail, cnt);
  // The result mask names sockets over the allowance, not every socket with an error; counts shows
  // the smaller errors as well. Both counts and firstFail may be null.
  if (counts) {
    for (unsigned i = 0; i < 4; ++i) counts[i] = cnt[i];
  }
  return over;
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* buf, uint32_t words, int allowed, uint32_t firstFail[4]) {
  int cnt[4] = {0, 0, 0, 0};
  return GangCompareCounting(m_GangPort, m_CompareValueReg, m_DutReadReg, buf, words, allowed, firstFail, cnt);
}

void NANDHardwareAPI::RestoreHWDefaults() {
  if (!m_pApi) return;  // never initialised: nothing was set up
  LayerReady();
  theLM_Phapi.SetNandLegacyMode(false);
  theLM_Phapi.SetFPGAAccessWS(-1);
  m_pApi->BusTimingSet(0);
  BusWrite16(m_AddrCfgReg, static_cast<uint16_t>(BusRead16(m_AddrCfgReg) & ~kAddrCfgLegacyPins));
  if (m_bAccelerated) {
    // The lines are handed back first; SM_Clear comes last because it ends by writing 0 to the
    // control register that this call also changes.
    SM_ResetSwitchMask();
    SM_Clear();
  }
}

// ---------------------------------------------------------------------------
// State machine

void NANDHardwareAPI::SetFPGADefaults() {
  BusWrite32(m_SM_NAND_CFG_REG, 0);
  BusWrite32(m_SM_LENGTH_REG, 0);
  for (unsigned i = 0; i < 3; ++i) BusWrite32(m_SM_SWITCH_MASK_REG[i], 0);
  BusWrite32(m_SM_LENGTH_REG, 0);
  BusWrite32(m_STROBE_ROUTE_REG, 0);
  SM_Clear();
  if (m_bAccelerated && m_FPGARevision > 4) ExtPinEnable(false);
  // All six registers are ORed together, so one test finds any that did not go to 0.
  const uint32_t any = BusRead32(m_SM_NAND_CFG_REG) | BusRead32(m_SM_LENGTH_REG) | BusRead32(m_SM_SWITCH_MASK_REG[0]) |
                       BusRead32(m_SM_SWITCH_MASK_REG[1]) | BusRead32(m_SM_SWITCH_MASK_REG[2]) |
                       BusRead32(m_STROBE_ROUTE_REG);
  if (any != 0) Throw(TC_ASSERT, __LINE__, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* parms) {
  // Builds the configuration word: address bytes in bits 0 to 2, two-byte read in bit 4, the width
  // code from bit 8 and wait states in bits 12 to 14. Five address bytes, two-byte read, 8-bit
  // data and 3 wait states give 0x3315.
  uint32_t cfg = parms->NumAddrBytes & 7;
  if (parms->TwoByteReadCmd) cfg += 16;
  if (parms->DataWidth == 8) {
    m_DataSwitchMask = 0xFF;
    m_SecondBufCount = m_FPGARevision > 3 ? 0x4000 : 0x1000;
    // The offset is counted in elements: 0x2400 bytes here and 0x1200 words in the 16-bit case are
    // both 9,216 bytes.
    m_SecondBufOffset = 0x2400;
    cfg |= 0x300;
  } else if (parms->DataWidth == 16) {
    m_DataSwitchMask = 0xFFFF;
    m_SecondBufCount = m_FPGARevision > 3 ? 0x1000 : 0x800;
    m_SecondBufOffset = 0x1200;
    cfg |= 0x400;
  } else {
    Throw(TC_ASSERT, __LINE__, "unsupported data width");
    return;
  }
  m_DataWidth = static_cast<uint8_t>(parms->DataWidth);
  // Three bits are kept, so wait states must be 0 to 7; 9 would become 1.
  cfg |= (parms->WaitStates << 12) & 0x7000;

  // A write to the buffer between register write and read-back drives the
  // bus to something else, so a floating register does not read back by luck.
  BusWrite32(m_SM_NAND_CFG_REG, cfg);
  // This overwrites the first word of the page buffer, so the method must run before page data is
  // loaded.
  BusWrite32(m_FPGA_BRAM_p, 0);
  if (BusRead32(m_SM_NAND_CFG_REG) != cfg) {
    Throw(TC_ASSERT, __LINE__, "SM_COUNT_REG verify fail");
    return;
  }
  const uint32_t len = parms->PageSize & 0xFFFF;
  BusWrite32(m_SM_LENGTH_REG, len);
  BusWrite32(m_FPGA_BRAM_p, 0);
  if (BusRead32(m_SM_LENGTH_REG) != len) {
    Throw(TC_ASSERT, __LINE__, "m_SM_START_ADDR_REG verify fail");
    return;
  }
  const uint32_t cfgNow = BusRead32(m_SM_NAND_CFG_REG);
  DebugPrintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              static_cast<int>(BusRead32(m_SM_LENGTH_REG) & 0xFFFF), static_cast<int>(cfgNow & 7),
              static_cast<int>((cfgNow >> 4) & 1), static_cast<int>((cfgNow >> 12) & 7));

  const bool busyWaitReg =
      m_bAccelerated &&
      (m_FPGAVersion == 0xF116 || ((m_FPGAVersion == 0xF110 || m_FPGAVersion == 0xF111) && m_FPGARevision > 5));
  if (busyWaitReg) {
    // Microseconds become clocks of 48 MHz: a delay of 20 gives 960. On FPGAs without this
    // register the delay is not applied and a debug message is all that tells of it.
    BusWrite32(m_SM_BUSYWAIT_REG, parms->uSdelayBusyPoll * 48);
    DebugPrintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(parms->uSdelayBusyPoll * 48));
  } else if (parms->uSdelayBusyPoll != 0) {
    DebugPrintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                static_cast<int>(parms->uSdelayBusyPoll));
  }
}

void NANDHardwareAPI::SM_Clear() {
  BusWrite32(m_SM_CTRL_REG, BusRead32(m_SM_CTRL_REG) | SM_CTRL_RESET);
  // Hold the reset for at least one tick of the board timer.
  const uint16_t t0 = BusRead16(platform::kBoardTimerAddr);
  // The board timer has to be running, as this wait ends when its value changes.
  while (BusRead16(platform::kBoardTimerAddr) == t0) {
  }
  BusWrite32(m_SM_CTRL_REG, 0);
  BusWrite32(m_SM_LENGTH_REG, 0);
  const uint32_t ctrl = BusRead32(m_SM_CTRL_REG);
  // Busy is tested first to give the more precise message. The compare result and the fault sum
  // must read 0 as well, or the next verify would report errors left from the previous one.
  if (ctrl & SM_CTRL_BUSY) {
    Throw(TC_ASSERT, __LINE__, "Clear: SM busy fail");
  } else if (ctrl != 0) {
    Throw(TC_ASSERT, __LINE__, "Clear: SM reset failed");
  } else if (BusRead32(m_SM_COMP_Q_REG) != 0) {
    Throw(TC_ASSERT, __LINE__, "Clear: Compare result reset failed");
  } else if (BusRead32(m_BIT_FAULT_SUM_REG) != 0) {
    Throw(TC_ASSERT, __LINE__, "Clear: BitError result reset failed");
  }
}

void NANDHardwareAPI::SM_SetNandAddr(const uint32_t addr[5], bool slot) {
  // There are two address slots 0x20 bytes apart, each taking five words, so the address of the
  // next operation can be stored beside the current one.
  const BusAddr base = m_SM_ADDR_RAM + (slot ? 0x20u : 0u);
  for (unsigned k = 0; k < 5; ++k) BusWrite32(base + 4 * k, addr[k]);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  const uint32_t cfg = BusRead32(m_SM_NAND_CFG_REG);
  // SM_InitNandParameters writes this register whole and without this bit, so the mode must be
  // chosen after it.
  BusWrite32(m_SM_NAND_CFG_REG, on ? (cfg | 0x20u) : (cfg & ~0x20u));
}

void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input) {
  // Uses the data mask from SM_InitNandParameters and the strobe masks from InitPins, so both must
  // have run. SM_ResetSwitchMask undoes all of it.
  BusWrite32(m_SM_SWITCH_MASK_REG[0], m_DataSwitchMask);
  BusWrite32(m_SM_SWITCH_MASK_REG[1], m_StrobeSwitchMask);
  BusWrite32(m_SM_SWITCH_MASK_REG[2], m_StrobeSelect);
  RG_DataInputSel(input);
  RG_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (unsigned i = 0; i < 3; ++i) BusWrite32(m_SM_SWITCH_MASK_REG[i], 0);
  RG_DataInputSel(0);
  RG_SetBRAM_Mux(0);
}

NANDHardwareAPI::BusAddr NANDHardwareAPI::SecondBufferGet() const {
  // Newer revisions and the RG versions have a separate second buffer. Older ones put it 0x1000
  // bytes into the first, so there a page longer than 4,096 bytes would run into it. RG needs its
  // own test because its m_FPGARevision is 0.
  return (m_FPGARevision > 3 || m_bRushgate) ? m_FPGA_BRAM3_p : m_FPGA_BRAM_p + 0x1000;
}

NANDHardwareAPI::BusAddr NANDHardwareAPI::CopyData2BRAM(const uint8_t* src, bool second, uint32_t bytes) {
  const BusAddr dst = second ? SecondBufferGet() : m_FPGA_BRAM_p;
  // Whole words are copied first. For 2,110 bytes that is 2,108, then one word made of the last 2
  // bytes and two 0xFF, and the result is dst + 2112, the address after the last word written.
  const uint32_t whole = bytes & ~3u;
  BusCopyToBoard(dst, src, whole);
  if (bytes & 3u) {
    // The last word is completed with erased bytes rather than read past the page.
    uint8_t tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(tail, src + whole, bytes & 3u);
    BusCopyToBoard(dst + whole, tail, 4);
    return dst + whole + 4;
  }
  return dst + whole;
}

void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t len, bool second) {
  // Starts programming from the buffer and returns without waiting; SM_ProgData_GetResult collects
  // the outcome. Choosing the second buffer is part of the length word, and RG versions also need
  // its start offset.
  uint32_t length = len & 0xFFFF;
  if (second) length = (length + SM_LENGTH_SECOND_BUF) | (m_SecondBufCount << 16);
  BusWrite32(m_SM_LENGTH_REG, length);
  if (m_bRushgate) BusWrite32(m_SM_BRAM_ADDR_REG, second ? m_SecondBufOffset : 0);
  // The start bit goes last, since the length and the buffer address must be in place when the
  // state machine begins.
  BusWrite32(m_SM_CTRL_REG, BusRead32(m_SM_CTRL_REG) | SM_CTRL_START_PROG);
}

void NANDHardwareAPI::SM_DataCompareBuff8(uint32_t len, bool second, bool first) {
  uint32_t length = len & 0xFFFF;
  if (second) length = (length + SM_LENGTH_SECOND_BUF) | (m_SecondBufCount << 16);
  BusWrite32(m_SM_LENGTH_REG, length);
  if (m_bRushgate) BusWrite32(m_SM_BRAM_ADDR_REG, second ? m_SecondBufOffset : 0);
  // Same set-up as for programming, but started as a compare, where first picks one of two start
  // bits. SM_VerData_GetResult fetches the result.
  BusWrite32(m_SM_CTRL_REG, BusRead32(m_SM_CTRL_REG) | (first ? SM_CTRL_START_COMP : SM_CTRL_START_COMP2));
}

uint8_t NANDHardwareAPI::SmFailResult(uint32_t ctrl, const char* who) {
  // Turns a control value that did not go idle into a failure mask. Busy means the machine itself
  // hung, so no socket can be cleared and the result is 0xFF.
  if (ctrl & SM_CTRL_BUSY) {
    DebugPrintf("%s: SM timeout\n", who);
    return 0xFF;
  }
  const uint32_t duts = (ctrl & SM_CTRL_DUT_TIMEOUT) >> 4;
  if (duts) {
    DebugPrintf("%s: DUT timeout, mask 0x%X\n", who, duts);
    // Multiplying a four-bit mask by 17 copies it into both halves of the byte, so sockets 0 and 2
    // (0x5) give 0x55.
    return static_cast<uint8_t>(duts * 17);
  }
  DebugPrintf("%s: unexpected failure \n", who);
  return 0xFF;
}

void NANDHardwareAPI::SM_Release() {
  const BusAddr reg = m_SM_CTRL_REG;
  bool done = false;
  for (uint32_t i = 0; i < kProgPolls && !done; ++i) done = (BusRead32(reg) & SM_CTRL_BUSY) == 0;
  // If the wait runs out, a reset pulse stops the machine, so that the switch masks below are not
  // taken from it while it still drives the lines. Nothing is reported to the caller.
  if (!done) {
    BusWrite32(reg, BusRead32(reg) | SM_CTRL_RESET);
    BusWrite32(reg, BusRead32(reg) & ~SM_CTRL_RESET);
  }
  SM_SetInterleavedVerify(false);
  SM_ResetSwitchMask();
}

uint8_t NANDHardwareAPI::SM_ProgData_GetResult() {
  const BusAddr reg = m_SM_CTRL_REG;
  uint32_t ctrl = 0;
  for (uint32_t i = 0; i < kProgPolls; ++i) {
    ctrl = BusRead32(reg);
    // A zero low byte means neither busy nor any socket timeout. That says the sequence ended, not
    // that the parts passed: no NAND status is read here.
    if ((ctrl & 0xFF) == 0) return 0;
  }
  const uint8_t result = SmFailResult(ctrl, "ProgData_GetResult");
  // The pulse leaves the machine idle for the next start. The result was worked out beforehand
  // from the saved control value.
  BusWrite32(reg, BusRead32(reg) | SM_CTRL_RESET);
  BusWrite32(reg, BusRead32(reg) & ~SM_CTRL_RESET);
  return result;
}

uint16_t NANDHardwareAPI::SM_VerData_GetResult() {
  const BusAddr reg = m_SM_CTRL_REG;
  uint32_t ctrl = 0;
  uint32_t result = 0;
  bool done = false;
  for (uint32_t i = 0; i < kVerPolls; ++i) {
    ctrl = BusRead32(reg);
    if ((ctrl & 0xFF) == 0) {
      done = true;
      break;
    }
  }
  // The compare result is taken before a reset pulse, which clears it: the
  // sockets that did finish must keep their mismatches.
  const uint32_t compQ = BusRead32(m_SM_COMP_Q_REG);
  if (!done) {
    result = SmFailResult(ctrl, "VerData_GetResult");
    BusWrite32(reg, BusRead32(reg) | SM_CTRL_RESET);
    BusWrite32(reg, BusRead32(reg) & ~SM_CTRL_RESET);
  }
  // Timeouts and mismatches are merged: a timeout of 0x11 and a compare result of 0x02 give 0x13.
  result |= compQ;
  if (result >= 256) {
    DebugPrintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", compQ);
    Throw(TC_ASSERT, __LINE__, "VerData_GetResult: invalid SM_COMP_Q_REG");
  }
  return static_cast<uint16_t>(result);
}

void NANDHardwareAPI::RG_StartOp(DEV_OP_E op, uint32_t count, uint32_t bramOffset, bool first, bool setLength,
                                 bool second) {
  const uint32_t ctrl = BusRead32(m_SM_CTRL_REG);
  // Checked before anything is written, as the registers below would otherwise change under a
  // running operation.
  if (ctrl & SM_CTRL_BUSY) {
    Throw(TC_ASSERT, __LINE__, "RG_StartOp: SM is busy!");
    return;
  }
  const bool x16 = m_DataWidth == 16;
  if (setLength) {
    // The RG length registers count bytes while the state machine's length counts elements: 1,056
    // words on a 16-bit part are written as 2,112 here and 1,056 below.
    const uint32_t bytes = x16 ? count * 2 : count;
    BusWrite32(m_RG_LENGTH_REG[0], bytes);
    BusWrite32(m_RG_LENGTH_REG[1], bytes);
  }
  uint32_t length = count & 0xFFFF;
  if (second) length += SM_LENGTH_SECOND_BUF;
  BusWrite32(m_SM_LENGTH_REG, length);
  // The offset wraps at the page RAM size while it is still in bytes, and is then halved to words
  // for 16-bit parts; the other order would wrap at the wrong place.
  uint32_t bram = bramOffset % RG_PAGE_RAM_SIZE;
  if (x16) bram >>= 1;
  BusWrite32(m_SM_BRAM_ADDR_REG, bram);
  uint32_t start = 0;
  // A blank check is a compare like verify. For an operation other than these three the registers
  // are set but nothing starts.
  if (op == AlgorithmTypes::BLANK_CHECK || op == AlgorithmTypes::VERIFY) {
    start = first ? SM_CTRL_START_COMP : SM_CTRL_START_COMP2;
  } else if (op == AlgorithmTypes::PROGRAM) {
    start = SM_CTRL_START_PROG;
  }
  if (start) BusWrite32(m_SM_CTRL_REG, BusRead32(m_SM_CTRL_REG) | start);
}

// ---------------------------------------------------------------------------
// Bit errors

NANDHardwareAPI::BitErrSectors NANDHardwareAPI::BitErrSectorsGet(uint16_t mainBytes, uint16_t spareBytes) const {
  BitErrSectors m;
  m.main = mainBytes;
  m.mainSectors = m.main / 512;
  // Bytes per sector with the spare shared out: 4,096 + 224 bytes make 8 sectors of 540. A main
  // area under 512 bytes gives no sectors, which also avoids the division by zero.
  m.autoSize = m.mainSectors == 0 ? 0 : (m.mainSectors < spareBytes ? (m.main + spareBytes) / m.mainSectors : 528);
  m.structure = m_SectorStructForErrBits;
  return m;
}

uint32_t NANDHardwareAPI::BitErrSectors::Of(uint32_t o) const {
  // Returning kBitErrSectors means no sector. The structure matters: in a 2,048 + 64 page, offset
  // 2,060 is in sector 2060 / 528 = 3 for structure 0, but in sector 12 / 16 = 0 for structure 1,
  // where spare bytes are counted from the end of main.
  if (mainSectors == 0) return kBitErrSectors;
  switch (structure) {
    case 0: return o / 528;
    case 1: return o < main ? o / 512 : (o - main) / 16;
    case 2: return o / autoSize;
    case 3:
      if (o < main) return o / 512;
      // Each sector owns autoSize - 512 spare bytes, 28 for a size of 540; the test keeps the
      // divisor above zero.
      return autoSize > 512 ? (o - main) / (autoSize - 512) : kBitErrSectors;
    default: return kBitErrSectors;
  }
}

void NANDHardwareAPI::BitErrSectorAdd(uint8_t table[][4], const BitErrSectors& map, uint32_t offset, unsigned dut,
                                      uint32_t n) {
  const uint32_t sector = map.Of(offset);
  // An offset beyond the table's 16 sectors still counts in the page's total.
  if (sector >= kBitErrSectors) return;
  // Counts stop at 255: 250 + 10 stays 255 rather than wrapping to 4 and passing as a small error.
  const uint32_t t = table[sector][dut] + n;
  table[sector][dut] = static_cast<uint8_t>(t > 0xFF ? 0xFF : t);
}

uint32_t NANDHardwareAPI::GetBitErrStatus(uint8_t table[][4], uint16_t mainBytes, uint16_t spareBytes) {
  // The register holds one error count per byte, socket 0 lowest, and is returned unchanged on
  // every path. The table is filled in addition, and only when records, an allowance and a table
  // are all there.
  const uint32_t value = BusRead32(m_BIT_FAULT_SUM_REG);
  if (!m_bBitErrRecords || value == 0 || m_ErrBitsAllowedPerSector == 0 || !table) return value;

  LayerReady();
  const unsigned active = theLM_Phapi.ActiveDUTMaskGet() & 0xF;
  // Total over the active sockets, used to know when enough records have been read. With all four
  // active, 0x00020001 gives 1 + 2 = 3.
  uint32_t sum = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (active & (1u << i)) sum += (value >> (8 * i)) & 0xFF;
  }
  if (sum == 0) return value;

  if (m_SectorStructForErrBits > 3) {
    Throw(TC_JOB_SETUP, __LINE__, "!Not supported option of 'sector structure for error bits' !\n");
    return value;
  }
  const BitErrSectors map = BitErrSectorsGet(mainBytes, spareBytes);
  const uint32_t bytesPerWord = m_DataWidth / 8u;

  DebugPrintf("dwErrBRegValue = 0x%X\n", value);
  uint32_t total = 0;
  // Ends once the records account for the whole sum or the record memory is used up. Counts are
  // added to the table as it stands, so the caller has to clear it beforehand.
  for (uint32_t r = 0; r < kBitFaultRecordsMax && total < sum; ++r) {
    const uint32_t rec = BusRead32(m_BIT_FAULT_RECORDS + 4 * r);
    DebugPrintf("ErrBRecord = 0x%X\n", rec);
    // A record has the element offset in its top half and four bits of count per socket below. The
    // offset is scaled to bytes by the data width, so SM_InitNandParameters must have set that.
    const uint32_t o = (rec >> 16) * bytesPerWord;
    for (unsigned i = 0; i < 4; ++i) {
      // Inactive sockets are left out here as they were in the sum, otherwise the loop would end
      // too early.
      if (!(active & (1u << i))) continue;
      const uint32_t n = (rec >> (4 * i)) & 0xF;
      if (n == 0) continue;
      total += n;
      BitErrSectorAdd(table, map, o, i, n);
    }
  }
  return value;
}

// ---------------------------------------------------------------------------
// Host stream and block RAM

void NANDHardwareAPI::SD_MassStorageWaitDone() {
  uint32_t v = 0;
  for (uint32_t i = 0; i < kStreamPolls; ++i) {
    v = BusRead32(m_MS_CTRL_REG);
    if (!(v & MS_CTRL_BUSY)) break;
  }
  // Still busy after the last poll is a timeout and is kept apart from a transfer that ended with
  // error bits.
  if (v & MS_CTRL_BUSY) {
    Throw(TC_JOB_SETUP, __LINE__, nullptr);
    return;
  }
  if (v & MS_CTRL_ERRORS) Throw(TC_JOB_SETUP, __LINE__, nullptr);
}

void NANDHardwareAPI::SD_MassStorageLoad(int units) {
  uint32_t v = BusRead32(m_MS_CTRL_REG);
  if (v & MS_CTRL_BUSY) {
    Throw(TC_JOB_SETUP, __LINE__, nullptr);
    return;
  }
  // The field holds the count minus one, so 16 units are stored as 15 and units must be at least
  // 1.
  v = (v & ~MS_CTRL_UNITS) | ((static_cast<uint32_t>(units - 1) << MS_CTRL_UNITS_SHIFT) & MS_CTRL_UNITS);
  BusWrite32(m_MS_CTRL_REG, v | MS_CTRL_LOAD);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool half) {
  uint32_t v = BusRead32(m_MS_CTRL_REG);
  // This overload picks the buffer half and keeps the unit count set earlier. The argument type
  // decides between the two: passing 1 loads one unit, passing true loads into the half marked by
  // the bit.
  v = half ? (v | MS_CTRL_HALF) : (v & ~MS_CTRL_HALF);
  BusWrite32(m_MS_CTRL_REG, v | MS_CTRL_LOAD);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int n) {
  // The load bit is masked out so that writing the register back cannot start a transfer; the
  // other methods that change mode bits here do the same.
  uint32_t v = BusRead32(m_MS_CTRL_REG) & ~(MS_CTRL_UNITS | MS_CTRL_LOAD);
  v |= (static_cast<uint32_t>(n - 1) << MS_CTRL_UNITS_SHIFT) & MS_CTRL_UNITS;
  BusWrite32(m_MS_CTRL_REG, v);
}

void NANDHardwareAPI::RG_MassStorageSetBRAMAddr(uint32_t byteAddr) {
  if (BusRead32(m_MS_CTRL_REG) & MS_CTRL_BUSY) {
    Throw(TC_JOB_SETUP, __LINE__, "SM_BUSY\n");
    return;
  }
  // The register takes twice the byte address, so 0x2400 is written as 0x4800. The read-back below
  // ignores the low three bits, so byteAddr must be a multiple of 4 or the comparison fails.
  const uint32_t value = 2 * byteAddr;
  BusWrite32(m_MS_BRAM_ADDR_REG, value);
  // Watches for a transfer that becomes busy just after the address was written; the next loop
  // then demands that the address reads back the same 10,000 times in a row.
  for (int i = 0; i < 10; ++i) {
    if (BusRead32(m_MS_CTRL_REG) & MS_CTRL_BUSY) {
      ThrowF(TC_JOB_SETUP, __LINE__, "SM_BUSY: i=%03d\n", i);
      return;
    }
  }
  for (uint32_t i = 0; i < kBramAddrReadBacks; ++i) {
    if ((BusRead32(m_MS_BRAM_ADDR_REG) & ~7u) != value) {
      ThrowF(TC_JOB_SETUP, __LINE__, "i=%03d\n", static_cast<int>(i));
      return;
    }
  }
}

void NANDHardwareAPI::RG_MassStorageSetAddrWrapMode(bool on) {
  const uint32_t v = BusRead32(m_MS_CTRL_REG) & ~MS_CTRL_LOAD;
  BusWrite32(m_MS_CTRL_REG, on ? (v | MS_CTRL_WRAP) : (v & ~MS_CTRL_WRAP));
}

int NANDHardwareAPI::RG_MassStorageGetCurrentBRAMBuffer() { return (BusRead32(m_MS_CTRL_REG) & MS_CTRL_HALF) ? 1 : 0; }

void NANDHardwareAPI::RG_SetBRAM_Mux(int mux) {
  uint32_t v = BusRead32(m_MS_CTRL_REG) & ~(MS_CTRL_MUX | MS_CTRL_LOAD);
  // Only 0 and 2 are accepted, and 0 simply leaves the field cleared.
  if (mux == 2) {
    v |= 0x80000000u;
  } else if (mux != 0) {
    Throw(TC_ASSERT, __LINE__, "assert failed: false");
    return;
  }
  BusWrite32(m_MS_CTRL_REG, v);
}

void NANDHardwareAPI::RG_DataInputSel(int input) {
  const uint32_t v = BusRead32(m_SM_CTRL_REG);
  // Also reached on accelerated FPGAs that are not RG, through SM_SetSwitchMask and
  // SM_ResetSwitchMask.
  if (input == 0) {
    BusWrite32(m_SM_CTRL_REG, v & ~SM_CTRL_DATA_FROM_CPU);
  } else if (input == 1) {
    BusWrite32(m_SM_CTRL_REG, v | SM_CTRL_DATA_FROM_CPU);
  } else {
    Throw(TC_ASSERT, __LINE__, "assert failed: false");
  }
}

void NANDHardwareAPI::RG_CopyBRAMBuffer(void* dest, uint32_t bytes, uint32_t bramOffset, bool setLength) {
  if (bytes % 4 != 0) {
    Throw(TC_ASSERT, __LINE__, "assert failed: (nBytes%4)==0");
    return;
  }
  if (bramOffset % 4 != 0) {
    Throw(TC_ASSERT, __LINE__, "assert failed: (byte_addr%4)==0");
    return;
  }
  if (setLength) {
    BusWrite32(m_RG_LENGTH_REG[0], bytes);
    BusWrite32(m_RG_LENGTH_REG[1], bytes);
  }
  uint8_t* out = static_cast<uint8_t*>(dest);
  uint32_t off = bramOffset % RG_PAGE_RAM_SIZE;
  while (bytes) {
    // The page RAM is treated as a ring: a copy that passes its end goes on at offset 0. Starting
    // 512 bytes before the end, 2,112 bytes are read as 512 and then 1,600.
    const uint32_t run = (RG_PAGE_RAM_SIZE - off) < bytes ? (RG_PAGE_RAM_SIZE - off) : bytes;
    BusCopyFromBoard(out, kRgPageRamWindow + off, run);
    out += run;
    bytes -= run;
    off = (off + run) % RG_PAGE_RAM_SIZE;
  }
}

void NANDHardwareAPI::RG_Reset() {
  RG_MassStorageSetAddrWrapMode(false);
  SM_ResetSwitchMask();
  SD_MassStorageSetNumPages(16);
}

// ---------------------------------------------------------------------------
// Self tests

void NANDHardwareAPI::FPGARegisterTest() {
  DebugPrintf("FPGARegisterTest\n");
  const BusAddr regs[7] = {m_CompareValueReg, m_DutWriteReg[0], m_DutWriteReg[1], m_DutWriteReg[2],
                           m_DutWriteReg[3],  m_DutDataSelReg,  m_LegacyCfgReg};
  uint16_t saved[7];
  // The registers are in use by the bus cycles, so their values are kept and written back before
  // any failure is raised.
  for (unsigned j = 0; j < 7; ++j) saved[j] = BusRead16(regs[j]);

  int code = 0;
  uint16_t* const pat = s_RegTestPattern;
  for (int pass = 0; pass < 1000; ++pass) {
    for (unsigned s = 0; s < 4; ++s) {
      // All seven registers get their values before any is read, so two that share an address show
      // up. The highest index used is 3 + 6 = 9.
      for (unsigned j = 0; j < 7; ++j) BusWrite16(regs[j], pat[s + j]);
      for (unsigned j = 0; j < 7; ++j) {
        const uint16_t got = BusRead16(regs[j]);
        // Only the low byte of the last register, m_LegacyCfgReg, is compared.
        const uint16_t mask = j == 6 ? 0x00FF : 0xFFFF;
        // The code is the register's position plus one. The test runs on after a failure, so the
        // last mismatch is the one reported.
        if ((got & mask) != (pat[s + j] & mask)) code = static_cast<int>(j) + 1;
      }
    }
    for (unsigned k = 0; k < 11; ++k) pat[k] = static_cast<uint16_t>(pat[k] + 1);
  }

  for (unsigned j = 0; j < 7; ++j) BusWrite16(regs[j], saved[j]);
  if (code != 0) {
    ThrowF(TC_ASSERT, __LINE__, "FPGARegisterTest failed - code %d\n", code);
    return;
  }
  FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
  DebugPrintf("FPGATest_BRAM\n");
  static const uint32_t kPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                       0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
  const bool rg = m_bRushgate != 0;
  // False on RG versions, whose m_FPGARevision is 0; there both halves are tested as one run of
  // 4,608 words.
  const bool twoBuffers = m_FPGARevision > 3;
  const uint32_t bytes = rg ? RG_PAGE_RAM_SIZE : 16384;
  const uint32_t words = bytes / 4;
  // The buffer holds the pattern as bytes in bus order, ready to copy.
  uint8_t* buf = static_cast<uint8_t*>(m_pApi->MemAlloc(bytes));
  if (!buf) {
    Throw(TC_JOB_SETUP, __LINE__, "No enough memory for FPGATest_BRAM");
    return;
  }
  for (uint32_t k = 0; k < words; ++k) PutBE32(buf + 4 * k, kPattern[k % 8]);

  int code = 0;
  for (uint32_t r = 0; r < 1000 && code == 0; ++r) {
    if (rg) {
      RamFillSequence(m_FPGA_BRAM_p, 4608, r);
      if (!RamCheckSequence(m_FPGA_BRAM_p, 4608, r)) code = 2;
    } else {
      // Both buffers are written before either is read, so aliasing shows.
      RamFillSequence(m_FPGA_BRAM_p, 2048, r);
      // The second buffer gets another multiplier so that its words differ from the first: if both
      // were the same memory, word 1 would read r + 1 instead of r and fail with code 1.
      if (twoBuffers) RamFillSequence(m_FPGA_BRAM3_p, 2048, r + 1);
      if (!RamCheckSequence(m_FPGA_BRAM_p, 2048, r)) {
        code = 1;
      } else if (twoBuffers && !RamCheckSequence(m_FPGA_BRAM3_p, 2048, r + 1)) {
        code = 2;
      }
    }
  }

  for (int pass = 0; pass < 100 && code == 0; ++pass) {
    if (rg) {
      BusCopyToBoard(m_FPGA_BRAM_p, buf, 4608 * 4);
      if (!RamCheckBytes(m_FPGA_BRAM_p, buf, 4608 * 4)) code = 3;
    } else {
      BusCopyToBoard(m_FPGA_BRAM_p, buf, 2048 * 4);
      // Sixteen words cover both 0x20-byte address slots.
      BusCopyToBoard(m_SM_ADDR_RAM, buf, 16 * 4);
      if (twoBuffers) BusCopyToBoard(m_FPGA_BRAM3_p, buf + 2048 * 4, 2048 * 4);
      if (!RamCheckBytes(m_FPGA_BRAM_p, buf, 2048 * 4)) {
        code = 50;
      } else if (!RamCheckBytes(m_SM_ADDR_RAM, buf, 16 * 4)) {
        code = 51;
      } else if (twoBuffers && !RamCheckBytes(m_FPGA_BRAM3_p, buf + 2048 * 4, 2048 * 4)) {
        code = 52;
      }
    }
    for (uint32_t k = 0; k < words; ++k) {
      // Each word gets its own random increment, so every pass writes new data; the expected
      // values are the buffer itself.
      PutBE32(buf + 4 * k, GetBE32(buf + 4 * k) + static_cast<uint32_t>(std::rand()));
    }
  }

  // The buffers are zeroed after a failure too, so no test pattern is left behind to be taken for
  // page data.
  if (rg) {
    RamZero(m_FPGA_BRAM_p, RG_PAGE_RAM_SIZE);
  } else {
    RamZero(m_FPGA_BRAM_p, 2048 * 4);
    if (twoBuffers) RamZero(m_FPGA_BRAM3_p, 2048 * 4);
  }
  RamZero(m_SM_ADDR_RAM, 16 * 4);
  // Freed before the error is raised, since ThrowF may not come back here.
  m_pApi->MemFree(buf);
  if (code != 0) ThrowF(TC_ASSERT, __LINE__, "Reset to solve: BRAM failed - code %d", code);
}
