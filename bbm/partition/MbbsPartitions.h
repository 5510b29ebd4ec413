// The "ALG_MBBS: Partition N" tables (N from 0) of the multi-bad-block
// schemes: Start, then Length when Start is set, then Size when Length is;
// a partition is defined with all three (End = Start + Size - 1), otherwise
// Start, Length, Size and End are 0xFFFFFFFF.
//
//   ReadMbbsPartition(s, m, n, overlapFrom)
//     553 "Partition size too small for data." for Size < Length, and
//     "Partition overlap." when partition n >= overlapFrom starts inside the
//     one before it.
#pragma once
#include <cstdint>

#include "bbm/partition/MpfCore.h"

namespace mpf {

// Their partition model: the gap program map, the overflow line "... on SKT %d".
inline constexpr MpfPolicy kMbbsPolicy = [] {
  MpfPolicy p = kGapsSkt;
  p.keyPrefix = "ALG_MBBS: Partition %u";  // read by ReadMbbsPartition: Start, Length, Size
  p.firstKey = 0;
  return p;
}();

void ReadMbbsPartition(BadBlockMgr& s, Mpf16Members& m, uint32_t n, uint32_t overlapFrom);

}  // namespace mpf
