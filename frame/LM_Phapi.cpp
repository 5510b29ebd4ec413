// Host-service layer.
#include "frame/LM_Phapi.h"

#include <cstdio>
#include <cstring>

#include "platform/bus.h"
#include "platform/cpu.h"
#include "platform/kernel.h"

namespace {

const char kFile[] = "..\\LM_Phapi";

// The FPGA's fixed window; the chip select whose base register lies in it
// is the FPGA's.
constexpr uint32_t kFpgaWindowLo = 0xFA400000u;
constexpr uint32_t kFpgaWindowHi = 0xFA4FFFFFu;
constexpr uint32_t kOrWsShift = 4;
constexpr uint32_t kOrWsMask = 0xFu << kOrWsShift;
constexpr uint32_t kOr3PatchBit = 0x8000u;
constexpr uint16_t kAddrCfgLegacyNand = 0x10;
constexpr uint32_t kDutMaskShift = 12;
constexpr uint32_t kMaxWaitStates = 15;

constexpr size_t kPrintfBuf = 1000;
constexpr size_t kEvtLogChunk = 85;

bool InRange(uint32_t v) { return v >= kFpgaWindowLo && v <= kFpgaWindowHi; }

void EnsureInitialized() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

}  // namespace

// A constant initialiser (constexpr constructor) makes this constant
// initialisation, done before any dynamic initialiser of any unit.
static_assert(LM_Phapi().m_savedWS == LM_Phapi::DEFAULT_SAVED_WS, "LM_Phapi must be constexpr-constructible");
LM_Phapi theLM_Phapi;

FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
uint8_t LM_Phapi::m_initialized = 0;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
LM_Phapi::InitCallBack LM_Phapi::InitializeCallBacks[MAX_INIT_CALLBACKS] = {};
int LM_Phapi::nNumInitCB = 0;
alignas(std::max_align_t) uint8_t LM_Phapi::PsHeapBuff[PS_HEAP_SIZE] = {};
uint32_t LM_Phapi::pPsElements[PS_MAX_ELEMENTS + 1] = {};
int LM_Phapi::pPSCurPtrNum = 0;

void LM_Phapi::LoadStateRestore() {
  theLM_Phapi = LM_Phapi();
  m_flashapi_p = nullptr;
  m_initialized = 0;
  m_BBMgr_p = nullptr;
  nNumInitCB = 0;
  for (auto& cb : InitializeCallBacks) cb = nullptr;
  pPSCurPtrNum = 0;
}

uint32_t LM_Phapi::BRAddr(uint32_t bank) { return (platform::CpuImmrGet() & 0xFFFF0000u) + 0x100u + 8u * bank; }
uint32_t LM_Phapi::ORAddr(uint32_t bank) { return (platform::CpuImmrGet() & 0xFFFF0000u) + 0x104u + 8u * bank; }

void LM_Phapi::Initialize() {
  FlashProgAPI* api = m_flashapi_p;
  // Nothing to read before the host is known; a later call completes it.
  if (api == nullptr) return;

  m_pDutCtrlReg = api->HWRegGet(HWREG_DUT_CTRL);
  m_pModeReg = api->HWRegGet(HWREG_MODE);
  m_pAddrCfgReg = api->HWRegGet(HWREG_ADDR_CFG);
  m_pFPGAVerReg = api->HWRegGet(HWREG_FPGA_VER);
  m_pScopeReg = (m_pDutCtrlReg & 0xFFFF0000u) | 0xCu;
  m_singleSktBase = api->SingleSktBaseAddrGet();
  m_gangSktBase = api->GangSktBaseAddrGet();
  m_statusCmpValReg = api->CompareValueRegGet();
  m_statusCmpMaskReg = api->CompareMaskRegGet();
  m_pOscCtrlReg = api->HWRegGet(HWREG_OSC_CTRL);
  m_pOscFreqReg = api->HWRegGet(HWREG_OSC_FREQ);

  if (InRange(platform::BusRead32(BRAddr(3)))) {
    m_csKind = CS_KIND_BANK3;
    m_savedWS = (platform::BusRead32(ORAddr(3)) & kOrWsMask) >> kOrWsShift;
  } else if (InRange(platform::BusRead32(BRAddr(0)))) {
    m_csKind = CS_KIND_BANK0;
    m_savedWS = (platform::BusRead32(ORAddr(0)) & kOrWsMask) >> kOrWsShift;
  } else {
    m_csKind = CS_KIND_NONE;
    ExceptionThrow(TC_BOARD_TYPE, __LINE__, kFile, "unable to determine Controller Board type");
  }

  uint32_t value = 0;
  if (api->SFValueGet("Debug Messages in Eventlog", &value)) m_bDebugToEvtLog = value != 0;

  SocketFailStatusClear();
  m_initialized = 1;

  for (int i = 0; i < nNumInitCB && i < MAX_INIT_CALLBACKS; ++i) {
    platform::kernel::DebugPrintf("LM_Phapi: InitializeCallBack_%i\n", i);
    if (InitializeCallBacks[i] != nullptr) InitializeCallBacks[i]();
  }
}

void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
  if (api == nullptr) return;
  m_flashapi_p = api;
  if (!m_initialized) Initialize();
}

uint16_t LM_Phapi::ActiveDUTMaskGet() {
  if (m_pDutCtrlReg == 0) return 0;  // register unknown: no DUT can be active
  return static_cast<uint16_t>(platform::BusRead16(m_pDutCtrlReg) >> kDutMaskShift);
}

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint64_t address) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (dutMask & (1u << i)) m_sktFail[i] = SocketFailStatus{op, address};
  }
}

void LM_Phapi::SocketFailStatusClear() {
  for (SocketFailStatus& s : m_sktFail) s = SocketFailStatus{AlgorithmTypes::NO_OP, 0};
}

void LM_Phapi::SetFPGAAccessWS(int waitStates) {
  if (m_csKind == CS_KIND_NONE) {
    ExceptionThrow(TC_BOARD_TYPE, __LINE__, kFile, "unknown Controller Board type");
    return;
  }
  uint32_t ws;
  if (waitStates == -1) {
    ws = m_savedWS;
    if (ws > kMaxWaitStates) {
      ExceptionThrow(TC_ARG_RANGE, __LINE__, kFile, nullptr);
      return;
    }
  } else {
    if (waitStates < 0 || waitStates > static_cast<int>(kMaxWaitStates)) {
      ExceptionThrow(TC_ARG_RANGE, __LINE__, kFile, nullptr);
      return;
    }
    ws = static_cast<uint32_t>(waitStates);
  }

  const uint32_t orAddr = ORAddr(m_csKind == CS_KIND_BANK3 ? 3 : 0);
  platform::BusWrite32(orAddr, (platform::BusRead32(orAddr) & ~kOrWsMask) | (ws << kOrWsShift));

  if (m_csKind == CS_KIND_BANK3) {
    const uint32_t or3 = platform::BusRead32(orAddr);
    if (or3 & kOr3PatchBit) {
      platform::kernel::DebugPrintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
      platform::BusWrite32(orAddr, or3 & ~kOr3PatchBit);
    }
  }
}

void LM_Phapi::SetNandLegacyMode(bool on) {
  if (m_pAddrCfgReg == 0) return;
  const uint16_t v = platform::BusRead16(m_pAddrCfgReg);
  platform::BusWrite16(m_pAddrCfgReg, on ? static_cast<uint16_t>(v | kAddrCfgLegacyNand)
                                         : static_cast<uint16_t>(v & ~kAddrCfgLegacyNand));
}

void LM_Phapi::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
  if (m_flashapi_p != nullptr) {
    m_flashapi_p->ErrorThrow(code, line, file, text);
    return;  // only a host whose ErrorThrow returns gets here
  }
  if (text != nullptr)
    platform::kernel::DebugPrintf("Error at %s line %d: %s\n", file, line, text);
  else
    platform::kernel::DebugPrintf("Error at %s line %d\n", file, line);
}

void* LM_Phapi::AlignedBufGet(uint32_t size) {
  if (pPSCurPtrNum == 0) pPsElements[0] = 0;  // the buffer itself is aligned
  if (pPSCurPtrNum >= PS_MAX_ELEMENTS) {
    ExceptionThrow(TC_HEAP_EXHAUSTED, __LINE__, kFile, "too many elements allocated");
    return nullptr;
  }
  if (size == 0) size = 1;
  const uint32_t start = pPsElements[pPSCurPtrNum];
  // In 64 bits so a huge size cannot wrap past the check.
  const uint64_t end = (uint64_t{start} + size + (PS_HEAP_GRAIN - 1)) & ~uint64_t{PS_HEAP_GRAIN - 1};
  if (end > PS_HEAP_SIZE) {
    char msg[48];
    std::snprintf(msg, sizeof msg, "unable to alloc %d bytes", static_cast<int>(size));
    ExceptionThrow(TC_HEAP_EXHAUSTED, __LINE__, kFile, msg);
    return nullptr;
  }
  ++pPSCurPtrNum;
  pPsElements[pPSCurPtrNum] = static_cast<uint32_t>(end);
  return PsHeapBuff + start;
}

void LM_Phapi::AlignedBufFree(void* p) {
#ifndef NDEBUG
  // The newest block goes whatever `p` is; a composite holding several
  // schemes that releases them out of order would free a live one.
  const uint8_t* newest = pPSCurPtrNum > 0 ? PsHeapBuff + pPsElements[pPSCurPtrNum - 1] : nullptr;
  if (p != newest) {
    platform::kernel::DebugPrintf("LM_Phapi::AlignedBufFree: release of a block that is not the newest (%d live)\n",
                                  pPSCurPtrNum);
  }
#else
  (void)p;
#endif
  if (pPSCurPtrNum > 0) --pPSCurPtrNum;
}

void LM_Phapi::vq_printf(const char* format, ...) {
  char buf[kPrintfBuf];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (m_initialized && m_bDebugToEvtLog)
    Post2EvtLog(buf);
  else
    platform::kernel::DebugPrintf("%s", buf);
}

void LM_Phapi::Post2EvtLog(const char* text) {
  if (text == nullptr) return;
  EnsureInitialized();
  FlashProgAPI* api = m_flashapi_p;
  if (api == nullptr) return;

  char chunk[kEvtLogChunk + 1];
  const char* p = text;
  while (*p != '\0') {
    const char* sep = std::strchr(p, '\n');
    if (sep == nullptr) sep = std::strchr(p, '\r');
    const char* end = sep != nullptr ? sep : p + std::strlen(p);
    // A CR just before the line feed belongs to the separator run.
    while (end > p && end[-1] == '\r') --end;
    for (const char* c = p; c < end; c += kEvtLogChunk) {
      const size_t n = static_cast<size_t>(end - c) < kEvtLogChunk ? static_cast<size_t>(end - c) : kEvtLogChunk;
      std::memcpy(chunk, c, n);
      chunk[n] = '\0';
      api->EventLogPost(chunk);
    }
    p = end;
    while (*p == '\r' || *p == '\n') ++p;
  }
}

extern "C" {

void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text) {
  EnsureInitialized();
  theLM_Phapi.ExceptionThrow(code, line, file, text);
}

uint16_t ActiveDUTMaskGet() {
  EnsureInitialized();
  return theLM_Phapi.ActiveDUTMaskGet();
}

uint32_t SysEvtChk() {
  EnsureInitialized();
  return LM_Phapi::m_flashapi_p != nullptr ? LM_Phapi::m_flashapi_p->AbortCheck() : 0;
}

uint32_t SingleSktBaseAddrGet() {
  EnsureInitialized();
  return theLM_Phapi.m_singleSktBase;
}

uint32_t GangSktBaseAddrGet() {
  EnsureInitialized();
  return theLM_Phapi.m_gangSktBase;
}

}  // extern "C"
