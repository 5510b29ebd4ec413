// The KD family's partition model on the partition core: sixteen (or 256)
// partitions from "QMP Partition N Start/End/Length/Attribute" (the
// attribute required and unused), the gap program map, "... on DUT%d", no
// mark table; a whole 2-bit-per-block table must fit one main area.
#pragma once
#include <cstdint>

#include "bbm/partition/MpfCore.h"

namespace mpf {

// The family's tables lie in each socket's two highest good blocks
// (KdTopBlocks), so within "BB: max allowed" + 2 blocks of the top: that is
// their table area, and the read-back's depth.
inline constexpr MpfPolicy kKdPolicy = [] {
  MpfPolicy policy = kGapsDut;
  policy.mapMemoryText = "No engoht memory for m_dwBlockMap\n";
  policy.tableAreaBlocks = 2;
  policy.tableAreaMaxBad = true;
  return policy;
}();

// The 256-partition model: the same rule over 256 key sets, one commit for
// the whole program map, an overflowing socket reported at address 0x55AA.
inline constexpr MpfPolicy kKd256Policy = [] {
  MpfPolicy policy = kKdPolicy;
  policy.overflowAddress = 0x55AA;
  policy.oneCommit = true;
  return policy;
}();

template <uint32_t N>
struct KdArrays : MpfArrays<N> {
  uint32_t m_dwPartAttribute[N]{};
  PartitionView View() {
    PartitionView v = MpfArrays<N>::View();
    v.attribute = m_dwPartAttribute;
    return v;
  }
};
struct KdMembers : KdArrays<16> {};

// The oldest KD table scheme's program map: every block deselected, then
// each used partition's data run selected (Start and Start + Length
// checked), one commit.
inline constexpr MpfPolicy kKdSelectPolicy = [] {
  MpfPolicy p{};
  p.progMap = ProgMap::kSelectData;
  p.checkStartLength = true;
  p.mapMemoryText = kKdPolicy.mapMemoryText;
  p.tableAreaBlocks = kKdPolicy.tableAreaBlocks;
  p.tableAreaMaxBad = kKdPolicy.tableAreaMaxBad;
  return p;
}();

// Initialize, BadBlockMgr::Initialize included: the one-page check, the
// keys, the table checks, the maps, then the policy's program map (the gap
// map of kKdPolicy by default).
void SetUpKd(BadBlockMgr& s, const PartitionView& v, uint32_t* gap, const MpfPolicy& policy);
template <uint32_t N>
void SetUpKd(BadBlockMgr& s, KdArrays<N>& m, const MpfPolicy& policy = kKdPolicy) {
  SetUpKd(s, m.View(), m.m_dwPartGap, policy);
}

// After the partition maps: logical N-1 and N-2 on each socket's two highest
// good blocks (the table blocks). A selected N-1 or N-2 whose block another
// selected logical block maps to would be programmed twice: that socket
// fails with the other block's partition line.
void KdTopBlocks(BadBlockMgr& s, const PartitionView& v, const MpfPolicy& policy = kKdPolicy);
template <uint32_t N>
void KdTopBlocks(BadBlockMgr& s, KdArrays<N>& m, const MpfPolicy& policy = kKdPolicy) {
  KdTopBlocks(s, m.View(), policy);
}

}  // namespace mpf
