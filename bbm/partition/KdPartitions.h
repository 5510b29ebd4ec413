// The KD family's partition model on the partition core: sixteen partitions
// from "QMP Partition N Start/End/Length/Attribute" (the attribute required
// and unused), the gap program map, "... on DUT%d", no mark table; a whole
// 2-bit-per-block table must fit one main area.
#pragma once
#include <cstdint>

#include "bbm/partition/MpfCore.h"

namespace mpf {

inline constexpr MpfSpec kKdSpec = [] {
  MpfSpec policy = kGapsDut;
  policy.mapMemoryText = "No engoht memory for m_dwBlockMap\n";
  return policy;
}();

struct KdMembers : MpfArrays<16> {
  uint32_t m_dwPartAttribute[16]{};
  PartitionView View() {
    PartitionView v = MpfArrays::View();
    v.attribute = m_dwPartAttribute;
    return v;
  }
};

// Initialize, BadBlockMgr::Initialize included: the one-page check, the
// keys, the table checks, the maps, then the gap map.
void SetUpKd(BadBlockMgr& s, KdMembers& m);

// After the partition maps: logical N-1 and N-2 on each socket's two highest
// good blocks (the table blocks). A selected N-1 or N-2 whose block another
// selected logical block maps to would be programmed twice: that socket
// fails with the other block's partition line.
void KdTopBlocks(BadBlockMgr& s, KdMembers& m);

}  // namespace mpf
