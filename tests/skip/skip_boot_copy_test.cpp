// The partition skip with boot copies of block 0, at scheme level: the
// program map, the placement inside each partition, the copies handed out
// for the boot partition and the set-up errors.
#include <cstring>

#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = BadBlockMgr::kNoBlock;

class BootCopySkip : public SkipRig {
 protected:
  BootCopySkip() {
    host.WorkSpaceSet(64 * 2112);
    for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 31 + k / 2112);
    host.ImageSet(image);
    // Boot partition pages 0-319 (blocks 0-4); a second one of 10 blocks
    // (10-19) with 6 blocks of data.
    Partitions({{0, 319, 320}, {640, 1279, 6 * 64 - 10}});
  }
  void Partitions(const std::vector<std::array<uint32_t, 3>>& parts) {
    host.SettingSet("SMP Partition Number", static_cast<uint32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string n = "SMP Partition " + std::to_string(i + 1) + " ";
      host.SettingSet(n + "Start", parts[i][0]);
      host.SettingSet(n + "End", parts[i][1]);
      host.SettingSet(n + "Length", parts[i][2]);
    }
  }
  Bytes image = Bytes(size_t{20} * 64 * 2112);
};

TEST_F(BootCopySkip, BootPartitionGetsCopiesOfBlockZero) {
  BadBlockMgr* s = Build(120);
  ASSERT_NE(s, nullptr);
  // Blocks 0-3 and 10-15 programmed, the rest not.
  for (uint32_t b = 0; b < 24; ++b) {
    const bool on = b < 4 || (b >= 10 && b < 16);
    EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), on) << b;
  }
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  Report(s, {{}, {2}, {1, 3}, {12, 13, 14, 15, 16}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Not enough blocks in partition 0 on DUT2 \n",
                                    "Not enough blocks in partition 1 on DUT1 \n"));
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  EXPECT_EQ(Reports()[1].mask, 0x8);
  EXPECT_EQ(Translate(s, 0), (Phys{0, 0, 0, 0}));
  EXPECT_EQ(Translate(s, 2), (Phys{2, 3, 4, 2}));
  // A partition out of good blocks leaves the socket without a block.
  EXPECT_EQ(Translate(s, 3), (Phys{3, 4, kNo, 3}));
  EXPECT_EQ(Translate(s, 11), (Phys{11, 11, 11, 11}));
  EXPECT_EQ(Translate(s, 15), (Phys{15, 15, 15, kNo}));
  EXPECT_EQ(Translate(s, 7), (Phys{kNo, kNo, kNo, kNo}));

  // Every page of the boot partition's blocks: image block 0's page.
  for (const auto& [blk, page] : {std::pair<uint32_t, uint32_t>{0, 0}, {1, 5}, {3, 63}}) {
    ImagePageInfo w = Window(image);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned i = 0; i < 4; ++i) {
      if (blk == 3 && i == 2) {
        EXPECT_EQ(ptr[i], nullptr);
        continue;
      }
      ASSERT_NE(ptr[i], nullptr);
      EXPECT_TRUE(std::equal(ptr[i], ptr[i] + 2112, image.begin() + page * 2112)) << blk << " " << page;
    }
  }
  const auto [mode, at] = Pages(s, image, 11, 4);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(at[0], At(11, 4));
  Release(s);
}

TEST_F(BootCopySkip, SetUpErrors) {
  struct Case {
    std::vector<std::array<uint32_t, 3>> parts;
    int count;  // "SMP Partition Number" when not the parts' count
    uint32_t work;
    uint32_t code;
    const char* text;  // nullptr: accepted
  };
  const Case cases[] = {
      {{{0, 319, 320}}, -1, 64 * 2112, 0, nullptr},
      {{{0, 319, 320}}, 0, 64 * 2112, 553, "Partition table not supported: SMP Partition Number must be 1 to 16."},
      {{{0, 319, 320}}, 17, 64 * 2112, 553, "Partition table not supported: SMP Partition Number must be 1 to 16."},
      {{{0, 319, 320}, {640, 1279, 641}},
       -1,
       64 * 2112,
       553,
       "Partition table not supported: SMP Partition 2 holds more data than blocks."},
      {{{0, 319, 320}}, -1, 64 * 2112 - 1, 545, "Work Space of 135167 bytes does not hold one block of 135168 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    Partitions(c.parts);
    if (c.count >= 0) host.SettingSet("SMP Partition Number", static_cast<uint32_t>(c.count));
    host.WorkSpaceSet(c.work);
    // The partition table is the partition core's check.
    const bool table = c.text != nullptr && std::string(c.text).rfind("Partition table", 0) == 0;
    ExpectInitialize(120, c.text, c.code, table ? "..\\MpfCore" : nullptr);
  }
}

}  // namespace
}  // namespace skiptest
