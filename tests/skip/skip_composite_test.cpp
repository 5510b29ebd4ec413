// Scheme 236 at scheme level: the relocation scheme 108 over the front
// blocks and the pool, the FlashFX Pro 4.1 scheme 210 over the blocks
// between, both built by id; areas and forwarding, the header pages' stamp,
// the event-log and heap order, the selections in the composite's numbers
// and the set-up errors.
#include <algorithm>
#include <string>

#include "bbm/skip/BBMgr_Monahans_FX41_MIX.h"
#include "frame/LM_Phapi.h"
#include "composite_checks.h"
#include "skip_fixture.h"

namespace skiptest {
namespace {

using Bytes = std::vector<uint8_t>;

// Defaults: M = 6, R = 5. The FlashFX share of the part is 4,085 blocks, its
// reserve 4085 * 24 / 1024 = 95 blocks, so its header blocks are its 3,990
// and 3,991: composite blocks 3,996 and 3,997, the last two programmed.
constexpr uint32_t kM = 6;
constexpr uint32_t kR = 5;
constexpr uint32_t kHeader = 3996;

class Composite : public SkipRig {
 protected:
  Composite() {
    host.SettingSet("MON: Number of Reserved blocks", kR);
    for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 7 + 3);
  }
  static BBMgr_Monahans_FX41_MIX& Mix(BadBlockMgr* s) { return *static_cast<BBMgr_Monahans_FX41_MIX*>(s); }
  compositetest::Pages PageOf(BadBlockMgr* s, uint32_t blk, uint32_t page) {
    return compositetest::PageOf(s, image, blk, page);
  }
  std::vector<std::string> SchemeLines() const {
    std::vector<std::string> out;
    for (const std::string& l : host.EventLog()) {
      if (l.rfind("Bad blocking scheme = ", 0) == 0 || l.rfind("Monahans Managed Area", 0) == 0) out.push_back(l);
    }
    return out;
  }
  Bytes image = Bytes(size_t{64} * 2112);  // one block
};

TEST_F(Composite, AreasRoutingAndTheHeaderStamp) {
  // Nothing selected before: the selections seen are the schemes' own.
  for (uint32_t b = 0; b < 4096; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  // DUT 1: bad 3 (front) and 100 (FlashFX area block 94); DUT 2: bad 100 and
  // the area's top block 4,090 (FlashFX 4,084).
  BadBlockMgr* s = Scanned(236, {{}, {3, 100}, {100, 4090}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_THAT(
      SchemeLines(),
      ::testing::ElementsAre("Bad blocking scheme = Monahans_FX41_MIX",
                             "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 "
                             "blocks for BB(at the end of the chip)\n",
                             "Bad blocking scheme = Monahans BBM", "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
  EXPECT_EQ(s->NumBlocksProgGet(), kHeader + 2);
  EXPECT_EQ(s->NumBlocksReadGet(), kHeader + 2);
  // Only the header blocks, in the composite's numbers (the FlashFX scheme's
  // own 3,990 and 3,991 stay as they were).
  std::vector<uint32_t> selected;
  for (uint32_t b = 0; b < 4096; ++b)
    if (host.SectorSelectedGet(SECTOR_MAP_PROG, b)) selected.push_back(b);
  EXPECT_EQ(selected, (std::vector<uint32_t>{kHeader, kHeader + 1}));

  const bbmcore::CompositeRouter& r = Mix(s).Router();
  // The relocation scheme lists every bad block in the part's numbers, the
  // FlashFX scheme those of its area in its own.
  EXPECT_TRUE(r.Front()->IsListedBad(1, 100));
  EXPECT_TRUE(r.Front()->IsListedBad(2, 4090));
  EXPECT_TRUE(r.Fx()->IsListedBad(1, 94));
  EXPECT_TRUE(r.Fx()->IsListedBad(2, 4084));
  EXPECT_EQ(r.Fx()->m_bad_blk_cnt[1], 1u);

  // Front blocks relocated into the pool; area blocks by the FlashFX map
  // (bad ones from its reserve at the area's top), in composite numbers.
  EXPECT_EQ(Translate(s, 3), (Phys{3, 4095, 3, 3}));
  EXPECT_EQ(Translate(s, 7), (Phys{7, 7, 7, 7}));
  const Phys t100 = Translate(s, 100);
  EXPECT_EQ(t100[0], 100u);
  EXPECT_EQ(t100[3], 100u);
  for (unsigned d : {1u, 2u}) {
    EXPECT_GE(t100[d], kM + 3990) << d;
    EXPECT_LT(t100[d], 4096 - kR) << d;
  }
  // The header blocks: each socket's top free pair of the area.
  const Phys h0 = Translate(s, kHeader), h1 = Translate(s, kHeader + 1);
  EXPECT_EQ(h0, (Phys{4089, 4089, 4088, 4089}));
  EXPECT_EQ(h1, (Phys{4090, 4090, 4089, 4090}));
  EXPECT_EQ(HostErrorOf([&] { Translate(s, 4096 - kR); }).text, "BlockNumTranslate() blk over range!");

  compositetest::ExpectStampedHeaders(s, image, kHeader);
  // Block 0's last page: each socket's relocation table (DUT 1 lists both).
  const auto [tmode, table] = PageOf(s, 0, 63);
  ASSERT_EQ(tmode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(Bytes(table[1], table[1] + 12), (Bytes{0x4E, 0x52, 2, 0, 3, 0, 0xFF, 0x0F, 100, 0, 0xFE, 0x0F}));
  EXPECT_EQ(HostErrorOf([&] { PageOf(s, kHeader + 2, 0); }).code, 40u);

  for (const auto& [blk, state] : std::vector<std::pair<int, int>>{{0, 0}, {5, 0}, {6, 15}, {4000, 15}, {-1, 15}})
    EXPECT_EQ(s->QueryExpOnChipECCState(blk), state) << blk;
  Release(s);
}

TEST_F(Composite, SubSchemesReleasedNewestFirst) {
  const int before = LM_Phapi::pPSCurPtrNum;
  BadBlockMgr* s = Scanned(236, {});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, before + 3);  // the composite, 108, then 210
  EXPECT_LE(compositetest::HeapTakenSince(before), BadBlockMgr::kSchemeObjectMax);
  compositetest::ExpectReleasedNewestFirst([&] { Release(s); }, "BBMgr_Monahans_FX41_MIX: dtor\n",
                                           "BBMgr_Monahans: dtor\n");
  EXPECT_EQ(host.MemLiveCount(), 0u);
}

// A socket the relocation pool cannot serve ends at the front scheme; the
// FlashFX scheme's own limit fails a socket at its check.
TEST_F(Composite, PoolCheckCountsEveryBadBlockOfThePart) {
  BadBlockMgr* s = Build(236);
  ASSERT_NE(s, nullptr);
  Report(s, {{}, {100, 200, 300, 400, 500, 600}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ::testing::Contains("Found too many bad blocks: 6, on DUT3, max allowed is 5 \n"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  Release(s);
}

TEST_F(Composite, SetUpErrors) {
  struct Case {
    std::vector<std::pair<const char*, int>> settings;  // -1: erased
    uint32_t mainWords;
    uint32_t imgBlocks;
    const char* text;
    const char* file;  // the unit or shared file raising it
  };
  const char* const kMon = "MONFX41_MIX: Monahans blocks";
  const char* const kRes = "MON: Number of Reserved blocks";
  const Case cases[] = {
      {{}, 4096, 4096, "Only 2048 page devices supportted by this BBM now", "..\\CompositeRouter"},
      {{{kMon, -1}, {kRes, -1}},
       2048,
       4096,
       "Missed Special Feature 'MON: Number of Reserved blocks'",
       "..\\RelocationScheme"},
      {{{kMon, 4000}, {kRes, 95}},
       2048,
       4096,
       "Monahans blocks #4000 and reserved blocks #95 leave no FX41 area in 4096 image blocks of 4096 device blocks",
       "..\\BBMgr_Monahans_FX41_MIX"},
      {{},
       2048,
       12,
       "Monahans blocks #6 and reserved blocks #5 leave no FX41 area in 12 image blocks of 4096 device blocks",
       "..\\BBMgr_Monahans_FX41_MIX"},
      // The FlashFX share of 89 image blocks is below its reserve of 95: this
      // scheme's own refusal, not the FlashFX scheme's.
      {{},
       2048,
       100,
       "Monahans blocks #6 and reserved blocks #5 leave no FX41 area in 100 image blocks of 4096 device blocks",
       "..\\BBMgr_Monahans_FX41_MIX"},
      // 85 device blocks for FlashFX: a reserve of one block, no room for its header pair.
      {{{kMon, 4000}, {kRes, 11}},
       2048,
       4096,
       "Monahans blocks #4000 and reserved blocks #11 leave no FX41 area in 4096 image blocks of 4096 device blocks",
       "..\\BBMgr_Monahans_FX41_MIX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const auto& [k, v] : c.settings) {
      if (v < 0) {
        host.SettingErase(k);
      } else {
        host.SettingSet(k, static_cast<uint32_t>(v));
      }
    }
    params.page_size = c.mainWords;
    params.img_blocks = c.imgBlocks;
    const int before = LM_Phapi::pPSCurPtrNum;
    host.SettingSet("Bad block handling type", 236);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file);
    if (std::string(c.file) == "..\\BBMgr_Monahans_FX41_MIX") {
      EXPECT_EQ(LM_Phapi::pPSCurPtrNum, before + 1);  // no sub-scheme built
    }
    if (c.settings.size() == 2 && c.settings[0].second < 0) {
      EXPECT_THAT(SchemeLines(), ::testing::Contains("Monahans Managed Area takes #6 blocks(in the front of the chip) "
                                                     "and reserved #5 blocks for BB(at the end of the chip)\n"));
    }
    s->DeleteObj();
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, before);
    EXPECT_EQ(host.MemLiveCount(), 0u);
    host.SettingSet(kRes, kR);
    host.SettingErase(kMon);
    params = bbmtest::PartParams(&host);
  }
  // The smallest FlashFX shares are taken: an image share equal to its
  // reserve (the header pair on its blocks 0 and 1), a device share of 86
  // blocks (a reserve of two).
  struct Fit {
    uint32_t mon, res, imgBlocks, prog;
  };
  for (const Fit& f : {Fit{6, 5, 106, 8}, Fit{4000, 10, 4096, 4086}}) {
    SCOPED_TRACE(f.imgBlocks);
    host.SettingSet(kMon, f.mon);
    host.SettingSet(kRes, f.res);
    params.img_blocks = f.imgBlocks;
    host.SettingSet("Bad block handling type", 236);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    s->Initialize();
    EXPECT_EQ(s->NumBlocksProgGet(), f.prog);
    s->DeleteObj();
    params = bbmtest::PartParams(&host);
  }
  host.SettingSet(kRes, kR);
  host.SettingErase(kMon);
  // By id: an id nobody registered (two blanks, the id at least two wide).
  for (const auto& [id, text] :
       std::vector<std::pair<int, std::string>>{{0x400, "Unsupported  ID=0x400"}, {5, "Unsupported  ID=0x 5"}}) {
    BadBlockMgr::BBSchemeQuery q = nullptr;
    ASSERT_FALSE(BadBlockMgr::GetBBSchemeCallBack(id, &q)) << id;
    const sim::HostError e = HostErrorOf([&] { BBMgr_Monahans_FX41_MIX::Construct(&params, id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, text);
  }
}

}  // namespace
}  // namespace skiptest
