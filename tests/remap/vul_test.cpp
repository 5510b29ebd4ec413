// Scheme 300: the BBM page (BBT and RGT of blocks 0 .. 339 with its spare) read back
// with a reader and a sector code written from the format's description, the remapped
// region, the skip map of the other partitions, the program map and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/remap/pool_rig.h"
#include "tests/remap/vul_reader.h"

namespace {

using vultest::BbmPage;
using vultest::Decode;
using vultest::Sum;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;
constexpr uint32_t kUnused = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, size, id;
};
// 0 .. 3, MB 4 .. 7, the IPL 8 .. 11, SO 12 .. 23, RO 24 .. 27, RGT 28 .. 35, and a
// partition above the table's 340 blocks.
const std::vector<Part> kTable = {{0, 3, 2, 0x0001},   {4, 7, 2, 0x4D42},   {8, 11, 2, 0x4950},    {12, 23, 4, 0x534F},
                                  {24, 27, 2, 0x524F}, {28, 35, 0, 0x5247}, {380, 419, 30, 0x0007}};

class VulTest : public pooltest::PoolRig {
 protected:
  void Table(std::vector<Part> parts) {
    parts.resize(16, Part{kUnused, kUnused, 0, 0});
    for (uint32_t n = 0; n < 16; ++n) {
      const std::string k = "VUL Partition " + std::to_string(n + 1);
      host.SettingSet(k + " Start", parts[n].start);
      host.SettingSet(k + " End", parts[n].end);
      host.SettingSet(k + " Size", parts[n].size);
      host.SettingSet(k + " ID", parts[n].id);
    }
  }
  BbmPage PageOf(BadBlockMgr* s, uint32_t dut, uint32_t mbBlock = 4) {
    BadBlockMgr::DATA_MODE_E mode{};
    const auto pages = Pages(s, mbBlock, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    return Decode(pages[dut]);
  }
};

TEST_F(VulTest, BbmPagesRemapsAndSkips) {
  Table(kTable);
  Mark();
  // DUT 1: a remapped block, a bad RGT block, a bad block above the table; DUT 2 two
  // remapped blocks and a bad MB block; DUT 3 the RGT area's top blocks bad.
  BadBlockMgr* s = Scan(300, {{}, {13, 28, 400}, {5, 12, 15}, {34, 35}});
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);

  const BbmPage clean = PageOf(s, 0);
  EXPECT_EQ(clean.bbt, Bytes(340, 0xFF));
  EXPECT_EQ(clean.rgt, std::vector<uint16_t>(340, 0xFFFF));
  EXPECT_EQ(Sum(clean.bbt.data(), 340), 86700u);

  struct Want {
    std::vector<std::pair<uint32_t, uint8_t>> bbt;
    std::vector<std::pair<uint32_t, uint16_t>> rgt;
  };
  const Want want[4] = {
      {{}, {}},
      {{{13, 0x01}, {28, 0x00}}, {{13, 29}, {29, 13}, {28, 0x0000}}},
      {{{5, 0x00}, {12, 0x01}, {15, 0x01}}, {{12, 28}, {28, 12}, {15, 29}, {29, 15}}},
      // The last RGT block stays out of the area's entries.
      {{{34, 0x00}, {35, 0x00}}, {{34, 0x0000}}},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    Bytes bbt(340, 0xFF);
    std::vector<uint16_t> rgt(340, 0xFFFF);
    for (auto [b, v] : want[i].bbt) bbt[b] = v;
    for (auto [b, v] : want[i].rgt) rgt[b] = v;
    const BbmPage got = PageOf(s, i, i == 2 ? 5 : 4);
    EXPECT_EQ(got.bbt, bbt);
    EXPECT_EQ(got.rgt, rgt);
  }
  // The remapped region keeps its numbers; the others skip inside their partition.
  EXPECT_EQ(Phys(s, 13), (std::vector<uint32_t>{13, 29, 13, 13}));
  EXPECT_EQ(Phys(s, 12), (std::vector<uint32_t>{12, 12, 28, 12}));
  EXPECT_EQ(Phys(s, 15), (std::vector<uint32_t>{15, 15, 29, 15}));
  EXPECT_EQ(Phys(s, 16), (std::vector<uint32_t>{16, 16, 16, 16}));
  EXPECT_EQ(Phys(s, 5), (std::vector<uint32_t>{5, 5, 6, 5}));
  EXPECT_EQ(Phys(s, 399), (std::vector<uint32_t>{399, 399, 399, 399}));
  EXPECT_EQ(Phys(s, 400), (std::vector<uint32_t>{400, 401, 400, 400}));
  EXPECT_EQ(Phys(s, 409), (std::vector<uint32_t>{409, 410, 409, 409}));

  // MB blocks: page 0 the socket's BBM page, the other pages unprogrammed everywhere.
  BadBlockMgr::DATA_MODE_E mode{};
  for (uint32_t page : {1u, 63u}) {
    const auto p = Pages(s, 4, page, &mode);
    EXPECT_TRUE(mode == BadBlockMgr::DATA_MODE_SHARED ? p[0] == nullptr
                                                      : std::all_of(p.begin(), p.end(), [](auto q) { return !q; }));
  }
  EXPECT_EQ(Pages(s, 13, 0, &mode)[0], m_window.data());
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);

  // Only the data runs are programmed.
  for (uint32_t b : {0u, 1u, 4u, 5u, 8u, 12u, 15u, 24u, 25u, 380u, 409u})
    EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  for (uint32_t b : {2u, 3u, 6u, 10u, 16u, 23u, 26u, 28u, 35u, 36u, 379u, 410u, 4095u})
    EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
}

TEST_F(VulTest, SocketReports) {
  Table(kTable);
  Mark();
  // DUT 0: eight remapped blocks for the seven blocks below the RGT End; DUT 1 a bad
  // second IPL block; DUT 2 a partition over its reserve.
  BadBlockMgr* s =
      Scan(300, {{12, 13, 14, 15, 16, 17, 18, 19}, {9}, {380, 381, 382, 383, 384, 385, 386, 387, 388, 389, 390}, {}});
  const std::vector<std::string> ev = Events();
  for (const char* line :
       {"3 socket at least one of blk 27 or 28 is bad!!!\n", "Not enough blocks in partition 6 on SKT 2 \n",
        "Fetal error, unable find replacment for block: Dut 0 blk 19 => \n"}) {
    EXPECT_NE(std::find(ev.begin(), ev.end(), line), ev.end()) << line;
  }
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(std::make_tuple(reports[0].mask, reports[0].address, reports[0].data),
            std::make_tuple(uint8_t{2}, 0u, uint16_t{1}));
  EXPECT_EQ(std::make_tuple(reports[1].mask, reports[1].address, reports[1].data),
            std::make_tuple(uint8_t{4}, 0u, uint16_t{1}));
  EXPECT_EQ(std::make_tuple(reports[2].mask, reports[2].address, reports[2].data),
            std::make_tuple(uint8_t{1}, 0xDEADu, uint16_t{0x11}));
  // 12 .. 18 took 28 .. 34; 19 has none: no block, RGT 0xFFFF, still marked remapped.
  EXPECT_EQ(Phys(s, 18)[0], 34u);
  EXPECT_EQ(Phys(s, 19)[0], kNo);
  const BbmPage p = PageOf(s, 0);
  EXPECT_EQ(p.rgt[34], 18u);
  EXPECT_EQ(p.rgt[19], 0xFFFF);
  EXPECT_EQ(p.bbt[19], 0x01);
  EXPECT_EQ(p.rgt[35], 0xFFFF);
}

TEST_F(VulTest, ReportAnsweredZeroEndsTheSetUp) {
  Table(kTable);
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  for (uint32_t bad : {8u, 390u, 19u}) {
    SCOPED_TRACE(bad);
    std::vector<uint32_t> list = {bad};
    if (bad == 390) list = {380, 381, 382, 383, 384, 385, 386, 387, 388, 389, 390};
    if (bad == 19) list = {12, 13, 14, 15, 16, 17, 18, 19};
    BadBlockMgr* s = Build(300);
    Report(s, {{}, list, {}, {}});
    EXPECT_TRUE(s->BadBlocksReadNotify());
    Release(s);
  }
}

TEST_F(VulTest, Refusals) {
  struct Case {
    const char* what;
    std::vector<Part> parts;
    std::string text;
    const char* line;
  };
  const char* incorrect = "Error : at least One of partition is incorrect";
  std::vector<Part> noMb = kTable;
  noMb[1].id = 0x0002;
  std::vector<Part> roLast(16, Part{});
  for (uint32_t n = 0; n < 16; ++n)
    roLast[n] = {10 * n, 10 * n + 9, 1, n == 1 ? 0x4D42u : n == 3 ? 0x534Fu : n == 15 ? 0x524Fu : n};
  std::vector<Part> mbLast = roLast;
  mbLast[1].id = 1;
  mbLast[15].id = 0x4D42;
  mbLast[5].id = 0x524F;
  mbLast[6].size = 0;
  std::vector<Part> rgtUnused(kTable.begin(), kTable.begin() + 5);
  std::vector<Part> rgtData = kTable;
  rgtData[5].size = 1;
  std::vector<Part> pastEnd = kTable;
  pastEnd[6].end = 4096;
  std::vector<Part> overlap = kTable;
  overlap[6].start = 30;
  std::vector<Part> overData = kTable;
  overData[0].size = 5;
  const Case cases[] = {
      {"no MB", noMb, incorrect, "Error : at least One of partition is incorrect\n"},
      {"RO last", roLast, incorrect, "Please Add RGT area\n"},
      {"MB last", mbLast, incorrect, "Error : at least One of partition is incorrect\n"},
      {"RGT unused", rgtUnused, incorrect, "Error : at least One of partition is incorrect\n"},
      {"RGT with data", rgtData, "Partition table not supported: VUL Partition 6 holds data in the RGT area.", nullptr},
      {"End past the device", pastEnd, "Partition End Address exceeds device ID.", nullptr},
      {"overlap", overlap, "Partition table not supported: VUL Partition 7 does not start above the one before it.",
       nullptr},
      {"more data than blocks", overData, "Partition table not supported: VUL Partition 1 holds more data than blocks.",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table(c.parts);
    Mark();
    const sim::HostError e = InitError(300);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    if (c.line != nullptr) {
      const std::vector<std::string> ev = Events();
      EXPECT_NE(std::find(ev.begin(), ev.end(), c.line), ev.end());
    }
  }
  // Every key is required.
  Table(kTable);
  host.SettingErase("VUL Partition 9 ID");
  const sim::HostError e = InitError(300);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Missing parameter: VUL Partition 9 ID");
}

}  // namespace
