// The reserve-pool core, configured as each pool format configures it, against
// reference walks written here from each format's own description (cursor rules
// as the formats state them, with their quirks), on the formats' own cases and
// on random bad-block lists.
#include "bbm/core/ReservePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using bbmcore::BadSet;
using bbmcore::End;
using bbmcore::kNoBlock;
using bbmcore::ReplaceRule;
using bbmcore::ReservePool;
using Entry = BadBlockMgr::BadBlkTable;

std::vector<Entry> ListOf(const std::vector<uint32_t>& bad) {
  std::vector<Entry> l;
  for (uint32_t b : bad) l.push_back({b, 0});
  return l;
}

bool Listed(const std::vector<uint32_t>& bad, uint32_t b) { return std::binary_search(bad.begin(), bad.end(), b); }

std::vector<uint32_t> RandomList(std::mt19937& rng, uint32_t blocks, uint32_t maxCount) {
  std::set<uint32_t> s;
  const uint32_t n = std::uniform_int_distribution<uint32_t>(0, maxCount)(rng);
  // Bad blocks cluster at the top often enough to exercise pool stepping.
  while (s.size() < n) {
    const bool top = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
    const uint32_t lo = top ? blocks - std::min<uint32_t>(blocks, 3 * maxCount + 8) : 0;
    s.insert(std::uniform_int_distribution<uint32_t>(lo, blocks - 1)(rng));
  }
  return {s.begin(), s.end()};
}

// Result of one socket: replacement per listed block (kNoBlock none), plus the
// format's system blocks and counters.
struct Walk {
  std::map<uint32_t, uint32_t> repl;
  std::vector<uint32_t> sys;
  uint32_t count = 0, next = 0;
  bool failed = false;
  std::vector<std::pair<uint32_t, uint32_t>> links;
};

// ---------------------------------------------------------------- XSR pools
// Version 2: LPCB from the top, UPCB#1/#2 from RBA start up; locked-area bad
// blocks from the top below the LPCB, unlocked from the bottom above the UPCBs.
struct Xsr {
  uint32_t n, unlocked, rba;
  int down, up;  // system blocks from the top / from the bottom (v2: 1, 2; v2.2: 2, 4)
};

Walk XsrReference(const Xsr& x, const std::vector<uint32_t>& bad) {
  Walk w;
  auto stepDown = [&](int64_t& t) {
    while (t >= 0 && Listed(bad, static_cast<uint32_t>(t))) --t;
  };
  auto stepUp = [&](int64_t& u) {
    while (Listed(bad, static_cast<uint32_t>(u))) ++u;
  };
  int64_t t = x.n - 1;
  stepDown(t);
  w.sys.push_back(static_cast<uint32_t>(t));
  for (int k = 1; k < x.down; ++k) {
    --t;
    stepDown(t);
    w.sys.push_back(static_cast<uint32_t>(t));
  }
  --t;
  int64_t u = x.rba;
  stepUp(u);
  w.sys.push_back(static_cast<uint32_t>(u));
  for (int k = 1; k < x.up; ++k) {
    ++u;
    stepUp(u);
    w.sys.push_back(static_cast<uint32_t>(u));
  }
  ++u;
  for (uint32_t b : bad) {
    if (b < x.unlocked) {
      stepDown(t);
      w.repl[b] = static_cast<uint32_t>(t--);
    } else if (b < x.rba) {
      stepUp(u);
      w.repl[b] = static_cast<uint32_t>(u++);
    } else {
      w.repl[b] = b;
    }
  }
  w.failed = u - 1 >= t + 1;  // "RBA table overflow"
  return w;
}

Walk XsrCore(const Xsr& x, std::vector<Entry>& l) {
  Walk w;
  ReservePool pool(BadSet(l.data(), static_cast<uint32_t>(l.size())), {x.rba, x.n - 1});
  uint32_t b = 0;
  for (int k = 0; k < x.down; ++k) w.failed |= !pool.TakeTop(&b), w.sys.push_back(b);
  for (int k = 0; k < x.up; ++k) w.failed |= !pool.TakeBottom(&b), w.sys.push_back(b);
  const uint32_t n = static_cast<uint32_t>(l.size());
  w.failed |= bbmcore::ReplaceListed(l.data(), n, pool, {0, x.unlocked, End::kTop, x.rba}).unserved > 0;
  w.failed |= bbmcore::ReplaceListed(l.data(), n, pool, {x.unlocked, x.rba, End::kBottom, x.rba}).unserved > 0;
  for (const Entry& e : l) w.repl[e.bad_blk] = e.repl_blk;
  return w;
}

// ---------------------------------------------------------------- HiFFS map pool
// Pool P = N - max - 2 .. N - 1; map blocks the two lowest good pool blocks;
// a bad block below P gets, from N - 1 or the previous replacement - 1, a
// candidate lowered once per listed block met walking the list downwards.
Walk HiffsReference(uint32_t n, uint32_t max, const std::vector<uint32_t>& bad) {
  Walk w;
  const uint32_t p = n - max - 2;
  uint32_t c = p;
  while (Listed(bad, c)) ++c;
  w.sys.push_back(c++);  // map block 2
  while (Listed(bad, c)) ++c;
  w.sys.push_back(c);  // map block 1
  bool first = true;
  uint32_t prev = 0;
  for (uint32_t b : bad) {
    if (b >= p) {
      w.repl[b] = b;
      continue;
    }
    uint32_t cand = first ? n - 1 : prev - 1;
    for (auto it = bad.rbegin(); it != bad.rend(); ++it)
      if (*it == cand) --cand;
    w.repl[b] = prev = cand;
    first = false;
  }
  return w;
}

Walk HiffsCore(uint32_t n, uint32_t max, std::vector<Entry>& l) {
  Walk w;
  const uint32_t p = n - max - 2;
  ReservePool pool(BadSet(l.data(), static_cast<uint32_t>(l.size())), {p, n - 1});
  uint32_t b = 0;
  for (int k = 0; k < 2; ++k) w.failed |= !pool.TakeBottom(&b), w.sys.push_back(b);
  w.failed |= bbmcore::ReplaceListed(l.data(), static_cast<uint32_t>(l.size()), pool, {0, p, End::kTop, p}).unserved;
  for (const Entry& e : l) w.repl[e.bad_blk] = e.repl_blk;
  return w;
}

// ---------------------------------------------------------------- block-0 table, consecutive
// The k-th listed block gets V - 1 - k, listed or not; translation follows the chain.
Walk Block0Reference(uint32_t next, const std::vector<uint32_t>& bad) {
  Walk w;
  for (uint32_t k = 0; k < bad.size(); ++k) w.repl[bad[k]] = next - 1 - k;
  return w;
}

Walk Block0Core(uint32_t next, uint32_t reserved, std::vector<Entry>& l) {
  Walk w;
  ReservePool pool(BadSet(l.data(), static_cast<uint32_t>(l.size())),
                   {next - reserved, next - 1, ReservePool::kConsecutive});
  w.failed = bbmcore::ReplaceListed(l.data(), static_cast<uint32_t>(l.size()), pool, {}).unserved > 0;
  for (const Entry& e : l) w.repl[e.bad_blk] = e.repl_blk;
  return w;
}

// ---------------------------------------------------------------- file-system pool from its start
// The k-th listed block gets RBA + k + c, c counting the listed blocks equal to
// RBA + k + c met walking the list upwards.
Walk FsReference(uint32_t n, uint32_t max, const std::vector<uint32_t>& bad) {
  Walk w;
  const uint32_t rba = n - max;
  uint32_t c = 0;
  for (uint32_t k = 0; k < bad.size(); ++k) {
    for (uint32_t x : bad)
      if (x == rba + k + c) ++c;
    w.repl[bad[k]] = rba + k + c;
  }
  return w;
}

Walk FsCore(uint32_t n, uint32_t max, std::vector<Entry>& l) {
  Walk w;
  ReservePool pool(BadSet(l.data(), static_cast<uint32_t>(l.size())), {n - max, n - 1});
  w.failed =
      bbmcore::ReplaceListed(l.data(), static_cast<uint32_t>(l.size()), pool, {0, kNoBlock, End::kBottom}).unserved > 0;
  for (const Entry& e : l) w.repl[e.bad_blk] = e.repl_blk;
  return w;
}

// ---------------------------------------------------------------- replacement table below the top good block
// Table block: the highest good block searched down from N - 1 while above
// N - 2 - max (counted); then every listed block in ascending order takes the
// next good block below it (counted), failing once the count reaches max.
Walk CeReference(uint32_t n, uint32_t max, const std::vector<uint32_t>& bad) {
  Walk w;
  uint32_t used = 0;
  int64_t t = n - 1;
  while (Listed(bad, static_cast<uint32_t>(t)) && t > static_cast<int64_t>(n) - 2 - max) ++used, --t;
  w.sys.push_back(static_cast<uint32_t>(t));
  if (used >= max) return w.failed = true, w;
  int64_t k = t - 1;
  for (uint32_t j : bad) {
    ++used;
    while (Listed(bad, static_cast<uint32_t>(k)) && used <= max) --k, ++used;
    w.repl[j] = static_cast<uint32_t>(k--);
  }
  w.failed = used >= max;
  w.count = used;
  return w;
}

Walk CeCore(uint32_t n, uint32_t max, std::vector<Entry>& l) {
  Walk w;
  const uint32_t cnt = static_cast<uint32_t>(l.size());
  ReservePool pool(BadSet(l.data(), cnt), {n - max, n - 1});
  uint32_t t = 0;
  w.failed = !pool.TakeTop(&t);
  w.sys.push_back(t);
  w.failed |= bbmcore::ReplaceListed(l.data(), cnt, pool, {}).unserved > 0;
  for (const Entry& e : l) w.repl[e.bad_blk] = e.repl_blk;
  w.count = pool.PassedTop() + cnt;
  return w;
}

// ---------------------------------------------------------------- boot-area reserve without a map
// The k-th listed block of the data part: h = B - 1 - k, lowered once for each
// listed m with h <= m < B walking the list downwards; below B - R is fatal.
Walk BootReference(uint32_t b, uint32_t r, const std::vector<uint32_t>& bad) {
  Walk w;
  for (uint32_t k = 0; k < bad.size() && bad[k] < b - r; ++k) {
    int64_t h = static_cast<int64_t>(b) - 1 - k;
    for (auto it = bad.rbegin(); it != bad.rend(); ++it)
      if (*it >= h && *it < b) --h;
    if (h < static_cast<int64_t>(b - r)) return w.failed = true, w;
    w.repl[bad[k]] = static_cast<uint32_t>(h);
  }
  return w;
}

Walk BootCore(uint32_t b, uint32_t r, std::vector<Entry>& l) {
  Walk w;
  ReservePool pool(BadSet(l.data(), static_cast<uint32_t>(l.size())), {b - r, b - 1});
  w.failed = bbmcore::ReplaceListed(l.data(), static_cast<uint32_t>(l.size()), pool, {0, b - r}).unserved > 0;
  for (const Entry& e : l)
    if (e.bad_blk < b - r) w.repl[e.bad_blk] = e.repl_blk;
  return w;
}

// ---------------------------------------------------------------- RBA table with a two-copy window
// next = N - 1; each listed block below RBA start: pass listed blocks (counted),
// take next. Copies: lowest good of BBT .. RBA - 2, highest good of RBA - 1 ..
// copy 1 + 1.
struct Rba {
  uint32_t n, bbt, rba;
};

Walk RbaReference(const Rba& x, const std::vector<uint32_t>& bad) {
  Walk w;
  uint32_t count = 0;
  for (uint32_t b : bad)
    if (b < x.bbt) ++count;
  uint32_t next = x.n - 1;
  for (uint32_t b : bad) {
    if (b >= x.rba) continue;
    while (Listed(bad, next)) --next, ++count;
    w.repl[b] = next--;
  }
  w.count = count;
  w.next = next;
  uint32_t c1 = x.bbt;
  while (c1 <= x.rba - 2 && Listed(bad, c1)) ++c1;
  uint32_t c2 = x.rba - 1;
  while (c2 > c1 && Listed(bad, c2)) --c2;
  w.failed = c1 > x.rba - 2 || c2 <= c1;
  w.sys = {c1, c2};
  return w;
}

Walk RbaCore(const Rba& x, std::vector<Entry>& l) {
  Walk w;
  const uint32_t cnt = static_cast<uint32_t>(l.size());
  const BadSet bad(l.data(), cnt);
  ReservePool pool(bad, {x.rba, x.n - 1});
  w.failed = bbmcore::ReplaceListed(l.data(), cnt, pool, {0, x.rba}).unserved > 0;
  w.count = bad.CountIn(0, x.bbt) + pool.PassedTop();
  w.next = pool.NextTop();
  ReservePool window(bad, {x.bbt, x.rba - 1});
  uint32_t c1 = 0, c2 = 0;
  w.failed |= !window.TakeBottom(&c1) || !window.TakeTop(&c2);
  w.sys = {c1, c2};
  for (const Entry& e : l)
    if (e.bad_blk < x.rba) w.repl[e.bad_blk] = e.repl_blk;
  return w;
}

// ---------------------------------------------------------------- three-region chained pool
// Each program-region bad block takes next (counting down from D - 1); while
// that is bad it takes the following one, each step an entry.
Walk ChainReference(uint32_t d, uint32_t lo, uint32_t hi, const std::vector<uint32_t>& bad) {
  Walk w;
  uint32_t next = d - 1;
  for (uint32_t b = lo; b < hi; ++b) {
    uint32_t m = b;
    while (Listed(bad, m)) {
      w.links.push_back({m, next});
      m = next--;
    }
    if (m != b) w.repl[b] = m;
  }
  w.count = d - 1 - next;
  return w;
}

Walk ChainCore(uint32_t d, uint32_t pool, uint32_t lo, uint32_t hi, std::vector<Entry>& l) {
  Walk w;
  const BadSet bad(l.data(), static_cast<uint32_t>(l.size()));
  ReservePool p(bad, {d - pool, d - 1, ReservePool::kConsecutive});
  for (Entry& e : l) {
    if (e.bad_blk < lo || e.bad_blk >= hi) continue;
    const uint32_t first = p.NextTop();
    w.links.push_back({e.bad_blk, first});
    const uint32_t r = bbmcore::TakeChain(p, End::kTop, [&](uint32_t a, uint32_t b) { w.links.push_back({a, b}); });
    w.failed |= r == kNoBlock;
    w.repl[e.bad_blk] = r;
  }
  w.count = p.TakenTop();
  return w;
}

// ---------------------------------------------------------------- cases from the formats

TEST(ReservePool, FormatCases) {
  {  // XSR v2: RBA 4000 + 96, unlocked 100; 300 -> 4003, 500 -> 4004, 4002 kept.
    const std::vector<uint32_t> bad = {300, 500, 4002};
    auto l = ListOf(bad);
    const Walk w = XsrCore({4096, 100, 4000, 1, 2}, l);
    EXPECT_FALSE(w.failed);
    EXPECT_EQ(w.sys, (std::vector<uint32_t>{4095, 4000, 4001}));
    EXPECT_EQ(w.repl, (std::map<uint32_t, uint32_t>{{300, 4003}, {500, 4004}, {4002, 4002}}));
  }
  {  // HiFFS map pool: N 1,024, max 20, bad 5, 9, 1023: 5 -> 1022, 9 -> 1021, 1023 marked (its own).
    auto l = ListOf({5, 9, 1023});
    const Walk w = HiffsCore(1024, 20, l);
    EXPECT_EQ(w.sys, (std::vector<uint32_t>{1002, 1003}));
    EXPECT_EQ(w.repl, (std::map<uint32_t, uint32_t>{{5, 1022}, {9, 1021}, {1023, 1023}}));
  }
  {  // File-system pool: N 1,024, max 20: 7 -> 1005 past bad 1004, 1004 -> 1006.
    auto l = ListOf({7, 1004});
    EXPECT_EQ(FsCore(1024, 20, l).repl, (std::map<uint32_t, uint32_t>{{7, 1005}, {1004, 1006}}));
  }
  {  // Replacement table: table 1022 past bad 1023; 5 -> 1020 past 1021, 1021 -> 1019, 1023 -> 1018; count 5.
    auto l = ListOf({5, 1021, 1023});
    const Walk w = CeCore(1024, 20, l);
    EXPECT_EQ(w.sys, (std::vector<uint32_t>{1022}));
    EXPECT_EQ(w.repl, (std::map<uint32_t, uint32_t>{{5, 1020}, {1021, 1019}, {1023, 1018}}));
    EXPECT_EQ(w.count, 5u);
  }
  {  // Boot area 512, reserve 32: 3 -> 510, 7 -> 509 past bad 511.
    auto l = ListOf({3, 7, 511});
    EXPECT_EQ(BootCore(512, 32, l).repl, (std::map<uint32_t, uint32_t>{{3, 510}, {7, 509}}));
  }
  {  // RBA table: bad 5, 9, 4095: (5, 4094), (9, 4093), count 3, next 4092; copies 1976, 1983.
    auto l = ListOf({5, 9, 4095});
    const Walk w = RbaCore({4096, 1976, 1984}, l);
    EXPECT_EQ(w.repl, (std::map<uint32_t, uint32_t>{{5, 4094}, {9, 4093}}));
    EXPECT_EQ(w.count, 3u);
    EXPECT_EQ(w.next, 4092u);
    EXPECT_EQ(w.sys, (std::vector<uint32_t>{1976, 1983}));
  }
  {  // Only the top bad: next stays 4095 although it is bad; 1976 bad moves copy 1 to 1977.
    auto l = ListOf({1976, 4095});
    const Walk w = RbaCore({4096, 1976, 1984}, l);
    EXPECT_EQ(w.next, 4093u);
    EXPECT_EQ(w.count, 1u);  // 4095 passed over; 1976 is not below the window
    EXPECT_EQ(w.sys, (std::vector<uint32_t>{1977, 1983}));
    auto top = ListOf({4095});
    EXPECT_EQ(RbaCore({4096, 1976, 1984}, top).next, 4095u);
  }
  {  // Block-0 table: next 1,024: 10 -> 1023 -> 1022 through the chain.
    auto l = ListOf({10, 1023});
    const Walk w = Block0Core(1024, 20, l);
    EXPECT_EQ(w.repl, (std::map<uint32_t, uint32_t>{{10, 1023}, {1023, 1022}}));
    EXPECT_EQ(bbmcore::Follow(BadSet(l.data(), 2), 10), 1022u);
    EXPECT_EQ(bbmcore::Follow(BadSet(l.data(), 2), 11), 11u);
  }
  {  // Three regions: 40 bad, its first replacement 1023 bad: {40, 1023}, {1023, 1022}, count 2.
    auto l = ListOf({40, 1023});
    const Walk w = ChainCore(1024, 20, 32, 975, l);
    EXPECT_EQ(w.links, (std::vector<std::pair<uint32_t, uint32_t>>{{40, 1023}, {1023, 1022}}));
    EXPECT_EQ(w.repl.at(40), 1022u);
    EXPECT_EQ(w.count, 2u);
  }
}

// ---------------------------------------------------------------- random lists

template <class Ref, class Core>
void CompareRandom(uint32_t blocks, uint32_t maxCount, Ref ref, Core core, bool compareFailed = true) {
  std::mt19937 rng(blocks * 7919u + maxCount);
  for (int round = 0; round < 400; ++round) {
    const std::vector<uint32_t> bad = RandomList(rng, blocks, maxCount);
    auto l = ListOf(bad);
    const Walk r = ref(bad);
    const Walk c = core(l);
    if (compareFailed) {
      ASSERT_EQ(r.failed, c.failed) << "round " << round;
    }
    if (r.failed || c.failed) continue;
    ASSERT_EQ(r.repl, c.repl) << "round " << round;
    ASSERT_EQ(r.sys, c.sys) << "round " << round;
    ASSERT_EQ(r.count, c.count) << "round " << round;
    ASSERT_EQ(r.next, c.next) << "round " << round;
    ASSERT_EQ(r.links, c.links) << "round " << round;
  }
}

TEST(ReservePool, MatchesEachFormatsWalkOnRandomLists) {
  const Xsr v2{512, 40, 480, 1, 2}, v22{512, 40, 480, 2, 4};
  CompareRandom(
      512, 29, [&](auto& b) { return XsrReference(v2, b); }, [&](auto& l) { return XsrCore(v2, l); });
  CompareRandom(
      512, 40, [&](auto& b) { return XsrReference(v22, b); }, [&](auto& l) { return XsrCore(v22, l); });
  CompareRandom(
      1024, 20, [](auto& b) { return HiffsReference(1024, 20, b); }, [](auto& l) { return HiffsCore(1024, 20, l); });
  CompareRandom(
      1024, 20, [](auto& b) { return Block0Reference(1024, b); }, [](auto& l) { return Block0Core(1024, 20, l); });
  // The file-system walk runs past the device when the pool's good blocks run
  // out; the core fails that socket instead, so only served sockets compare.
  CompareRandom(
      1024, 20, [](auto& b) { return FsReference(1024, 20, b); }, [](auto& l) { return FsCore(1024, 20, l); }, false);
  CompareRandom(
      1024, 24, [](auto& b) { return CeReference(1024, 20, b); }, [](auto& l) { return CeCore(1024, 20, l); });
  CompareRandom(
      512, 40, [](auto& b) { return BootReference(512, 32, b); }, [](auto& l) { return BootCore(512, 32, l); });
  const Rba rba{2048, 976, 984};
  CompareRandom(
      2048, 60, [&](auto& b) { return RbaReference(rba, b); }, [&](auto& l) { return RbaCore(rba, l); });
  // The chained walk has no lower bound; with at most 20 listed blocks it stays in the 20-block pool.
  CompareRandom(
      1024, 20, [](auto& b) { return ChainReference(1024, 32, 975, b); },
      [](auto& l) { return ChainCore(1024, 20, 32, 975, l); });
}

// Whatever the list: no replacement is listed bad or taken twice, none lies
// outside the pool, and a socket the pool cannot serve gets kNoBlock, never a
// block past the device.
TEST(ReservePool, RandomListsNeverGiveABadDoubleOrOutsideBlock) {
  std::mt19937 rng(34);
  for (int round = 0; round < 2000; ++round) {
    const uint32_t n = 256, first = 200 + static_cast<uint32_t>(rng() % 40);
    const std::vector<uint32_t> bad = RandomList(rng, n, 60);
    auto l = ListOf(bad);
    const uint32_t cnt = static_cast<uint32_t>(l.size());
    const bool consecutive = round % 3 == 0;
    ReservePool pool(BadSet(l.data(), cnt),
                     {first, n - 1, consecutive ? ReservePool::kConsecutive : ReservePool::kStepOverBad});
    uint32_t sys = 0;
    const bool haveSys = pool.TakeBottom(&sys);
    const uint32_t split = 100;
    const auto a = bbmcore::ReplaceListed(l.data(), cnt, pool, {0, split, End::kTop, first});
    const auto b = bbmcore::ReplaceListed(l.data(), cnt, pool, {split, first, End::kBottom, first});
    std::set<uint32_t> used;
    if (haveSys) used.insert(sys);
    uint32_t unserved = 0;
    for (const Entry& e : l) {
      if (e.bad_blk >= first) {
        EXPECT_EQ(e.repl_blk, e.bad_blk);
        continue;
      }
      if (e.repl_blk == kNoBlock) {
        ++unserved;
        continue;
      }
      EXPECT_GE(e.repl_blk, first);
      EXPECT_LT(e.repl_blk, n);
      EXPECT_TRUE(used.insert(e.repl_blk).second) << e.repl_blk << " twice";
      if (!consecutive) {
        EXPECT_FALSE(Listed(bad, e.repl_blk));
      }
    }
    EXPECT_EQ(unserved, a.unserved + b.unserved);
    if (consecutive) {
      // A consecutive pool hands out every block once; bad ones are chained by the scheme.
      EXPECT_EQ(pool.TakenTop() + pool.TakenBottom(), used.size());
    } else {
      // Unserved only when every good pool block is in use.
      uint32_t good = 0;
      for (uint32_t x = first; x < n; ++x) good += !Listed(bad, x);
      if (unserved) {
        EXPECT_EQ(used.size(), good);
      }
    }
  }
}

TEST(ReservePool, EndsMeetAndGuardsHold) {
  std::vector<Entry> l = ListOf({10, 11, 13});
  const BadSet bad(l.data(), 3);
  {  // Blocks 10..14 with 10, 11, 13 bad: two good blocks, then the ends have met.
    ReservePool p(bad, {10, 14});
    uint32_t a = 0, b = 0, c = 0;
    uint32_t seen = 0;
    EXPECT_TRUE(p.TakeTop(&a));
    EXPECT_TRUE(p.TakeBottom(&b, [&](uint32_t) { ++seen; }));
    EXPECT_EQ(a, 14u);
    EXPECT_EQ(b, 12u);
    EXPECT_EQ(seen, 2u);
    EXPECT_FALSE(p.TakeTop(&c));
    EXPECT_FALSE(p.TakeBottom(&c));
    EXPECT_TRUE(p.Met());
  }
  {  // Excluded blocks are passed over without counting as bad.
    ReservePool p(bad, {12, 16});
    EXPECT_TRUE(p.Exclude(16));
    uint32_t a = 0;
    EXPECT_TRUE(p.TakeTop(&a));
    EXPECT_EQ(a, 15u);
    EXPECT_EQ(p.PassedTop(), 0u);
  }
  {  // startAboveFirst: the lowest block only by passing over listed ones.
    ReservePool p(bad, {12, 14, ReservePool::kStepOverBad, true});
    uint32_t a = 0;
    EXPECT_TRUE(p.TakeTop(&a));  // 14
    EXPECT_TRUE(p.TakeTop(&a));  // 13 bad, passed: 12
    EXPECT_EQ(a, 12u);
    ReservePool q(bad, {14, 16, ReservePool::kStepOverBad, true});
    EXPECT_TRUE(q.TakeTop(&a) && q.TakeTop(&a));  // 16, 15
    EXPECT_FALSE(q.TakeTop(&a));                  // the cursor stands on 14 = first
  }
  {  // An empty pool, and a chain that loops, give nothing.
    ReservePool p(bad, {5, 4});
    uint32_t a = 0;
    EXPECT_FALSE(p.TakeTop(&a));
    std::vector<Entry> loop = {{3, 4}, {4, 3}};
    EXPECT_EQ(bbmcore::Follow(BadSet(loop.data(), 2), 3), kNoBlock);
  }
}

}  // namespace
