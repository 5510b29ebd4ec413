/*
 * Builds and releases the arrays behind a 256-partition table whose attributes are spread over a
 * per-block lookup. SetUpAttributes allocates and presets them, reads and checks the table, fills
 * the lookup, then has the partition core apply the program map and allocate the block maps.
 * BlockAttribute answers from that lookup, and ReleaseAttributes undoes the allocations.
 */
#include "bbm/partition/MpfAttributes.h"

#include <new>

#include "AlgorithmTypes.h"

namespace mpf {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MpfAttributes");  // host errors raised here name this file

constexpr uint32_t kSockets = BadBlockMgr::MAX_SOCKET_NUM;

}  // namespace

// Gives 0xFFFFFFFF, not the rule's default attribute, before the lookup exists or for a block past
// its end.
uint32_t MpfAttributeMembers::BlockAttribute(uint32_t blk) const {
  return m_pdwBlockAttribute != nullptr && blk < m_dwAttributeBlocks ? m_pdwBlockAttribute[blk] : kUnused;
}

PartitionView MpfAttributeMembers::View() {
  // Empty until every array is held.
  const bool held = m_pdwPartStart != nullptr && m_pdwPartSize != nullptr && m_pdwPartBadCnt[kSockets - 1] != nullptr;
  // The last socket's counts are allocated after the partition arrays and the other counts, so a
  // set-up that stopped early yields count 0 and the core's partition loops do nothing.
  PartitionView v{held ? kMax : 0, m_pdwPartStart,
                  m_pdwPartEnd,    m_pdwPartLength,
                  m_pdwPartSize,   {m_pdwPartBadCnt[0], m_pdwPartBadCnt[1], m_pdwPartBadCnt[2], m_pdwPartBadCnt[3]},
                  m_dwBlockMap,    0};
  v.attribute = m_pdwPartAttribute;
  return v;
}

void SetUpAttributes(BadBlockMgr& s, const MpfPolicy& policy, MpfAttributeMembers& m, const AttributeRule& rule) {
  struct Array {
    uint32_t** at;
    uint32_t entries;
    const char* text;
  };
  const Array arrays[] = {
      {&m.m_pdwPartStart, MpfAttributeMembers::kMax, "No enough memory m_pdwPartStart"},
      {&m.m_pdwPartEnd, MpfAttributeMembers::kMax, "No enough memory m_pdwPartEnd"},
      {&m.m_pdwPartAttribute, MpfAttributeMembers::kMax, "No enough memory m_pdwPartAttribute"},
      {&m.m_pdwPartLength, MpfAttributeMembers::kMax, "No enough memory m_pdwPartLength"},
      {&m.m_pdwPartSize, MpfAttributeMembers::kMax, "No enough memory m_pdwPartSize"},
      {&m.m_pdwBlockAttribute, s.m_dev_blocks, "No enough memory m_pdwBlockAttribute"},
  };
  for (const Array& a : arrays) {
    if (*a.at == nullptr) *a.at = new (std::nothrow) uint32_t[a.entries];
    if (*a.at == nullptr) {
      s.ErrorF(kFile, TC_NO_MEMORY, __LINE__, "%s", a.text);
      return;
    }
  }
  m.m_dwAttributeBlocks = s.m_dev_blocks;
  // One count per partition, never fewer than the table holds.
  const uint32_t counts = s.m_dev_blocks > MpfAttributeMembers::kMax ? s.m_dev_blocks : MpfAttributeMembers::kMax;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (m.m_pdwPartBadCnt[i] != nullptr) continue;
    m.m_pdwPartBadCnt[i] = static_cast<uint32_t*>(s.m_flashapi_p->MemAlloc(4 * counts));
    if (m.m_pdwPartBadCnt[i] == nullptr) {
      s.ErrorF(kFile, TC_NO_MEMORY, __LINE__, "No enough memory m_pdwPartBadCnt");
      return;
    }
  }
  s.BadBlockMgr::Initialize();
  // The new[] above leaves the entries uninitialised; this preset is what lets a partition with
  // missing optional keys read as unused.
  for (const Array& a : arrays) {
    for (uint32_t k = 0; k < a.entries; ++k)
      (*a.at)[k] = a.at == &m.m_pdwBlockAttribute ? rule.defaultAttribute : kUnused;
  }

  const PartitionView v = m.View();
  ReadTable(s, policy, v);
  if (rule.accepted != nullptr) {
    for (uint32_t n = 0; n < MpfAttributeMembers::kMax; ++n) {
      // Unused partitions are tested too, so the callback must cope with 0xFFFFFFFF, the preset
      // left by a missing optional key.
      if (!rule.accepted(m.m_pdwPartAttribute[n])) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "%s", rule.refusal);
    }
  }
  Validate(s, policy, v);
  // Validated: every used partition lies inside the device.
  for (uint32_t n = 0; n < MpfAttributeMembers::kMax; ++n) {
    if (!m.IsPartitionUsed(n) || m.m_pdwPartAttribute[n] == kUnused) continue;
    // Runs to the inclusive End, not just over the data: Start 10, Length 2, End 14 marks blocks
    // 10 to 14, reserve included.
    for (uint32_t b = m.m_pdwPartStart[n]; b <= m.m_pdwPartEnd[n] && b < s.m_dev_blocks; ++b) {
      m.m_pdwBlockAttribute[b] = m.m_pdwPartAttribute[n];
    }
  }
  ApplyProgramMap(s, policy, v, m.m_dwPad);
  AllocMaps(s, v, policy.mapMemoryText);
}

void ReleaseAttributes(BadBlockMgr& s, MpfAttributeMembers& m) {
  uint32_t** arrays[] = {&m.m_pdwPartStart,  &m.m_pdwPartEnd,  &m.m_pdwPartAttribute,
                         &m.m_pdwPartLength, &m.m_pdwPartSize, &m.m_pdwBlockAttribute};
  // Deleting a null pointer does nothing, so a partly completed set-up can be released, and
  // clearing each pointer allows a repeated call. Host memory goes back through MemFree below,
  // never delete[].
  for (uint32_t** a : arrays) {
    delete[] * a;
    *a = nullptr;
  }
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (m.m_dwBlockMap[i] != nullptr) s.m_flashapi_p->MemFree(m.m_dwBlockMap[i]);
    if (m.m_pdwPartBadCnt[i] != nullptr) s.m_flashapi_p->MemFree(m.m_pdwPartBadCnt[i]);
    m.m_dwBlockMap[i] = nullptr;
    m.m_pdwPartBadCnt[i] = nullptr;
  }
}

}  // namespace mpf
