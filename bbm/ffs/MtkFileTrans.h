// The file-trans and FDM 4.5 schemes (99, 157) on the MediaTek core: sixteen
// partitions from "MTK Partition N ..." (N from 1), the code area before the
// first partition with CodeFlag 0 (skipped from block 0, or in FOTA mode
// packed from the third partition with reserved blocks), that partition the
// file-system area of 256-block regions placed by the image's placement
// table, and the loader pages: boot table, partition list or super block
// pages, block lists and region headers, each with its MediaTek spare code.
#pragma once
#include "bbm/ffs/MtkCore.h"
#include "bbm/format/MtkFdmLayout.h"
#include "bbm/partition/BBMgr_Qualcomm.h"

struct MtkFileTransPolicy {
  bool fdm45;  // five keys (MRFlag, Max blocks), "Version" and "Feature set"
};

class MtkFileTrans : public BBMgr_Qualcomm {
 public:
  MtkFileTrans(const BB_SCHEME_PARAMS& p, const char* unitFile, const MtkFileTransPolicy& policy)
      : BBMgr_Qualcomm(p, unitFile), m_policy(policy) {}
  ~MtkFileTrans() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  // Builds the four maps; true when a socket report asked to stop.
  bool MapBlocks();

  uint32_t m_dwPartStart[16]{};
  uint32_t m_dwPartSize[16]{};
  uint32_t m_dwPartCodeFlag[16]{};
  uint32_t m_dwPartMFlag[16]{};      // file-trans: tag and block lists; FS: L
  uint32_t m_dwPartMRFlag[16]{};     // FDM 4.5: 1 "ENFB", 2 "RESB"
  uint32_t m_dwPartMaxBlocks[16]{};  // FDM 4.5: reserve of a code partition; FS: L
  uint32_t m_Codepart_num = 0;
  uint32_t m_FS_Start = 0;
  uint32_t m_region_num = 0;
  uint32_t m_logical_blk_num = 0;
  uint8_t m_bFSValid = 0;
  uint32_t m_Version = 0;
  uint32_t m_Feature = 0;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM]{};
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM]{};
  uint32_t* m_BadBlksInRegion[MAX_SOCKET_NUM]{};

 private:
  bool Fota() const { return m_policy.fdm45 && (m_Feature & 1u) == 0; }
  uint32_t Tag(uint32_t k) const { return m_policy.fdm45 ? m_dwPartMRFlag[k] : m_dwPartMFlag[k]; }
  bool Used(uint32_t k) const { return m_dwPartStart[k] != mtk::kUnused && m_dwPartStart[k] < m_dev_blocks; }
  void ReadTable();
  void Validate();
  void Select();
  mtk::CodePlan Plan() const;
  mtk::FsPlan Fs() const;
  // The generated page kind of (blk, page), 0 for image data.
  enum class Kind : uint8_t { kImage, kBoot, kList, kBlockList, kRegion, kSuper, kSpace, kTag };
  Kind KindOf(uint32_t blk, uint32_t page, uint32_t& part) const;
  void Build(uint32_t dut, Kind kind, uint32_t blk, uint32_t page, uint32_t part);
  void PutList(uint32_t dut, uint8_t* main, uint32_t first, uint32_t countValue, uint32_t countBytes);

  MtkFileTransPolicy m_policy;
  uint32_t* m_placement = nullptr;  // the image's L placement values
  uint8_t* m_selected = nullptr;    // programmed blocks
  uint8_t* m_seen = nullptr;        // physical blocks taken, per socket check
  bool m_failed[MAX_SOCKET_NUM]{};
};
