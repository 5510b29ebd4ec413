// Skip schemes with their own mark tables or a protected block area.
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;

class MarkSkip : public SkipRig {};

std::vector<int16_t> Codes(BadBlockMgr* s, size_t n) {
  const BadBlockMgr::SpecialBBmark* t = s->GetSpecialBBmark();
  return t == nullptr ? std::vector<int16_t>() : std::vector<int16_t>(t, t + n);
}

TEST_F(MarkSkip, SpecialMarkTableHasTheCodeAtItemsZeroFiveAndTheOffset) {
  struct Case {
    uint8_t width;
    uint32_t offset;
    int masks;  // -1: setting absent
    int16_t code;
  };
  const Case cases[] = {{8, 12, -1, 3}, {8, 12, 2, 3}, {16, 7, -1, 1}, {16, 7, 1, 3}, {16, 30, 2, 5}, {16, 7, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.width) << " " << c.offset << " " << c.masks);
    params.data_width = c.width;
    host.SettingSet("Bad Block Marker Offset", c.offset);
    if (c.masks >= 0) host.SettingSet("Bad Block Mark Masks", static_cast<uint32_t>(c.masks));
    BadBlockMgr* s = Build(60);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    std::vector<int16_t> want(32, 0);
    want[0] = want[5] = want[c.offset] = c.code;
    want[31] = 15;
    EXPECT_EQ(Codes(s, 32), want);
    Release(s);
    host.SettingErase("Bad Block Mark Masks");
  }
}

TEST_F(MarkSkip, SpecialMarkSettingsAndWidthAreChecked) {
  struct Case {
    uint8_t width;
    int offset;  // -1: absent
    const char* text;
    const char* file;  // the unit or shared file raising it
  };
  const Case cases[] = {
      {8, -1, "Missing parameter: Bad Block Marker Offset", "..\\BBMgr_Skip_BBMark"},
      {8, 31, "Bad Block Marker Offset outside the mark table.", "..\\MarkTable"},
      {16, 4000, "Bad Block Marker Offset outside the mark table.", "..\\MarkTable"},
      {32, 12, "device data width specified niether 16 nor 8!?", "..\\BBMgr_Skip_BBMark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    params.data_width = c.width;
    host.SettingErase("Bad Block Marker Offset");
    if (c.offset >= 0) host.SettingSet("Bad Block Marker Offset", static_cast<uint32_t>(c.offset));
    host.SettingSet("Bad block handling type", 60);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file);
    s->DeleteObj();
    EXPECT_EQ(host.MemLiveCount(), 0u);
  }
}

struct AreaCase {
  uint32_t id;
  uint32_t blk;
  bool refused;
};

TEST_F(MarkSkip, FactoryBadBlockInsideTheProtectedAreaFailsItsSocketAlone) {
  host.SettingSet("Required good block area: Start block", 100);
  host.SettingSet("Required good block area: Number of blocks", 20);
  const AreaCase cases[] = {{88, 3, true},   {88, 9, true},   {88, 10, false}, {88, 119, false},
                            {94, 99, false}, {94, 100, true}, {94, 119, true}, {94, 120, false}};
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " block " << c.blk);
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    Mark();
    EXPECT_EQ(s->ReportBadBlock(0x4, c.blk), 0);
    EXPECT_EQ(s->m_bad_blk_found[2], 1u);
    EXPECT_EQ(s->m_bad_blk_cnt[2], c.refused ? 0u : 1u);
    if (c.refused) {
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
      EXPECT_EQ(Reports()[0].mask, 0x4);
      EXPECT_EQ(Reports()[0].address, c.blk << 12 | 0x800);
      EXPECT_EQ(Reports()[0].data, 0);
    } else {
      EXPECT_TRUE(Reports().empty());
    }
    Release(s);
  }
}

TEST_F(MarkSkip, RefusedBlocksCountAsFoundAndAStopEndsTheSetUp) {
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  BadBlockMgr* s = Build(88);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReportBadBlock(0x4, 3), 0);
  EXPECT_EQ(s->ReportBadBlock(0x4, 10), 0);
  Mark();
  // The socket failed under "continue" is out of the set: its line says so.
  s->PostBadBlockInfo();
  EXPECT_EQ(Events().at(2), "Skt2 bad blocks= <disabled>  10,");
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  EXPECT_NE(s->ReportBadBlock(0x1, 4), 0);
  Release(s);
}

TEST_F(MarkSkip, AreaSchemesNeedLargePagesAndTheirSettings) {
  struct Case {
    uint32_t id;
    uint32_t spare;
    bool start, count;
    const char* text;
  };
  const Case cases[] = {
      {88, 16, true, true, "Only Large page devices supportted by this BBM now"},
      {94, 16, true, true, "Only Large page devices supportted by this BBM now"},
      {94, 64, false, true, "Missed Special Feature 'Required good block area: Start block'"},
      {94, 64, true, false, "Missed Special Feature 'Required good block area: Number of blocks'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    params.spare_size = c.spare;
    host.SettingErase("Required good block area: Start block");
    host.SettingErase("Required good block area: Number of blocks");
    if (c.start) host.SettingSet("Required good block area: Start block", 100);
    if (c.count) host.SettingSet("Required good block area: Number of blocks", 20);
    host.SettingSet("Bad block handling type", c.id);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, FileOf(c.id));
    s->DeleteObj();
  }
}

}  // namespace
}  // namespace skiptest
