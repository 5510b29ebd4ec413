// The partition model of the "Generic MPF NFC BBT" family: up to sixteen partitions
// from the "QMP Partition N Start/End/Length" settings (required, N = 1 .. 16, Start
// 0xFFFFFFFF = unused), each checked as it is read (End at or beyond the device, End
// before Start, Length above the size, Start not above the previous End); per-partition
// skipping of each socket's bad blocks; and, with "BBT Enabled" 0 (or absent), a Linux
// MTD bad-block table in page 0 of logical blocks N - 1 (main, "Bbt0") and N - 2
// (mirror, "1tbB"), which an earlier job's table can be read back from.
//
// With the table on, the last used partition must end at block N - 1 and hold the
// table blocks (Length >= 2; Size >= 4 for the four-block placement); its logical
// blocks take the socket's good blocks of the partition from End downwards, never below
// Start, so the tables sit on the two topmost good blocks and no logical block shares a
// physical one. A block without a good block left has none (kNoBlock).
//
// A scheme class is this model with an NfcBbtPolicy: its texts, the table page layout
// and the sector code. The table map: 2 bits per block, block 4t + j in bits 2j, 2j+1 of
// table byte t (11 good, 00 bad), table byte t stored at page offset
// t + sectorSpare * (t / sectorData).
#pragma once
#include <cstdint>

#include "bbm/controller/QmpPartitions.h"
#include "bbm/partition/BBMgr_Qualcomm.h"

struct NfcBbtPolicy {
  // Where the table partition's logical blocks go.
  enum class Placement : uint8_t {
    kLengthFromEnd,  // its Length top logical blocks are selected
    kFourFromEnd,    // End .. End - 3 are selected, whatever its Length; a drift of more
                     // than four blocks, or fewer than four placed, fails the socket
    kReservedFour,   // every partition skips from its Start and must end below N - 4;
                     // logical N - 1 and N - 2 go to the two highest good blocks of
                     // N - 4 .. N - 1, a socket with fewer fails
  };
  // Which spare item codes the special-mark table holds.
  enum class Marks : uint8_t {
    kTrio,        // x8 item 0 (5 on 512-byte pages) code 3; x16 item 0 (and 5 on 256-word
                  // pages) code 1, or 3 / 5 by "Bad Block Mark Masks"; plus the
                  // "Bad Block Marker Offset" item when "Special BB Mark Valid"
    kOffsetOnly,  // the default item and the "Bad Block Marker Offset" item (bytes; x16
                  // counts words): code 3 on x8, 1 on x16
  };

  // Diagnostic lines (formats; the arguments as the 220 forms take them).
  struct Texts {
    FmtInts<6> adding;                // socket, N - block, bad block, byte offset, new value, b mod 4
    FmtInts<4> added;                 // block, page, bytes 512 and 513 of pointer 0
    FmtInts<3> searching;             // index, block, main words
    FmtInts<8> hello;                 // DUT, block, index, main words, active mask, DUT, bytes 512, 513
    FmtInts<3> signature;             // socket, block, index
    FmtInts<4> ownBlock;              // socket, block, index, sector offset of the entry
    FmtInts<4> pageLine;              // block, page, page bytes, "BBT Enabled"; null: none
    FmtInts<2> mapped;                // socket, physical block of logical N - 1 (kLengthFromEnd); null: none
    FmtInts<3> tooMany;               // bad count, partition index, socket number
    FmtInts<3> mappedFour = nullptr;  // socket, logical, physical (kFourFromEnd); null: none
  };
  Texts texts;
  Fmt<const char*, const char*, int, int> builtLine;  // build date, time, "BBT Enabled", debug level; null: none
  const char* dtorLine;
  // "BBT Enabled" and "Debug Messages in Eventlog" are read; without them the table is
  // always written and the diagnostics go to the debug output.
  bool settings;
  Placement placement;
  Marks marks;
  bool prePrograms;         // block N - 1 is pre-programmed
  bool printsTables;        // partition tables and mapped blocks posted after mapping
  bool imageInTableBlocks;  // pages 1 .. of the table blocks carry image data (else 0xFF)
  bool swapByHardware;      // x16: swapped after the code unless HWFeatureGet(8); else before
  Fmt<> lengthText;         // Length above the partition's size
  FmtInts<2> overflowText;  // partition index from 0, socket number
  Fmt<> widthText;          // neither 8- nor 16-bit part
  const char* endAssert;
  // Table page layout.
  uint32_t sectorData;     // data bytes per sector
  uint32_t sectorBytes;    // sector stride (data + spare)
  uint32_t sectors;        // sectors coded per page; 0: those the map reaches
  uint32_t patternOffset;  // "Bbt0" / "1tbB", the version and two 0xFF bytes
  uint32_t codeOffset;     // sector byte of the code
  uint32_t codeBytes;
  void (*sectorCode)(const uint8_t* page, uint8_t* code, int offset);
  // The code of the sector at page + offset: codeBytes bytes into code; null: no code.
  // The code of the freshly patterned sector 0 of the main and the mirror page (null:
  // no self-check).
  const uint8_t* mainCode;
  const uint8_t* mirrorCode;
  uint32_t capacityBlocks;  // largest device the map holds

  // Options of the later members (their defaults keep the forms above).
  // "Debug Messages in Eventlog" taken as read: 0 silences the level-1 lines.
  bool levelAsRead = false;
  // Earlier jobs' tables are read back (else every analysis answers 0).
  bool readsBack = true;
  // pageLine is posted for page 0 of the two top blocks with the table off too;
  // its fourth argument is "BBT Enabled".
  bool pageLineAlways = false;
  // Code k at page byte codeOffset + k * codeStride (0: sector byte codeOffset).
  uint32_t codeStride = 0;
  // Per-chunk check line after each code (page bytes 0 .. 3, code bytes 0 .. 2);
  // null: the sector lines.
  FmtInts<7> chunkLine = nullptr;
  // The only main-area size the layout serves (0: any).
  uint32_t mainBytes = 0;
  // Nothing is read at set-up: "BBT Enabled" is taken as 0 and the level is 0 until
  // "Debug Messages in Eventlog" is read, as read, at the start of each mapping (and by
  // the member after it and in its read-back).
  bool levelLate = false;
  // The map fills the first quarter Q (main words / 4) of the main area: room for 4Q
  // blocks (capacityBlocks unused).
  bool quarterMap = false;
  // The last used partition's image blocks run to its End, so that its Length reaches
  // the table in logical N - 1 (kLengthFromEnd, one table block).
  bool lengthFillsLast = false;
  // Bad blocks that keep their own number get the "Blocks mapped %d --> %d" line too.
  bool mappedLineAlways = false;
  // A read table that lists its own block: that block is re-selected for erase and
  // program (else only the ownBlock line, no map changes), the line at this level.
  bool ownBlockSelects = true;
  uint32_t ownBlockLevel = 2;
  uint32_t addingLevel = 2;  // level of the adding line
  // The table page starts as the image's page: the socket's entries cleared and the
  // codes computed anew, no pattern, version or self-check of the scheme's own.
  bool fromImage = false;
  // After each coded sector, at level 1 (DUT index, sector, ten code bytes); replaces
  // the check lines.
  FmtInts<12> rowLine = nullptr;
  // The check lines of sectors 0 .. 3 with the code bytes only (null entry: none) at
  // checkLevels; null: the block-naming forms.
  const FmtInts<9>* checkLines = nullptr;
  const uint32_t* checkLevels = nullptr;
  // The self-check line with the code bytes only (null: the block-naming form).
  FmtInts<9> sanityLine = nullptr;
  // The partition-table lines only at a nonzero level.
  bool tablesNeedLevel = false;
  // With the table on, a job without a used partition, or whose part's image blocks do
  // not reach block N - 1 (the engine reaches the table pages only through the host's
  // window, which ends there; a short data file is no reason), is refused (553) instead
  // of writing no table.
  bool tableJobChecked = false;
};

// The later members' table (no read-back, no pre-programming, the level as read, a
// contiguous map from byte 0, the pattern and the 3-byte chunk codes where the
// controller keeps them): what differs between them.
struct NfcBbtLaterLayout {
  Fmt<const char*, const char*, int, int> builtLine;
  const char* dtorLine;
  uint32_t patternOffset;
  uint32_t codeOffset;                                                // code of 512-byte chunk j at codeOffset + 3j
  uint32_t chunks;                                                    // chunks coded
  void (*chunkCode)(const uint8_t* page, uint8_t* code, int offset);  // null: no code
  bool swapByHardware;
  uint32_t mainBytes;
};
NfcBbtPolicy NfcBbtLaterPolicy(const NfcBbtLaterLayout& layout);

// The i.MX NFC Reed-Solomon code (stored bytes) of a clean table's sector 0: all 0xFF
// but the main's or the mirror's pattern, version 01 and FF FF at sector byte 512. The
// members with that sector check their encoder against these before a table is written.
extern const uint8_t kNfcBbtMainSectorCode[9];
extern const uint8_t kNfcBbtMirrorSectorCode[9];

// The family's skip walk of one partition: logical blocks Start .. End onto the socket's
// good blocks from Start up, running on past End (those blocks are not programmed) but
// never past the device (kNoBlock). An End beyond the device raises 32 endAssert, a
// negative Start 32 "assert failed: logBlock>=0"; false then.
bool NfcSkipPartition(const BadBlockMgr& s, uint32_t* map, const BadBlockMgr::BadListView& list, uint32_t start,
                      uint32_t end, const char* endAssert);

class NfcBbtPartitionModel : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t kParts = qmp::kParts;
  static constexpr uint32_t kTablePages = 4;  // page 0 of blocks N - 4 .. N - 1 are read back
  static constexpr uint32_t kMarkEntries = 64;

  NfcBbtPartitionModel(const BB_SCHEME_PARAMS& p, const char* unitFile, const NfcBbtPolicy& policy);
  ~NfcBbtPartitionModel() override;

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
  int GetPreProgBlock(uint32_t index, uint32_t* phys) override;
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
  int BB_TableGetNumPages() override;
  int BB_GetBadBlockInfo(uint8_t* info) override;

  void MapBlocks();
  // Reads "Debug Messages in Eventlog" as it stands (an absent key keeps the level).
  void LevelRead();
  // Merges one read table page (contiguous or sectored map, TableOffset) of DUT d, read
  // from block blk: other listed blocks into the bad-block info; the block itself, when
  // listed, is re-selected (N - 1 for the members with settings) for erase and program.
  void MergeTablePage(uint32_t d, const uint8_t* page, uint32_t blk, int index);
  static const uint8_t kMainPattern[4];    // "Bbt0"
  static const uint8_t kMirrorPattern[4];  // "1tbB"
  bool IsPartitionUsed(uint32_t n) const { return m_dwPartStart[n] != 0xFFFFFFFFu; }
  void PrintPartitionTable(int dut, int n);
  void PrintMappedBlocks(int dut);
  // width 0: the part's; count 0: main + spare items. The read buffer holds one 16-bit
  // item per bus cycle: width 8 takes the low byte of each item, width 16 each item
  // low byte first (the part's byte order).
  void Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t width);
  static void SwapEndianBuff(uint8_t* buffer, uint32_t bytes);

  // Page offset of table byte t.
  uint32_t TableOffset(uint32_t t) const {
    return t + (m_policy.sectorBytes - m_policy.sectorData) * (t / m_policy.sectorData);
  }
  bool TableOn() const { return m_dwBbtEnabled == 0; }

  uint32_t m_dwPartStart[kParts];
  uint32_t m_dwPartEnd[kParts];
  uint32_t m_dwPartLength[kParts];
  uint32_t m_dwPartSize[kParts];
  uint32_t m_dwPartBadCnt[MAX_SOCKET_NUM][kParts];
  SpecialBBmark* m_pSpecialBBmark;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  const char* m_pszLengthKey[kParts];
  const char* m_pszStartKey[kParts];
  const char* m_pszEndKey[kParts];
  uint8_t* m_pTablePage[MAX_SOCKET_NUM];
  int32_t m_nTableFoundPage;
  uint8_t* m_pTableBadInfo;
  uint32_t m_dwTableBlock[MAX_SOCKET_NUM];
  uint32_t m_num_partitions;
  uint32_t m_dwBbtEnabled;
  uint32_t m_dwDebugLevel;
  char m_szMsg[100];  // unused: lines are formatted by EventLogF

 protected:
  // A diagnostic line: the event log for schemes with a debug level, else the debug output.
  void Diag(const char* fmt, ...) const NANDALG_PRINTF(2, 3);
  template <class... A>
  void Diag(const Fmt<A...>& fmt, FmtArg<A>... args) const {
    if (fmt) Diag(fmt.text(), args...);
  }
  // Whether a line of this debug level is written.
  bool Level(uint32_t n) const { return !m_policy.settings || m_dwDebugLevel >= n; }
  const NfcBbtPolicy& m_policy;

 private:
  void ReadPartitions();
  void CheckTableArea();
  void SelectBlocks();
  void BuildMarkTable();
  void BuildTablePage(uint32_t dut, uint32_t blk);
  bool SelfCheck(uint8_t* page, uint32_t blk, const uint8_t* expected);
  void PlaceFourFromEnd(uint32_t dut, uint32_t last);
  void PlaceReserved(uint32_t dut);
  uint8_t* Alloc(uint32_t bytes, uint16_t line);
};
