// Scheme 116: the sixteen partitions of scheme 26, with the program map made
// by selecting each partition's data and a fixed mark for small pages. Base
// of schemes 114 and 129 and of controller-layout schemes.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"

class BBMgr_GenericMPF : public mpf::MpfScheme<BBMgr_GenericMPF, BBMgr_Qualcomm> {
 public:
  static const mpf::MpfSpec& kSpec;

  explicit BBMgr_GenericMPF(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_GenericMPF"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GenericMPF>(p); }

  int Initialize() override;
  int HasSpecialBBmark() override;  // small pages only
  ~BBMgr_GenericMPF() override;

  void MapBlocks();
  bool IsPartitionUsed(uint32_t n) const { return m_dwPartStart[n] != mpf::kUnused; }
  mpf::PartitionView View();

  uint32_t m_dwPartStart[16];
  uint32_t m_dwPartEnd[16];
  uint32_t m_dwPartLength[16];
  uint32_t m_dwPartSize[16];
  uint32_t m_dwPartBadCnt[MAX_SOCKET_NUM][16];
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  SpecialBBmark* m_pSpecialBBmark;
  const char* m_pszStartKey[16];
  const char* m_pszEndKey[16];
  const char* m_pszLengthKey[16];
};
