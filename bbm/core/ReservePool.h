// Reserve pool: the one core every replacing scheme hands out its pool blocks
// with (reserved-area tables, XSR/GBBM pools, relocation tables, file-system
// reserves). A scheme describes its pool, takes its system blocks from either
// end, then replaces its listed bad blocks; the core owns the walks, so the
// stepping, counting, meeting and running-out rules exist once.
//
// BadSet: one socket's listed bad blocks (the framework's ascending list).
//   BadSet::OfDut(scheme, dut) views m_bad_blk_list_p[dut] with m_bad_blk_cnt[dut]
//   entries. Has(b), Find(b) (binary search), CountIn(lo, hi).
//
// ReservePool(bad, {first, last, step, startAboveFirst}): blocks first .. last
//   (inclusive) of one socket, with a cursor at each end.
//   - TakeTop(&b) hands out the highest block not yet handed out, TakeBottom(&b)
//     the lowest. Under kStepOverBad a cursor passes over listed blocks (counted
//     in PassedTop() / PassedBottom(), each shown to the optional `seen`
//     callback) and over Exclude()d blocks; under kConsecutive it hands out every
//     block in turn, listed or not (chain pools: the scheme replaces a listed
//     replacement in turn, see TakeChain).
//   - Both ends share the pool: a take fails (false, Met() true) once the
//     cursors cross, so blocks taken from the top never meet blocks taken from
//     the bottom. System blocks taken first from an end (the lowest or highest
//     good blocks) are therefore never handed out again as replacements. A take
//     also fails when the pool is empty from the start (first > last).
//   - startAboveFirst: a take from the top starts only while the cursor lies
//     above `first`; `first` itself is reached only by passing over listed
//     blocks (and past it the take fails). Some formats hand out their lowest
//     pool block only that way.
//   - NextTop() is the top cursor: one below the last block handed out from the
//     top (`last` when none was), not checked against the list, as the
//     "next free block" fields of several tables store it. NextBottom() alike.
//
// ReplaceListed(list, n, pool, rule, map): in list order, every listed block b
//   with rule.from <= b < rule.to gets the pool's next block from rule.end in its
//   repl_blk (and map[b] when a map is given and b < mapBlocks). Listed blocks
//   outside the range at or above rule.selfFrom (bad pool blocks) get their own
//   number; the others are left alone. When the pool runs out, every block still to be served gets kNoBlock:
//   the outcome's `unserved` is the socket's shortfall, which the scheme answers
//   by failing that socket alone (line, READ report) or with its format's error.
//   Two passes on one pool (one from each end) give two-sided pools such as
//   XSR's; a shortfall there is the two allocations meeting.
//
// TakeChain(pool, bad, end, link): the next block of a consecutive pool as a
//   replacement; while it is listed it is replaced in turn by the following one,
//   link(from, to) seeing every step. Returns the final good block, or kNoBlock
//   when the pool runs out.
//
// Follow(bad, b): a translation through chained replacements: while b is listed,
//   b = its repl_blk; kNoBlock for a chain longer than the list (a loop).
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

// No block on this socket (the engine leaves the socket out for it).
inline constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;

class BadSet {
 public:
  using Entry = BadBlockMgr::BadBlkTable;

  BadSet(Entry* list, uint32_t count) : m_list(list), m_count(list ? count : 0) {}
  static BadSet OfDut(const BadBlockMgr& scheme, uint32_t dut) {
    return BadSet(scheme.m_bad_blk_list_p[dut], scheme.m_bad_blk_cnt[dut]);
  }

  uint32_t Count() const { return m_count; }
  Entry* Entries() const { return m_list; }
  Entry* Find(uint32_t blk) const;
  bool Has(uint32_t blk) const { return Find(blk) != nullptr; }
  // Listed blocks b with lo <= b < hi.
  uint32_t CountIn(uint32_t lo, uint32_t hi) const;

 private:
  Entry* m_list;
  uint32_t m_count;
};

class ReservePool {
 public:
  enum Step : uint8_t {
    kStepOverBad,  // listed (and excluded) blocks are passed over
    kConsecutive,  // every block in turn
  };
  struct Options {
    uint32_t first;  // lowest pool block
    uint32_t last;   // highest pool block, inclusive
    Step step = kStepOverBad;
    bool startAboveFirst = false;
  };
  static constexpr int kMaxExcluded = 8;

  ReservePool(const BadSet& bad, const Options& o);

  bool TakeTop(uint32_t* blk) {
    return TakeTop(blk, [](uint32_t) {});
  }
  bool TakeBottom(uint32_t* blk) {
    return TakeBottom(blk, [](uint32_t) {});
  }
  template <class F>
  bool TakeTop(uint32_t* blk, F&& seen);
  template <class F>
  bool TakeBottom(uint32_t* blk, F&& seen);

  // A block the scheme gives another role: the cursors pass over it. False when
  // more than kMaxExcluded are asked for.
  bool Exclude(uint32_t blk);
  bool Excluded(uint32_t blk) const;

  uint32_t NextTop() const { return static_cast<uint32_t>(m_top); }
  uint32_t NextBottom() const { return static_cast<uint32_t>(m_bottom); }
  uint32_t PassedTop() const { return m_passedTop; }
  uint32_t PassedBottom() const { return m_passedBottom; }
  uint32_t TakenTop() const { return m_takenTop; }
  uint32_t TakenBottom() const { return m_takenBottom; }
  bool Met() const { return m_met; }
  const BadSet& Bad() const { return m_bad; }

 private:
  bool Skip(int64_t b) const {
    return m_step == kStepOverBad && (m_bad.Has(static_cast<uint32_t>(b)) || Excluded(static_cast<uint32_t>(b)));
  }
  bool Fail() {
    m_met = true;
    return false;
  }

  BadSet m_bad;
  int64_t m_first;
  int64_t m_top;     // next candidate from the top
  int64_t m_bottom;  // next candidate from the bottom
  Step m_step;
  bool m_startAboveFirst;
  bool m_met = false;
  uint32_t m_passedTop = 0, m_passedBottom = 0;
  uint32_t m_takenTop = 0, m_takenBottom = 0;
  int m_nExcluded = 0;
  uint32_t m_excluded[kMaxExcluded] = {};
};

enum class End : uint8_t { kTop, kBottom };

struct ReplaceRule {
  uint32_t from = 0;  // listed blocks from <= b < to are replaced
  uint32_t to = kNoBlock;
  End end = End::kTop;
  uint32_t selfFrom = kNoBlock;  // listed blocks at or above it (outside the range) keep their own number
};

struct ReplaceOutcome {
  uint32_t replaced;  // blocks given a pool block
  uint32_t unserved;  // blocks left kNoBlock because the pool ran out
};

ReplaceOutcome ReplaceListed(BadSet::Entry* list, uint32_t count, ReservePool& pool, const ReplaceRule& rule,
                             uint32_t* map = nullptr, uint32_t mapBlocks = 0);

template <class F>
uint32_t TakeChain(ReservePool& pool, End end, F&& link);

uint32_t Follow(const BadSet& bad, uint32_t blk);

// ---- templates ----

template <class F>
bool ReservePool::TakeTop(uint32_t* blk, F&& seen) {
  if (m_met || (m_startAboveFirst && m_top <= m_first)) return Fail();
  while (m_top >= m_bottom && Skip(m_top)) {
    if (m_bad.Has(static_cast<uint32_t>(m_top))) {
      ++m_passedTop;
      seen(static_cast<uint32_t>(m_top));
    }
    --m_top;
  }
  if (m_top < m_bottom) return Fail();
  *blk = static_cast<uint32_t>(m_top--);
  ++m_takenTop;
  return true;
}

template <class F>
bool ReservePool::TakeBottom(uint32_t* blk, F&& seen) {
  if (m_met) return false;
  while (m_bottom <= m_top && Skip(m_bottom)) {
    if (m_bad.Has(static_cast<uint32_t>(m_bottom))) {
      ++m_passedBottom;
      seen(static_cast<uint32_t>(m_bottom));
    }
    ++m_bottom;
  }
  if (m_bottom > m_top) return Fail();
  *blk = static_cast<uint32_t>(m_bottom++);
  ++m_takenBottom;
  return true;
}

template <class F>
uint32_t TakeChain(ReservePool& pool, End end, F&& link) {
  uint32_t b = 0;
  if (!(end == End::kTop ? pool.TakeTop(&b) : pool.TakeBottom(&b))) return kNoBlock;
  while (pool.Bad().Has(b)) {
    uint32_t next = 0;
    if (!(end == End::kTop ? pool.TakeTop(&next) : pool.TakeBottom(&next))) return kNoBlock;
    link(b, next);
    b = next;
  }
  return b;
}

}  // namespace bbmcore
