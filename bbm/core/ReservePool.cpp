#include "bbm/core/ReservePool.h"

namespace bbmcore {

BadSet::Entry* BadSet::Find(uint32_t blk) const {
  uint32_t lo = 0, hi = m_count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (m_list[mid].bad_blk < blk)
      lo = mid + 1;
    else
      hi = mid;
  }
  return (lo < m_count && m_list[lo].bad_blk == blk) ? &m_list[lo] : nullptr;
}

uint32_t BadSet::CountIn(uint32_t lo, uint32_t hi) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_list[i].bad_blk >= lo && m_list[i].bad_blk < hi) ++n;
  return n;
}

ReservePool::ReservePool(const BadSet& bad, const Options& o)
    : m_bad(bad),
      m_first(o.first),
      m_top(o.last),
      m_bottom(o.first),
      m_step(o.step),
      m_startAboveFirst(o.startAboveFirst) {}

bool ReservePool::Exclude(uint32_t blk) {
  if (Excluded(blk)) return true;
  if (m_nExcluded == kMaxExcluded) return false;
  m_excluded[m_nExcluded++] = blk;
  return true;
}

bool ReservePool::Excluded(uint32_t blk) const {
  for (int i = 0; i < m_nExcluded; ++i)
    if (m_excluded[i] == blk) return true;
  return false;
}

ReplaceOutcome ReplaceListed(BadSet::Entry* list, uint32_t count, ReservePool& pool, const ReplaceRule& rule,
                             uint32_t* map, uint32_t mapBlocks) {
  ReplaceOutcome out{0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    BadSet::Entry& e = list[i];
    uint32_t r;
    if (e.bad_blk >= rule.from && e.bad_blk < rule.to) {
      const bool got = rule.end == End::kTop ? pool.TakeTop(&r) : pool.TakeBottom(&r);
      if (got)
        ++out.replaced;
      else {
        r = kNoBlock;
        ++out.unserved;
      }
    } else if (e.bad_blk >= rule.selfFrom) {
      r = e.bad_blk;
    } else {
      continue;
    }
    e.repl_blk = r;
    if (map && e.bad_blk < mapBlocks) map[e.bad_blk] = r;
  }
  return out;
}

uint32_t Follow(const BadSet& bad, uint32_t blk) {
  for (uint32_t steps = 0; steps <= bad.Count(); ++steps) {
    const BadSet::Entry* e = bad.Find(blk);
    if (!e) return blk;
    blk = e->repl_blk;
  }
  return kNoBlock;
}

}  // namespace bbmcore
