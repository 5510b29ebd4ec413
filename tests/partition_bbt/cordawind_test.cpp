// Schemes 51 and 65 on the contract driver, against a reference placement
// written from the layouts' description: windows by the window search, the
// regions' skip counted block by block, clipped at each region's last block,
// where a stacked block takes at most one logical block with data (and only
// when good), erased ones get none, and otherwise the socket fails. Every
// socket's management page is decoded (slots, both ECC words through the
// test's own parity definition, the bad list) and every stored address of the
// patched blocks is checked against the reference with its code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;
using Set = std::set<uint32_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;

constexpr uint32_t kN = 4096, kPages = 4, kMain = 2048, kPageBytes = 2112;
constexpr uint32_t kK = kPages * kPageBytes, kU = kPages * kMain;

uint32_t Be32(const uint8_t* b) { return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }

// The 4-byte ECC word: LP(2a)/LP(2a+1) the parity of the bytes whose index
// has bit a clear/set (a < 2 for 4 bytes or fewer, else a < 7), CC from the
// XOR of all bytes, word 0x00 CC HH LL.
uint32_t Ecc(const uint8_t* d, uint32_t n) {
  uint32_t lp = 0, x = 0;
  const uint32_t bits = n <= 4 ? 2 : 7;
  for (uint32_t j = 0; j < n; ++j) {
    x ^= d[j];
    const uint32_t par = __builtin_popcount(d[j]) & 1u;
    for (uint32_t a = 0; a < bits; ++a) lp ^= par << (2 * a + ((j >> a) & 1u));
  }
  auto b = [&](int k) { return (x >> k) & 1u; };
  const uint32_t cc = (b(0) ^ b(2) ^ b(4) ^ b(6)) | (b(1) ^ b(3) ^ b(5) ^ b(7)) << 1 |
                      (b(0) ^ b(1) ^ b(4) ^ b(5)) << 2 | (b(2) ^ b(3) ^ b(6) ^ b(7)) << 3 |
                      (b(0) ^ b(1) ^ b(2) ^ b(3)) << 4 | (b(4) ^ b(5) ^ b(6) ^ b(7)) << 5;
  return cc << 16 | (lp & 0x3FFF);
}
uint32_t WordEcc(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  return Ecc(b, 4);
}

TEST(Cordawind, EccWordOfItsDefinition) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Ecc(abc, 3), 0x000F0003u);
  EXPECT_EQ(WordEcc(0x00820000), 0x003C0000u);
  EXPECT_EQ(Ecc(Bytes(128, 0xFF).data(), 128), 0u);
}

struct Layout {
  uint32_t id;
  std::vector<std::pair<uint32_t, uint32_t>> regions;  // skip from first, clipped at last
  uint32_t dynLast;
  std::vector<uint32_t> windows;
  uint32_t groupBase0, groups;
  std::vector<std::pair<uint32_t, uint32_t>> redirects;  // block, window (to its start + 2)
};

Layout L51() {
  return {
      51,       {{1, 64}, {193, 448}, {449, 512}, {513, 2571}, {3766, 4095}}, 192, {2, 2, 2, 2, 2, 2, 2, 3}, 2572, 3,
      {{79, 7}}};
}
Layout L65(uint32_t lang) {
  const uint32_t r = kN - 398 * lang;
  return {65,
          {{1, 64}, {129, 384}, {385, 448}, {449, r - 1}},
          128,
          {1, 2, 2, 2, 2, 2, 2, 2, 4, 4},
          r,
          lang,
          {{80, 8}, {84, 9}}};
}

struct Ref {
  bool ok = true;
  // map: where each logical block is programmed; word: where an address word
  // naming it points (an erased stacked block has no block, but its words
  // still name the block it was stacked on).
  std::vector<uint32_t> map, word, w;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

Ref Reference(const Layout& lay, const Set& bad, const std::function<bool(uint32_t)>& data) {
  Ref r;
  r.map.assign(kN, kNo);
  auto isBad = [&](uint32_t b) { return bad.count(b) != 0; };
  auto window = [&](uint32_t a, uint32_t count) {
    for (;;) {
      if (a + count > kN) return kN;
      int hi = -1;
      for (uint32_t k = 0; k < count; ++k)
        if (isBad(a + k)) hi = static_cast<int>(k);
      if (hi < 0) return a;
      a += static_cast<uint32_t>(hi) + 1;
    }
  };
  auto nthGood = [&](uint32_t from, uint32_t n) {
    for (uint32_t b = from;; ++b) {
      if (b >= kN) return kN;
      if (!isBad(b) && n-- == 0) return b;
    }
  };
  uint32_t from = 65;
  for (uint32_t size : lay.windows) {
    const uint32_t a = window(from, size);
    r.w.push_back(a);
    if (a + size - 1 > lay.dynLast) r.ok = false;
    from = a + size;
  }
  for (uint32_t g = 0; g < lay.groups; ++g) {
    const uint32_t base = lay.groupBase0 + 398 * g;
    const uint32_t a = window(base, 2), b = window(a + 2, 2);
    r.pairs.push_back({a, b});
    if (b + 1 > base + 67) r.ok = false;
  }
  if (!r.ok) return r;
  std::vector<std::array<uint32_t, 3>> zones;  // logical first, last, target
  r.map[0] = nthGood(0, 0);
  for (auto [first, last] : lay.regions) {
    for (uint32_t l = first; l <= last; ++l) r.map[l] = std::min(nthGood(first, l - first), last);
    zones.push_back({first, last, last});
  }
  uint32_t l = 65;
  for (size_t n = 0; n < lay.windows.size(); ++n)
    for (uint32_t k = 0; k < lay.windows[n]; ++k) r.map[l++] = r.w[n] + k;
  for (; l <= lay.dynLast; ++l) r.map[l] = lay.dynLast;
  zones.push_back({65, lay.dynLast, lay.dynLast});
  for (uint32_t g = 0; g < lay.groups; ++g) {
    const uint32_t base = lay.groupBase0 + 398 * g;
    auto [a, b] = r.pairs[g];
    r.map[base] = a, r.map[base + 1] = a + 1, r.map[base + 2] = b, r.map[base + 3] = b + 1;
    for (uint32_t c = 4; c < 68; ++c) r.map[base + c] = std::min(nthGood(b + 2, c - 4), base + 67);
    for (uint32_t c = 68; c < 398; ++c) r.map[base + c] = std::min(nthGood(base + 68, c - 68), base + 397);
    zones.push_back({base, base + 67, base + 67});
    zones.push_back({base + 68, base + 397, base + 397});
  }
  r.word = r.map;
  for (auto [first, last, t] : zones) {
    std::vector<uint32_t> on, withData;
    for (uint32_t k = first; k <= last; ++k)
      if (r.map[k] == t) {
        on.push_back(k);
        if (data(k)) withData.push_back(k);
      }
    if (on.size() < 2 && !(on.size() == 1 && isBad(t))) continue;
    if (withData.size() > 1 || (withData.size() == 1 && isBad(t))) {
      r.ok = false;
      return r;
    }
    for (uint32_t k : on)
      if (withData.empty() || k != withData[0]) r.map[k] = kNo;
  }
  return r;
}

// The image: data in the blocks below (every other block erased), address
// words in the first page of the group and redirected blocks with the image's
// own codes in their companions.
struct Image {
  Set data;
  std::vector<uint32_t> targets;  // blocks the stored addresses name
};

Image MakeImage(const Layout& lay, const Set& extra) {
  Image img;
  auto range = [&](uint32_t a, uint32_t b) {
    for (uint32_t x = a; x <= b; ++x) img.data.insert(x);
  };
  range(0, 40);
  uint32_t windows = 0;
  for (uint32_t w : lay.windows) windows += w;
  range(65, 65 + windows);  // the window blocks and one of the stacked ones
  range(lay.regions[1].first, lay.regions[1].first + 8);
  range(lay.regions[2].first, lay.regions[2].first + 8);
  range(lay.regions[3].first, lay.regions[3].first + 8);
  if (lay.id == 51) range(3766, 3776);
  for (uint32_t g = 0; g < lay.groups; ++g) {
    const uint32_t base = lay.groupBase0 + 398 * g;
    range(base, base + 10);
    range(base + 68, base + 80);
  }
  for (uint32_t x : extra) img.data.insert(x);
  img.targets = {1,
                 40,
                 64,
                 65,
                 70,
                 100,
                 192,
                 lay.regions[1].first + 3,
                 lay.regions[3].first + 2,
                 lay.groupBase0 + 3,
                 lay.groupBase0 + 7,
                 lay.groupBase0 + 70,
                 kN - 1};
  return img;
}

bool IsSource(const Layout& lay, uint32_t blk, uint32_t& companion) {
  for (auto [b, w] : lay.redirects)
    if (blk == b) return companion = b + 1, true;
  for (uint32_t g = 0; g < lay.groups; ++g) {
    const uint32_t base = lay.groupBase0 + 398 * g;
    for (uint32_t c : {0u, 1u, 68u})
      if (blk == base + c) return companion = base + c + (c == 68 ? 1 : 2), true;
  }
  return false;
}

void Fill(SchemeDriver& d, const Layout& lay, const Image& img) {
  Set companions;
  for (uint32_t src = 0; src < kN; ++src) {
    uint32_t c = 0;
    if (IsSource(lay, src, c)) companions.insert(c);
  }
  d.ImageFill([&, companions](uint32_t blk, uint8_t* b) {
    if (!img.data.count(blk)) return;
    uint32_t companion = 0;
    if (IsSource(lay, blk, companion)) {
      // Only the stored addresses; every other word erased.
      for (size_t t = 0; t < img.targets.size(); ++t) {
        uint8_t* w = b + 8 * t;
        const uint32_t v = img.targets[t] * kU + 12 + 4 * static_cast<uint32_t>(t);
        w[0] = uint8_t(v >> 24), w[1] = uint8_t(v >> 16), w[2] = uint8_t(v >> 8), w[3] = uint8_t(v);
      }
    } else if (companions.count(blk)) {
      b[kK - 1] = 0x00;  // never scanned; not erased
    } else {
      for (uint32_t k = 0; k < kK; ++k) b[k] = static_cast<uint8_t>(k * 5 + blk);
    }
  });
}

struct BadRun {
  std::vector<Set> bad;
  Set extraData;
};

void Check(uint32_t lang, const Layout& lay, const BadRun& run, std::vector<bool>* served = nullptr,
           std::vector<std::string>* log = nullptr) {
  Geometry g = Geometry::Of(kN, kPages, kMain, 64);
  SchemeDriver d(g);
  d.host.WorkSpaceSet(170 * kK);
  if (lay.id == 65) d.host.SettingSet("Cordawind2 - language cnt", lang);
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : run.bad[dut]) d.FactoryBad(dut, b);
  const Image img = MakeImage(lay, run.extraData);
  Fill(d, lay, img);
  ASSERT_NE(d.Start(lay.id), nullptr);
  d.DeviceSet();
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const auto mc = d.host.MisCompares();
  if (log != nullptr) *log = d.host.EventLog();
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const Ref ref = Reference(lay, run.bad[dut], [&](uint32_t l) { return img.data.count(l) != 0; });
    const bool failed = std::any_of(mc.begin(), mc.end(), [&](const sim::MisCompareRecord& m) {
      return m.mask == (1u << dut) && m.address == 0 && m.data == 1;
    });
    EXPECT_EQ(failed, !ref.ok);
    if (served) served->push_back(ref.ok);
    uint32_t phys[4];
    if (!ref.ok) {
      for (uint32_t l = 0; l < kN; ++l) {
        d.Scheme()->BlockNumTranslate(l, phys);
        ASSERT_EQ(phys[dut], kNo) << l;
      }
      continue;
    }
    for (uint32_t l = 0; l < kN; ++l) {
      d.Scheme()->BlockNumTranslate(l, phys);
      ASSERT_EQ(phys[dut], ref.map[l]) << "logical " << l;
    }
    // The management page, in logical 0 and 65.
    const Bytes page = d.Page(dut, ref.map[0], 0);
    EXPECT_EQ(d.Page(dut, ref.map[65], 0), page);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Cordawind2");
    auto slot = [&](uint32_t s) { return Be32(page.data() + (s < 100 ? 10 + 4 * s : 128 + 4 * (s - 100))) / kU; };
    auto good = [&](uint32_t b) {
      while (run.bad[dut].count(b)) ++b;
      return b;
    };
    EXPECT_EQ(slot(0), good(1));
    EXPECT_EQ(slot(1), 65u);
    if (lay.id == 51) {
      for (uint32_t n = 0; n < 7; ++n) {
        EXPECT_EQ(slot(2 + 2 * n), ref.w[n]);
        EXPECT_EQ(slot(3 + 2 * n), ref.w[n] + 2);
      }
      EXPECT_EQ(slot(16), ref.w[7]);
      EXPECT_EQ(slot(17), ref.w[7] + 3);
      EXPECT_EQ(slot(18), ref.w[7] + 3);
      const uint32_t fixed[][2] = {{19, 193}, {20, good(193)}, {21, 449}, {22, good(449)},
                                   {23, 513}, {24, kN - 330},  {25, kN}};
      for (const auto& f : fixed) EXPECT_EQ(slot(f[0]), f[1]) << f[0];
      EXPECT_EQ(Bytes(page.begin() + 114, page.begin() + 124), Bytes(10, 0xFF));
    } else {
      EXPECT_EQ(slot(2), ref.w[0]);
      for (uint32_t n = 1; n <= 7; ++n) {
        EXPECT_EQ(slot(1 + 2 * n), ref.w[n]);
        EXPECT_EQ(slot(2 + 2 * n), ref.w[n] + 2);
      }
      EXPECT_EQ(slot(17), ref.w[8]);
      EXPECT_EQ(slot(18), ref.w[8] + 4);
      EXPECT_EQ(slot(19), ref.w[9]);
      EXPECT_EQ(slot(20), ref.w[9] + 4);
      EXPECT_EQ(slot(21), ref.w[9] + 4);
      const uint32_t fixed[][2] = {{22, 129}, {23, good(129)}, {24, 385}, {25, good(385)}, {26, 449}};
      for (const auto& f : fixed) EXPECT_EQ(slot(f[0]), f[1]) << f[0];
      EXPECT_EQ(Bytes(page.begin() + 118, page.begin() + 124), Bytes(6, 0xFF));
      if (lay.groups == 4) {
        EXPECT_EQ(Bytes(page.begin() + 224, page.begin() + 252), Bytes(28, 0xFF));
      }
    }
    for (uint32_t gi = 0; gi < lay.groups; ++gi) {
      const uint32_t base = lay.groupBase0 + 398 * gi, s = 100 + 6 * gi;
      EXPECT_EQ(slot(s), ref.pairs[gi].first);
      EXPECT_EQ(slot(s + 1), ref.pairs[gi].second);
      EXPECT_EQ(slot(s + 2), base + 68);
      EXPECT_EQ(slot(s + 3), good(base + 68));
      EXPECT_EQ(slot(s + 4), good(good(base + 68) + 1));
      EXPECT_EQ(slot(s + 5), base + 398);
    }
    EXPECT_EQ(Be32(page.data() + 124), Ecc(page.data(), 124));
    EXPECT_EQ(Be32(page.data() + 252), Ecc(page.data() + 128, 124));
    uint32_t k = 0;
    for (uint32_t b : run.bad[dut]) EXPECT_EQ(Be32(page.data() + 256 + 4 * k++), b * kU);
    EXPECT_EQ(Bytes(page.begin() + 256 + 4 * k, page.end()), Bytes(kPageBytes - 256 - 4 * k, 0xFF));

    // Patched blocks: every stored address at the reference placement, its code beside.
    for (uint32_t src = 0; src < kN; ++src) {
      uint32_t companion = 0;
      if (!IsSource(lay, src, companion)) continue;
      const Bytes got = d.Page(dut, ref.map[src], 0), code = d.Page(dut, ref.map[companion], 0);
      uint32_t redirect = kNo;
      for (auto [b, w] : lay.redirects)
        if (b == src) redirect = ref.w[w] + 2;
      for (size_t t = 0; t < img.targets.size(); ++t) {
        const uint32_t at = 8 * static_cast<uint32_t>(t);
        const uint32_t l = img.targets[t];
        const uint32_t want = redirect != kNo ? redirect : ref.word[l];
        const uint32_t v = Be32(got.data() + at);
        if (want == l || want == kNo) {
          EXPECT_EQ(v, l * kU + 12 + 4 * t) << src << " word " << t;
          EXPECT_EQ(Be32(code.data() + at), 0xFFFFFFFFu) << src << " word " << t;
          continue;
        }
        EXPECT_EQ(v, want * kU + 12 + 4 * t) << src << " word " << t;
        EXPECT_EQ(Be32(code.data() + at), WordEcc(v)) << src << " word " << t;
      }
      // Past the words: the image's own bytes.
      EXPECT_EQ(Bytes(got.begin() + 8 * img.targets.size(), got.end()),
                Bytes(kPageBytes - 8 * img.targets.size(), 0xFF));
    }
  }
}

TEST(Cordawind, PlacementPagesAndPatchedAddressesOverBadBlockSets) {
  const struct {
    const char* what;
    BadRun run;
  } runs[] = {
      {"none, 65, 66, a run in region 1", {{{}, {65}, {66}, {10, 11, 12}}, {}}},
      {"overflow onto a data block and onto a blank one", {{{5}, {64}, {2, 3}, {200, 201, 202}}, {62, 64}}},
      {"windows pushed past the region and groups", {{{}, {}, {}, {}}, {}}},
  };
  // The third run: every other block of the dynamic region bad on DUT 1,
  // and pair B of group 0 pushed to its sub-region's end on DUT 2.
  BadRun third = runs[2].run;
  for (uint32_t b = 66; b <= 192; b += 2) third.bad[1].insert(b);
  for (uint32_t b = 2572 + 1; b <= 2572 + 65; b += 2) third.bad[2].insert(b);
  third.bad[3] = {100, 101, 102, 3766};
  for (const Layout& lay : {L51(), L65(4), L65(5)}) {
    for (size_t r = 0; r < 3; ++r) {
      SCOPED_TRACE(std::to_string(lay.id) + " groups " + std::to_string(lay.groups) + ": " + runs[r].what);
      BadRun run = r == 2 ? third : runs[r].run;
      if (lay.id == 65 && r == 2) {
        run.bad[1].clear();
        for (uint32_t b = 66; b <= 128; b += 2) run.bad[1].insert(b);
        run.bad[2].clear();
        for (uint32_t b = lay.groupBase0 + 1; b <= lay.groupBase0 + 65; b += 2) run.bad[2].insert(b);
      }
      std::vector<bool> served;
      std::vector<std::string> log;
      Check(lay.groups, lay, run, &served, &log);
      const std::vector<std::vector<bool>> expect = {
          {true, true, true, true}, {true, false, false, true}, {true, false, false, true}};
      EXPECT_EQ(served, expect[r]);
      // Each failed socket's line says what it lacks.
      const std::string file = lay.id == 51 ? "BBMgr_Cordawind2" : "BBMgr_Cordawind2_1_27";
      const std::vector<std::vector<std::string>> lines = {
          {},
          {file + ": DUT3 cannot be served: more blocks with data than good blocks in region 1\n",
           file + ": DUT2 cannot be served: more blocks with data than good blocks in region 1\n"},
          {file + ": DUT3 cannot be served: no window left in the dynamic region\n",
           file + ": DUT2 cannot be served: no block pair left in a language group\n"}};
      std::vector<std::string> failures;
      for (const std::string& l : log)
        if (l.find("cannot be served") != std::string::npos) failures.push_back(l);
      EXPECT_EQ(failures, lines[r]);
    }
  }
}

// Page 0 of logical `blk` as the program path asks for it.
BadBlockMgr::DATA_MODE_E PageSource(SchemeDriver& d, uint32_t blk, uint8_t** ptr) {
  std::vector<uint8_t> buf = d.ImageBlock(blk);
  ImagePageInfo w;
  std::memset(&w, 0, sizeof w);
  w.beg_data_p = buf.data();
  w.end_data_p = buf.data() + buf.size() - 1;
  w.beg_addr = blk * kK;
  w.beg_sector = blk;
  w.num_sectors = 1;
  w.host_flag1 = w.host_flag2 = w.host_flag3 = 1;
  w.stream_pos = ImagePageInfo::STREAM_POS_NONE;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  for (uint32_t i = 0; i < 4; ++i) ptr[i] = nullptr;
  d.Scheme()->PageDataGet(blk, 0, mode, ptr, w);
  return mode;
}

// A socket failed at set-up has no block anywhere and is off until the parts
// power down, under either policy (the module switches off one the host
// keeps on); the image's pages of the three it serves stay shared (one
// per-socket page each would send the whole job down the slow path).
TEST(Cordawind, AFailedSocketThatIsOffLeavesTheOthersPagesShared) {
  for (const auto policy :
       {sim::SimHost::MisComparePolicy::kSwitchOffFailed, sim::SimHost::MisComparePolicy::kContinue}) {
    const bool off = true;
    SCOPED_TRACE(policy == sim::SimHost::MisComparePolicy::kSwitchOffFailed ? "switched off" : "kept on");
    SchemeDriver d(Geometry::Of(kN, kPages, kMain, 64));
    d.host.WorkSpaceSet(170 * kK);
    d.host.MisComparePolicySet(policy);
    for (uint32_t b = 66; b <= 192; b += 2) d.FactoryBad(1, b);
    const Layout lay = L51();
    const Image img = MakeImage(lay, {});  // Fill reads it until the driver is done
    Fill(d, lay, img);
    ASSERT_NE(d.Start(51), nullptr);
    d.DeviceSet();
    ASSERT_EQ(d.host.MisCompares().size(), 1u);
    EXPECT_EQ(d.host.MisCompares()[0].mask, 1u << 1);
    uint8_t* ptr[4];
    for (uint32_t blk : {1u, 20u, 200u}) {
      SCOPED_TRACE(blk);
      const BadBlockMgr::DATA_MODE_E mode = PageSource(d, blk, ptr);
      EXPECT_TRUE(off);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
      EXPECT_NE(ptr[0], nullptr);
    }
    // An erased block stacked on 192 has no block on any socket it serves.
    EXPECT_EQ(PageSource(d, 100, ptr), BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ptr[i], nullptr) << i;
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
  }
}

// The layouts' own worked cases, on the reference itself.
TEST(Cordawind, ReferenceOnTheWorkedCases) {
  auto none = [](uint32_t) { return false; };
  const Ref clean = Reference(L51(), {}, none);
  EXPECT_EQ(clean.w, (std::vector<uint32_t>{65, 67, 69, 71, 73, 75, 77, 79}));
  EXPECT_EQ(clean.pairs[1], (std::pair<uint32_t, uint32_t>{2970, 2972}));
  EXPECT_EQ(Reference(L51(), {66}, none).w[0], 67u);
  EXPECT_EQ(Reference(L51(), {66}, none).w[7], 81u);  // block 79's words go to 83
  EXPECT_EQ(Reference(L51(), {65}, none).w[0], 66u);
  const Ref later = Reference(L65(4), {}, none);
  EXPECT_EQ(later.w, (std::vector<uint32_t>{65, 66, 68, 70, 72, 74, 76, 78, 80, 84}));
  EXPECT_EQ(Reference(L65(4), {66}, none).w, (std::vector<uint32_t>{65, 67, 69, 71, 73, 75, 77, 79, 81, 85}));
  EXPECT_EQ(L65(5).groupBase0, 2106u);
  // 82-192 stacked on 192: the one with data takes it, erased ones get nothing.
  const Ref stacked = Reference(L51(), {}, [](uint32_t l) { return l == 150; });
  EXPECT_EQ(stacked.map[150], 192u);
  EXPECT_EQ(stacked.map[82], kNo);
  EXPECT_EQ(stacked.word[82], 192u);  // its address words still go to 192
  EXPECT_FALSE(Reference(L51(), {}, [](uint32_t l) { return l == 150 || l == 90; }).ok);
}

}  // namespace

namespace {

// Each device set patches from the image's own words: a socket whose bad
// blocks change between sets gets the new placement, never the old one moved again.
TEST(Cordawind, EveryDeviceSetStartsFromTheImagesWords) {
  SchemeDriver d(Geometry::Of(kN, kPages, kMain, 64));
  d.host.WorkSpaceSet(100 * kK);
  const uint32_t base = 2572;
  auto word = [](uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 24), at[1] = uint8_t(v >> 16), at[2] = uint8_t(v >> 8), at[3] = uint8_t(v);
  };
  d.ImageFill([&](uint32_t blk, uint8_t* b) {
    if (blk == 79) {
      word(b, 81 * kU + 4);
      word(b + 4, 79 * kU + 8);
    } else if (blk == base) {
      word(b, 70 * kU + 16);
    } else if (blk == 0 || (blk >= 65 && blk <= 82 && blk != 80)) {
      for (uint32_t k = 0; k < kK; ++k) b[k] = static_cast<uint8_t>(k * 3 + blk);
      for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + kMain] = 0xFF;  // the mark column
    }
  });
  ASSERT_NE(d.Start(51), nullptr);
  const struct {
    uint32_t redirect, seventy;  // where DUT 1's words of blocks 79 and base point
  } sets[] = {{81, 70}, {83, 72}};
  for (int set = 0; set < 2; ++set) {
    SCOPED_TRACE(set);
    if (set == 1) d.FactoryBad(1, 66);
    ASSERT_TRUE(d.DeviceSet());
    d.Erase();
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    uint32_t p[4];
    d.Scheme()->BlockNumTranslate(79, p);
    const Bytes b79 = d.Page(1, p[1], 0);
    EXPECT_EQ(Be32(b79.data()), sets[set].redirect * kU + 4);
    EXPECT_EQ(Be32(b79.data() + 4), sets[set].redirect * kU + 8);
    d.Scheme()->BlockNumTranslate(base, p);
    EXPECT_EQ(Be32(d.Page(1, p[1], 0).data()), sets[set].seventy * kU + 16);
    d.Scheme()->BlockNumTranslate(base + 2, p);
    const uint32_t code = Be32(d.Page(1, p[1], 0).data());
    EXPECT_EQ(code, set == 0 ? 0xFFFFFFFFu : WordEcc(72 * kU + 16));
  }
}

}  // namespace
