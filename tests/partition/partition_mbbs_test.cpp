// Id 243: three groups of partitions under their own bad-block policies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "tests/partition/partition_fixture.h"

namespace {

using partitiontest::Bad;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::Part;
using partitiontest::PartitionTest;

struct P {
  uint32_t start, length, size;
};

class Mbbs : public PartitionTest {
 protected:
  void Parts(const std::vector<P>& parts) {
    for (uint32_t n = 0; n < 16; ++n) {
      const std::string k = "ALG_MBBS: Partition " + std::to_string(n);
      for (const char* f : {" Start", " Length", " Size"}) host.SettingErase(k + f);
      if (n >= parts.size()) continue;
      host.SettingSet(k + " Start", parts[n].start);
      host.SettingSet(k + " Length", parts[n].length);
      host.SettingSet(k + " Size", parts[n].size);
    }
  }
};

bool IsBad(const std::vector<uint32_t>& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }

// The three policies told from the other side.
std::vector<uint32_t> Reference(const std::vector<P>& parts, uint32_t bbs0, uint32_t bbs1,
                                const std::vector<uint32_t>& bad) {
  std::vector<uint32_t> map(kN, kNo);
  for (uint32_t n = 0; n < parts.size(); ++n) {
    const P& p = parts[n];
    if (n <= bbs0) {
      for (uint32_t b = p.start; b < p.start + p.size; ++b) map[b] = IsBad(bad, b) ? kNo : b;
    } else if (n <= bbs1) {
      for (uint32_t b = p.start; b < p.start + p.size; b += 2) {
        const bool good = !IsBad(bad, b) && !IsBad(bad, b + 1);
        map[b] = good ? b : kNo;
        map[b + 1] = good ? b + 1 : kNo;
      }
    } else {
      const std::vector<uint32_t> ref = partitiontest::Reference({{p.start, p.start + p.size - 1, p.length}}, bad, 0);
      for (uint32_t b = p.start; b < p.start + p.size; ++b) map[b] = ref[b];
    }
  }
  return map;
}

TEST_F(Mbbs, EachGroupKeepsItsPolicy) {
  const std::vector<P> parts = {{0, 10, 10}, {10, 10, 10}, {20, 8, 10}, {30, 60, 70}};
  Parts(parts);
  const Bad bad = {{4}, {13}, {21, 35}, {1, 11, 12, 19}};
  Mark();
  BadBlockMgr* s = Scan(243, bad);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Reports().empty());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    std::vector<uint32_t> m(100);
    for (uint32_t k = 0; k < 100; ++k) m[k] = Translate(s, k)[dut];
    const std::vector<uint32_t> ref = Reference(parts, 0, 1, bad[dut]);
    EXPECT_EQ(m, std::vector<uint32_t>(ref.begin(), ref.begin() + 100)) << "DUT " << dut;
  }
  // The Part's cases: block 4 left out, 5 ... 9 in place; pair 12-13 left out.
  EXPECT_EQ(Translate(s, 4)[0], kNo);
  EXPECT_EQ(Translate(s, 5)[0], 5u);
  EXPECT_EQ(Translate(s, 12)[1], kNo);
  EXPECT_EQ(Translate(s, 14)[1], 14u);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  // Group 3 is id 26's partition.
  std::vector<uint32_t> off = {28, 29};
  for (uint32_t b = 90; b < kN; ++b) off.push_back(b);
  EXPECT_EQ(Committed(), off);
}

TEST_F(Mbbs, GroupsFailTheirSocketWithoutAGoodBlockOrPair) {
  host.SettingSet("ALG_MBBS: BBS 0 partition", 1);
  host.SettingSet("ALG_MBBS: BBS 1 partition", 2);
  // Group 1: partitions 0 and 1 (2 blocks each), group 2: partition 2, group 3: 3.
  Parts({{0, 2, 2}, {2, 2, 2}, {4, 4, 4}, {8, 4, 6}});
  Mark();
  // DUT 0: partition 0 all bad, so partition 1 is not mapped there (its
  // bad block 0 has failed it already: that line is its only one); DUT 1:
  // every pair of partition 2 holds a bad block; DUT 2: partition 3 overflows.
  BadBlockMgr* s = Scan(243, {{0, 1}, {4, 7}, {8, 9, 10}, {}});
  ASSERT_NE(s, nullptr);
  std::vector<std::string> lines;
  for (const std::string& e : Events()) {
    if (e.rfind("Not enough", 0) == 0 || e.rfind("Block 0", 0) == 0) lines.push_back(e);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Block 0 is bad on Skt4", "Not enough blocks in partition 2 on SKT 3 \n",
                                             "Not enough blocks in partition 3 on SKT 2 \n"}));
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_EQ(Translate(s, 2)[0], kNo);
  EXPECT_EQ(Translate(s, 2)[1], 2u);
}

TEST_F(Mbbs, BadSettingsRaise553BeforeAnySelection) {
  struct Case {
    const char* what;
    std::vector<P> parts;
    uint32_t bbs0, bbs1;
    const char* text;
    const char* file = nullptr;  // the shared file that raises it (null: the scheme's)
  };
  const Case cases[] = {
      {"length above size",
       {{0, 11, 10}, {10, 10, 10}},
       0,
       1,
       "Partition size too small for data.",
       "..\\MbbsPartitions"},
      {"overlap from partition 2",
       {{0, 10, 10}, {10, 10, 10}, {19, 5, 5}},
       0,
       1,
       "Partition overlap.",
       "..\\MbbsPartitions"},
      {"unused group-2 partition", {{0, 10, 10}}, 0, 1, "ALG_MBBS: partition 1 of bad block group 2 is not used."},
      {"odd group-2 size",
       {{0, 10, 10}, {10, 9, 9}},
       0,
       1,
       "ALG_MBBS: partition 1 of bad block group 2 has an odd size."},
      {"BBS above 15", {{0, 10, 10}, {10, 10, 10}}, 0, 16, "ALG_MBBS: BBS partition above 15."},
      // Start 0 with Size 0 puts End (Start + Size - 1) past the device.
      {"size 0 at block 0", {{0, 10, 10}, {0, 0, 0}}, 0, 0, "Partition End Address exceeds device size."},
      {"second BBS below the first",
       {{0, 10, 10}, {10, 10, 10}},
       1,
       0,
       "ALG_MBBS: BBS 1 partition below BBS 0 partition."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parts(c.parts);
    host.SettingSet("ALG_MBBS: BBS 0 partition", c.bbs0);
    host.SettingSet("ALG_MBBS: BBS 1 partition", c.bbs1);
    host.CallsClear();
    const sim::HostError e = BuildFails(243);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file != nullptr ? std::string(c.file) : std::string("..\\BBMgr_MBBS_MPF"));
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

TEST_F(Mbbs, Partition1InsidePartition0IsServed) {
  Parts({{0, 10, 10}, {8, 10, 10}, {20, 5, 10}});
  BadBlockMgr* s = Scan(243, {{9}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Translate(s, 7)[0], 7u);
  EXPECT_EQ(Translate(s, 8)[0], kNo);  // pair 8-9 of partition 1
  EXPECT_EQ(Translate(s, 10)[0], 10u);
  std::vector<uint32_t> off = {18, 19};
  for (uint32_t b = 25; b < kN; ++b) off.push_back(b);
  EXPECT_EQ(Committed(), off);
}

}  // namespace
