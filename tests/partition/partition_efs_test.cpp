// The boot/code plus relocated file-system layout of ids 9, 56 and 43.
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
using partitiontest::PartitionTest;

struct Layout {
  uint32_t boot, imageFs, deviceFs;
};

// Each socket's placement, told from the layout's description: the good
// blocks from 0 in order for the boot data (and, on id 43, for the image
// blocks up to the image FS start while they stay below the device FS
// start), the good blocks from the device FS start in order for the image's
// file-system area; nothing past the device or the programmed count.
std::vector<uint32_t> Reference(const Layout& l, const std::vector<uint32_t>& bad, bool padding, uint32_t prog) {
  const auto good = [&](uint32_t from) {
    std::vector<uint32_t> g;
    for (uint32_t b = from; b < kN; ++b) {
      if (std::find(bad.begin(), bad.end(), b) == bad.end()) g.push_back(b);
    }
    return g;
  };
  const std::vector<uint32_t> low = good(0);
  const std::vector<uint32_t> fs = good(l.deviceFs);
  std::vector<uint32_t> map(prog, kNo);
  for (uint32_t k = 0; k < l.boot; ++k) map[k] = low[k];
  for (uint32_t k = l.boot; padding && k < l.imageFs; ++k) map[k] = low[k] < l.deviceFs ? low[k] : kNo;
  const uint32_t first = std::max(l.boot, l.imageFs);
  for (uint32_t k = first; k < prog && k - first < fs.size(); ++k) map[k] = fs[k - first];
  return map;
}

class Efs : public PartitionTest {
 protected:
  void Settings(const Layout& l) {
    host.SettingSet("EFS: Device Start block", l.deviceFs);
    host.SettingSet("EFS: Image Start block", l.imageFs);
    host.SettingSet("EFS: Boot/Code Partition Size", l.boot);
  }
  std::vector<uint32_t> Map(BadBlockMgr* s, uint32_t dut, uint32_t prog) {
    std::vector<uint32_t> m(prog);
    for (uint32_t k = 0; k < prog; ++k) m[k] = Translate(s, k)[dut];
    return m;
  }
  std::vector<uint32_t> EraseOff() { return Committed(SECTOR_MAP_ERASE); }
};

std::vector<uint32_t> Range(uint32_t first, uint32_t end) {
  std::vector<uint32_t> r;
  for (uint32_t b = first; b < end; ++b) r.push_back(b);
  return r;
}

TEST_F(Efs, PresetsDeselectTheGapCommittedAndEverySocketFollowsTheLayout) {
  const Layout presets{900, 1023, 1023};
  const Bad bad = {{}, {3, 500}, {1023, 1030}, {10, 11, 2000}};
  for (uint32_t id : {9u, 56u, 43u}) {
    SCOPED_TRACE(id);
    Mark();
    BadBlockMgr* s = Scan(id, bad);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Committed(), Range(900, 1023));
    // Id 9 fails DUT 2 for its bad device FS start; its map is still built.
    EXPECT_EQ(Reports().size(), id == 9 ? 1u : 0u);
    const uint32_t prog = kN - 80;
    EXPECT_EQ(s->NumBlocksProgGet(), prog);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      std::vector<uint32_t> want = Reference(presets, bad[dut], id == 43, prog);
      // The gap borrows image block 1022's entry, which is itself a gap block.
      if (id == 43) {
        for (uint32_t k = 900; k < 1023; ++k) {
          if (want[k] == kNo) want[k] = want[1022];
        }
      }
      EXPECT_EQ(Map(s, dut, prog), want) << "DUT " << dut;
    }
    Release(s);
  }
}

TEST_F(Efs, SocketChecksFailTheirSocketAlone) {
  struct Case {
    const char* what;
    uint32_t id;
    Layout layout;
    uint32_t badMax;
    std::vector<uint32_t> bad;  // DUT 1's
    std::string line;           // empty: passes
  };
  const std::vector<uint32_t> fsStart = {5, 1023};
  const std::vector<uint32_t> many = Range(3000, 3124);  // 124 anywhere
  const std::vector<uint32_t> manyLow = Range(100, 224);
  const Case cases[] = {
      {"9: bad device FS start with few bad blocks",
       9,
       {900, 1023, 1023},
       80,
       fsStart,
       "Device FS Start block is bad on DUT 3."},
      {"56: a bad device FS start passes", 56, {900, 1023, 1023}, 80, fsStart, ""},
      {"43: a bad device FS start passes", 43, {900, 1023, 1023}, 80, fsStart, ""},
      {"9: all three equal, one boot bad block",
       9,
       {1000, 1000, 1000},
       80,
       {5},
       "There are too many bad blocks before the FS start on the device need:0 blocks of padding on DUT3 \n"},
      {"43: all three equal, one boot bad block",
       43,
       {1000, 1000, 1000},
       80,
       {5},
       "There are too many bad blocks before the FS start on the device need:0 blocks of padding on DUT3 \n"},
      {"9: 124 bad blocks above the FS start pass", 9, {900, 1023, 1023}, 200, many, ""},
      {"9: 124 bad blocks below it fail",
       9,
       {900, 1023, 1023},
       200,
       manyLow,
       "There are too many bad blocks before the FS start on the device need:123 blocks of padding on DUT3 \n"},
      {"56: 124 bad blocks anywhere fail",
       56,
       {900, 1023, 1023},
       200,
       many,
       "Reserved block array too small, need:124 blocks on DUT3 \n"},
      {"56: 123 pass", 56, {900, 1023, 1023}, 200, Range(3000, 3123), ""},
      // The file-system area from block 1100: 3 bad blocks above it still fit, the 4th pushes image block 4015 past
      // the device.
      {"9: file-system data past the device",
       9,
       {900, 1023, 1100},
       80,
       {2000, 2001, 2002, 2003},
       "There are too many bad blocks after the FS start on DUT3 \n"},
      {"9: three fit", 9, {900, 1023, 1100}, 80, {2000, 2001, 2002}, ""},
      {"43: file-system data past the device",
       43,
       {900, 1023, 1100},
       80,
       {2000, 2001, 2002, 2003},
       "There are too many bad blocks after the FS start on DUT3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    params.blk_bad_max = c.badMax;
    Settings(c.layout);
    Mark();
    BadBlockMgr* s = Scan(c.id, {{}, c.bad, {}, {}});
    ASSERT_NE(s, nullptr);
    std::vector<std::string> lines;
    for (const std::string& e : Events()) {
      if (e.find("DUT") != std::string::npos) lines.push_back(e);
    }
    EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    ASSERT_EQ(Reports().size(), c.line.empty() ? 0u : 1u);
    if (!c.line.empty()) {
      EXPECT_EQ(Reports()[0].mask, 0x2);
    }
    // The other sockets keep the layout.
    const uint32_t prog = kN - c.badMax;
    EXPECT_EQ(Map(s, 0, prog), Reference(c.layout, {}, c.id == 43, prog));
    Release(s);
  }
}

TEST_F(Efs, UnselectedFileSystemBlocksPastTheDeviceGetNoBlockAndNoFailure) {
  Settings({900, 1023, 1100});
  host.SectorSelectSet(SECTOR_MAP_PROG, 4015, 0);
  host.SectorMapCommit();
  Mark();
  BadBlockMgr* s = Scan(9, {{}, {2000, 2001, 2002, 2003}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Translate(s, 4014)[1], 4095u);
  EXPECT_EQ(Translate(s, 4015)[1], kNo);
  EXPECT_EQ(Translate(s, 4015)[0], 4092u);
}

TEST_F(Efs, HostAnswerZeroEndsTheSetUp) {
  params.blk_bad_max = 200;
  Settings({900, 1023, 1023});
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  for (uint32_t id : {9u, 56u, 43u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr);
    Report(s, {{}, Range(100, 224), {}, {}});
    EXPECT_TRUE(s->BadBlocksReadNotify());
    Release(s);
  }
}

TEST_F(Efs, BadSettingsRaise553BeforeAnySelection) {
  struct Case {
    Layout layout;
    const char* text;
  };
  const Case cases[] = {
      {{900, 1024, 1023}, "Device FS start is less than the Image FS start."},
      {{1024, 1023, 1023}, "Device FS start is less than the Boot/Code Partition Size."},
      // With no bad block at all the file system's last 97 image blocks would pass the device.
      {{900, 1023, 1200},
       "The file system's image blocks 1023 .. 4015 do not fit the device from its FS start block 1200: block 3919 "
       "has no place"},
  };
  for (uint32_t id : {9u, 56u, 43u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      Settings(c.layout);
      host.CallsClear();
      const sim::HostError e = BuildFails(id);
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, c.text);
      EXPECT_EQ(e.file, "..\\EfsLayout");  // the family's layout checks
      EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
    }
  }
}

TEST_F(Efs, SkipEfsPlacesTheGapInThePaddingAndCutsTheEraseMap) {
  // The Part's example: two boot bad blocks on DUT 0.
  Settings({900, 1000, 1000});
  BadBlockMgr* s = Scan(43, {{3, 500}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  const std::vector<uint32_t> m = Map(s, 0, 1010);
  EXPECT_EQ(m[899], 901u);
  EXPECT_EQ(m[900], 902u);
  EXPECT_EQ(m[997], 999u);
  EXPECT_EQ(m[1000], 1000u);
  EXPECT_EQ(Committed(), Range(900, 1000));
  EXPECT_EQ(EraseOff(), Range(998, 1000));
  Release(s);
}

TEST_F(Efs, SkipEfsEraseMapFollowsEachDeviceSetAndKeepsBootDataErased) {
  // Padding 10. The erase map is read by block number on every socket: a
  // gap block taken out must not be a block that holds boot data anywhere.
  Settings({990, 1000, 1000});
  BadBlockMgr* s = Build(43);
  ASSERT_NE(s, nullptr);
  struct Set {
    Bad bad;
    std::vector<uint32_t> off;
  };
  const Set sets[] = {
      // Its own gap blocks 994 and 995 would already reach the device FS start.
      {{Range(1, 7), {}, {}, {}}, Range(996, 1000)},
      // DUT 0's gap from 997, DUT 1's from 995, DUT 1's boot data up to 994.
      {{Range(1, 4), Range(11, 16), {}, {}}, Range(995, 1000)},
      {{{}, {}, {2}, {}}, Range(999, 1000)},
      {{{}, {}, {}, {}}, {}},
  };
  for (const Set& set : sets) {
    s->NewDevicesNotify();
    Report(s, set.bad);
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_EQ(EraseOff(), set.off);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      EXPECT_EQ(Map(s, dut, kN - 80), Reference({990, 1000, 1000}, set.bad[dut], true, kN - 80)) << dut;
    }
  }
}

}  // namespace
