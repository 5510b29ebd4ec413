// The NAND programming engine: the algorithm object the host drives.
//
// StdNand lives in LM_Phapi's aligned heap (CreateObj) and owns, in the same
// heap, its hardware layer and the job's scheme, taken in that order and
// released newest first. Everything the engine does on the bus goes through
// NANDHardwareAPI; it knows the scheme only through BadBlockMgr.
//
// Register fields hold 32-bit bus addresses; on-flash and host-record fields
// are built byte by byte, so nothing here depends on host byte order or on
// pointer size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "FlashAlg64.h"
#include "StdNandParams.h"
#include "bbm/BadBlockMgr.h"
#include "engine/NANDAPI.h"
#include "engine/nand_cmd.h"

// Mark codes for 16-bit parts with a main area below 1,024 words when the
// scheme has no table of its own (rewritten by "BB: mark position"/"mask").
constexpr int kDefaultBBmarkCodes = 33;
extern BadBlockMgr::SpecialBBmark default_BBmark_16bitsmallpage[kDefaultBBmarkCodes];
// Rushgate path switched off (0 at load).
extern uint8_t bDisable_RG;
extern const char* const strSFVerfiyAfterProg;  // "Verify After Programming"
extern const char* const strSFVerfiyLevel;      // "Verify Level"

class BlockWalk;

class StdNand : public FlashAlg64 {
  friend class BlockWalk;

 public:
  using DEV_OP_E = AlgorithmTypes::DEV_OP_E;
  using DATA_MODE_E = BadBlockMgr::DATA_MODE_E;
  using BusAddr = platform::BusAddr;

  static constexpr uint32_t MAX_SOCKET_NUM = 4;
  static constexpr uint32_t kMaxExtraIds = 10;
  static constexpr uint32_t kMaxBBMarkPages = 4;

  // ---- creation (aligned heap) ----
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand,
                            bool bUse8BitBadBlockMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            uint32_t dieAddrStart, uint32_t dieDataStart, uint32_t devDataLimit, uint32_t dieAddrEnd,
                            uint32_t dieDataEnd, bool bUse8BitBadBlockMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, uint32_t dieAddrStart, uint32_t dieDataStart, uint32_t devDataLimit,
                            uint32_t dieAddrEnd, uint32_t dieDataEnd, bool bUse8BitBadBlockMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t dieAddrStart, uint32_t dieDataStart,
                            uint32_t devDataLimit, uint32_t dieAddrEnd, uint32_t dieDataEnd,
                            bool bUse8BitBadBlockMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E type, uint64_t dieAddrStart, uint64_t dieDataStart,
                            uint64_t devDataLimit, uint64_t dieAddrEnd, uint64_t dieDataEnd,
                            bool bUse8BitBadBlockMarking);
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}  // a throwing constructor: the heap block stays
  static void operator delete(void*) noexcept {}         // never freed through delete

  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand, bool bUse8BitBadBlockMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand, uint32_t dieAddrStart,
          uint32_t dieDataStart, uint32_t devDataLimit, uint32_t dieAddrEnd, uint32_t dieDataEnd,
          bool bUse8BitBadBlockMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand, NAND_OTP_Info* otp,
          uint32_t dieAddrStart, uint32_t dieDataStart, uint32_t devDataLimit, uint32_t dieAddrEnd, uint32_t dieDataEnd,
          bool bUse8BitBadBlockMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand, NAND_OTP_Info* otp,
          NandDieInfo* dies, uint32_t dieAddrStart, uint32_t dieDataStart, uint32_t devDataLimit, uint32_t dieAddrEnd,
          uint32_t dieDataEnd, bool bUse8BitBadBlockMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand, NAND_OTP_Info* otp,
          NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, uint64_t dieAddrStart,
          uint64_t dieDataStart, uint64_t devDataLimit, uint64_t dieAddrEnd, uint64_t dieDataEnd,
          bool bUse8BitBadBlockMarking);
  StdNand(const StdNand&) = delete;
  StdNand& operator=(const StdNand&) = delete;

  // ---- main table (AlgImagePaging side), slot order ----
  ~StdNand() override;
  int Program(ImagePageInfo& window) override;
  int Verify(ImagePageInfo& window) override;
  int VerifySecProt() override;
  int Read(ImagePageInfo& window) override;
  bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;
  int ReadSecProt() override;
  // Null prefix: the job's identification; else a safety check that names
  // the failing sockets in the event log after the prefix. 1 pass, 0 fail.
  virtual int IDCheckNoDieSwitch(const char* prefix);
  virtual void SetUpPrePowerUp();
  virtual void SetUpPostPowerUp();
  virtual int ProgStatusCheck();
  virtual int GetProgResult(uint32_t logBlock, uint32_t* phys, uint32_t page);
  // blk: the block named in reports; dieBlocks[4]: die-relative block per DUT.
  virtual int EraseBlock(uint32_t blk, uint32_t* dieBlocks, uint32_t* physBlocks);
  virtual int ProgramBlock_Std(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys);
  virtual int ProgramBlock_SM(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys);
  virtual int VerifyBlock_Std(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys);
  virtual int VerifyBlock_SM(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys);
  virtual int PreProgVeriBlocks();
  virtual int PreProgVeriBlocksFlagRestore();
  virtual int BlankCheckOTP();
  virtual int ProgramOTP(ImagePageInfo& window);
  virtual int VerifyOTP(ImagePageInfo& window);
  virtual int ReadOTP(ImagePageInfo& window);
  // phys null: physical block `log` on every DUT. Returns 1.
  virtual int BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t* dieBlocks, uint32_t* dieOfDut);
  // Nonzero: go on; 0: stop.
  virtual int MisCompare(DEV_OP_E op, uint8_t dutMask, uint32_t addr, uint16_t data);
  virtual int CheckDieExist(uint32_t die, uint32_t* dieOfDut);
  virtual int SwitchToDie(uint32_t die, uint32_t* dieOfDut);
  virtual int GetBBMarkPages(int blk);
  virtual int GetRealBBMarkPage(int blk, int i);

  // ---- QZAlgorithm / FlashAlg side ----
  void Initialize() override;
  uint32_t AlgoTypeGet() override;
  void PowerUp() override;
  void PowerDown() override;
  bool IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;
  // The frame's defaults stay reachable beside the engine's overloads.
  using FlashAlg64::EraseBlock;
  using FlashAlg64::Program;
  using FlashAlg64::Read;
  using FlashAlg64::Verify;

  // ---- construction and settings ----
  void CtorInit();
  void InitAPIParams();
  void SetChipECC(uint8_t state) { m_ChipECC = state; }
  // The host's program-map selection of a logical block of the main array.
  bool ProgBlockSelected(uint32_t blk) { return m_pProgAPI->SectorSelectedGet(SECTOR_MAP_PROG, blk + m_SectorOffset); }
  uint8_t QueryExpOnChipECCState(int blk);

  // ---- power sequencing, set-up and identification ----
  int IDCheckLoop(int count);
  int ResetDevice();  // 0 ok, 1 failed
  int ResetDie();     // 0 ok, 1 failed

  // ---- bad-block scan ----
  int BadBlockMemUpdate(uint8_t* table);  // 0 ok, 1 failed
  // Mask of bad DUTs for the mark column just addressed.
  uint16_t SpecialBBmarkCompare(const BadBlockMgr::SpecialBBmark* codes);
  // Raises 553 when image data would write a bad-block mark into a good block.
  void CheckImageBadBlkmark(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t blk, uint32_t page,
                            const BadBlockMgr::SpecialBBmark* codes);

  // ---- erase ----
  int EraseFullDevice();
  int EraseUsingBBM();

  // ---- command, address and socket helpers ----
  // 0 ok, 1 failed.
  int BlkAddSet(uint8_t cmd, bool wait, uint32_t blk, uint32_t* dieBlocks, uint32_t page, uint32_t timeout,
                bool rowOnly);
  // 0 ready (or not reported), 1 stop.
  int BusyWait(int count, DEV_OP_E op, int addr, bool report);
  int SetDutsState(uint32_t wanted);  // 1 if a DUT stays active
  uint32_t DisableAllDutsExcept(int keep, bool* off);
  // 0xFF every socket has data, 0 none, else the active DUTs that have data.
  uint8_t CheckDutlife(DATA_MODE_E mode, uint8_t* const* data);
  bool IsBlockBad(uint32_t dut, uint32_t blk);
  static uint32_t DeviceAddrCompute(uint32_t blk, uint32_t page) { return blk << 12 | page; }
  static uint16_t GetSocketEnumFromWord(uint16_t socket) { return socket <= 4 ? socket : 0; }
  void PageProgramGang(const uint8_t* data, uint32_t words);

  // ---- bad-block marking, filling and pre-programming ----
  void AddNewBadBlocksToTable(uint8_t* table);
  int WriteNewBadBlocks();  // 0, or 6 when the host stopped it
  void FillBadBlock();
  void MarkBadBlock();
  int CheckBlockFreePages(ImagePageInfo& window, uint32_t blk);

  // ---- program path ----
  int Program_Std(ImagePageInfo& window);
  int Program_SM(ImagePageInfo& window);
  // One page on DUT `dut` alone: 0, 1 aborted, 2 command/address failed, 6
  // failed status the host answered with stop.
  int PageProgramDut(int dut, uint32_t logBlock, uint32_t* phys, uint32_t page, const uint8_t* data, uint32_t len);
  void GenerateDevAddr(const uint32_t* phys, uint32_t page, uint32_t* addr);

  // ---- verify and read paths ----
  int Verify_Std(ImagePageInfo& window);
  int Verify_SM(ImagePageInfo& window);
  int PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* expected, uint32_t len);
  int PageVerifySet(uint32_t block, uint32_t page, uint8_t* const* expected, uint32_t len);
  uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t failMask, int* counts);

  // ---- blank check ----
  int BlankCheck_Std();
  int BlankCheck_SM();

  // ---- streamed path ----
  int PV_RG(ImagePageInfo& window, DEV_OP_E op);
  int RG_Seek(uint64_t position, int& fillLevel, int& requiredLevel, int& units, uint32_t& readPosition);
  int CreatePseudoImagePageInfo(ImagePageInfo& window, int block, int page);
  void DestroyPseudoImagePageInfo(ImagePageInfo& window);

  // ---- host services shared by the engine's units ----
  // Host error with the unit's file and line; does not return on the host.
  // Before ProgApiPtrSet it reaches only the debug output.
  void Throw(uint32_t code, int line, const char* file, const char* text);
  void ThrowF(uint32_t code, int line, const char* file, const char* fmt, ...) __attribute__((format(printf, 5, 6)));
  // One formatted event-log line.
  void Post(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Status-compare registers (QZAlgorithm's host addresses).
  void CmpMaskSet(uint16_t mask);
  uint16_t CmpMaskGet();
  void CmpValueSet(uint16_t value);
  uint16_t ActiveMask();  // LM_Phapi's active DUT mask
  uint32_t DieCount() const { return DevOpt::DieCount(m_pDevParms->reserved4); }
  // CPU delay loop of a fixed iteration count between bus cycles.
  static void Spin(uint32_t loops) {
    for (volatile uint32_t i = 0; i < loops; i = i + 1) {
    }
  }

  // ---- data, in declaration order ----
  BadBlockMgr* m_bb_mgr_p;        // null until the first Initialize
  NANDHardwareAPI* m_nand_api_p;  // null until the first Initialize
  uint32_t m_AleStyle;
  uint32_t m_DevBlocks;  // length of both bad-block tables
  uint32_t m_ImgBlocks;
  uint32_t m_BlkBadMax;
  uint64_t m_DieAddrStart;
  uint64_t m_DieDataStart;
  uint64_t m_DevDataLimit;
  uint64_t m_DieAddrEnd;
  uint64_t m_DieDataEnd;
  uint32_t m_SectorOffset;    // added to a block before SectorSelectedGet
  uint64_t m_RGStreamPos;     // all ones after PowerUp
  NAND_OTP_Info* m_pOtpInfo;  // null: no OTP area
  uint32_t m_PagesPerBlk;
  uint32_t m_MainWords;  // words of the data width
  uint32_t m_SpareWords;
  uint32_t m_PageWords;  // main + spare
  uint32_t m_PageBytes;
  uint32_t m_read_timeout;  // status polls
  uint32_t m_reset_timeout;
  uint32_t m_SMWaitStates;
  uint32_t m_ErrBitsAllowedInPage;
  uint32_t m_ErrBitsAllowedInPageSF;
  uint32_t m_pdwErrorBitsAllowLeftInBlock[MAX_SOCKET_NUM];
  uint32_t m_ErrBitsAllowedPerChip;
  int32_t m_pErrorBitsAllowLeftPerChip[MAX_SOCKET_NUM];  // signed budget
  uint32_t m_BitErrHistogram[MAX_SOCKET_NUM][4];         // [dut][errors - 1]
  PIN_NAME_E m_pinCE;                                    // replaced per die by SwitchToDie
  PIN_NAME_E m_pinWE;
  PIN_NAME_E m_pinOE;
  PIN_NAME_E m_pinALE;
  PIN_NAME_E m_pinCLE;
  PIN_NAME_E m_pinSE;
  const char* m_pszBBMSettingName;  // null = "Bad block handling type"
  uint16_t m_DefaultCompMask;       // compare mask outside mark reads
  uint16_t m_ReadyBit;
  uint8_t m_DataWidth;          // bits
  uint32_t m_BadBlkmarkOffset;  // column of the factory mark in the spare area
  uint16_t m_BBMarkCompMask;    // compare mask during mark reads
  uint8_t m_VerifyLevelDiv;
  bool m_bUse8BitBadBlockMarking;
  bool m_bLegacyPins;
  bool m_bCheckBBMarkInData;
  bool m_bSchemeReady;
  bool m_bVerifyAfterProg;
  bool m_bResetBeforeProgCmd;
  bool m_bResetBeforeReadCmd;
  bool m_bForceOtpBlankCheck;
  bool m_bReadDone;  // a Read ran since the last PowerDown
  bool m_bImageMarksChecked;
  uint8_t* m_PrimaryBadBlockInfo_p;    // set-up scan: per block, bit i = bad on DUT i
  uint8_t* m_SecondaryBadBlockInfo_p;  // PowerDown re-scan
  BusAddr m_pDutReadReg[MAX_SOCKET_NUM];
  uint32_t m_MarkBadResult;   // 0 write marks, 1 count only, 2 nothing
  int* m_pMarkBadCnt;         // [MAX_SOCKET_NUM]
  uint32_t** m_pMarkBadBlks;  // [MAX_SOCKET_NUM] lists owned by the scheme
  uint8_t* m_pMarkPageBuf;    // m_PageBytes, 0xFF, filled by the scheme
  int m_MarkPageCnt;
  uint8_t* m_pScanSnapshot;  // copy of the set-up table (new[])
  uint32_t m_DutsOffMask;    // DUTs SetDutsState switched off
  NandDieInfo* m_pDieInfo;
  uint8_t m_FirstOpFlags;  // bit 0 first Program pending, bit 1 first Verify pending
  uint32_t m_BBHandlingType;
  bool m_bFill00InitialBB;
  uint8_t* m_pPageFreeStatus;              // one bit per image page, set = all 0xFF
  uint16_t* m_pBlockLastFreeSpaceBgnPage;  // per image block, 0xFFFF = none
  bool m_bSkipFreePages;
  bool m_bSkipLastFreeSpace;
  uint32_t m_uSdelayBusyPoll;  // microseconds
  uint32_t m_BBMarkStyle;      // BadBlockMgr::BBMARK_STYLE_E
  uint32_t m_BBDetection;
  uint8_t* m_pPreProgFlags;  // 1 = block deselected by PreProgVeriBlocks
  uint8_t m_ChipECC;
  bool m_bHardwareECC;
  bool m_bNoSafetyIDCheck;
  uint32_t m_ExtraIDCount;  // 0 to 10
  uint16_t m_ExtraID[kMaxExtraIds];

  // Internal state of this engine (not host-visible).
  NandDieInfo m_OwnDieInfo;  // the one-die table built when the record has none
  int m_BBMarkPageCnt;       // mark pages, worked out on first use (-1: not yet)
  int m_BBMarkPage[kMaxBBMarkPages];
  NAND_API_PARMS m_ApiParms;          // loaded into the state machine
  uint32_t m_FreePagesHighWater;      // CheckBlockFreePages
  bool m_bCtorFailed = false;         // the records cannot serve this object
  uint32_t m_RecordBlkBadMax = 0;     // the record's, before "BB: max allowed"
  uint32_t m_RecordBBmarkOffset = 0;  // CtorInit's, before settings and scheme
  uint32_t m_SchemeId = 0;            // the id the scheme of this load was built for
  void SettingsDefaultsLoad();
  // An operation began and has not returned: a host error ended it where
  // it stood, with the hardware as it was then.
  bool m_bOpOpen = false;
  // A host error was raised in this operation: on a host whose ErrorThrow
  // returns, the operation ends at once and fails.
  bool m_bRaised = false;
  // Entry of an operation: what an operation cut off by a host error left
  // behind is settled first.
  void OpBegin();
  int OpEnd(int result, int failCode) {
    m_bOpOpen = false;
    return m_bRaised ? failCode : result;
  }
  // The state machine stopped and the bus back with the processor, the
  // sockets a block walk left out switched on, the parts no longer busy.
  void HardwareRelease();
  int ProgramRun(ImagePageInfo& window);
  int VerifyRun(ImagePageInfo& window);
  int ReadRun(ImagePageInfo& window);
  int BlankCheckRun();
  int EraseRun();
  // The device set's set-up ran to its end: the scan table and the mark
  // lists are this set's. Without it no operation touches the parts.
  bool m_bSetUpDone = false;
  // OP_OK when the set-up is complete; else every active socket fails `op`
  // (a host error before Initialize) and the result is `failCode`.
  int SetUpDoneCheck(DEV_OP_E op, int failCode);
  void MarkListsForget();

  // ==== Program, verify, read, blank-check and marking paths ====
  // Declarations used only by those paths go below this line (targeted edits).
  // The page whose program status has not been read yet: status failures
  // name this page, not the one about to start; the state machine's result
  // or the processor's status poll is read for it exactly once.
  struct PendingPage {
    bool active = false;
    uint32_t blk = 0;
    uint32_t page = 0;
    bool sm = false;  // started by the state machine
    // DUTs that programmed it (0xFF: every active one). A socket left out
    // of the page still shows the status of its own last program, which
    // is not this page's.
    uint8_t duts = 0xFF;
  };
  PendingPage m_Pending;
  void ProgPendingSet(uint32_t blk, uint32_t page, bool sm, uint8_t duts = 0xFF) {
    m_Pending.active = true;
    m_Pending.blk = blk;
    m_Pending.page = page;
    m_Pending.sm = sm;
    m_Pending.duts = duts;
  }
  // The state machine compares every page right after programming it
  // ("Verify After Programming"); the program path collects that result.
  bool m_bSmInterleavedVerify = false;
  // Every program pass of this device set finished and compared its pages
  // while programming, so a separate state-machine verify may be skipped.
  bool m_bProgVerifiedInterleaved = false;
  // Chip budgets and bit-error histogram as they stood before the compares
  // made while programming charged them. A separate verify judges those
  // pages again and starts from here, so each page is charged once.
  struct Charges {
    int32_t chip[MAX_SOCKET_NUM];
    uint32_t histogram[MAX_SOCKET_NUM][4];
  };
  Charges m_ChargesBeforeInterleaved = {};
  // What those compares charged on pages past the verify level: a
  // state-machine verify does not reach them, so they stay charged.
  Charges m_ChargesPastLevel = {};
  bool m_bInterleavedCharged = false;  // charged since m_ChargesBeforeInterleaved
  void InterleavedChargesSave();
  // `levelOnly`: the verify compares the pages of its level alone.
  void InterleavedChargesUndo(bool levelOnly);
  // Pages of each block a state-machine verify compares ("Verify Level").
  uint32_t SmVerifyPages() const { return m_PagesPerBlk / (m_VerifyLevelDiv != 0 ? m_VerifyLevelDiv : 1); }

  // 0 ok, 1 failed: read command of one page, the part left in data output.
  // `reread`: parts of the re-read style get 30h again after the busy poll
  // (verify and read-back; the blank check does without).
  int PageReadCmd(uint32_t blk, uint32_t* phys, uint32_t page, uint32_t busyAddr, bool irqMask, bool reread = true);
  // Page data of one page: the words to program or compare, the scheme's
  // mode and pointers; returns the DUTs that have data (CheckDutlife).
  uint8_t PageDataFetch(ImagePageInfo& window, uint32_t blk, uint32_t page, uint32_t* len, DATA_MODE_E* mode,
                        uint8_t** data);
  // The same for a page to program: 0 also when it is skipped as free; the
  // image's bad-block marks are checked.
  uint8_t ProgPageFetch(ImagePageInfo& window, uint32_t blk, uint32_t page, uint32_t* len, DATA_MODE_E* mode,
                        uint8_t** data);
  // One page with each DUT's own data, driven and status-checked by the
  // processor: 0, 2 command/address failed, 6 stopped by the host.
  int SocketPageProgram(uint32_t blk, uint32_t* phys, uint32_t page, uint8_t* const* data, uint32_t len);
  // Read command and compare of one page through the gang port: 0, 2 read
  // failed, 11 stopped by the host.
  int PageReadCompare(uint32_t blk, uint32_t* phys, uint32_t page, DATA_MODE_E mode, uint8_t* const* data,
                      uint32_t words);
  // Report of a state machine's failure mask (bits 4-7: DUTs that timed
  // out): nonzero go on, 0 stop.
  int SmFailReport(DEV_OP_E op, uint8_t mask, uint32_t addr, uint16_t data);
  bool CpuPathOnly();           // no state machine for the data paths
  uint32_t HostOpGet();         // the host's job operation (HOST_OP_E)
  uint32_t CompareBlocksGet();  // logical blocks a verify covers
  bool PageSkippedAsFree(uint32_t blk, uint32_t page) const;
  void ImageMarkCheck(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t blk, uint32_t page);
  void PageDataWrite(DATA_MODE_E mode, uint8_t* const* data, uint32_t words);
  // The status a finished program or erase reads (ready, not protected, no
  // FAIL), and loading it into the compare registers.
  uint16_t StatusPassValue() const { return static_cast<uint16_t>(m_ReadyBit | nandcmd::kStatusNotProtected); }
  void StatusCompareLoad() {
    CmpValueSet(StatusPassValue());
    CmpMaskSet(static_cast<uint16_t>(~(StatusPassValue() | nandcmd::kStatusFail)));
  }
  // CPU status poll after a program: 0 passed, else the failing DUT mask,
  // judged on the DUTs of `duts` alone.
  uint16_t ProgStatusPoll(bool issueStatusCmd, uint8_t duts = 0xFF);
  // Status of a page programmed outside the page loops (marks, fills): a
  // failure is reported at once; 0, or 6 when the host stopped.
  int DutProgStatusCheck(uint32_t blk, uint32_t page);
  // Reports a failed status of the pending page (or `blk`/`page` when none);
  // `smMask`: the mask is the state machine's.
  int ProgStatusFail(uint16_t mask, uint32_t blk, uint32_t page, bool smMask = false);
  // Status of the page still programming, if any (processor or state
  // machine): 0 or 6. Nothing pending reads no status: a failure already
  // reported is not reported again.
  int PendingStatusCheck();
  // The state machine's compare of a page that ran while it was programmed.
  int CollectInterleavedCompare(uint32_t blk, uint32_t page);
  // One compared page on the state-machine path: 0 go on, 11 stop.
  int SmCompareCollect(uint32_t blk, uint32_t page);
  void VerifyAllowancesLoad(uint32_t blk, bool blockBudgets);
  // `sectors`: with counts, the per-sector counts of the processor's compare
  // (null: no sector check, as for a shared page).
  uint16_t VerifyBitDecide(uint32_t block, uint32_t page, uint16_t failMask, int* counts, bool charge,
                           uint8_t (*sectors)[4] = nullptr);
  // Image block range of a pre-program entry, in words of the data width.
  void PreProgBlockRange(uint32_t blk, uint64_t* start, uint64_t* size) const;
  // Entries m_pPreProgFlags holds (Initialize sizes it; 0 = not known).
  uint32_t m_PreProgFlagsCap = 0;
  // DUTs the scheme's last translation gave no block (BadBlockMgr::kNoBlock).
  uint8_t m_NoBlockDuts = 0;
  // DUTs a block walk switched off for the current block: they have no block
  // there, and a scheme that hands them a page is out of range.
  uint8_t m_BlockOutDuts = 0;
  // False, after a host error, when the scheme handed a page to a DUT that
  // has no block for it.
  bool NoBlockDataCheck(DATA_MODE_E mode, uint8_t* const* data);
  // After a page or block that left sockets out: back to the block's sockets.
  void DutsRestore() { SetDutsState(static_cast<uint32_t>(~m_BlockOutDuts & 0xFF)); }

  // ==== end of the paths' section ====

 private:
  // ---- engine I internals ----
  void InitFromParamsPins(StdNandParamsPins* nand, bool bUse8BitBadBlockMarking);
  void CtorCommon(StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t a, uint64_t b, uint64_t c,
                  uint64_t d, uint64_t e, bool bUse8BitBadBlockMarking);
  bool SchemeReady(int line, const char* file);
  void AddrCyclesWrite(const uint32_t* rows, uint32_t column, bool rowOnly);
  int PageRead(uint32_t blk, uint32_t* phys, uint32_t page);
  int DefaultScan(uint8_t* table);
  void TableScan();
  void PageCheckScan();
  // Bad DUTs of one mark page; *failed set on a busy timeout.
  uint16_t MarkRead(uint32_t phys0Blk, const uint32_t* phys, uint32_t page, bool* failed);
  void FillMarkPagesWithZero(uint32_t blk, uint32_t* phys, uint8_t badMask);
  void WorkOutBBMarkPages();
};
