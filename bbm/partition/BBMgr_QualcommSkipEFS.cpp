// Scheme 43 "Qualcomm MSM EFS Skip": the layout of scheme 9 with the image
// blocks between the two areas walked on from the boot data into the
// padding, so that erase covers the padding; those that would reach the
// device FS start are taken out of the erase map.
#include <algorithm>

#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/EfsLayout.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

class BBMgr_QualcommSkipEFS : public BBMgr_Qualcomm, public efs::EfsMembers {
 public:
  explicit BBMgr_QualcommSkipEFS(const BB_SCHEME_PARAMS& p)
      : BBMgr_Qualcomm(p, BBM_SRC_FILE("BBMgr_QualcommSkipEFS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QualcommSkipEFS>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    efs::SetUp(*this, *this);
    return 0;
  }
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { efs::Translate(*this, *this, log, phys); }
  bool BadBlocksReadNotify() override {
    // The erase map is the host's, shared by every socket: this set starts
    // from what the last one took out.
    if (m_dwEraseOffFirst < m_dwEraseOffEnd) {
      for (uint32_t b = m_dwEraseOffFirst; b < m_dwEraseOffEnd; ++b)
        m_flashapi_p->SectorSelectSet(SECTOR_MAP_ERASE, b, 1);
      m_flashapi_p->SectorMapCommit();
      m_dwEraseOffFirst = m_dwEraseOffEnd = 0;
    }
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) efs::PaddingCheck(*this, *this, i, stop);
    return stop || MapBlocks();
  }
  int HasSpecialBBmark() override { return 0; }
  ~BBMgr_QualcommSkipEFS() override {
    platform::kernel::DebugPrintf("BBMgr_QualcommSkipEFS: dtor\n");
    efs::Release(*this, *this);
  }

  bool MapBlocks() {
    const bool stop = efs::MapBlocks(*this, *this, efs::Gap::kPadding);
    EraseMapCut();
    return stop;
  }

  // Image blocks First ... End - 1 this set took out of the erase map.
  uint32_t m_dwEraseOffFirst = 0;
  uint32_t m_dwEraseOffEnd = 0;

 private:
  // The gap blocks that would reach the device FS start on some socket leave
  // the erase map, which the full-device erase reads by block number, except
  // where an active socket's boot data lies: that block must be erased there.
  void EraseMapCut() {
    const uint32_t end = std::min({m_dwEfsImageStart, m_dev_blocks, NumBlocksProgGet()});
    const uint32_t boot = std::min(m_dwBootCodeSize, end);
    uint32_t first = end;
    uint32_t keep = 0;
    const uint16_t active = ::ActiveDUTMaskGet();
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint32_t* map = m_dwBlockMap[i];
      if (map == nullptr) continue;
      for (uint32_t k = boot; k < first; ++k) {
        if (map[k] != kNoBlock) continue;
        first = k;
        break;
      }
      if ((active & (1u << i)) == 0) continue;
      for (uint32_t k = 0; k < boot; ++k) {
        if (map[k] != kNoBlock) keep = std::max(keep, map[k] + 1);
      }
    }
    first = std::max(first, keep);
    if (first >= end) return;
    for (uint32_t b = first; b < end; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_ERASE, b, 0);
    m_flashapi_p->SectorMapCommit();
    m_dwEraseOffFirst = first;
    m_dwEraseOffEnd = end;
  }
};

BBM_REGISTER_CLASS(43, "BBMgr_QualcommSkipEFS", BBMgr_QualcommSkipEFS)
