// The debug tables the controller-layout partition models post: per socket a row per
// used partition under a head line ("%3X %1X %4d %4d %4d %4d": socket number, index,
// Start, End, Length, bad count), and each listed bad block's map entry ("mapped" when
// it moved, or always when asked; else "not used").
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"

struct PartitionLineTexts {
  const char* head;
  FmtInts<3> mapped;   // socket number, block, map entry
  FmtInts<2> notUsed;  // socket number, block
};
extern const PartitionLineTexts kPartitionLineTexts;  // the plain spellings

// One partition's row of DUT dut (the head line first for n = 0); nothing for an
// unused partition.
void PostPartitionRow(const BadBlockMgr& s, const char* head, int dut, int n, const uint32_t* start,
                      const uint32_t* end, const uint32_t* length, uint32_t badCount);
void PostMappedBlocks(const BadBlockMgr& s, const PartitionLineTexts& texts, int dut, const uint32_t* map, bool always);
// The rows of the active sockets (DUT 3 .. 0), then, when asked, every socket's mapped
// blocks (DUT 3 .. 0), through the scheme's own PrintPartitionTable and PrintMappedBlocks.
template <typename Scheme>
void PostPartitionTables(Scheme& s, uint32_t parts, bool mapped) {
  const uint16_t active = ::ActiveDUTMaskGet();
  for (int d = BadBlockMgr::MAX_SOCKET_NUM - 1; d >= 0; --d) {
    if ((active & (1u << d)) == 0) continue;
    for (uint32_t n = 0; n < parts; ++n) s.PrintPartitionTable(d, static_cast<int>(n));
  }
  for (int d = BadBlockMgr::MAX_SOCKET_NUM - 1; mapped && d >= 0; --d) s.PrintMappedBlocks(d);
}
