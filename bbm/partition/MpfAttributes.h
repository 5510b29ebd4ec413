// The 256-partition classes with a fourth key per partition ("QMP Partition
// N Attribute") spread over a per-block table: the partition arrays on the
// runtime heap, the bad counts and maps in host memory. A configuration of
// the partition core (MpfCore.h).
#pragma once
#include <cstdint>

#include "bbm/partition/MpfCore.h"

namespace mpf {

struct MpfAttributeMembers {
  static constexpr uint32_t kMax = 256;
  uint32_t* m_pdwPartStart = nullptr;  // runtime heap, kMax entries each
  uint32_t* m_pdwPartEnd = nullptr;
  uint32_t* m_pdwPartAttribute = nullptr;
  uint32_t* m_pdwPartLength = nullptr;
  uint32_t* m_pdwPartSize = nullptr;
  uint32_t* m_pdwBlockAttribute = nullptr;                   // runtime heap, one per device block
  uint32_t* m_pdwPartBadCnt[BadBlockMgr::MAX_SOCKET_NUM]{};  // host memory, at least kMax entries
  uint32_t m_dwPad[kMax]{};
  uint32_t* m_dwBlockMap[BadBlockMgr::MAX_SOCKET_NUM]{};
  BadBlockMgr::SpecialBBmark* m_pSpecialBBmark = nullptr;  // these classes offer no mark table
  uint32_t m_dwAttributeBlocks = 0;                        // entries of m_pdwBlockAttribute

  bool IsPartitionUsed(uint32_t n) const { return m_pdwPartStart[n] != kUnused; }
  // The attribute of a logical block; the default outside the device.
  uint32_t BlockAttribute(uint32_t blk) const;
  PartitionView View();
};

// Initialize, BadBlockMgr::Initialize included: the arrays (545 naming a
// refused one), the four keys of every partition, `accepted` (when given)
// refusing an attribute with 553 `refusal`, the table checks, the per-block
// attributes (a partition's blocks take its attribute unless it is
// 0xFFFFFFFF), the gap map, the maps and bad counts.
struct AttributeRule {
  uint32_t defaultAttribute;
  bool (*accepted)(uint32_t attribute);
  const char* refusal;
};
void SetUpAttributes(BadBlockMgr& s, const MpfPolicy& policy, MpfAttributeMembers& m, const AttributeRule& rule);
// The destructor's part: the runtime-heap arrays, then the maps and counts.
void ReleaseAttributes(BadBlockMgr& s, MpfAttributeMembers& m);

}  // namespace mpf
