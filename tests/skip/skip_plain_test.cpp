// Plain skip variants: own copies of the skip rule, block 0 pinned, a
// special mark, one block more.
#include "bbm/core/SkipRule.h"
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class PlainSkip : public SkipRig {};

constexpr uint32_t kPlainIds[] = {23, 150, 192, 242, 251, 254, 228};

struct TranslateCase {
  uint32_t id;
  BadLists bad;
  std::vector<std::pair<uint32_t, Phys>> expect;  // logical -> per DUT
};

TEST_F(PlainSkip, LogicalBlocksLandOnEachSocketsGoodBlocks) {
  const BadLists spread = {{2, 5, 6}, {}, {0}, {1, 2}};
  const std::vector<std::pair<uint32_t, Phys>> skip = {
      {0, {0, 0, 1, 0}}, {1, {1, 1, 2, 3}}, {2, {3, 2, 3, 4}}, {3, {4, 3, 4, 5}}, {4, {7, 4, 5, 6}}, {5, {8, 5, 6, 7}},
  };
  // Pinned block 0: logical 0 stays on block 0 even where it is bad; later
  // blocks still count block 0 when they are walked.
  const std::vector<std::pair<uint32_t, Phys>> pinned = {
      {0, {0, 0, 0, 0}},
      {1, {1, 1, 2, 3}},
      {2, {3, 2, 3, 4}},
      {4, {7, 4, 5, 6}},
  };
  const TranslateCase cases[] = {
      {23, spread, skip},
      {150, spread, skip},
      {192, spread, skip},
      {242, spread, skip},
      {251, spread, skip},
      {254, spread, pinned},
      {228, spread, pinned},
      {254, {{0, 5}}, {{0, {0, 0, 0, 0}}, {1, {2, 1, 1, 1}}, {2, {3, 2, 2, 2}}, {3, {4, 3, 3, 3}}, {4, {6, 4, 4, 4}}}},
  };
  for (const TranslateCase& c : cases) {
    SCOPED_TRACE(c.id);
    BadBlockMgr* s = Scanned(c.id, c.bad);
    ASSERT_NE(s, nullptr);
    for (const auto& [log, want] : c.expect) EXPECT_EQ(Translate(s, log), want) << "logical " << log;
    Release(s);
  }
}

TEST_F(PlainSkip, BlockCountsAndTheEndOfTheDeviceOnAnySocket) {
  for (uint32_t id : kPlainIds) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr);
    const uint32_t count = id == 242 ? 4017u : 4016u;
    EXPECT_EQ(s->NumBlocksProgGet(), count);
    EXPECT_EQ(s->NumBlocksReadGet(), count);
    EXPECT_EQ(s->NeedBBMStyleErase(), id == 254 ? 1 : 0);
    // Three bad blocks at the top of an inactive socket push logical 4,093
    // past the device: error 40 all the same, under the unit that walks;
    // 242, whose extra block a socket may lack, asks active sockets only.
    board.ActiveMaskSet(0x7);
    Report(s, {{}, {}, {}, {4093, 4094, 4095}});
    EXPECT_EQ(Translate(s, 4092)[3], 4092u);
    if (id == 242) {
      EXPECT_EQ(Translate(s, 4093)[3], 4096u);
      board.ActiveMaskSet(0xF);
    }
    const sim::HostError e = HostErrorOf([&] { Translate(s, 4093); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.text, "");
    // 251 is the plain class, whose own walk raises; the others run the skip rule's.
    EXPECT_EQ(e.file, id == 251 ? "..\\BBMgr_Skip" : "..\\SkipRule");
    board.ActiveMaskSet(0xF);
    Release(s);
  }
}

TEST_F(PlainSkip, BlockZeroAndRequiredAreaChecks) {
  struct Case {
    uint32_t id;
    BadLists bad;
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
  };
  const Case cases[] = {
      {228, {{}, {}, {0, 9}}, {"Block 0 is bad on Skt2"}, {0x4}},
      {23, {{}, {}, {0, 9}}, {"Block 0 is bad on Skt2"}, {0x4}},
      {254, {{}, {}, {0, 9}}, {}, {}},
      // Required area 0..19: block 0 stays tolerated, block 9 is not.
      {254, {{0}, {0, 9}}, {"Bad block in Required good block area on Skt3"}, {0x2}},
      {228, {{0}, {9}}, {"Block 0 is bad on Skt4", "Bad block in Required good block area on Skt3"}, {0x1, 0x2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const bool area = c.bad.size() == 2;
    if (area) {
      host.SettingSet("Required good block area: Start block", 0);
      host.SettingSet("Required good block area: Number of blocks", 20);
    }
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    Report(s, c.bad);
    Mark();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_THAT(Events(), ElementsAreArray(c.lines));
    std::vector<uint8_t> masks;
    for (const auto& r : Reports()) {
      EXPECT_EQ(r.op, AlgorithmTypes::READ);
      masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
    Release(s);
    host.SettingErase("Required good block area: Start block");
    host.SettingErase("Required good block area: Number of blocks");
  }
}

TEST_F(PlainSkip, TooManyBadBlocksStillFailsThePinnedScheme) {
  BadBlockMgr* s = Build(254);
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> many;
  for (uint32_t b = 0; b < 83; ++b) many.push_back(100 + b);
  Report(s, {{}, many});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("To many bad blocks on Skt3, need:83 blocks"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  Release(s);
}

TEST_F(PlainSkip, PendrakeJudgesSpareByteFiveAlone) {
  BadBlockMgr* s = Build(150);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->HasSpecialBBmark(), 1);
  const BadBlockMgr::SpecialBBmark* t = s->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  std::vector<int16_t> want(64, 0);
  want[5] = 3;
  want[63] = 15;
  EXPECT_EQ(std::vector<int16_t>(t, t + 64), want);
  // Built once: a second Initialize keeps the table.
  s->Initialize();
  EXPECT_EQ(s->GetSpecialBBmark(), t);
  Release(s);

  params.data_width = 16;
  host.SettingSet("Bad block handling type", 150);
  BadBlockMgr* wide = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(wide, nullptr);
  const sim::HostError e = HostErrorOf([&] { wide->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "device data width specified niether 16 nor 8!?");
  EXPECT_EQ(e.file, "..\\BBMgr_Pendrake_Nav_Skip");
  wide->DeleteObj();
  EXPECT_EQ(host.MemLiveCount(), 0u);
}

}  // namespace
}  // namespace skiptest
