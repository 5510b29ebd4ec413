// StdNand: construction from the device records, destruction, the settings
// catalogue read by Initialize, and the small host-facing operations.
#include "engine/stdnand.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/bus.h"
#include "platform/kernel.h"

namespace {

// Builds the NAND algorithm object from the device records, sets it up again for each job and
// tears it down. CreateObj places the object in the aligned heap and a constructor copies the
// record and derives page size and mark defaults. Initialize then resets the job settings, brings
// up the hardware layer, reads the host's settings and builds the bad-block manager once per load.
// Later steps use what earlier ones stored, so their order matters. The mark-code table and the
// Rushgate switch are globals shared with code outside the object, and both are put back to their
// defaults for every job.
const char kFile[] = "..\\stdnand";

using platform::kernel::DebugPrintf;

// Socket adapters wired the legacy way (CE, WE, OE, ALE, CLE on the fixed
// NAND control lines). The first is this part's BGA63 adapter.
const uint32_t kLegacyPinAdapters[26] = {
    0x2638, 0x2601, 0x2602, 0x2603, 0x2604, 0x2605, 0x2606, 0x2610, 0x2611, 0x2612, 0x2613, 0x2614, 0x2620,
    0x2621, 0x2622, 0x2623, 0x2630, 0x2631, 0x2632, 0x2633, 0x2634, 0x2635, 0x2636, 0x2637, 0x2640, 0x2641,
};
// The adapter whose SE line is wired to pin 0xA9 only.
const uint32_t kSEPinAdapter = 0x2622;

// The answer ends up in m_bLegacyPins, which picks the wiring mode of the hardware layer and
// decides whether the older pinless record can be used at all.
bool IsLegacyAdapter(uint32_t adapter) {
  for (uint32_t a : kLegacyPinAdapters)
    if (a == adapter) return true;
  return false;
}

// Constant master copy of the mark codes. CtorInit and SettingsDefaultsLoad copy it over the
// writable table, which the mark position and mark mask settings modify in place.
const BadBlockMgr::SpecialBBmark kDefaultBBmarkInit[kDefaultBBmarkCodes] = {2, 0, 0, 0, 0, 0, 15};

// Codes come in pairs, odd here and even in IsRequiredCode: 1/2, 3/4 and 5/6. The mark mask step
// of Initialize swaps one pair for another with these two tests. The values 0 and 15 match
// neither, so unused entries and the last entry pass through it unchanged.
bool IsProvingCode(int c) { return c == 1 || c == 3 || c == 5; }
bool IsRequiredCode(int c) { return c == 2 || c == 4 || c == 6; }

}  // namespace

BadBlockMgr::SpecialBBmark default_BBmark_16bitsmallpage[kDefaultBBmarkCodes] = {2, 0, 0, 0, 0, 0, 15};
// Nonzero makes IsSupported deny Rushgate. It starts at 0 for each job and is raised near the end
// of Initialize, so an answer taken before that point can still change.
uint8_t bDisable_RG = 0;
const char* const strSFVerfiyAfterProg = "Verify After Programming";
const char* const strSFVerfiyLevel = "Verify Level";

// ---------------------------------------------------------------------------
// Host services

void StdNand::Throw(uint32_t code, int line, const char* file, const char* text) {
  // Set before the host is called, because ErrorThrow need not come back. Callers still return or
  // set their failure flag around a Throw, so they also behave if it does return.
  m_bRaised = true;
  // The constructors can raise errors before a host interface is attached; the frame object takes
  // the report then. The line number is cut to 16 bits for either receiver.
  if (m_pProgAPI != nullptr)
    m_pProgAPI->ErrorThrow(code, static_cast<uint16_t>(line), file, text);
  else
    theLM_Phapi.ExceptionThrow(code, static_cast<uint16_t>(line), file, text);
}

void StdNand::ThrowF(uint32_t code, int line, const char* file, const char* fmt, ...) {
  // vsnprintf limits the message to 255 characters plus the terminator, so a long setting name
  // shortens the text instead of overrunning the buffer.
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  Throw(code, line, file, text);
}

void StdNand::Post(const char* fmt, ...) {
  // Without a host there is no event log, so the message is dropped silently. Text beyond 511
  // characters is cut off.
  if (m_pProgAPI == nullptr) return;
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  m_pProgAPI->EventLogPost(text);
}

void StdNand::CmpMaskSet(uint16_t mask) { platform::BusWrite16(m_CmpMaskReg, mask); }
uint16_t StdNand::CmpMaskGet() { return platform::BusRead16(m_CmpMaskReg); }
void StdNand::CmpValueSet(uint16_t value) { platform::BusWrite16(m_CmpValueReg, value); }

uint16_t StdNand::ActiveMask() {
  // The frame may not have been initialised when the first caller asks, so it is brought up on
  // demand. Only the low four bits are kept, one per socket: a frame mask of 0x35 gives 0x5.
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return static_cast<uint16_t>(theLM_Phapi.ActiveDUTMaskGet() & 0xF);
}

// Guard for operations that need both the hardware layer and the bad-block manager. The caller
// passes its own line and file so that the error names the operation that was refused, and it must
// stop when this returns false.
bool StdNand::SchemeReady(int line, const char* file) {
  if (m_bSchemeReady && m_nand_api_p != nullptr && m_bb_mgr_p != nullptr) return true;
  Throw(TC_JOB_SETUP, line, file, "Initialization failed");
  return false;
}

// ---------------------------------------------------------------------------
// Creation

namespace {
// A constructor that found the records unusable leaves no object: the
// handshake then takes its creation-failure path.
template <typename... A>
StdNand* PlaceStdNand(A... args) {
  // Storage and construction are separate steps here, so failure must undo them separately as
  // well: run the destructor by hand, then give the buffer back. The destructor can cope with a
  // failed object because the constructors set every pointer it releases before they can fail.
  // Null means either no memory or unusable records.
  void* where = theLM_Phapi.AlignedBufGet(sizeof(StdNand));
  if (where == nullptr) return nullptr;
  StdNand* nand = new (where) StdNand(args...);
  if (!nand->m_bCtorFailed) return nand;
  nand->~StdNand();
  theLM_Phapi.AlignedBufFree(where);
  return nullptr;
}
}  // namespace

// The overloads differ in the record types they accept; the argument list selects the matching
// constructor through PlaceStdNand. Each of them can return null, which the caller has to test.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand, bool b8) {
  return PlaceStdNand(parms, pins, sectors, nand, b8);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand, uint32_t a,
                            uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool b8) {
  return PlaceStdNand(parms, pins, sectors, nand, a, b, c, d, e, b8);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool b8) {
  return PlaceStdNand(parms, pins, sectors, nand, otp, a, b, c, d, e, b8);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            uint32_t e, bool b8) {
  return PlaceStdNand(parms, pins, sectors, nand, otp, dies, a, b, c, d, e, b8);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E type, uint64_t a, uint64_t b, uint64_t c, uint64_t d,
                            uint64_t e, bool b8) {
  return PlaceStdNand(parms, pins, groups, nand, otp, dies, parms64, type, a, b, c, d, e, b8);
}

// The older record carries no pins: only legacy adapters know them.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand, bool b8)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_NAND, PROG_API_FLASH) {
  // The old record is translated into the newer layout so that both share InitFromParamsPins.
  // Fields without a counterpart, such as the wait states and the setting name, stay zero from the
  // value initialisation.
  StdNandParamsPins full{};
  full.blocks = nand->blocks;
  full.image_blocks = nand->image_blocks;
  full.pages_per_block = nand->pages_per_block;
  full.blk_bad_max = nand->blk_bad_max;
  full.main_bytes = nand->main_bytes;
  full.spare_bytes = nand->spare_bytes;
  full.ale_style = nand->ale_style;
  full.read_timeout = nand->read_timeout;
  full.reset_timeout = nand->reset_timeout;
  full.pin_ce = 8;
  full.pin_we = PIN_NC;
  full.pin_oe = PIN_NC;
  full.pin_ale = PIN_NC;
  full.pin_cle = PIN_NC;
  full.pin_se = PIN_NC;
  InitFromParamsPins(&full, b8);
  m_pOtpInfo = nullptr;
  m_pDieInfo = nullptr;
  m_DieAddrStart = m_DieDataStart = m_DevDataLimit = m_DieAddrEnd = m_DieDataEnd = 0;
  CtorInit();
  // Can be tested only after CtorInit, which sets m_bLegacyPins from the adapter ID. Until then
  // the control pins hold PIN_NC; a legacy adapter supplies the fixed numbers, and with any other
  // adapter the pins are unknown and creation fails.
  if (m_bLegacyPins) {
    m_pinWE = static_cast<PIN_NAME_E>(0xA6);
    m_pinOE = static_cast<PIN_NAME_E>(0xA7);
    m_pinALE = static_cast<PIN_NAME_E>(0xA5);
    m_pinCLE = static_cast<PIN_NAME_E>(0xA4);
    m_pinSE = static_cast<PIN_NAME_E>(0xA9);
  } else {
    m_bCtorFailed = true;
    Throw(TC_DEVICE_SETUP, __LINE__, kFile, "Obsolete ctor used; please use Parameterset with Pins");
  }
}

// The shorter forms delegate with null for the OTP or die record. A null die record is accepted
// here, and Initialize later builds a one-entry table if the part has a single die.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand, uint32_t a, uint32_t b,
                 uint32_t c, uint32_t d, uint32_t e, bool b8)
    : StdNand(parms, pins, sectors, nand, nullptr, nullptr, a, b, c, d, e, b8) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand, NAND_OTP_Info* otp,
                 uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool b8)
    : StdNand(parms, pins, sectors, nand, otp, nullptr, a, b, c, d, e, b8) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand, NAND_OTP_Info* otp,
                 NandDieInfo* dies, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool b8)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_NAND, PROG_API_FLASH) {
  CtorCommon(nand, otp, dies, a, b, c, d, e, b8);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand, NAND_OTP_Info* otp,
                 NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, uint64_t a, uint64_t b,
                 uint64_t c, uint64_t d, uint64_t e, bool b8)
    : FlashAlg64(parms, pins, groups, parms64, type, PROG_API_FLASH) {
  CtorCommon(nand, otp, dies, a, b, c, d, e, b8);
}

// The constructors differ only in the sector description they hand the frame.
void StdNand::CtorCommon(StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t a, uint64_t b,
                         uint64_t c, uint64_t d, uint64_t e, bool b8) {
  // The record must be copied before CtorInit runs, since CtorInit computes the page size and mark
  // defaults from the copied fields. InitFromParamsPins also clears the members, so anything
  // assigned ahead of it could be lost.
  InitFromParamsPins(nand, b8);
  m_pOtpInfo = otp;
  m_pDieInfo = dies;
  m_DieAddrStart = a;
  m_DieDataStart = b;
  m_DevDataLimit = c;
  m_DieAddrEnd = d;
  m_DieDataEnd = e;
  CtorInit();
  // CtorInit does not touch m_pinSE, so this compares the record's own value. The flag is set
  // before Throw so that PlaceStdNand discards the object if Throw returns.
  if (m_pDevParms->adapter_id == kSEPinAdapter && m_pinSE != 0xA9) {
    m_bCtorFailed = true;
    Throw(TC_DEVICE_SETUP, __LINE__, kFile, "m_pinSE must be A9 on this socket adapter");
  }
}

// Copies the record; every other member gets a defined value here, before
// CtorInit, so no path ever reads an indeterminate member.
void StdNand::InitFromParamsPins(StdNandParamsPins* nand, bool b8) {
  m_bb_mgr_p = nullptr;
  m_nand_api_p = nullptr;
  m_AleStyle = nand->ale_style;
  m_DevBlocks = nand->blocks;
  m_ImgBlocks = nand->image_blocks;
  m_BlkBadMax = nand->blk_bad_max;
  m_SectorOffset = nand->sector_offset;
  m_RGStreamPos = ~uint64_t{0};
  m_PagesPerBlk = nand->pages_per_block;
  // The record's main_bytes and spare_bytes are taken as counts in units of the data width.
  // CtorInit turns them into bytes, so they must not be scaled here.
  m_MainWords = nand->main_bytes;
  m_SpareWords = nand->spare_bytes;
  m_read_timeout = nand->read_timeout;
  m_reset_timeout = nand->reset_timeout;
  m_SMWaitStates = nand->sm_wait_states;
  m_pinCE = static_cast<PIN_NAME_E>(nand->pin_ce);
  m_pinWE = static_cast<PIN_NAME_E>(nand->pin_we);
  m_pinOE = static_cast<PIN_NAME_E>(nand->pin_oe);
  m_pinALE = static_cast<PIN_NAME_E>(nand->pin_ale);
  m_pinCLE = static_cast<PIN_NAME_E>(nand->pin_cle);
  m_pinSE = static_cast<PIN_NAME_E>(nand->pin_se);
  m_pszBBMSettingName = nand->bbm_setting_name;
  // Read from the device parameters and not from the NAND record, so the base constructor must
  // already have stored m_pDevParms.
  m_DataWidth = m_pDevParms->data_width;
  m_VerifyLevelDiv = 1;
  m_bUse8BitBadBlockMarking = b8;
  m_bLegacyPins = false;
  m_bCheckBBMarkInData = true;
  m_bSchemeReady = false;
  m_bVerifyAfterProg = false;
  m_bResetBeforeProgCmd = false;
  m_bResetBeforeReadCmd = false;
  m_bForceOtpBlankCheck = false;
  m_bReadDone = false;
  m_bImageMarksChecked = false;
  m_bSkipFreePages = false;
  m_bSkipLastFreeSpace = false;
  m_bHardwareECC = false;
  std::memset(m_pdwErrorBitsAllowLeftInBlock, 0xFF, sizeof m_pdwErrorBitsAllowLeftInBlock);
  std::memset(m_pErrorBitsAllowLeftPerChip, 0, sizeof m_pErrorBitsAllowLeftPerChip);
  std::memset(m_BitErrHistogram, 0, sizeof m_BitErrHistogram);
  std::memset(m_pDutReadReg, 0, sizeof m_pDutReadReg);
  std::memset(m_ExtraID, 0xFF, sizeof m_ExtraID);
  m_DefaultCompMask = 0;
  m_ReadyBit = 0x40;
  m_BadBlkmarkOffset = 0;
  m_BBMarkCompMask = 0;
  m_MarkBadResult = 2;
  m_pMarkBadCnt = nullptr;
  m_pMarkBadBlks = nullptr;
  m_pMarkPageBuf = nullptr;
  m_MarkPageCnt = 0;
  m_DutsOffMask = 0;
  m_FirstOpFlags = 0;
  m_OwnDieInfo = NandDieInfo{};
  m_BBMarkPageCnt = -1;
  std::memset(m_BBMarkPage, 0, sizeof m_BBMarkPage);
  m_ApiParms = NAND_API_PARMS{};
  m_FreePagesHighWater = 0;
}

void StdNand::CtorInit() {
  DebugPrintf("StdNand CtorInit\n");
  // The flag is added with OR to keep the type the base constructor stored. AlgoTypeGet later
  // hands out the low 16 bits only.
  m_AlgoType |= ALGO_IN_ALIGNED_HEAP;
  m_BBHandlingType = 0;
  m_bFill00InitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_BBMarkStyle = BadBlockMgr::BBMARK_DEFAULT;
  m_BBDetection = 0;
  m_pPreProgFlags = nullptr;
  m_bNoSafetyIDCheck = false;
  m_PrimaryBadBlockInfo_p = nullptr;
  m_SecondaryBadBlockInfo_p = nullptr;
  m_pScanSnapshot = nullptr;
  m_bReadDone = false;
  m_uSdelayBusyPoll = 0;
  m_ExtraIDCount = 0;
  m_ErrBitsAllowedInPage = 0;
  m_ErrBitsAllowedInPageSF = 0;
  m_ErrBitsAllowedPerChip = 0x0FFFFFFF;
  m_ChipECC = 0xF0;
  // These tables come from new[] because the host allocator may not be attached during
  // construction. They have one zeroed entry per socket, and the destructor must release them with
  // delete[], not MemFree.
  m_pMarkBadCnt = new int[MAX_SOCKET_NUM]();
  m_pMarkBadBlks = new uint32_t*[MAX_SOCKET_NUM]();
  m_PageWords = m_MainWords + m_SpareWords;
  // Words become bytes through the data width. With 1024 + 32 words on a 16-bit part, m_PageWords
  // is 1056 and m_PageBytes is 2112; on an 8-bit part both numbers are the same.
  m_PageBytes = m_PageWords * (m_DataWidth / 8u);

  const DEVPARMS& dp = *m_pDevParms;
  // An offset given in the device parameters wins over the built-in ones, which are 5 for 8-bit
  // parts, 2 for 16-bit parts with 8-bit marking and 0 for other 16-bit parts. On 8-bit parts the
  // mask 0xFF00 covers the upper byte, which carries no data from the device; 16-bit parts start
  // with mask 0.
  if (dp.reserved1 & DevOpt::R1_BBMARK_OFFSET_GIVEN) {
    m_BadBlkmarkOffset = dp.reserved1 & DevOpt::R1_BBMARK_OFFSET_MASK;
    m_DefaultCompMask = (m_DataWidth == 8) ? 0xFF00 : 0;
  } else if (m_DataWidth == 8) {
    m_BadBlkmarkOffset = 5;
    m_DefaultCompMask = 0xFF00;
  } else if (m_bUse8BitBadBlockMarking) {
    m_BadBlkmarkOffset = 2;
    m_DefaultCompMask = 0;
  } else {
    m_BadBlkmarkOffset = 0;
    m_DefaultCompMask = 0;
  }
  m_BBMarkCompMask = m_DefaultCompMask;
  // Initialize may overwrite the working values with job settings. These copies keep the device's
  // own numbers so that SettingsDefaultsLoad can restore them for the next job.
  m_RecordBlkBadMax = m_BlkBadMax;
  m_RecordBBmarkOffset = m_BadBlkmarkOffset;
  m_bResetBeforeProgCmd = (dp.reserved3 & DevOpt::R3_RESET_BEFORE_PROG) != 0;
  m_bResetBeforeReadCmd = (dp.reserved3 & DevOpt::R3_RESET_BEFORE_READ) != 0;
  m_bLegacyPins = IsLegacyAdapter(dp.adapter_id);
  // Unit state of a fresh load (one object is built per load).
  std::memcpy(default_BBmark_16bitsmallpage, kDefaultBBmarkInit, sizeof kDefaultBBmarkInit);
  bDisable_RG = 0;
}

StdNand::~StdNand() {
  DebugPrintf("StdNand dtor\n");
  // The hardware layer and the bad-block manager are destroyed first, each through its own
  // DeleteObj, and the buffers follow. Each pointer is tested or may be null, so this also works
  // for an object that failed in its constructor or stopped partway through Initialize.
  if (m_nand_api_p != nullptr) {
    NANDHardwareAPI::DeleteObj(m_nand_api_p);
    m_nand_api_p = nullptr;
  }
  if (m_bb_mgr_p != nullptr) {
    m_bb_mgr_p->DeleteObj();
    m_bb_mgr_p = nullptr;
  }
  m_bSchemeReady = false;
  FlashProgAPI* api = m_pProgAPI;
  // Buffers from MemAlloc must return to the same host, whereas the new[] arrays below are
  // released directly. Without a host nothing is freed here, which fits Initialize: it returns
  // before its first allocation when there is no host.
  auto hostFree = [api](void* p) {
    if (p != nullptr && api != nullptr) api->MemFree(p);
  };
  hostFree(m_PrimaryBadBlockInfo_p);
  hostFree(m_SecondaryBadBlockInfo_p);
  m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = nullptr;
  m_pOtpInfo = nullptr;
  hostFree(m_pMarkPageBuf);
  m_pMarkPageBuf = nullptr;
  delete[] m_pMarkBadBlks;
  delete[] m_pMarkBadCnt;
  m_pMarkBadBlks = nullptr;
  m_pMarkBadCnt = nullptr;
  // A set-up without its PowerDown still holds the scan snapshot.
  delete[] m_pScanSnapshot;
  m_pScanSnapshot = nullptr;
  hostFree(m_pPageFreeStatus);
  hostFree(m_pBlockLastFreeSpaceBgnPage);
  hostFree(m_pPreProgFlags);
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_pPreProgFlags = nullptr;
}

// ---------------------------------------------------------------------------
// Small operations

uint32_t StdNand::AlgoTypeGet() { return m_AlgoType & 0xFFFF; }

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
  // Cleared for every query, so a caller never reads a stale pointer whatever the answer is.
  if (out != nullptr) *out = nullptr;
  switch (query) {
    case AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING: return true;
    case AlgorithmTypes::ALG_SUPPORT_RUSHGATE:
      // The Rushgate answer needs the FPGA identity held by the hardware layer. Asking before
      // Initialize has created that layer is an error, not a plain "no".
      if (m_nand_api_p == nullptr) {
        Throw(TC_DEVICE_SETUP, __LINE__, kFile, nullptr);
        return false;
      }
      return m_nand_api_p->IsRGSupported() && bDisable_RG == 0;
  }
  return false;
}

// There is no protection step of its own here: the call selects die 0 and reports success.
// VerifySecProt and ReadSecProt do the same, so all three leave die 0 selected.
int StdNand::Protect() {
  DebugPrintf("StdNand::Protect()\n");
  SwitchToDie(0, nullptr);
  return OP_OK;
}

int StdNand::VerifySecProt() {
  SwitchToDie(0, nullptr);
  return OP_OK;
}

int StdNand::ReadSecProt() {
  SwitchToDie(0, nullptr);
  return OP_OK;
}

uint8_t StdNand::QueryExpOnChipECCState(int blk) {
  // Without a manager the base state is 0. The hardware ECC setting then adds the low four bits,
  // so a manager state of 0x10 becomes 0x1F. Any nonzero result for a selected block makes
  // Initialize switch Rushgate off.
  uint8_t state = m_bb_mgr_p != nullptr ? static_cast<uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(blk)) : 0;
  if (m_bHardwareECC) state |= 0x0F;
  return state;
}

void StdNand::InitAPIParams() {
  m_ApiParms = NAND_API_PARMS{};
  m_ApiParms.PageSize = m_PageWords;
  // m_AleStyle fixes the number of address cycles: 0 gives three, 1, 2 and 4 give four, and 3, 5,
  // 6 and 7 give five. A new style needs its case here, otherwise the function reports an error
  // and leaves before the remaining parameters are filled in.
  switch (m_AleStyle) {
    case 0: m_ApiParms.NumAddrBytes = 3; break;
    case 1:
    case 2:
    case 4: m_ApiParms.NumAddrBytes = 4; break;
    case 3:
    case 5:
    case 6:
    case 7: m_ApiParms.NumAddrBytes = 5; break;
    default: Throw(TC_DEVICE_SETUP, __LINE__, kFile, "m_AleStyle invalid"); return;
  }
  m_ApiParms.DataWidth = m_DataWidth;
  m_ApiParms.WaitStates = m_SMWaitStates;
  // Either of the two device option bits selects the two-cycle read command; the state machine
  // receives a plain 0 or 1.
  m_ApiParms.TwoByteReadCmd =
      (m_pDevParms->reserved2 & (DevOpt::R2_TWO_CYCLE_READ | DevOpt::R2_REREAD_IRQ_MASK_DATA)) ? 1 : 0;
  // This copies the current delay, so Initialize has to compute m_uSdelayBusyPoll before it calls
  // this function.
  m_ApiParms.uSdelayBusyPoll = m_uSdelayBusyPoll;
}

// ---------------------------------------------------------------------------
// Initialize

// What a job without any of the catalogue's settings gets: every Initialize
// starts here, so a setting absent from a later job is its default and not
// the last job's value.
void StdNand::SettingsDefaultsLoad() {
  // Has to run before any setting of the job is read, because it overwrites the same members. A
  // setting added to Initialize that stores its value in a member needs its default here too, or
  // one job's value would carry over into the next.
  m_BlkBadMax = m_RecordBlkBadMax;
  m_BadBlkmarkOffset = m_RecordBBmarkOffset;
  m_BBMarkCompMask = m_DefaultCompMask;
  std::memcpy(default_BBmark_16bitsmallpage, kDefaultBBmarkInit, sizeof kDefaultBBmarkInit);
  m_bCheckBBMarkInData = true;
  m_ErrBitsAllowedInPage = 0;
  m_ErrBitsAllowedInPageSF = 0;
  m_ErrBitsAllowedPerChip = 0x0FFFFFFF;
  m_bForceOtpBlankCheck = false;
  m_bFill00InitialBB = false;
  m_bVerifyAfterProg = false;
  m_VerifyLevelDiv = 1;
  m_bSkipFreePages = false;
  m_bSkipLastFreeSpace = false;
  m_BBDetection = 0;
  m_BBMarkStyle = BadBlockMgr::BBMARK_DEFAULT;
  m_bNoSafetyIDCheck = false;
  m_bHardwareECC = false;
  m_ExtraIDCount = 0;
  std::memset(m_ExtraID, 0xFF, sizeof m_ExtraID);
  bDisable_RG = 0;
}

// Runs once per job on the same object. Buffers, hardware layer and scheme are created when
// missing and kept afterwards, while settings and image tables start afresh. A fatal setting error
// returns at once and leaves the later steps undone, but what was already allocated stays with the
// object for the next call or the destructor.
void StdNand::Initialize() {
  DebugPrintf("StdNand::Initialize() built %s %s\n", __DATE__, __TIME__);
  FlashProgAPI* api = m_pProgAPI;
  // Without the host nothing can be allocated, read or reported.
  if (api == nullptr) return;
  uint32_t v = 0;

  // 1. Bad-block tables.
  if (m_PrimaryBadBlockInfo_p == nullptr) {
    // One byte per device block. The table is zeroed only when it is allocated, so its contents
    // survive a second Initialize on the same object. The secondary table follows the same rule.
    m_PrimaryBadBlockInfo_p = static_cast<uint8_t*>(api->MemAlloc(m_DevBlocks));
    if (m_PrimaryBadBlockInfo_p == nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough memory m_PrimaryBadBlockInfo_p");
      return;
    }
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  }
  if (m_SecondaryBadBlockInfo_p == nullptr) {
    m_SecondaryBadBlockInfo_p = static_cast<uint8_t*>(api->MemAlloc(m_DevBlocks));
    if (m_SecondaryBadBlockInfo_p == nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough memory m_SecondaryBadBlockInfo_p");
      return;
    }
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  }

  // 2. Base initialisation and the "SFSPCFY: " overrides.
  FlashAlg::Initialize();
  SettingsDefaultsLoad();

  // 3. Hardware layer.
  if (m_nand_api_p == nullptr) {
    m_nand_api_p = NANDHardwareAPI::CreateObj();
    if (m_nand_api_p == nullptr) {
      Throw(TC_DEVICE_SETUP, __LINE__, kFile, "NandAPI initialize failed");
      return;
    }
  }
  // Called for every job, even when the layer already exists. The legacy wiring flag comes from
  // the adapter ID and was settled in the constructor.
  if (m_nand_api_p->Initialize(api, m_bLegacyPins) != 0) {
    Throw(TC_DEVICE_SETUP, __LINE__, kFile, "NandAPI initialize failed");
    return;
  }

  // 4. Mark settings.
  if (api->SFValueGet("BB: max allowed", &v) && v < m_DevBlocks) m_BlkBadMax = v;
  // The mark-code table matters only for 16-bit parts with fewer than 1024 main words per page. A
  // 256-word page qualifies, a 1024-word page does not.
  const bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
  // A position outside the spare area is ignored and the default stays. For small 16-bit pages the
  // code table is rebuilt around the position: v = 5 clears the entries, puts the required-word
  // code in entry 5 and the end code in the last one. A position too large for the table changes
  // just the offset.
  if (api->SFValueGet("BB: mark position", &v) && v < m_SpareWords) {
    m_BadBlkmarkOffset = v;
    if (smallPage16 && v < kDefaultBBmarkCodes - 1) {
      for (int i = 0; i < kDefaultBBmarkCodes - 1; ++i) default_BBmark_16bitsmallpage[i] = 0;
      default_BBmark_16bitsmallpage[v] = BadBlockMgr::BBMARK_CODE_WORD_REQ;
      default_BBmark_16bitsmallpage[kDefaultBBmarkCodes - 1] = BadBlockMgr::BBMARK_CODE_END;
    }
  }
  // 0xFFFF is refused because it would mask out every bit of the mark. Masks 0, 0xFF00 and 0x00FF
  // also have a code pair, which replaces the codes in the table: with 0xFF00 the default code 2
  // becomes 4. Other masks change the compare mask alone. This must follow the position step,
  // since it rewrites the table which that step may have rebuilt.
  if (api->SFValueGet("BB: mark mask", &v) && v != 0xFFFF && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = static_cast<uint16_t>(v);
    int req = 0, prov = 0;
    if (v == 0) {
      req = 2, prov = 1;
    } else if (v == 0xFF00) {
      req = 4, prov = 3;
    } else if (v == 0x00FF) {
      req = 6, prov = 5;
    }
    if (smallPage16 && req != 0) {
      for (int i = 0; i < kDefaultBBmarkCodes - 1; ++i) {
        const int c = default_BBmark_16bitsmallpage[i];
        if (IsRequiredCode(c))
          default_BBmark_16bitsmallpage[i] = static_cast<BadBlockMgr::SpecialBBmark>(req);
        else if (IsProvingCode(c))
          default_BBmark_16bitsmallpage[i] = static_cast<BadBlockMgr::SpecialBBmark>(prov);
      }
    }
  }
  DebugPrintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", static_cast<int>(m_BlkBadMax),
              static_cast<int>(m_BadBlkmarkOffset), m_BBMarkCompMask);

  // 5. Status-poll delay.
  m_uSdelayBusyPoll = DevOpt::PollDelayUs(m_pDevParms->reserved3);
  DebugPrintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));

  // 6.-7. State machine and pins.
  if (m_nand_api_p->SpeedUpInstalled()) {
    InitAPIParams();
    m_nand_api_p->SetFPGADefaults();
    m_nand_api_p->SM_InitNandParameters(&m_ApiParms);
  }
  m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);

  // 8.-10. The job's scheme, built once: a later job that selects another
  // one cannot have it, or its erase and its translation would follow
  // different schemes.
  BadBlockMgr::GetAllBBSchemes();
  // A device record can name its own setting for the scheme; without one the general key is used.
  // The same string goes into the error texts, so the message names the key that was actually
  // read.
  const char* schemeKey = m_pszBBMSettingName != nullptr ? m_pszBBMSettingName : "Bad block handling type";
  uint32_t schemeId = 0;
  const bool schemeGiven = api->SFValueGet(schemeKey, &schemeId);
  // Applies from the second job on. The same ID passes and the existing manager is kept; a missing
  // or different ID stops the job before anything else uses the scheme.
  if (m_bb_mgr_p != nullptr && (!schemeGiven || schemeId != m_SchemeId)) {
    if (schemeGiven)
      ThrowF(TC_JOB_SETUP, __LINE__, kFile, "%s ID=0x%X cannot replace ID=0x%X of this load", schemeKey,
             static_cast<unsigned>(schemeId), static_cast<unsigned>(m_SchemeId));
    else
      ThrowF(TC_JOB_SETUP, __LINE__, kFile, "Missing parameter: %s (ID=0x%X in this load)", schemeKey,
             static_cast<unsigned>(m_SchemeId));
    return;
  }
  if (m_bb_mgr_p == nullptr) {
    // The block limit passed here already includes the "BB: max allowed" setting, which is why the
    // mark settings are read before the scheme is built.
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = m_DevBlocks;
    params.img_blocks = m_ImgBlocks;
    params.pages_per_blk = m_PagesPerBlk;
    params.blk_bad_max = m_BlkBadMax;
    params.page_size = m_MainWords;
    params.spare_size = m_SpareWords;
    params.flashapi_p = api;
    params.data_width = m_pDevParms->data_width;
    params.die_addr_start = static_cast<uint32_t>(m_DieAddrStart);
    params.die_data_start = static_cast<uint32_t>(m_DieDataStart);
    params.die_addr_end = static_cast<uint32_t>(m_DieAddrEnd);
    params.die_data_end = static_cast<uint32_t>(m_DieDataEnd);
    params.dev_data_max = static_cast<uint32_t>(m_DevDataLimit);
    m_bb_mgr_p = BadBlockMgr::Construct(&params, m_pszBBMSettingName);
    // The scheme counts as ready only after the manager has been constructed, initialised and told
    // about the image. If Construct gives null, m_bSchemeReady stays false and the check further
    // down ends the job.
    if (m_bb_mgr_p != nullptr) {
      m_SchemeId = schemeId;
      m_bb_mgr_p->Initialize();
      m_bb_mgr_p->NewImageDataNotify();
      m_bSchemeReady = true;
    }
  }
  if (m_bb_mgr_p != nullptr) {
    // A nonzero offset from the scheme overrides both the device default and the "BB: mark
    // position" setting, so this has to come after them. Zero means the scheme has no wish. The
    // low byte is used: 0x105 would give offset 5.
    const uint32_t off = m_bb_mgr_p->GetBadBlockMarkOffset();
    if (off != 0) m_BadBlkmarkOffset = off & 0xFF;
  }
  if (!m_bSchemeReady) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "Initialization failed");
    return;
  }
  BadBlockMgr* bbm = m_bb_mgr_p;

  // 11.
  api->JobInfoStringGet(JOBINFO_TEXT19);

  // 12. Mark check and error-bit allowances.
  if (api->SFValueGet("Check BB Marker In DataFile", &v)) m_bCheckBBMarkInData = v != 0;
  if (api->SFValueGet("Error bits allowed in one page", &v)) {
    m_ErrBitsAllowedInPage = m_ErrBitsAllowedInPageSF = v;
    Post("Error bits allowed in one page=#%d", static_cast<int>(v));
  }
  // Zero is treated as "not set" and keeps the default of 0x0FFFFFFF. The per-page setting above
  // differs: there zero is accepted and allows no errors.
  if (api->SFValueGet("Error bits allowed per chip", &v) && v != 0) {
    m_ErrBitsAllowedPerChip = v;
    Post("Error bits allowed per chip=#%d", static_cast<int>(v));
  }
  const uint16_t fpga = m_nand_api_p->FPGAVersionGet();
  // FPGA versions from 0xF000 up accept at most 14 error bits per page, except 0xF116 and 0xF117,
  // which keep bit-error records. An allowance of 20 is therefore refused on 0xF112 but passes on
  // 0xF116.
  if (m_ErrBitsAllowedInPageSF > 14 && fpga > 0xEFFF && fpga != 0xF116 && fpga != 0xF117) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "Error bits allowed per page exceeds maximum of 14");
    return;
  }
  // The general limit is 254. When the hardware layer has a per-sector allowance, a larger page
  // value is logged and let through instead of ending the job.
  if (m_ErrBitsAllowedInPageSF > 254) {
    if (m_nand_api_p->ErrBitsAllowedPerSectorGet() != 0) {
      Post("We don't check SF <Error bits allowed in one page>");
    } else {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "Error bits allowed per page exceeds maximum of 254");
      return;
    }
  }

  // 13.
  if (api->SFValueGet("Force OTP Blank Check", &v) && v != 0) {
    m_bForceOtpBlankCheck = true;
    DebugPrintf("Force OTP Blank Check Enabled \n");
  }
  // Default 1 (skip listed bad blocks) when the scheme is selected by another key.
  m_BBHandlingType = 1;
  api->SFValueGet("Bad block handling type", &m_BBHandlingType);
  if (m_BBHandlingType == 0) DebugPrintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
  // The default is off, and asking for it in a job that is not a program job is an error, not
  // something to ignore, because the option writes to the device.
  if (api->SFValueGet("Fill00 to Initial BB", &v) && v != 0) {
    if (api->JobTypeGet() != JOB_TYPE_PROGRAM) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "\"Fill00 to Initial BB\" can only be used in Program Job");
      return;
    }
    m_bFill00InitialBB = true;
    DebugPrintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
  }

  // 14.-15.
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i)
    m_pDutReadReg[i] = api->HWRegGet(static_cast<HW_REG_E>(HWREG_DUT0_RDATA + i));
  m_ReadyBit = DevOpt::ReadyBit(m_pDevParms->reserved2);
  if (m_pDevParms->reserved2 & DevOpt::R2_READY_BIT_GIVEN) DebugPrintf("Ready Bit status is 0x%X\n", m_ReadyBit);

  // 16. Verify settings.
  if (api->SFValueGet(strSFVerfiyAfterProg, &v)) {
    Post("%s=%d", strSFVerfiyAfterProg, static_cast<int>(v));
    if (v > 1) {
      ThrowF(TC_JOB_SETUP, __LINE__, kFile, "Unexpected setting for %s", strSFVerfiyAfterProg);
      return;
    }
    m_bVerifyAfterProg = v != 0;
  }
  if (api->SFValueGet(strSFVerfiyLevel, &v)) {
    Post("%s=%d", strSFVerfiyLevel, static_cast<int>(v));
    // The setting is a percentage and the divisor is 100 divided by it, so 25 gives 4. Only the
    // four listed levels are accepted; any other value ends the job instead of being rounded.
    switch (v) {
      case 10: m_VerifyLevelDiv = 10; break;
      case 25: m_VerifyLevelDiv = 4; break;
      case 50: m_VerifyLevelDiv = 2; break;
      case 100: m_VerifyLevelDiv = 1; break;
      default: ThrowF(TC_JOB_SETUP, __LINE__, kFile, "Unexpected setting for %s", strSFVerfiyLevel); return;
    }
  }

  // 17. Mark page, kept for the object's life and refilled per call.
  if (m_pMarkPageBuf == nullptr) {
    m_pMarkPageBuf = static_cast<uint8_t*>(api->MemAlloc(m_PageBytes));
    if (m_pMarkPageBuf == nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough memory m_pMarkPageBuf");
      return;
    }
  }
  // Filled with 0xFF, the erased state, because programming such bytes leaves the cells of a NAND
  // page unchanged.
  std::memset(m_pMarkPageBuf, 0xFF, m_PageBytes);

  // 18. Free-page skipping.
  if (api->SFValueGet("Skip Free Pages", &v) && v != 0) {
    m_bSkipFreePages = true;
    DebugPrintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
  }
  if (api->SFValueGet("Skip Last Free Space", &v) && v != 0) {
    m_bSkipLastFreeSpace = true;
    DebugPrintf(
        "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
  }
  // The tables describe this job's image: a later job starts them afresh.
  const uint32_t freeBytes = (m_ImgBlocks * m_PagesPerBlk + 7) / 8;
  m_FreePagesHighWater = 0;
  // Either option allocates both tables, so code using one option may rely on the other table
  // being present too. The second table has a 16-bit entry per image block.
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    if (m_pPageFreeStatus == nullptr) {
      m_pPageFreeStatus = static_cast<uint8_t*>(api->MemAlloc(freeBytes));
      if (m_pPageFreeStatus == nullptr) {
        Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough space for m_pPageFreeStatus");
        return;
      }
    }
    if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
      m_pBlockLastFreeSpaceBgnPage = static_cast<uint16_t*>(api->MemAlloc(m_ImgBlocks * 2));
      if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
        Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough space for m_pBlockLastFreeSpaceBgnPage");
        return;
      }
    }
  }
  // Tables left from an earlier job are reset even if this job has both options off. After this
  // the page bits are 0 and each block entry reads 0xFFFF.
  if (m_pPageFreeStatus != nullptr) std::memset(m_pPageFreeStatus, 0, freeBytes);
  if (m_pBlockLastFreeSpaceBgnPage != nullptr) std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, m_ImgBlocks * 2);

  // 19. Mark style.
  if (api->SFValueGet("bad block detection", &v)) m_BBDetection = v;
  // With detection off, the default style set by SettingsDefaultsLoad remains. Otherwise the
  // scheme chooses the style, and one that is not listed here ends the job, so a new style needs
  // its case added.
  if (m_BBDetection != 0) {
    m_BBMarkStyle = bbm->BB_QueryStyle();
    Post("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    Post("Please NOT insert programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
      case BadBlockMgr::BBMARK_DEFAULT:
        Post("BBM Use BBMARK_DEFAULT BB mark style\n");
        if (m_pDevParms->reserved4 & DevOpt::R4_BAD_ONLY_IF_00)
          Post("value 0x00 of BB mark means bad block, otherwise good block\n");
        break;
      case BadBlockMgr::BBMARK_PAGECHECK: Post("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
      case BadBlockMgr::BBMARK_TABLE: Post("BBM Use BBMARK_TABLE BB mark style\n"); break;
      default: Throw(TC_JOB_SETUP, __LINE__, kFile, "Error: Unknown BB MARK STYLE"); return;
    }
  }

  // 20. Die table.
  const uint32_t dies = DieCount();
  // The one-entry table is this object's own: an override may have raised the
  // die count since it was built, and it must never be indexed past its entry.
  if (m_pDieInfo == &m_OwnDieInfo) m_pDieInfo = nullptr;
  // A single-die part gets one entry covering the whole device: with 1024 blocks it runs from
  // block 0 to 1023 on the normal CE pin. Several dies need a table from the device records, since
  // their pins and block ranges cannot be derived here.
  if (m_pDieInfo == nullptr) {
    if (dies > 1) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "Error: No die info while die numbers > 1");
      return;
    }
    m_OwnDieInfo = NandDieInfo{};
    m_OwnDieInfo.device_id = m_pDevParms->device_id;
    m_OwnDieInfo.ce_pin = m_pinCE;
    m_OwnDieInfo.first_block = 0;
    m_OwnDieInfo.last_block = m_DevBlocks - 1;
    m_pDieInfo = &m_OwnDieInfo;
  }

  // 21.
  DebugPrintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
  DebugPrintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(dies));
  if (m_pDevParms->reserved4 & DevOpt::R4_SUBTRACT_STARTBLK)
    DebugPrintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if (m_pDevParms->reserved4 & DevOpt::R4_FORCE_STD_MODE) DebugPrintf("Force std mode\n");
  if (m_PageBytes % 4 != 0)
    DebugPrintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
  if (bbm->BBMDisturbBlankCheck() != 0)
    DebugPrintf("Warnning, the BBM disturbs the blank check: only the pages it programs are checked\n");

  // 22. Pre-program flags, made anew per call.
  const int preProg = bbm->GetNumBlocksPreProg();
  // The number of blocks may differ between jobs, so the old array is released and a new one is
  // sized to fit, with five spare bytes: 8 blocks give 13. The capacity is recorded only after the
  // allocation succeeded and must match the array length.
  if (preProg > 0) {
    if (m_pPreProgFlags != nullptr) api->MemFree(m_pPreProgFlags);
    m_pPreProgFlags = static_cast<uint8_t*>(api->MemAlloc(static_cast<uint32_t>(preProg) + 5));
    if (m_pPreProgFlags == nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough memory m_pPreProgFlags");
      return;
    }
    std::memset(m_pPreProgFlags, 0, static_cast<uint32_t>(preProg) + 5);
    m_PreProgFlagsCap = static_cast<uint32_t>(preProg) + 5;
    DebugPrintf("#%d blocks needs to be pre-programmed!\n", preProg);
  }

  // 23.-24.
  Post("While an addressed error report, The address is formatted as:\n");
  // Block 5, page 3 is reported as 0x5003. The page field has 12 bits, so it can express pages 0
  // to 4095.
  Post("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
  if (api->SFValueGet("forcely close safety ID check", &v) && v != 0) {
    m_bNoSafetyIDCheck = true;
    Post(
        "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
        "forcely closed, NOT recommend!\n");
  }
  // Only the value 1 turns this on, unlike the settings that accept any nonzero value. It has to
  // be read before the Rushgate checks below, which see it through QueryExpOnChipECCState.
  if (api->SFValueGet("Hardware ECC", &v) && v == 1) m_bHardwareECC = true;

  // 25. Rushgate switch-offs.
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    bDisable_RG = 1;
    Post("Disable RG as Skip Free Pages enabled.\n");
  }
  const uint32_t progBlocks = bbm->NumBlocksProgGet();
  // One selected block with an ECC state is enough, so the search stops at the first. Blocks that
  // the program map leaves out do not count.
  for (uint32_t b = 0; b < progBlocks; ++b) {
    if (ProgBlockSelected(b) && QueryExpOnChipECCState(static_cast<int>(b)) != 0) {
      bDisable_RG = 1;
      Post("Disable RG as On-Chip ECC enabled.\n");
      break;
    }
  }
  if (dies > 1) {
    bDisable_RG = 1;
    Post("Disable RG as Multi-Dies not supported yet\n");
  }
  if (api->SFValueGet("Disable Rushgate", &v) && v != 0) {
    bDisable_RG = 1;
    Post("Disable RG as special feature disabled it\n");
  }
  // Asked last because the answer depends on bDisable_RG, which the checks above have just
  // settled. The warnings appear only if Rushgate will really be offered.
  if (IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr)) {
    Post("WARNNING: Rushgate can't fully support checking BB mark within data file\n");
    Post("Rushgate can be disabled via speical feature [Disable Rushgate]\n");
  }

  // 26. Extra ID bytes.
  if (api->SFValueGet("extra ID: check extra IDs", &v)) m_ExtraIDCount = (v >= 1 && v <= kMaxExtraIds) ? v : 0;
  // A count outside 1 to kMaxExtraIds was turned into 0 above, which disables the extra check
  // altogether instead of limiting it to the maximum.
  if (m_ExtraIDCount > 0) {
    char line[160];
    int n = std::snprintf(line, sizeof line, "check #%d extra IDs: ", static_cast<int>(m_ExtraIDCount));
    for (uint32_t i = 0; i < m_ExtraIDCount; ++i) {
      char key[48];
      // The setting names count from 1 while the array counts from 0, so m_ExtraID[0] comes from
      // "extra ID: 1th ID value". The spelling is part of the key and must stay as it is.
      std::snprintf(key, sizeof key, "extra ID: %dth ID value", static_cast<int>(i + 1));
      uint32_t id = 0xFFFF;
      api->SFValueGet(key, &id);
      m_ExtraID[i] = static_cast<uint16_t>(id);
      // snprintf returns the length the text would have needed, so n can grow past the buffer.
      // This test then stops further appending and keeps the remaining size from wrapping around.
      // The log line is cut short, but all IDs are still stored.
      if (n > 0 && static_cast<size_t>(n) < sizeof line)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "_0x%X", m_ExtraID[i]);
    }
    m_pProgAPI->EventLogPost(line);
  }
}
