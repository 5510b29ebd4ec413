// Fixed-layout partition schemes translated on demand: id 93's three
// partitions with per-partition limits and id 213's byte-given partitions
// under the device-wide skip rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "tests/partition/partition_fixture.h"

namespace {

using partitiontest::Bad;
using partitiontest::HostErrorOf;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::PartitionTest;
using ::testing::Contains;

bool IsBad(const std::vector<uint32_t>& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }

// Half-open: `end` itself is left out, so Range(4021, 4096) lists the 75 blocks 4021 to 4095, and
// equal bounds give an empty list.
std::vector<uint32_t> Range(uint32_t first, uint32_t end) {
  std::vector<uint32_t> r;
  for (uint32_t b = first; b < end; ++b) r.push_back(b);
  return r;
}

// ---------------------------------------------------------------- id 93

struct Vesk {
  // Cases fill this by position, so the order of the fields matters. For {2, 3, 10, 30} boot is
  // blocks 0 to 9 with 2 spare, tokens 10 to 29 with 3 spare, and the OS image runs from 30.
  uint32_t bootMax, tokensMax, tokensStart, osStart;
};

class VeskTest : public PartitionTest {
 protected:
  // Call it before the scheme is built, since construction and Initialize are where bad values
  // raise. It writes all four keys, so it also restores one that a previous case erased.
  void Settings(const Vesk& v) {
    host.SettingSet("VMP: BootCode Parition MaxBB", v.bootMax);
    host.SettingSet("VMP: Tokens Parition MaxBB", v.tokensMax);
    host.SettingSet("VMP: Tokens Parition Physical Block starts", v.tokensStart);
    host.SettingSet("VMP: OS Image Parition Physical Block starts", v.osStart);
  }
};

// Skip within the partition: a block's data goes to the partition's good
// blocks in order from its first block.
uint32_t SkipWithin(const Vesk& v, const std::vector<uint32_t>& bad, uint32_t log) {
  // Image and device numbers share the same partition starts, so the base serves both as the first
  // device block to try and as the origin of the image block's index.
  const uint32_t base = log < v.tokensStart ? 0 : log < v.osStart ? v.tokensStart : v.osStart;
  uint32_t p = base;
  // The loop has no upper bound and would run on into the next partition, so callers leave out the
  // spare image blocks at a partition's end.
  for (uint32_t t = 0;; ++p) {
    if (IsBad(bad, p)) continue;
    // The count rises on good blocks alone. Image block 12 with device block 12 bad: 10 and 11
    // count as 0 and 1, 12 is passed over, and 13 counts as 2, which is 12 - 10.
    if (t++ == log - base) return p;
  }
}

TEST_F(VeskTest, EachPartitionSkipsItsOwnBadBlocks) {
  const Vesk v{2, 3, 10, 30};
  Settings(v);
  // One kind per DUT: 0 has a bad boot block, 1 a bad tokens block, 2 the first tokens block and
  // two in the OS image, 3 one in boot and three in tokens.
  const Bad bad = {{4}, {12}, {10, 31, 40}, {1, 25, 26, 27}};
  Mark();
  BadBlockMgr* s = Scan(93, bad);
  ASSERT_NE(s, nullptr);
  // The spare blocks at the end of boot and tokens stay out of the program map: 10 - 2 gives 8 and
  // 9, 30 - 3 gives 27 to 29.
  EXPECT_EQ(Committed(), (std::vector<uint32_t>{8, 9, 27, 28, 29}));
  // DUT 3 has three bad blocks in the tokens partition: it passes.
  EXPECT_TRUE(Reports().empty());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    for (uint32_t log = 0; log < 200; ++log) {
      // These spare image blocks carry no data and follow another rule, checked further down;
      // SkipWithin does not describe them.
      if ((log >= 8 && log < 10) || (log >= 27 && log < 30)) continue;
      ASSERT_EQ(Translate(s, log)[dut], SkipWithin(v, bad[dut], log)) << "DUT " << dut << " logical " << log;
    }
  }
  // Bad block 4 shifts the rest of boot by one, so image block 7 lands on 8, the first spare. DUT
  // 1's bad block 12 shifts tokens but leaves its boot block 7 in place.
  EXPECT_EQ(Translate(s, 4)[0], 5u);
  EXPECT_EQ(Translate(s, 7)[0], 8u);
  EXPECT_EQ(Translate(s, 12)[1], 13u);
  EXPECT_EQ(Translate(s, 7)[1], 7u);
  // Reserve blocks: the highest block good on every socket.
  Release(s);
  // 4095 is bad on DUT 0 and 4094 on DUT 2, so 4093 is the highest block good on all four, and the
  // five spare image blocks share it.
  s = Scan(93, {{4095}, {}, {4094}, {}});
  for (uint32_t log : {8u, 9u, 27u, 28u, 29u}) {
    EXPECT_EQ(Translate(s, log), (std::array<uint32_t, 4>{4093, 4093, 4093, 4093}));
  }
  // This is 4021, which makes 4020 the last image block; the limits in the next test build on that
  // number.
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u - 80 + 5);
  Release(s);
  // DUT 0 has no good block above 4020, the last one holding data, so there is nothing to give a
  // spare image block. The error comes on translating one.
  s = Scan(93, {Range(4021, 4096), {}, {}, {}});
  const sim::HostError e = HostErrorOf([&] { Translate(s, 8); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Too many BadBlocks ERROR: Please use another chip to load!");
}

TEST_F(VeskTest, OverfullPartitionsFailTheirSocketAlone) {
  struct Case {
    const char* what;
    std::vector<uint32_t> bad;  // DUT 2's
    std::string line;
  };
  // The limits are inclusive: 3 boot blocks exceed 2, and 4 tokens blocks exceed 3 while block 5
  // counts for boot. For the OS image 4020 + 76 = 4096 is one past the end, and 4020 + 75 = 4095
  // just fits. An empty line means that set-up reports nothing.
  const Case cases[] = {
      {"three boot bad blocks", {1, 2, 3}, "There are too many bad blocks#3 in bootcode partition on DUT2 \n"},
      {"a bad tokens start counts against tokens",
       {5, 10, 11, 12, 13},
       "There are too many bad blocks#4 in tokens partition on DUT2 \n"},
      // 4,021 blocks programmed: the last OS block is 4020 + its bad blocks.
      {"OS data past the device", Range(1000, 1076),
       "There are too many bad blocks#76 in OS image partition on DUT2 \n"},
      {"OS data up to the last block", Range(1000, 1075), ""},
  };
  Settings({2, 3, 10, 30});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    BadBlockMgr* s = Scan(93, {{}, {}, c.bad, {}});
    ASSERT_NE(s, nullptr);
    std::vector<std::string> lines;
    for (const std::string& e : Events()) {
      if (e.find("too many") != std::string::npos) lines.push_back(e);
    }
    // Comparing whole lists also catches a second message, for example one for a partition that is
    // within its limit.
    EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    ASSERT_EQ(Reports().size(), c.line.empty() ? 0u : 1u);
    if (!c.line.empty()) {
      // The mask has one bit per DUT, so 0x4 is DUT 2 alone.
      EXPECT_EQ(Reports()[0].mask, 0x4);
      // The failed socket gets no block past the device; the others go on.
      const auto p = Translate(s, 4020);
      EXPECT_EQ(p[0], 4020u);
    }
    Release(s);
  }
}

TEST_F(VeskTest, BadSettingsRaise553BeforeAnySelection) {
  struct Case {
    const char* what;
    const char* missing;  // key erased, or null
    Vesk v;
    const char* text;
  };
  // The limit cases sit on the edges: 11 is just above 10, and 20 equals 30 - 10. With the OS
  // start at 5, a plain unsigned 5 - 10 would wrap to 4294967291 and let 3 through, yet the error
  // is expected. Equal starts leave no room, so even a maximum of 0 is refused.
  const Case cases[] = {
      {"boot max",
       "VMP: BootCode Parition MaxBB",
       {2, 3, 10, 30},
       "Missed Special Feature 'VMP: BootCode Parition MaxBB'"},
      {"tokens max",
       "VMP: Tokens Parition MaxBB",
       {2, 3, 10, 30},
       "Missed Special Feature 'VMP: Tokens Parition MaxBB'"},
      {"tokens start",
       "VMP: Tokens Parition Physical Block starts",
       {2, 3, 10, 30},
       "Missed VMP: Tokens Parition Physical Block starts'"},
      {"OS start",
       "VMP: OS Image Parition Physical Block starts",
       {2, 3, 10, 30},
       "Missed VMP: OS Image Parition Physical Block starts'"},
      {"boot max above tokens start", nullptr, {11, 3, 10, 30}, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
      {"tokens max fills tokens",
       nullptr,
       {2, 20, 10, 30},
       "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      {"OS start below tokens start",
       nullptr,
       {2, 3, 10, 5},
       "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      {"OS start at tokens start",
       nullptr,
       {2, 0, 10, 10},
       "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.v);
    // Erase after Settings, which would otherwise put the key back.
    if (c.missing != nullptr) host.SettingErase(c.missing);
    // Cleared after the settings are written and right before the build, so the zero count below
    // speaks for this build alone.
    host.CallsClear();
    const sim::HostError e = BuildFails(93);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, "..\\BBMgr_Vesk_MultiPartition");
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

// ---------------------------------------------------------------- id 213

constexpr uint32_t kBlockBytes = 2048 * 64;

class MtdTest : public PartitionTest {
 protected:
  struct P {
    // `n` is the number in the setting's key, not an index into the list. Start and size are in
    // bytes: 16 * 131072 is block 16, and even 4090 * 131072 fits 32 bits.
    uint32_t n, start, size;  // bytes
  };
  void Parts(const std::vector<P>& parts) {
    // Settings outlive a case, so old partitions are erased first; otherwise partition 5 of one
    // case would still be there in the next. A number used in a case must stay below 32.
    for (uint32_t j = 0; j < 32; ++j) {
      host.SettingErase("Partition " + std::to_string(j) + " Physical Start");
      host.SettingErase("Partition " + std::to_string(j) + " Data Size");
    }
    for (const P& p : parts) {
      host.SettingSet("Partition " + std::to_string(p.n) + " Physical Start", p.start);
      host.SettingSet("Partition " + std::to_string(p.n) + " Data Size", p.size);
    }
  }
};

// The k-th good block from 0 on the socket.
uint32_t NthGood(const std::vector<uint32_t>& bad, uint32_t k) {
  for (uint32_t p = 0;; ++p) {
    if (IsBad(bad, p)) continue;
    // `k` is tested before it is lowered, so 0 gives the first good block. Bad blocks count from
    // block 0, not from the partition's start: with 3 bad, position 16 is block 17.
    if (k-- == 0) return p;
  }
}

TEST_F(MtdTest, DataBlocksFollowTheDeviceWideSkipFromTheirPartitionsStart) {
  struct Case {
    const char* what;
    std::vector<P> parts;
    // image block -> position, and the blocks of no partition
    std::vector<std::pair<uint32_t, uint32_t>> at;
    std::vector<std::string> lines;
  };
  // The image packs the partitions without gaps while the device does not. Partition 1 starts at
  // image block 8, right after the 8 blocks of partition 0, but at device position 16. Unused
  // numbers between 0 and 5 take no image blocks.
  const Case cases[] = {
      {"the Part's case",
       {{0, 0, 8 * kBlockBytes}, {1, 16 * kBlockBytes, 3 * kBlockBytes}},
       {{0, 0}, {7, 7}, {8, 16}, {10, 18}},
       {"Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#8\n",
        "Partition #1: PhyStartBlock#16, DataStartBlock#8, DataBlocks#3\n"}},
      {"partition 5 after partition 0",
       {{0, 0, 2 * kBlockBytes}, {5, 100 * kBlockBytes, 4 * kBlockBytes}},
       {{0, 0}, {1, 1}, {2, 100}, {5, 103}},
       {"Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#2\n",
        "Partition #5: PhyStartBlock#100, DataStartBlock#2, DataBlocks#4\n"}},
  };
  // Each list hits another spot: 3 lies before a later partition, 16 and 17 are the start of
  // partition 1, and 100 is the start of partition 5. On DUT 2 image block 8 therefore moves from
  // 16 to 18.
  const Bad bad = {{}, {3}, {16, 17}, {100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parts(c.parts);
    Mark();
    BadBlockMgr* s = Scan(213, bad);
    ASSERT_NE(s, nullptr);
    // Relies on the last pair of `at` naming the last data block: 10 + 1 = 11 blocks of data, and
    // the program map leaves out 11 and up.
    const uint32_t data = c.at.back().first + 1;
    EXPECT_EQ(Committed(), Range(data, kN));
    std::vector<std::string> lines;
    for (const std::string& e : Events()) {
      // rfind with position 0 looks for a match at the very start, so it is a prefix test.
      if (e.rfind("Partition #", 0) == 0) lines.push_back(e);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_THAT(
        Events(),
        Contains(std::string("Please note data blocks should be continuously allocated, NO padding data!!!!\n")));
    EXPECT_THAT(Events(), Contains(std::string("Please note FW >= 5.35.00 required!!!!\n")));
    for (auto [log, pos] : c.at) {
      for (uint32_t dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(Translate(s, log)[dut], NthGood(bad[dut], pos)) << "DUT " << dut << " logical " << log;
      }
    }
    Release(s);
  }
  // With block 3 bad: 4 ... 8 and 17 ... 19.
  Parts({{0, 0, 8 * kBlockBytes}, {1, 16 * kBlockBytes, 3 * kBlockBytes}});
  BadBlockMgr* s = Scan(213, {{3}, {}, {}, {}});
  for (uint32_t log = 3; log < 11; ++log) EXPECT_EQ(Translate(s, log)[0], log < 8 ? log + 1 : log + 9);
  // A read of the whole image reaches the blocks of no partition: none has a block.
  EXPECT_EQ(Translate(s, 11), (std::array<uint32_t, 4>{kNo, kNo, kNo, kNo}));
}

TEST_F(MtdTest, PartialBlocksAndDataPastTheDevice) {
  // 200000 bytes are one block of 131072 and 68928 bytes more.
  Parts({{0, 0, 200000}});
  host.CallsClear();
  const sim::HostError e = BuildFails(213);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Partition 0 Data Size is not a whole number of blocks.");
  EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);

  // Partition 1's last block at position 4095: a socket with a bad block
  // below fails alone at set-up; an inactive one does not count.
  Parts({{0, 0, 8 * kBlockBytes}, {1, 4090 * kBlockBytes, 6 * kBlockBytes}});
  // Mask 0x7 switches DUT 3 off. Its bad block 6 would push the data past the end just as block 5
  // does on DUT 1, yet one report is expected.
  board.ActiveMaskSet(0x7);
  Mark();
  BadBlockMgr* s = Scan(213, {{}, {5}, {}, {6}});
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  // DUT 1 is socket 3.
  EXPECT_THAT(Events(),
              Contains(std::string("blk = #13, dut = #3, translated_block_nums#4096 OVER RANGE as >= #4096 blcks\n")));
  const auto p = Translate(s, 13);
  EXPECT_EQ(p[0], 4095u);
  EXPECT_EQ(p[1], kNo);
  EXPECT_EQ(p[3], kNo);
}

// Under "continue" the host keeps the failed socket active: it still gets no
// block for any data, and the others are served without error 40.
TEST_F(MtdTest, SocketFailedAtSetUpGetsNoBlockUnderContinue) {
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Parts({{0, 0, 8 * kBlockBytes}, {1, 4090 * kBlockBytes, 6 * kBlockBytes}});
  Mark();
  BadBlockMgr* s = Scan(213, {{}, {5}, {}, {}});
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  for (uint32_t log = 0; log < 14; ++log) {
    const auto p = Translate(s, log);
    // Image block 8 is the first of partition 1, at 4090, hence the offset of 4082; the last, 13,
    // is at 4095.
    const uint32_t pos = log < 8 ? log : log + 4082;
    // This holds from image block 0 on, although blocks 0 to 4 lie below the bad block 5: the
    // whole socket is refused, not just the data that does not fit.
    EXPECT_EQ(p[1], kNo) << log;
    for (uint32_t dut : {0u, 2u, 3u}) EXPECT_EQ(p[dut], pos) << "DUT " << dut << " logical " << log;
  }
  Release(s);
}

// Two partitions over the same blocks, or data past the device on every
// socket: refused before the program map is touched.
TEST_F(MtdTest, OverlappingOrOversizedPartitionsRefused) {
  // Overlap is checked in both directions: blocks 4 to 11 meet 10 to 17 although the later
  // partition starts lower. 4090 + 7 is 4097, one too many. A start of 0xFFFFFFFF bytes plus one
  // block would wrap in 32 bits to 131071, which looks like a small end, and must still be
  // refused.
  const struct {
    const char* what;
    std::vector<P> parts;
    const char* text;
  } cases[] = {
      {"partition 1 from block 0",
       {{0, 0, 8 * kBlockBytes}, {1, 0, 3 * kBlockBytes}},
       "Partition 1 overlaps partition 0."},
      {"last block shared",
       {{0, 0, 8 * kBlockBytes}, {3, 7 * kBlockBytes, 3 * kBlockBytes}},
       "Partition 3 overlaps partition 0."},
      {"below an earlier one",
       {{0, 10 * kBlockBytes, 8 * kBlockBytes}, {1, 4 * kBlockBytes, 8 * kBlockBytes}},
       "Partition 1 overlaps partition 0."},
      {"past the device",
       {{0, 0, 8 * kBlockBytes}, {1, 4090 * kBlockBytes, 7 * kBlockBytes}},
       "Partition 1 passes the device: 7 data blocks from block 4090 of 4096."},
      {"start 0xFFFFFFFF bytes", {{0, 0xFFFFFFFFu, kBlockBytes}}, "Partition 0 passes the device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parts(c.parts);
    host.CallsClear();
    const sim::HostError e = BuildFails(213);
    EXPECT_EQ(e.code, 553u);
    // A substring match, because the last case gives just the beginning of its message.
    EXPECT_THAT(e.text, ::testing::HasSubstr(c.text));
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
  // Adjacent partitions and an empty one over another are fine.
  Parts({{0, 0, 8 * kBlockBytes}, {1, 8 * kBlockBytes, 3 * kBlockBytes}, {2, 0, 0}});
  BadBlockMgr* s = Scan(213, {{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Translate(s, 8)[0], 8u);
  Release(s);
}

}  // namespace
