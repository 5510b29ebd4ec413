#include "bbm/controller/PartitionLines.h"

constexpr PartitionLineTexts kPartitionLineTexts{"Skt P StartB EndB Size BB", "SKT:%d, Blocks mapped %d --> %d",
                                                 "SKT:%d, Blocks mapped %d --> Not used"};

void PostPartitionRow(const BadBlockMgr& s, const char* head, int dut, int n, const uint32_t* start,
                      const uint32_t* end, const uint32_t* length, uint32_t badCount) {
  if (n == 0) s.EventLogF("%s", head);
  if (start[n] == 0xFFFFFFFFu) return;
  s.EventLogF("%3X %1X %4d %4d %4d %4d", 4 - dut, n, static_cast<int>(start[n]), static_cast<int>(end[n]),
              static_cast<int>(length[n]), static_cast<int>(badCount));
}

void PostMappedBlocks(const BadBlockMgr& s, const PartitionLineTexts& t, int dut, const uint32_t* map, bool always) {
  if (map == nullptr) return;
  for (const BadBlockMgr::BadBlkTable& e : s.BadList(static_cast<uint32_t>(dut))) {
    const uint32_t b = e.bad_blk;
    if (b >= s.m_dev_blocks) continue;
    if (map[b] != b || always)
      s.EventLogF(t.mapped, 4 - dut, static_cast<int>(b), static_cast<int>(map[b]));
    else
      s.EventLogF(t.notUsed, 4 - dut, static_cast<int>(b));
  }
}
