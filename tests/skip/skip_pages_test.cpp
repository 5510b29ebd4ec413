// Schemes that leave pages unprogrammed: fixed pages of block 0, erased-
// looking pages in program jobs, and bad blocks under an identity mapping.
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;

class PageSkip : public SkipRig {};

TEST_F(PageSkip, FixedPagesOfBlockZeroAreLeftOutOfProgramAndVerifyButRead) {
  struct Case {
    uint32_t id;
    uint32_t pagesPerBlock;
    std::vector<uint32_t> left;
  };
  const std::vector<uint32_t> mlc2 = {4, 5, 6, 7, 8, 9};
  const Case cases[] = {
      {98, 64, {2, 3, 4, 5}},
      {138, 64, mlc2},
      {176, 64, mlc2},
      {186, 64, mlc2},
      {98, 128, {2, 3, 4, 5, 126, 127}},
      {186, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " with " << c.pagesPerBlock << " pages");
    params.pages_per_blk = c.pagesPerBlock;
    params.img_blocks = 2;
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> image(size_t{2} * c.pagesPerBlock * 2112);
    const auto at = [&](uint32_t b, uint32_t p) { return static_cast<long>((b * c.pagesPerBlock + p) * 2112u); };
    for (uint32_t p = 0; p < c.pagesPerBlock; ++p) {
      const bool left = std::find(c.left.begin(), c.left.end(), p) != c.left.end();
      ImagePageInfo w = Window(image);
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
      uint8_t* ptr[4] = {};
      s->PageDataGet(0, p, mode, ptr, w);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
      for (uint8_t* q : ptr) EXPECT_EQ(q == nullptr ? -1 : q - image.data(), left ? -1 : at(0, p)) << "page " << p;
      uint8_t* r = nullptr;
      s->PageDataGetRead(0, p, r, w);
      EXPECT_EQ(r - image.data(), at(0, p));
      s->PageDataGet(1, p, mode, ptr, w);
      EXPECT_EQ(ptr[0] - image.data(), at(1, p));
    }
    Release(s);
  }
}

TEST_F(PageSkip, PageSchemesSkipLikeSkip) {
  for (uint32_t id : {98u, 138u, 176u, 186u, 139u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scanned(id, {{}, {1, 2}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Translate(s, 1), (Phys{1, 3, 1, 1}));
    EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
    EXPECT_EQ(s->NumBlocksReadGet(), 4016u);
    Release(s);
  }
}

TEST_F(PageSkip, ErasedLookingPagesAreLeftOutOfProgramJobsOnly) {
  struct Case {
    uint8_t width;
    uint32_t op;
    int differs;  // byte of the page that is not 0xFF, -1 none
    bool left;
  };
  const Case cases[] = {
      {8, HOST_OP_PROGRAM, -1, true},
      {8, HOST_OP_PROGRAM, 2111, false},
      {8, HOST_OP_PROGRAM, 0, false},
      {8, HOST_OP_VERIFY, -1, false},
      {16, HOST_OP_PROGRAM, -1, true},
      {16, HOST_OP_PROGRAM, 2111, false},  // the second half of an x16 page is compared too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.width) << " op " << c.op << " byte " << c.differs);
    params.data_width = c.width;
    params.page_size = c.width == 8 ? 2048 : 1024;
    params.spare_size = c.width == 8 ? 64 : 32;
    params.img_blocks = 4;
    BadBlockMgr* s = Build(139);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> image(size_t{4} * 64 * 2112, 0x00);
    std::fill_n(image.begin() + At(3, 7), 2112, 0xFF);
    if (c.differs >= 0) image[static_cast<size_t>(At(3, 7) + c.differs)] = 0x7F;
    host.HostOpSet(c.op);
    const auto [mode, at] = Pages(s, image, 3, 7);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    const long want = c.left ? -1 : At(3, 7);
    EXPECT_EQ(at, (std::array<long, 4>{want, want, want, want}));
    EXPECT_EQ(Pages(s, image, 3, 6).second[0], At(3, 6));  // not erased
    EXPECT_EQ(ReadPage(s, image, 3, 7), At(3, 7));
    Release(s);
  }
}

TEST_F(PageSkip, IdentityLeavesBadBlocksOutOnTheirSocketOnly) {
  BadBlockMgr* s = Build(273);
  ASSERT_NE(s, nullptr);
  Report(s, {{}, {0}, {7}, {7, 4095}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  // The base checks stay: a bad block 0 fails its socket.
  EXPECT_THAT(Events(), ElementsAre("Block 0 is bad on Skt3"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4096u);
  for (uint32_t log : {0u, 7u, 8u, 4095u}) EXPECT_EQ(Translate(s, log), (Phys{log, log, log, log}));

  std::vector<uint8_t> image(size_t{4096} * 64 * 2112 / 512);  // blocks 0-7 are enough
  params.img_blocks = 8;
  const auto [mode7, at7] = Pages(s, image, 7, 3);
  EXPECT_EQ(mode7, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(at7, (std::array<long, 4>{At(7, 3), At(7, 3), -1, -1}));
  const auto [mode0, at0] = Pages(s, image, 0, 3);  // block 0 is always programmed
  EXPECT_EQ(mode0, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(at0, (std::array<long, 4>{At(0, 3), At(0, 3), At(0, 3), At(0, 3)}));
  EXPECT_EQ(Pages(s, image, 6, 3).first, BadBlockMgr::DATA_MODE_SHARED);
  Release(s);
}

TEST_F(PageSkip, IdentityMarkOffsetSetting) {
  struct Case {
    uint32_t pageSize;
    uint32_t value;
    uint32_t offset;  // 0xFFFF: refused
  };
  const Case cases[] = {{2048, 1, 48}, {2048, 2, 0}, {512, 0, 0}, {512, 1, 0xFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pageSize << " " << c.value);
    params.page_size = c.pageSize;
    host.SettingSet("Bad Block Marker Offset", c.value);
    host.SettingSet("Bad block handling type", 273);
    if (c.offset == 0xFFFF) {
      const sim::HostError e = HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"");
      EXPECT_EQ(e.file, "..\\MarkOffsetSetting");
      continue;
    }
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), c.offset);
    s->DeleteObj();
  }
}

}  // namespace
}  // namespace skiptest
