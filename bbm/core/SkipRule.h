// The skip rule every skip-style scheme places its logical blocks by, and the
// block count such schemes program. Built once here; schemes hand it their
// policy instead of carrying their own copy of the walk.
//
//   SkipWalk(list, cnt, log, start)
//     One DUT: `log` plus that DUT's listed bad blocks from `start` up to the
//     result, repeated until it no longer grows. For log >= start this is the
//     (log - start)-th good block counted from start; bad blocks below start
//     are never passed over. 64-bit, so it never wraps.
//
//   SkipRuleTranslate(scheme, rule, log, phys, start)
//     The walk on all four DUTs into phys[4], with the rule's options:
//     - pinBlock0: logical 0 is physical 0 on every DUT, lists unread (a bad
//       block 0 still counts when later blocks are walked from start 0);
//     - scope: error 40 (no text) when a
//       result reaches the device end on any DUT (kAnyDut), or only on an
//       active one (kActiveDuts; an inactive DUT keeps the clipped value).
//     Zoned schemes call it with the zone's first block as `start` and the
//     zone-relative position as `log`.
//
//   SkipProgBlocks(scheme)
//     min(image blocks, device blocks - maximum bad blocks), unsigned: a limit
//     above the device leaves the image count and the walk then stops at the
//     device end with error 40.
//
//   ZoneLayout
//     Fixed zones of `zoneBlocks` physical blocks with `logPerZone` logical
//     blocks each; `firstZoneExtra` lets zone 0 hold one block more (logical
//     0 .. logPerZone), shifting every later zone's numbers by one.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

uint64_t SkipWalk(const BadBlockMgr::BadBlkTable* list, uint32_t cnt, uint32_t log, uint32_t start);

struct SkipRule {
  enum Scope : uint8_t { kAnyDut, kActiveDuts };
  Scope scope;
  bool pinBlock0;
};

inline constexpr SkipRule kSkipAnyDut{SkipRule::kAnyDut, false};
inline constexpr SkipRule kSkipActiveDuts{SkipRule::kActiveDuts, false};
inline constexpr SkipRule kSkipPinned0{SkipRule::kAnyDut, true};

void SkipRuleTranslate(const BadBlockMgr& scheme, const SkipRule& rule, uint32_t log, uint32_t* phys,
                       uint32_t start = 0);

uint32_t SkipProgBlocks(const BadBlockMgr& scheme);

struct ZoneLayout {
  uint32_t zoneBlocks;
  uint32_t logPerZone;
  bool firstZoneExtra;

  uint32_t Zones(uint32_t devBlocks) const { return devBlocks / zoneBlocks; }
  uint32_t ZoneOf(uint32_t log) const {
    if (!firstZoneExtra) return log / logPerZone;
    return log == 0 ? 0 : (log - 1) / logPerZone;
  }
  // Position of `log` counted from its zone's first physical block.
  uint32_t OffsetInZone(uint32_t log) const {
    const uint32_t z = ZoneOf(log);
    if (!firstZoneExtra) return log - z * logPerZone;
    return z == 0 ? log : log - 1 - z * logPerZone;
  }
  // Logical blocks the part holds: every zone's share, plus zone 0's extra.
  uint32_t Capacity(uint32_t devBlocks) const {
    const uint64_t n = uint64_t{devBlocks} - uint64_t{zoneBlocks - logPerZone} * Zones(devBlocks);
    return static_cast<uint32_t>(firstZoneExtra ? n + 1 : n);
  }
};

}  // namespace bbmcore
