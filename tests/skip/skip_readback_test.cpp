// The read-back scheme: chip block range, moving, bad blocks left out, and
// the single mark item.
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr uint32_t kPagesRb = 2;  // a short block keeps the image small
// One block is 2 * 2112 = 4224 bytes, so the 4096-block image below takes 17,301,504 bytes.
constexpr size_t kBlockRb = size_t{kPagesRb} * 2112;

class ReadBack : public SkipRig {
 protected:
  ReadBack() {
    params.pages_per_blk = kPagesRb;
    // Construct is given no scheme number, so the refused-mark cases, which call it directly,
    // depend on this setting.
    host.SettingSet("Bad block handling type", 140);
  }
  // A null from Build is passed on without a Report, so the caller's ASSERT_NE can fail cleanly.
  BadBlockMgr* Built(const BadLists& bad = {}) {
    BadBlockMgr* s = Build(140);
    if (s != nullptr) Report(s, bad);
    return s;
  }
  // Read pointer of image block `blk` page 1, as an image block number (-1 null).
  long ReadBlock(BadBlockMgr* s, uint32_t blk) {
    ImagePageInfo w = Window(image);
    // Starts as null, so a call that leaves the pointer alone also counts as no data.
    uint8_t* p = nullptr;
    s->PageDataGetRead(blk, 1, p, w);
    // The division drops the page offset: a pointer 2112 bytes into image block 105 still gives
    // 105. The page within the block is therefore not checked here.
    return p == nullptr ? -1 : static_cast<long>((p - image.data()) / kBlockRb);
  }
  // One image block for each chip block. The tests compare pointers into this buffer and never its
  // bytes, so it stays zero-filled.
  std::vector<uint8_t> image = std::vector<uint8_t>(kBlockRb * 4096);
};

struct RangeCase {
  bool move;
  int from, total;                               // -1: setting absent
  uint32_t blocks;                               // NumBlocksProgGet
  std::vector<std::pair<uint32_t, long>> reads;  // image block -> chip block it is read from (-1 none)
};

TEST_F(ReadBack, ChipRangeAtItsOwnPlaceOrMovedToImageBlockZero) {
  // With moving, image block n is read from chip block from + n and the count shrinks to the
  // range: from 100 to the end leaves 4096 - 100 = 3996 blocks, the last being image block 3995 on
  // chip block 4095. Without moving the count stays 4096 and blocks outside the range give a null
  // pointer. A total of 0 reads to the end of the chip, as an absent one does.
  const RangeCase cases[] = {
      {true, 100, 50, 50, {{0, 100}, {49, 149}, {50, -1}}},
      {false, 100, 50, 4096, {{99, -1}, {100, 100}, {149, 149}, {150, -1}}},
      {false, 100, 0, 4096, {{99, -1}, {100, 100}, {4095, 4095}}},
      {true, 4096, 50, 50, {{0, 0}, {49, 49}, {50, -1}}},  // a start at the device's end is ignored
      {false, 4096, 50, 4096, {{0, 0}, {49, 49}, {50, -1}}},
      {true, 100, 4000, 3996, {{3995, 4095}, {3996, -1}}},  // a total past the end is cut to it
      {true, 100, -1, 3996, {{3995, 4095}, {3996, -1}}},    // as is no total
      {false, -1, -1, 4096, {{0, 0}, {4095, 4095}}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.move << " from " << c.from << " total " << c.total);
    host.SettingSet("BBM RB: Move Read Blocks", c.move ? 1 : 0);
    // Both keys are erased first, since a value left from the previous case would turn an "absent"
    // case into a set one.
    host.SettingErase("BBM RB: Read Chip Blocks From");
    host.SettingErase("BBM RB: Total Read Blocks");
    if (c.from >= 0) host.SettingSet("BBM RB: Read Chip Blocks From", static_cast<uint32_t>(c.from));
    // A total of 0 is written as a real value; only -1 leaves the key out.
    if (c.total >= 0) host.SettingSet("BBM RB: Total Read Blocks", static_cast<uint32_t>(c.total));
    BadBlockMgr* s = Built();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), c.blocks);
    EXPECT_EQ(s->NumBlocksReadGet(), c.blocks);
    EXPECT_FALSE(s->BadBlocksReadNotify());
    for (const auto& [blk, chip] : c.reads) {
      SCOPED_TRACE(blk);
      // The image position is the requested block itself, moved or not. Moving shows only in
      // Translate: for image block 49 of the first case the pointer lies in image block 49 while
      // the chip block is 149.
      EXPECT_EQ(ReadBlock(s, blk), chip < 0 ? -1 : static_cast<long>(blk));
      if (chip >= 0) {
        EXPECT_EQ(Translate(s, blk)[0], static_cast<uint32_t>(chip));
      }
    }
    Release(s);
  }
}

TEST_F(ReadBack, ABlockBadOnAnySocketIsReadOnNoneUnlessAsked) {
  struct Case {
    bool move, readBad;
    uint32_t blk;  // image block of chip block 105
  };
  // With the range starting at 100 and moved, chip block 105 is image block 105 - 100 = 5.
  const Case cases[] = {{false, false, 105}, {false, true, 105}, {true, false, 5}, {true, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.move << " " << c.readBad);
    host.SettingSet("BBM RB: Move Read Blocks", c.move ? 1 : 0);
    host.SettingSet("BBM RB: Read Chip Blocks From", c.move ? 100 : 0);
    host.SettingSet("BBM RB: Read Bad Blocks", c.readBad ? 1 : 0);
    // Block 105 is bad on socket 2 alone, yet the shared read pointer must be null for all
    // sockets.
    BadBlockMgr* s = Built({{}, {}, {105}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadBlock(s, c.blk), c.readBad ? static_cast<long>(c.blk) : -1);
    const Phys p = Translate(s, c.blk);
    EXPECT_EQ(p[1], 105u);
    // The bad socket translates to block 0 here, not to kNoBlock, so the null data pointer is what
    // marks the block as left out.
    EXPECT_EQ(p[2], c.readBad ? 105u : 0u);
    // The next block keeps its own place: a bad block leaves a hole and shifts nothing, unlike in
    // the skip schemes.
    EXPECT_EQ(ReadBlock(s, c.blk + 1), static_cast<long>(c.blk + 1));
    ImagePageInfo w = Window(image);
    // Starts as the opposite mode, so the check for shared mode passes only if the call writes it.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    uint8_t* ptr[4] = {};
    s->PageDataGet(c.blk, 1, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    // Socket 3 is good at this block, and it too gets no page unless bad blocks are read.
    EXPECT_EQ(ptr[3] == nullptr, !c.readBad);
    Release(s);
  }
}

TEST_F(ReadBack, SingleMarkItemOfTheChosenCodeAndPlace) {
  host.SettingSet("BBM RB: BB Mark Style", 4);
  host.SettingSet("BBM RB: BB Mark Location", 0);
  // Must come before Built, because the line checked below is logged during set-up.
  Mark();
  BadBlockMgr* s = Built();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  const BadBlockMgr::SpecialBBmark* t = s->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  EXPECT_THAT(std::vector<int16_t>(t, t + 3), ElementsAre(4, 15, 15));
  EXPECT_THAT(Events(), ::testing::Contains("BB mark located at #0th of spare area, style is 0x4\n"));
  Release(s);

  // Style 0 turns the special mark off even though a location is still set.
  host.SettingSet("BBM RB: BB Mark Style", 0);
  s = Built();
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  Release(s);

  struct Case {
    int style, location;  // -1: absent
    const char* text;
  };
  // The spare area has 64 bytes, 0 to 63, so location 64 is the first one refused. Style 15 is
  // refused as a setting although the accepted table above holds that value.
  const Case refused[] = {
      {4, -1, "'BBM RB: BB Mark Location' missed"},
      {4, 64, "'BBM RB: BB Mark Location' has bad value"},
      {7, 3, "'BBM RB: BB Mark Style' has bad value"},
      {15, 3, "'BBM RB: BB Mark Style' has bad value"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    host.SettingSet("BBM RB: BB Mark Style", static_cast<uint32_t>(c.style));
    host.SettingErase("BBM RB: BB Mark Location");
    if (c.location >= 0) host.SettingSet("BBM RB: BB Mark Location", static_cast<uint32_t>(c.location));
    // Construct and Initialize are called apart so that the error is caught around Initialize
    // alone and the pointer remains for DeleteObj.
    BadBlockMgr* r = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(r, nullptr);
    const sim::HostError e = HostErrorOf([&] { r->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, "..\\BBMgr_ReadBack");
    r->DeleteObj();
  }
  // Checked after the refused cases too, so a failed Initialize followed by DeleteObj must leave
  // no host memory behind.
  EXPECT_EQ(host.MemLiveCount(), 0u);
}

TEST_F(ReadBack, OperatorLinesSayWhatWillBeRead) {
  host.SettingSet("BBM RB: Move Read Blocks", 1);
  host.SettingSet("BBM RB: Read Chip Blocks From", 100);
  host.SettingSet("BBM RB: Total Read Blocks", 50);
  // Brings in the lines about reading bad blocks, which the full list below expects.
  host.SettingSet("BBM RB: Read Bad Blocks", 1);
  Mark();
  BadBlockMgr* s = Built();
  ASSERT_NE(s, nullptr);
  const std::vector<std::string> events = Events();
  // Guards the begin() + 1 below, which would run past the end of an empty list.
  ASSERT_FALSE(events.empty());
  // The first event is left out of the comparison; the rest must match in full and in order. The
  // range comes from the settings: 100 + 50 - 1 = 149 on the chip, 0 to 49 in the image.
  EXPECT_THAT(std::vector<std::string>(events.begin() + 1, events.end()),
              ElementsAreArray({
                  "BBMgr_ReadBack::Initialize()\n",
                  "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
                  "This BBM can only be used for 'Load Master' or 'Read Job'\n",
                  "If you machine get dead while read or verify, Please ask Korvalen Algo Engineer\n",
                  "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() "
                  "properly\n",
                  "\nAnd, it's prefered to close the 'partial download' feature\n",
                  "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n",
                  "\nAccording the default settings and/or the special feature settings, \n",
                  "This BBM will work as below information: \n",
                  "As enabled to read the bad block, Please pay attention to the below settings:\n",
                  "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n",
                  "___2nd, Verify may have errors because of the error-bits;\n\n",
                  "Only blocks #100th ~ #149th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#100th ~ #149th blocks of the chip will located from 0th ~ #49th blocks of the image file.\n",
                  "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over "
                  "range!\n",
              }));
  Release(s);
}

}  // namespace
}  // namespace skiptest
