// Skip schemes that put each socket's bad-block list into one page of its
// first good block, at scheme level: the pages decoded by readers of their
// formats with check values from bit-at-a-time references, the early-block
// limit and the set-up errors.
#include <cstring>

#include "list_page_reference.h"
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

class ListPageSkip : public SkipRig {
 protected:
  ListPageSkip() { params.img_blocks = 4; }
  // Page `page` of logical block 0 for each socket; the mode must be per socket.
  std::array<Bytes, 4> PageOf(BadBlockMgr* s, uint32_t page) {
    ImagePageInfo w = Window(image);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(0, page, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    std::array<Bytes, 4> out;
    for (unsigned i = 0; i < 4; ++i) {
      EXPECT_NE(ptr[i], nullptr);
      if (ptr[i] != nullptr) out[i].assign(ptr[i], ptr[i] + 2112);
    }
    return out;
  }
  Bytes image = Bytes(size_t{4} * 64 * 2112, 0x5A);
};

// Reader of the CRC-sealed list page.
struct SealedList {
  bool markersOk = false;
  std::vector<uint32_t> bad;
  bool restErased = false;
  uint32_t crc = 0;
};
SealedList ReadSealed(const Bytes& p, uint32_t crcAt) {
  SealedList l;
  const uint32_t count = listref::Le32(p, 4);
  const size_t end = 8 + 4 * size_t{count};
  l.markersOk = Bytes(p.begin(), p.begin() + 4) == Bytes{0xCE, 0xFA, 0xAD, 0xBA} &&
                Bytes(p.begin() + static_cast<long>(end), p.begin() + static_cast<long>(end) + 4) ==
                    Bytes{0xAF, 0xDE, 0xFE, 0xCA};
  for (uint32_t j = 0; j < count; ++j) l.bad.push_back(listref::Le32(p, 8 + 4 * j));
  l.restErased = true;
  for (size_t k = end + 4; k < p.size(); ++k) {
    if (k >= crcAt && k < crcAt + 4) continue;
    l.restErased = l.restErased && p[k] == 0xFF;
  }
  l.crc = listref::Le32(p, crcAt);
  return l;
}

TEST_F(ListPageSkip, CrcSealedListInPageFifteen) {
  BadBlockMgr* s = Scanned(39, {{}, {1, 700}, {2050}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
  const std::array<Bytes, 4> pages = PageOf(s, 15);
  const std::vector<uint32_t> bad[4] = {{}, {1, 700}, {2050}, {}};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SealedList l = ReadSealed(pages[i], 2049);
    EXPECT_TRUE(l.markersOk);
    EXPECT_EQ(l.bad, bad[i]);
    EXPECT_TRUE(l.restErased);
    EXPECT_EQ(l.crc, listref::Crc(pages[i].data(), 2048));
    EXPECT_EQ(pages[i][2048], 0xFF);  // the factory-mark byte stays erased
  }
  // A clean socket: CE FA AD BA, 0, AF DE FE CA, then 0xFF.
  EXPECT_EQ(Bytes(pages[0].begin(), pages[0].begin() + 13),
            (Bytes{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA, 0xFF}));
  // Other pages are the image's; block 0 bad puts logical 0 on block 1.
  const auto [mode, at] = Pages(s, image, 0, 14);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(at[0], At(0, 14));
  EXPECT_EQ(ReadPage(s, image, 0, 15), At(0, 15));
  Release(s);

  BadBlockMgr* z = Scanned(39, {{0}});
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(Translate(z, 0), (Phys{1, 0, 0, 0}));
  Release(z);
}

TEST_F(ListPageSkip, MoreThanTwoEarlyBadBlocksFailTheSocket) {
  BadBlockMgr* s = Build(39);
  ASSERT_NE(s, nullptr);
  Report(s, {{1, 2, 3}, {2, 3, 9}, {0, 1, 3}, {1, 2, 3}});
  board.ActiveMaskSet(0x7);  // a socket already off is not reported again
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  // DUT 2: the base's line for block 0 only.
  EXPECT_THAT(Events(), ElementsAre("Block 0 is bad on Skt2", "Too many early bad blocks on Skt4"));
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[1].op, AlgorithmTypes::READ);
  EXPECT_EQ(Reports()[1].mask, 0x1);
  // The list is built for the failed sockets too.
  EXPECT_EQ(ReadSealed(PageOf(s, 15)[0], 2049).bad, (std::vector<uint32_t>{1, 2, 3}));
  // The host asking to stop.
  s->NewDevicesNotify();
  board.ActiveMaskSet(0xF);
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  Report(s, {{}, {1, 2, 3}});
  EXPECT_TRUE(s->BadBlocksReadNotify());
  Release(s);
}

// Reader of the file system's bad-block page.
struct EffsPage {
  bool signaturesOk = false;
  std::vector<uint32_t> bad;
  bool restErased = false;
  uint32_t check = 0, position = 0;
};
EffsPage ReadEffs(const Bytes& p) {
  EffsPage e;
  e.signaturesOk = Bytes(p.begin(), p.begin() + 4) == Bytes{0x42, 0x23, 0x1A, 0xBB} &&
                   Bytes(p.begin() + 2056, p.begin() + 2060) == Bytes{0x53, 0x74, 0x98, 0x78};
  const uint32_t count = static_cast<uint32_t>(p[8] | p[9] << 8);
  for (uint32_t j = 0; j < count; ++j) e.bad.push_back(static_cast<uint32_t>(p[10 + 2 * j] | p[11 + 2 * j] << 8));
  e.restErased = true;
  for (size_t k = 10 + 2 * size_t{count}; k < p.size(); ++k) {
    if ((k >= 2052 && k < 2060)) continue;
    e.restErased = e.restErased && p[k] == 0xFF;
  }
  e.check = listref::Le32(p, 4);
  e.position = listref::Le32(p, 2052);
  return e;
}

TEST_F(ListPageSkip, FileSystemPageInTheLastPage) {
  BadBlockMgr* s = Scanned(166, {{}, {1, 700}, {0, 5}, {}});
  ASSERT_NE(s, nullptr);
  const std::array<Bytes, 4> pages = PageOf(s, 63);
  const std::vector<uint32_t> bad[4] = {{}, {1, 700}, {0, 5}, {}};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const EffsPage e = ReadEffs(pages[i]);
    EXPECT_TRUE(e.signaturesOk);
    EXPECT_EQ(e.bad, bad[i]);
    EXPECT_TRUE(e.restErased);
    EXPECT_EQ(e.check, listref::Check(pages[i].data() + 8, 2040));
    EXPECT_EQ(e.position, listref::Position(pages[i].data(), 2048));
  }
  EXPECT_EQ(Bytes(pages[0].begin() + 8, pages[0].begin() + 11), (Bytes{0x00, 0x00, 0xFF}));
  EXPECT_EQ(Bytes(pages[1].begin() + 8, pages[1].begin() + 15), (Bytes{0x02, 0x00, 0x01, 0x00, 0xBC, 0x02, 0xFF}));
  // The socket with block 0 bad (failed by the base) has its page go to block 1.
  EXPECT_EQ(Translate(s, 0), (Phys{0, 0, 1, 0}));
  const auto [mode, at] = Pages(s, image, 0, 62);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(at[0], At(0, 62));
  EXPECT_EQ(Pages(s, image, 1, 63).second[2], At(1, 63));
  Release(s);
}

// How many bad blocks the page holds is judged on each socket's list: a
// generous "BB: max allowed" is accepted, a socket whose list fits is served
// in full, one whose list does not fails alone at power-up.
TEST_F(ListPageSkip, ListsAreJudgedOnEachSocketsOwnList) {
  struct Case {
    uint32_t id;
    uint32_t room;
    const char* line;
  };
  const Case cases[] = {
      {39, 509, "Bad block list of SKT3 does not fit in page 15: 510 bad blocks, room for 509"},
      {166, 1019, "Bad block list of SKT3 does not fit in the bad block page: 1020 bad blocks, room for 1019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    params.blk_bad_max = 1100;
    ExpectInitialize(c.id, nullptr);
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    std::vector<uint32_t> full, over;
    for (uint32_t b = 0; b < c.room; ++b) full.push_back(1000 + b);
    for (uint32_t b = 0; b <= c.room; ++b) over.push_back(2000 + b);
    Report(s, {full, over, {7}, {}});
    Mark();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_THAT(Events(), ElementsAre(c.line));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Reports()[0].mask, 0x2);
    const std::array<Bytes, 4> pages = PageOf(s, c.id == 39 ? 15 : 63);
    if (c.id == 39) {
      const SealedList l = ReadSealed(pages[0], 2049);
      EXPECT_TRUE(l.markersOk);
      EXPECT_EQ(l.bad, full);
      EXPECT_EQ(l.crc, listref::Crc(pages[0].data(), 2048));
      EXPECT_EQ(ReadSealed(pages[2], 2049).bad, (std::vector<uint32_t>{7}));
    } else {
      const EffsPage e = ReadEffs(pages[0]);
      EXPECT_TRUE(e.signaturesOk);
      EXPECT_EQ(e.bad, full);
      EXPECT_EQ(e.check, listref::Check(pages[0].data() + 8, 2040));
      EXPECT_EQ(ReadEffs(pages[2]).bad, (std::vector<uint32_t>{7}));
    }
    Release(s);
  }
  // No list fits where page 15 does not exist.
  params.blk_bad_max = 80;
  params.pages_per_blk = 8;
  ExpectInitialize(39, "The bad block list of 80 blocks does not fit in page 15.");
}

}  // namespace
}  // namespace skiptest
