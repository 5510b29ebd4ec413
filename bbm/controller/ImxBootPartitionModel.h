// The i.MX28 / i.MX6 boot partition family: up to sixteen partitions from the "QMP
// Partition N Start/End/Length" settings below which lie the boot ROM's FCB blocks
// (0 .. "iMX FCB Copies" - 1) and DBBT blocks (up to "iMX FW Starting Block #"). Per
// socket: partition 1 (and 2 with DBBT creation on) block for block, the others skip
// the socket's bad blocks; the image's FCB checked; boot-area blocks bad on a socket
// left unprogrammed there; with "iMX DBBT Create?" a DBBT header and table page of the
// socket's bad blocks in every DBBT block; an optional chip-ID page; the DBBT read back
// from programmed parts (bbm/format/ImxBootStructures for every structure).
//
// A scheme class is this model with an ImxBootPolicy: its DBBT form and encoder, where
// the DBBT pages go, which FCB pages are checked, its keys and texts.
//
// Beyond the boot ROM's structures the model keeps the maps safe: blocks Start + Length
// .. End of a skip-mapped partition are left out of the program map, a listed bad block
// of a block-for-block partition gets no data on that socket, a chip-ID block must lie
// in the device, a partition with a Start needs its End, the DBBT's last partition must
// be one of the sixteen, and a socket whose DBBT would not fit chunk 0 (126 entries)
// fails alone.
#pragma once
#include <cstdint>

#include "bbm/controller/BCH_ECC_IMX.h"
#include "bbm/controller/ImxBch8Parallel.h"
#include "bbm/controller/QmpPartitions.h"
#include "bbm/format/ImxBootStructures.h"
#include "bbm/partition/BBMgr_Qualcomm.h"

struct ImxBootTexts {
  FmtInts<5> signatureFound;  // chip-ID block, signature bytes 0, 1, 2, 30
  Fmt<> malloc;
  Fmt<> imageDbbt;     // the image's DBBT page without "DBBT"
  FmtInts<3> endLine;  // null: none
  Fmt<> end;
  FmtInts<4> startLine;
  Fmt<> start;
  FmtInts<4> lengthLine;
  Fmt<> length;
  Fmt<> overlap;
  FmtInts<1> chipIdEnabled;
  Fmt<> width;
  FmtInts<7> fcbMatched;
  FmtInts<5> fcbMismatch;
  FmtInts<3> fcbSed;
  FmtInts<2> bootBad;
  FmtInts<5> chipId;
  FmtInts<7> relocated;
  FmtInts<27> cid;
  FmtInts<5> checkSum;
  FmtInts<17> parity;
  FmtInts<2> notEnoughGood;
  FmtInts<2> notEnough;
  FmtInts<6> ignored;
  Fmt<> tableHead;
  FmtInts<3> mapped;
  FmtInts<2> notUsed;
  FmtInts<18> dbbtAdded;
  Fmt<> dbbtSignature;
  Fmt<> dbbtGeneration;
  FmtInts<3> tableQuery;
  FmtInts<3> searching0;
  FmtInts<3> searching;
  FmtInts<10> dutLine;
  FmtInts<3> tableFound;
  FmtInts<6> tablesHere;  // socket number, k, count, block, entry bytes 0 and 1 (the texts show byte 0)
  FmtInts<3> mixed;
  Fmt<> wrongBlock;
  Fmt<> flexmemcpy;
};
extern const ImxBootTexts kImxBootTexts;  // the plain spellings

struct ImxBootKeys {
  const char* debug;
  const char* fwStart;
  const char* markOffset;
  const char* markMasks;
};
extern const ImxBootKeys kImxBootKeys;

struct ImxBootPolicy {
  const ImxBootTexts* texts;
  const ImxBootKeys* keys;
  Fmt<const char*, const char*, int, int, int, int, int, int, int>
      builtLine;           // build date, time, FW block, FCB copies, DBBT copies, create, chip-ID, its block, level
  const char* ctorLine;    // null: none
  FmtInts<1> dtorLine;     // the encoder's release mask
  FmtInts<2> loadingLine;  // page bytes, image offset
  FmtInts<1> tookLine;     // milliseconds
  imxboot::DbbtForm form;
  bool bch16;                // the BCH-16 layout and codec; else BCH-8 by the parallel block
  bool startPage;            // "iMX DBBT Starting Page #": the image DBBT page and the DBBT pages
                             // in every boot-area block at that page (and 4 on); FCB check on
                             // page 0 of every FCB block
  bool attributes;           // "QMP Partition N Attribute" required
  bool endAsRead;            // an End beyond the device refused as it is read, no line
  uint32_t tableQueryLevel;  // the TableQuery line above this level
  uint32_t tablesHereLevel;  // the "Tables here" lines above this level
};

class ImxBootPartitionModel : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t kParts = qmp::kParts;
  static constexpr uint32_t kMarkEntries = 64;
  static constexpr uint32_t kTablePages = 25;

  ImxBootPartitionModel(const BB_SCHEME_PARAMS& p, const char* unitFile, const ImxBootPolicy& policy);
  ~ImxBootPartitionModel() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  SpecialBBmark* GetSpecialBBmark() override;
  int GetNumBlocksPreProg() override;
  int BBMDisturbBlankCheck() override;
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
  int BB_TableGetNumPages() override;
  int BB_GetBadBlockInfo(uint8_t* info) override;

  void MapBlocks();
  void CreateDBBTPage();
  uint32_t ComputeCheckSum_IMX28(const uint8_t* buffer, uint8_t* out, int start, int count) const;
  void PrintPartitionTable(int dut, int n);
  void PrintMappedBlocks(int dut);
  bool IsPartitionUsed(uint32_t n) const { return m_dwPartStart[n] != 0xFFFFFFFFu; }
  static void SwapEndianBuff(uint8_t* buffer, uint32_t bytes);
  void Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t width);

  uint32_t m_dwPartStart[kParts];
  uint32_t m_dwPartEnd[kParts];
  uint32_t m_dwPartLength[kParts];
  uint32_t m_dwPartSize[kParts];
  uint32_t m_dwPartAttribute[kParts];
  uint32_t m_dwPartBadCnt[MAX_SOCKET_NUM][kParts];
  SpecialBBmark* m_pSpecialBBmark;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  const char* m_pszLengthKey[kParts];
  const char* m_pszStartKey[kParts];
  const char* m_pszEndKey[kParts];

 private:
  bool IdentityPartition(uint32_t j) const { return j == 0 || (j == 1 && m_dwDbbtCreate != 0); }
  void ReadSettings();
  void ReadPartitions();
  void CheckPartition(uint32_t n);
  void BuildMarkTable();
  uint32_t DbbtCount(uint32_t d) const;
  void Encode(const uint8_t* message, size_t bytes, uint8_t* parity);
  imxboot::GpmiLayout Layout() const;
  imxboot::ChunkEncoder Encoder();
  void SelfTest();
  void PerSocket(DATA_MODE_E& mode, uint8_t** ptr) const;
  void FcbCheck(uint32_t blk, uint32_t page, const uint8_t* image);
  void ChipIdPages(uint32_t blk, uint32_t page, const uint8_t* image, DATA_MODE_E& mode, uint8_t** ptr);
  uint8_t* Alloc(uint32_t bytes, uint16_t line);
  bool Level(uint32_t above) const { return m_dwDebugLevel > above; }

  const ImxBootPolicy& m_policy;
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
  uint8_t* m_pDbbtHeader[MAX_SOCKET_NUM];
  uint8_t* m_pDbbtTable[MAX_SOCKET_NUM];
  uint8_t* m_pImageDbbt;
  int32_t m_nHeadersFound;
  uint8_t* m_pBadInfo;
  bool m_bHeaderSeen[MAX_SOCKET_NUM];
  bool m_bTableSeen[MAX_SOCKET_NUM];
  uint32_t m_dwDbbtCount[MAX_SOCKET_NUM];
  uint32_t m_dwDbbtPages[MAX_SOCKET_NUM];
  uint32_t m_num_partitions;
  uint32_t m_dwBbtEnabled;
  uint32_t m_dwFwStart;
  uint32_t m_dwFcbCopies;
  uint32_t m_dwDbbtCreate;
  uint32_t m_dwDbbtCopies;
  uint32_t m_dwDbbtStartPage;
  uint32_t m_dwDbbtLastPart;
  uint32_t m_dwDbbtLastBlock;
  uint32_t m_dwChipIdProg;
  uint32_t m_dwChipIdBlock;
  uint8_t m_signature[imxboot::kIdentityBytes];
  ImxBch8Parallel m_bch8;
  BCH_ECC_IMX m_bch16;
  uint32_t m_dwDebugLevel;
  char m_szMsg[100];  // unused: lines are formatted by EventLogF
  uint32_t once;
  uint32_t programming;
};
