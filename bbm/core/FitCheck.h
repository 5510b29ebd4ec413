// Per-socket fit check: what a scheme programs on a socket, as the program
// map selects it, plus the table or reserved blocks it keeps there, must fit
// in that socket's good blocks.
//
//   SocketFit f = FitOnSocket(scheme, dut, progBlocks, extraBlocks, count, idleFirst, idleCount)
//     need = the data blocks + `extraBlocks`, the data blocks counted as
//            `count` says:
//            kSelected: logical blocks below `progBlocks` selected in
//              SECTOR_MAP_PROG (schemes that place only selected blocks);
//            kThroughHighest: 1 + the highest of them (0 when none), for
//              the skip rule, which gives every logical block below the
//              highest selected one its good block, selected or not;
//            + the blocks idleFirst .. idleFirst + idleCount - 1 (blocks the
//              scheme leaves unused) that are good on `dut`: a bad one there
//              costs nothing more;
//     have = device blocks - blocks listed bad on `dut`.
//     f.fits is need <= have.
//
//   stop = FailUnfitSockets(scheme, progBlocks, extraBlocks, line, count, idleFirst, idleCount)
//     Runs the check on every DUT at set-up (from BadBlocksReadNotify, after
//     the base checks). A socket that does not fit is failed alone: `line` is
//     formatted with (socket 4 - i, need, have) and posted, then
//     MisCompareReport(READ, 1 << i, 0, 1) (the base's FailSocket). A socket
//     already off (failed by an earlier check) is passed over. True when the
//     host answered a report with 0 (stop), as BadBlocksReadNotify returns it.
//
//   stop = FailListsOver(scheme, room, line)
//     For a table with room for `room` bad blocks: each active DUT whose
//     listed bad blocks exceed it is failed alone, `line` formatted with
//     (socket 4 - i, count, room). Judged on the sockets' lists rather than
//     on "BB: max allowed", so a generous limit serves every socket that fits.
//     True when the host answered a report with 0 (stop).
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

struct SocketFit {
  uint32_t need;
  uint32_t have;
  bool fits;
};

enum class FitCount : uint8_t { kSelected, kThroughHighest };

SocketFit FitOnSocket(const BadBlockMgr& scheme, uint32_t dut, uint32_t progBlocks, uint32_t extraBlocks,
                      FitCount count = FitCount::kSelected, uint32_t idleFirst = 0, uint32_t idleCount = 0);

bool FailUnfitSockets(const BadBlockMgr& scheme, uint32_t progBlocks, uint32_t extraBlocks, const FmtInts<3>& line,
                      FitCount count = FitCount::kSelected, uint32_t idleFirst = 0, uint32_t idleCount = 0);

bool FailListsOver(const BadBlockMgr& scheme, uint32_t room, const FmtInts<3>& line);

}  // namespace bbmcore
