// The partition model of the "Generic MPF NFC BBT" family: up to sixteen partitions
// from the "QMP Partition N Start/End/Length" settings (required, N = 1 .. 16, Start
// 0xFFFFFFFF = unused), each checked as it is read (End at or beyond the device, End
// before Start, Length above the size, Start not above the previous End); per-partition
// skipping of each socket's bad blocks; and, with "BBT Enabled" 0 (or absent), a Linux
// MTD bad-block table in page 0 of logical blocks N - 1 (main, "Bbt0") and N - 2
// (mirror, "1tbB"), which an earlier job's table can be read back from.
//
// With the table on, the last used partition must end at block N - 1 and hold at
// least two data blocks; its selected logical blocks (End down to End - Length + 1)
// take the socket's good blocks of the partition from End downwards, never below
// Start, so the tables sit on the two topmost good blocks. Its other logical blocks
// continue the same walk; a block without a good block left has none (kNoBlock).
//
// A scheme class is this model with an NfcBbtPolicy: its texts, the table page layout
// and the sector code. The table map: 2 bits per block, block 4t + j in bits 2j, 2j+1 of
// table byte t (11 good, 00 bad), table byte t stored at page offset
// t + sectorSpare * (t / sectorData).
#pragma once
#include <cstdint>

#include "bbm/partition/BBMgr_Qualcomm.h"

struct NfcBbtPolicy {
  const char* builtLine;  // build date, time, "BBT Enabled", debug level
  const char* dtorLine;
  const char* lineTag;  // "GMPF_NFC_BBT_ECC": the read-back lines' prefix
  // Table page layout.
  uint32_t sectorData;     // data bytes per sector
  uint32_t sectorBytes;    // sector stride (data + spare)
  uint32_t sectors;        // sectors coded per page
  uint32_t patternOffset;  // "Bbt0" / "1tbB", the version and two 0xFF bytes
  uint32_t codeOffset;     // sector byte of the code
  uint32_t codeBytes;
  // The code of the sector at page + offset: codeBytes bytes into code.
  void (*sectorCode)(const uint8_t* page, uint8_t* code, int offset);
  // The code of the freshly patterned sector 0 of the main and the mirror page.
  const uint8_t* mainCode;
  const uint8_t* mirrorCode;
  uint32_t capacityBlocks;  // largest device the map holds
};

class NfcBbtPartitionModel : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t kParts = 16;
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

 private:
  void ReadPartitions();
  void CheckTableArea();
  void SelectBlocks();
  void BuildMarkTable();
  void BuildTablePage(uint32_t dut, uint32_t blk);
  uint8_t* Alloc(uint32_t bytes, uint16_t line);

  const NfcBbtPolicy& m_policy;
};
