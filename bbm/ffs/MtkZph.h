// The ZPH schemes (178, 185) on the MediaTek core: "Max Partitions"
// partitions from "MTK Partition %d ..." (from 0) with attribute bits, a
// code-area layout by "Feature set" bits 0-1 (3: skip and a partition list;
// 2: skip, then packed, with the super block pages; 1: skip, a 5-block shift
// from partition 3, packed, the extended header and FS partitions by bit 2),
// header blocks 0 .. Start_0 - 1 never programmed, and the file system in
// one of two forms: FMD4 (256-block regions placed by the image's map
// table, as 99) or FMD5 (the image's regions with their own block tables,
// bad data blocks replaced from reserved entries of their group, the
// mapping-table pages patched per socket). Generated pages carry the
// MediaTek spare codes by "ECC Version".
#pragma once
#include "bbm/ffs/MtkCore.h"
#include "bbm/format/MtkFdmLayout.h"
#include "bbm/partition/BBMgr_Qualcomm.h"

struct MtkZphPolicy {
  bool v306;  // B-Image and rotated partitions, the header built per page, records cleared per device set
};

using MtkFmd5Region = mtk::Fmd5Region;

struct MtkRemapBlk {
  uint32_t log_blk_num;
  uint32_t mapping_table_size;
};

class MtkZph : public BBMgr_Qualcomm {
 public:
  MtkZph(const BB_SCHEME_PARAMS& p, const char* unitFile, const MtkZphPolicy& policy)
      : BBMgr_Qualcomm(p, unitFile), m_policy(policy) {}
  ~MtkZph() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  bool FMD4MapBlocks();
  bool FMD5MapBlocks();
  void MakeExHeaderPage();

  uint32_t m_FMD_Version = 0;
  uint32_t m_ECC_Version = 0;
  uint32_t m_Feature = 0;
  uint32_t m_Map_Table_Offset = 0;
  uint32_t m_ex_header0 = 0;
  uint32_t m_ex_header1 = 0;
  uint32_t m_ex_addr = 0;
  uint32_t m_FS_Start_L = 0;
  uint32_t m_FS_Start_P = 0;
  uint32_t m_FS_Phys_Blocks = 0;
  uint32_t m_region_num = 0;
  uint32_t m_dwPartitionStartBlock[16]{};
  uint32_t m_dwPartitionSize[16]{};
  uint32_t m_dwPartitionAttribute[16]{};
  uint32_t m_dwPartitionMaxblocks[16]{};
  uint32_t m_num_partitions = 0;  // P_n
  uint32_t m_num_code_partitions = 0;
  uint32_t m_num_fs_partitions = 0;
  uint8_t m_bFSValid = 0;
  uint32_t m_logical_blk_num = 0;
  int32_t m_uImageIdx = -1;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM]{};
  uint32_t* m_dwMapTableIndex[MAX_SOCKET_NUM]{};
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM]{};
  uint8_t* m_pattern_data = nullptr;
  uint8_t* m_pExHeader[MAX_SOCKET_NUM]{};
  uint8_t* m_pExHeaderScratch = nullptr;
  uint32_t* m_BadBlksInRegion[MAX_SOCKET_NUM]{};
  uint8_t* m_ReplaceRecords[MAX_SOCKET_NUM]{};
  MtkRemapBlk* m_logical_remap_blk = nullptr;

 protected:
  void NewDevicesNotifyRecords();

 private:
  uint32_t Lf() const { return m_Feature & 3u; }
  bool Fmd5() const { return m_FMD_Version == 0x500; }
  bool Attr(uint32_t k, uint32_t bit) const { return k < 16 && (m_dwPartitionAttribute[k] & bit) != 0; }
  bool Used(uint32_t k) const {
    return k < m_num_partitions && m_dwPartitionStartBlock[k] != mtk::kUnused &&
           m_dwPartitionStartBlock[k] < m_dev_blocks;
  }
  uint32_t Start(uint32_t k) const { return k < 16 ? m_dwPartitionStartBlock[k] : mtk::kUnused; }
  uint32_t LastOf(uint32_t k) const { return m_dwPartitionStartBlock[k] + m_dwPartitionSize[k] - 1; }
  uint32_t ImageU32(const uint8_t* p) const;
  void ReadMain(uint64_t mainOffset, uint8_t* dst, uint32_t n, const char* what);
  void ReadSettings();
  void Validate();
  void ReadFmd4();
  void ReadFmd5();
  void Select();
  mtk::CodePlan Plan() const;
  mtk::FsPlan Fs() const;
  uint32_t X(uint32_t dut, uint64_t b) const;
  uint32_t Limit() const;
  bool UPresent() const { return m_uImageIdx > 0 && static_cast<uint32_t>(m_uImageIdx) < Limit(); }
  bool Finish(uint32_t dut, mtk::Served served, bool& stop);
  mtk::Served MapFmd5Fs(uint32_t dut);
  void PrepareExHeader(uint32_t dut, uint8_t* hdr, bool wholeFromImage);
  enum class Kind : uint8_t { kImage, kBoot, kList, kSuper, kSpace, kBlockList, kExHeader, kRegion, kMapTable };
  Kind KindOf(uint32_t blk, uint32_t page, uint32_t& arg) const;
  void Build(uint32_t dut, Kind kind, uint32_t blk, uint32_t page, uint32_t arg);
  void PutList(uint32_t dut, uint8_t* main);
  void PutSpace(uint32_t dut, uint8_t* main);
  void PutBlockLists(uint32_t dut, uint8_t* main, uint32_t blk, uint32_t page);
  void PutExHeader(uint32_t dut, uint8_t* main, uint32_t blk, uint32_t page);
  void PutMapTable(uint32_t dut, uint8_t* main, uint32_t page, uint32_t region);
  bool ListPage(uint32_t k, uint32_t page, uint32_t& listPage) const;

  MtkZphPolicy m_policy;
  uint32_t* m_placement = nullptr;  // FMD4: the L map-table values
  uint32_t* m_mapTable = nullptr;   // FMD5: the code map table's entries
  uint32_t m_mapEntries = 0;
  MtkFmd5Region* m_regions = nullptr;
  uint8_t* m_selected = nullptr;
  uint8_t* m_seen = nullptr;
  uint32_t m_recordCount[MAX_SOCKET_NUM]{};
  bool m_failed[MAX_SOCKET_NUM]{};
};
