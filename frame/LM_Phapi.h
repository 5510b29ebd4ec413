// Host-service layer: the registered host API object, host errors, the DUT
// control register, per-socket fail status, FPGA bus wait states and the
// aligned buffer heap that holds the algorithm, hardware and scheme objects.
//
// All state is constant-initialised (constexpr constructor, literal static
// initialisers), so it is valid before any dynamic initialiser runs: scheme
// registrations in other units may use the layer in any link order.
// Register fields hold 32-bit bus addresses reached through platform/bus.h.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"

class BadBlockMgr;

struct SocketFailStatus {
  AlgorithmTypes::DEV_OP_E op;  // NO_OP with address 0: no failure recorded
  uint64_t address;
};

class LM_Phapi {
 public:
  static constexpr uint32_t MAX_SOCKET_NUM = 4;
  static constexpr uint32_t PS_HEAP_SIZE = 14336;
  static constexpr int PS_MAX_ELEMENTS = 14;
  // Block ends are rounded to this, so every block is aligned for any object.
  static constexpr uint32_t PS_HEAP_GRAIN = alignof(std::max_align_t);
  static constexpr int MAX_INIT_CALLBACKS = 10;
  static constexpr uint32_t DEFAULT_SAVED_WS = 8;

  // m_csKind
  static constexpr uint32_t CS_KIND_NONE = 0;
  static constexpr uint32_t CS_KIND_BANK3 = 1;
  static constexpr uint32_t CS_KIND_BANK0 = 2;

  using InitCallBack = void (*)();

  constexpr LM_Phapi()
      : m_savedWS(DEFAULT_SAVED_WS),
        m_csKind(CS_KIND_NONE),
        m_pDutCtrlReg(0),
        m_pModeReg(0),
        m_pOscCtrlReg(0),
        m_pOscFreqReg(0),
        m_pAddrCfgReg(0),
        m_pFPGAVerReg(0),
        m_pScopeReg(0),
        m_singleSktBase(0),
        m_gangSktBase(0),
        m_statusCmpValReg(0),
        m_statusCmpMaskReg(0),
        m_bDebugToEvtLog(0),
        m_sktFail{} {}

  // Reads register addresses, the FPGA chip select and the frame settings.
  void Initialize();
  // A null pointer is ignored; the first registration initialises the layer.
  void LMRegisterAPI(FlashProgAPI* api);

  uint16_t ActiveDUTMaskGet();  // bit i = DUT i active
  void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint64_t address);
  void SocketFailStatusClear();
  // 0-15, or -1 for the wait states found at initialisation.
  void SetFPGAAccessWS(int waitStates);
  void SetNandLegacyMode(bool on);

  // Host ErrorThrow (does not return); without a host only the debug output.
  void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text);

  // LIFO heap: AlignedBufFree releases the newest block whatever p is; a
  // debug build writes a line to the debug output when p is not that block.
  void* AlignedBufGet(uint32_t size);
  void AlignedBufFree(void* p);

  // Puts the layer back into the state the module is loaded with, for a
  // process that hosts one module load after another (job runner, tests).
  static void LoadStateRestore();

  // Formats into 1,000 bytes; to the event log when the debug flag is on.
  void vq_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Posts a text line by line, in chunks of at most 85 characters.
  void Post2EvtLog(const char* text);

  // Instance fields, in order.
  uint32_t m_savedWS;
  uint32_t m_csKind;
  uint32_t m_pDutCtrlReg;  // 16-bit: 12-15 active DUTs, 8-9 read DUT, 0x800 byte swap
  uint32_t m_pModeReg;     // 16-bit
  uint32_t m_pOscCtrlReg;  // 32-bit
  uint32_t m_pOscFreqReg;  // 32-bit
  uint32_t m_pAddrCfgReg;  // 16-bit: 0x10 legacy NAND mode
  uint32_t m_pFPGAVerReg;  // 32-bit
  uint32_t m_pScopeReg;    // 16-bit, derived from the DUT control register
  uint32_t m_singleSktBase;
  uint32_t m_gangSktBase;
  uint32_t m_statusCmpValReg;
  uint32_t m_statusCmpMaskReg;
  uint8_t m_bDebugToEvtLog;
  SocketFailStatus m_sktFail[MAX_SOCKET_NUM];

  static FlashProgAPI* m_flashapi_p;
  static uint8_t m_initialized;
  static BadBlockMgr* m_BBMgr_p;  // the active scheme; stored, never read
  static InitCallBack InitializeCallBacks[MAX_INIT_CALLBACKS];
  static int nNumInitCB;
  alignas(std::max_align_t) static uint8_t PsHeapBuff[PS_HEAP_SIZE];
  static uint32_t pPsElements[PS_MAX_ELEMENTS + 1];  // heap offsets: [0] start, [k] end of block k
  static int pPSCurPtrNum;                           // live blocks

  // Bus addresses of the memory controller's bank registers.
  static uint32_t BRAddr(uint32_t bank);
  static uint32_t ORAddr(uint32_t bank);
};

extern LM_Phapi theLM_Phapi;

// C-callable shims; each initialises the layer first if needed.
extern "C" {
// Host ErrorThrow with the same arguments (without a host: debug output).
void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text);
uint16_t ActiveDUTMaskGet();
uint32_t SysEvtChk();  // host AbortCheck
uint32_t SingleSktBaseAddrGet();
uint32_t GangSktBaseAddrGet();
}
