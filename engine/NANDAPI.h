// Hardware layer of the NAND engine: the programmer's NAND bus cycles, control
// pins, data ports and the FPGA assists (state machine, bit-error counters,
// block RAM and host stream, self tests).
//
// Every register is kept as a 32-bit bus address and reached only through
// platform/bus.h; nothing here depends on host byte order or pointer size.
// One object lives in LM_Phapi's aligned heap for the life of StdNand.
#pragma once
#include <cstdint>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "FlashProgAPI.h"
#include "platform/bus.h"

// Level of a programmer pin. PinSet rejects other values on the legacy CE pin.
enum PIN_LEVEL_E : uint32_t {
  PIN_LEVEL_LOW = 0,
  PIN_LEVEL_HIGH = 1,
};

// State-machine parameters (StdNand::InitAPIParams), six 32-bit words.
struct NAND_API_PARMS {
  uint32_t PageSize;         // main + spare, in words of the data width
  uint32_t NumAddrBytes;     // address cycles of a page address (3, 4 or 5)
  uint32_t DataWidth;        // 8 or 16
  uint32_t WaitStates;       // state-machine wait states
  uint32_t TwoByteReadCmd;   // 1: 00h ... 30h
  uint32_t uSdelayBusyPoll;  // delay before the state machine polls busy
};

// 1 << (pin - 160) for pins 160-191, else 0.
uint32_t GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
 public:
  using BusAddr = platform::BusAddr;
  using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

  // ---- FPGA block layout (offsets from the FPGA base) ----
  static constexpr uint32_t kOffSmCtrl = 0x80;
  static constexpr uint32_t kOffSmNandCfg = 0x84;
  static constexpr uint32_t kOffSmLength = 0x88;
  static constexpr uint32_t kOffSmCompQ = 0x8C;
  static constexpr uint32_t kOffSmSwitchMask = 0x90;  // three registers, 4 apart
  static constexpr uint32_t kOffStrobeRoute = 0xA0;
  static constexpr uint32_t kOffBitFaultSum = 0xA4;
  static constexpr uint32_t kOffExtPin = 0xA8;
  static constexpr uint32_t kOffSmBusyWait = 0xAC;
  static constexpr uint32_t kOffSmBramAddr = 0xB0;
  static constexpr uint32_t kOffMsBramAddr = 0x250;
  static constexpr uint32_t kOffBram = 0x10000;
  static constexpr uint32_t kOffSmAddrRam = 0x12000;
  static constexpr uint32_t kOffBram3 = 0x14000;
  static constexpr uint32_t kOffBitFaultRecords = 0x16000;
  static constexpr uint32_t kOffRgBram = 0x18000;
  static constexpr uint32_t kOffRgBram3 = 0x1A400;
  static constexpr uint32_t RG_PAGE_RAM_SIZE = 0x4800;
  static constexpr uint32_t kBitFaultRecordsMax = 255;
  static constexpr uint32_t kBitErrSectors = 16;  // rows of the per-sector table

  // ---- fixed board registers ----
  static constexpr BusAddr kMsCtrlReg = 0xFA800218u;
  static constexpr BusAddr kRgLengthReg1 = 0xFA800228u;
  static constexpr BusAddr kRgLengthReg2 = 0xFA800240u;
  static constexpr BusAddr kRgPageRamWindow = 0xFA824000u;

  // ---- SM_CTRL_REG bits ----
  static constexpr uint32_t SM_CTRL_BUSY = 0x1;
  static constexpr uint32_t SM_CTRL_DUT_TIMEOUT = 0xF0;
  static constexpr uint32_t SM_CTRL_START_PROG = 0x100;
  static constexpr uint32_t SM_CTRL_START_COMP = 0x200;
  static constexpr uint32_t SM_CTRL_START_COMP2 = 0x400;
  static constexpr uint32_t SM_CTRL_RESET = 0x10000;
  static constexpr uint32_t SM_CTRL_DATA_FROM_CPU = 0x20000;
  static constexpr uint32_t SM_LENGTH_SECOND_BUF = 0x20000000;

  // ---- MS_CTRL_REG bits ----
  static constexpr uint32_t MS_CTRL_BUSY = 0x400;
  static constexpr uint32_t MS_CTRL_ERRORS = 0x3800;
  static constexpr uint32_t MS_CTRL_HALF = 0x4000;
  static constexpr uint32_t MS_CTRL_LOAD = 0x20000;
  static constexpr uint32_t MS_CTRL_WRAP = 0x800000;
  static constexpr uint32_t MS_CTRL_UNITS_SHIFT = 24;
  static constexpr uint32_t MS_CTRL_UNITS = 0x3F000000;
  static constexpr uint32_t MS_CTRL_MUX = 0xC0000000;

  // ---- creation (aligned heap) ----
  static NANDHardwareAPI* CreateObj();
  static void DeleteObj(NANDHardwareAPI* obj);  // null is ignored
  virtual ~NANDHardwareAPI();

  // ---- registers, pins and bus cycles ----
  // 0 = ready, 1 = no API given (no hardware touched).
  int Initialize(FlashProgAPI* api, bool legacyWiring);
  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t duts);
  void ExtPinEnable(bool enable);
  void SetCLE(bool on);
  void SetALE(bool on);
  // One address cycle: byte i to DUT i.
  void AddrWriteSet(const uint16_t bytes[4]);
  void SetDataPins(uint16_t value, bool write);  // legacy wiring only

  // Command cycle to every participating socket (CLE, gang write, CLE off).
  void CmdWrite(uint8_t cmd) {
    const uint32_t ctrl = platform::BusRead32(m_NandCtrlReg);
    platform::BusWrite32(m_NandCtrlReg, ctrl | m_CLEbit);
    platform::BusWrite16(m_GangPort, cmd);
    platform::BusWrite32(m_NandCtrlReg, ctrl & ~m_CLEbit);
  }
  // One data cycle, the same value to every socket.
  void GangWrite(uint16_t value) { platform::BusWrite16(m_GangPort, value); }
  // One read strobe on every socket: bit i = DUT i differs from the compare
  // value outside the compare mask; each value lands in DUT i's read register.
  uint16_t GangRead() { return platform::BusRead16(m_GangPort); }
  void CompareValueSet(uint16_t value) { platform::BusWrite16(m_CompareValueReg, value); }
  uint16_t DutReadRegGet(unsigned dut) { return platform::BusRead16(m_DutReadReg[dut & 3]); }
  uint16_t SingleSktRead() { return platform::BusRead16(m_SingleSktPort); }
  // `words` single-socket reads into dst: bytes (x8) or big-endian words.
  void SingleSktReadBuff(uint8_t* dst, uint32_t words, bool x16) {
    platform::BusReadPort16(m_SingleSktPort, dst, words, !x16);
  }
  // One data cycle with DUT i's own value.
  void DataWriteSet(const uint16_t values[4]);
  // One read strobe compared against DUT i's own expected value; mismatch mask.
  uint16_t DataCompareSet(const uint16_t expected[4]);

  void DataWriteBuff8(const uint8_t* buf, uint32_t len);
  void DataWriteBuff16(const uint16_t* buf, uint32_t words);
  uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t len);
  // Mask of DUTs whose bit errors exceed `allowed`; firstFail[i] = element | count << 24
  // where DUT i went over; counts[i] = its count (either array may be null).
  uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t len, int allowed, uint32_t firstFail[4], int counts[4]);
  uint16_t DataCompareBuff16(const uint16_t* buf, uint32_t words);
  uint16_t DataCompareBuff16(const uint16_t* buf, uint32_t words, int allowed, uint32_t firstFail[4]);

  void RestoreHWDefaults();
  bool SpeedUpInstalled() const { return m_bAccelerated != 0; }
  bool IsDUTSpecificCESupported() const { return m_bAccelerated != 0 && m_FPGARevision > 4; }
  bool IsRGSupported() const { return m_RGRevision > 1 || m_FPGAVersion == 0xF117; }
  // Forwards to the host's ErrorThrow (does not return).
  void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text);

  uint16_t FPGAVersionGet() const { return m_FPGAVersion; }
  uint8_t FPGARevisionGet() const { return m_FPGARevision; }
  uint8_t RGRevisionGet() const { return m_RGRevision; }
  bool IsRGFPGA() const { return m_bRushgate != 0; }
  bool HasBitErrRecords() const { return m_bBitErrRecords != 0; }
  uint8_t DataWidthGet() const { return m_DataWidth; }
  uint8_t ErrBitsAllowedPerSectorGet() const { return m_ErrBitsAllowedPerSector; }
  uint8_t SectorStructureGet() const { return m_SectorStructForErrBits; }
  // Bus address of the second page buffer.
  BusAddr SecondBufferGet() const;

  // ---- FPGA state machine ----
  void SetFPGADefaults();
  void SM_InitNandParameters(const NAND_API_PARMS* parms);
  void SM_Clear();
  // Five address words (word k byte i = DUT i's k-th address byte) into slot 0 or 1.
  void SM_SetNandAddr(const uint32_t addr[5], bool slot);
  void SM_SetInterleavedVerify(bool on);
  void SM_SetSwitchMask(int mux, int input);
  void SM_ResetSwitchMask();
  // Ends what an interrupted operation left running: the op in progress
  // finishes (or is reset when it hangs), the bus goes back to the processor.
  void SM_Release();
  // Copies a page into the first or second page buffer; returns the bus
  // address just past the copy.
  BusAddr CopyData2BRAM(const uint8_t* src, bool second, uint32_t bytes);
  void SM_DataWriteBuff8(uint32_t len, bool second);
  void SM_DataCompareBuff8(uint32_t len, bool second, bool first);
  // 0, DUT-timeout mask in both nibbles, or 0xFF.
  uint8_t SM_ProgData_GetResult();
  // Bits 0-3 compare failures, bits 4-7 timeouts (0xFF: state machine hung).
  uint16_t SM_VerData_GetResult();
  void RG_StartOp(DEV_OP_E op, uint32_t count, uint32_t bramOffset, bool first, bool setLength, bool second);

  // ---- bit errors ----
  // Contents of BIT_FAULT_SUM_REG; with records and a per-sector allowance the
  // records are also added into table[sector][dut] (16 sectors).
  uint32_t GetBitErrStatus(uint8_t table[][4], uint16_t mainBytes, uint16_t spareBytes);
  // Which sector of the per-sector allowance a byte offset of the page falls
  // in, by "sector structure for error bits". Without a whole 512-byte
  // sector in the main area (or for a structure the layer refuses) no
  // sector can be named: Of gives kBitErrSectors.
  struct BitErrSectors {
    uint32_t main = 0;
    uint32_t mainSectors = 0;
    uint32_t autoSize = 0;
    uint8_t structure = 0;
    uint32_t Of(uint32_t offset) const;
  };
  BitErrSectors BitErrSectorsGet(uint16_t mainBytes, uint16_t spareBytes) const;
  // Adds n bit errors of DUT `dut` at byte `offset` into the table, as the
  // state machine's records are added.
  static void BitErrSectorAdd(uint8_t table[][4], const BitErrSectors& map, uint32_t offset, unsigned dut, uint32_t n);

  // ---- host stream and block RAM ----
  void SD_MassStorageWaitDone();
  void SD_MassStorageLoad(int units);
  void SD_MassStorageLoad(bool half);
  void SD_MassStorageSetNumPages(int n);
  void RG_MassStorageSetBRAMAddr(uint32_t byteAddr);
  void RG_MassStorageSetAddrWrapMode(bool on);
  int RG_MassStorageGetCurrentBRAMBuffer();
  void RG_SetBRAM_Mux(int mux);
  void RG_DataInputSel(int input);
  // Copies `bytes` (multiple of 4) from the page RAM at `bramOffset`, wrapping
  // inside RG_PAGE_RAM_SIZE; bytes land in dest in RAM order.
  void RG_CopyBRAMBuffer(void* dest, uint32_t bytes, uint32_t bramOffset, bool setLength);
  void RG_Reset();

  // ---- self tests ----
  void FPGARegisterTest();
  void FPGATest_BRAM();

  // ---- registers (bus addresses) ----
  BusAddr m_SingleSktPort = 0;      // 16-bit read
  BusAddr m_GangPort = 0;           // 16-bit read/write
  BusAddr m_CompareValueReg = 0;    // 16-bit
  BusAddr m_NandCtrlReg = 0;        // 32-bit
  BusAddr m_DutWriteReg[4] = {};    // 16-bit
  BusAddr m_DutReadReg[4] = {};     // 16-bit
  BusAddr m_DutDataSelReg = 0;      // 16-bit
  BusAddr m_AddrCfgReg = 0;         // 16-bit
  BusAddr m_StrobeRouteCfgReg = 0;  // 16-bit (HWREG_OSC_FREQ)
  BusAddr m_PinModeReg = 0;         // 32-bit (HWREG_OSC_CTRL)
  BusAddr m_LegacyCfgReg = 0;       // 16-bit
  BusAddr m_ModeReg = 0;            // 16-bit
  BusAddr m_FPGAVerReg = 0;         // 32-bit

  // FPGA block (32-bit registers and windows).
  BusAddr m_FPGABase = 0;
  BusAddr m_SM_CTRL_REG = 0;
  BusAddr m_SM_NAND_CFG_REG = 0;
  BusAddr m_SM_LENGTH_REG = 0;
  BusAddr m_SM_COMP_Q_REG = 0;
  BusAddr m_SM_SWITCH_MASK_REG[3] = {};
  BusAddr m_STROBE_ROUTE_REG = 0;
  BusAddr m_BIT_FAULT_SUM_REG = 0;
  BusAddr m_EXT_PIN_REG = 0;
  BusAddr m_SM_BUSYWAIT_REG = 0;
  BusAddr m_SM_BRAM_ADDR_REG = 0;
  BusAddr m_MS_BRAM_ADDR_REG = 0;
  BusAddr m_FPGA_BRAM_p = 0;
  BusAddr m_SM_ADDR_RAM = 0;
  BusAddr m_FPGA_BRAM3_p = 0;
  BusAddr m_BIT_FAULT_RECORDS = 0;

  // Board registers.
  BusAddr m_MS_CTRL_REG = 0;
  BusAddr m_RG_LENGTH_REG[2] = {};
  BusAddr m_BoardRegsUnused[6] = {};  // recorded only

  // ---- pins and masks ----
  uint32_t m_ALEbit = 0;  // NAND control register masks
  uint32_t m_CLEbit = 0;
  uint32_t m_StrobeSwitchMask = 0;  // loaded into the state machine
  uint32_t m_StrobeSelect = 0;
  uint32_t m_DataSwitchMask = 0xFF;
  uint32_t m_SecondBufCount = 0;   // second-buffer count field of SM_LENGTH
  uint32_t m_SecondBufOffset = 0;  // second half of the streamed block RAM

  FlashProgAPI* m_pApi = nullptr;
  PIN_NAME_E m_pinCE = PIN_NC;
  PIN_NAME_E m_pinWE = PIN_NC;
  PIN_NAME_E m_pinOE = PIN_NC;
  PIN_NAME_E m_pinALE = PIN_NC;
  PIN_NAME_E m_pinCLE = PIN_NC;

  uint16_t m_FPGAVersion = 12;
  uint8_t m_FPGARevision = 0;
  uint8_t m_RGRevision = 0;
  uint8_t m_DataWidth = 8;
  uint8_t m_bLegacyWiring = 0;
  uint8_t m_bAccelerated = 0;
  uint8_t m_bRushgate = 0;       // 0xF112/0xF117: page buffers in the block RAM
  uint8_t m_bBitErrRecords = 0;  // 0xF116/0xF117
  uint8_t m_ErrBitsAllowedPerSector = 0;
  uint8_t m_SectorStructForErrBits = 0;

  // Register self-test patterns, advanced by every run for the module's life.
  static uint16_t s_RegTestPattern[11];

 private:
  NANDHardwareAPI() = default;
  NANDHardwareAPI(const NANDHardwareAPI&) = delete;
  NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

  void Throw(uint32_t code, int line, const char* text);
  void ThrowF(uint32_t code, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
  void Post(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void ClassifyFPGA();
  void ReadSectorSettings();
  uint8_t SmFailResult(uint32_t ctrl, const char* who);
};
