// Scheme 279 at scheme level: the version 2.1 scheme 115 below the last
// partition, the FlashFX Pro 4.1 scheme 210 over it, both built by id; the
// area split and its data offset, the header pages' stamp, reads
// untranslated, the selections in the device's numbers, the release order
// and the set-up errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/partition/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"
#include "frame/LM_Phapi.h"
#include "tests/partition/partition_fixture.h"
#include "tests/skip/composite_checks.h"

namespace {

using bbmtest::HostErrorOf;
using partitiontest::kNo;
using partitiontest::Part;
using Bytes = std::vector<uint8_t>;

// Four partitions behind a one-block header; the last, 3,900 .. 4,095, is
// the FlashFX volume: 196 blocks, a reserve of 196 * 24 / 1024 = 4, so its
// header blocks are its 192 and 193, device blocks 4,092 and 4,093.
const std::vector<Part> kParts = {{0, 9, 6}, {10, 19, 6}, {20, 29, 6}, {3900, 4095, 4}};
constexpr uint32_t kFx = 3900;
constexpr uint32_t kHeader = 4092;

class Fx4 : public partitiontest::PartitionTest {
 protected:
  Fx4() {
    Table21(kParts, 1);
    for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 11 + 5);
  }
  static const bbmcore::CompositeRouter& Router(BadBlockMgr* s) {
    return static_cast<BBMgr_QualcommMPF_21_FX4*>(s)->Router();
  }
  compositetest::Pages PageOf(BadBlockMgr* s, uint32_t blk, uint32_t page) {
    return compositetest::PageOf(s, image, blk, page);
  }
  Bytes image = Bytes(size_t{64} * 2112);  // one block
};

TEST_F(Fx4, TheLastPartitionIsTheFlashFxVolume) {
  // DUT 1: bad 3 (partition 0) and 3,901 (the volume's block 1); DUT 2: the
  // volume's block 0; DUT 3: bad 25 (partition 2).
  const int heap = LM_Phapi::pPSCurPtrNum;
  BadBlockMgr* s = Build(279);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, heap + 3);
  EXPECT_LE(compositetest::HeapTakenSince(heap), BadBlockMgr::kSchemeObjectMax);
  EXPECT_THAT(host.EventLog(), ::testing::IsSupersetOf({"m_FXstartBlock= #3900 \n",
                                                        "Bad blocking scheme = Qualcomm Multiple Partition v2.1",
                                                        "Bad blocking scheme = Datalight FlashFX Pro 4.1"}));
  std::vector<std::string> names;
  for (const std::string& l : host.EventLog())
    if (l.rfind("Bad blocking scheme = ", 0) == 0) names.push_back(l.substr(22));
  EXPECT_THAT(names, ::testing::ElementsAre("Qualcomm V2.1 FlashFXPro 4", "Qualcomm Multiple Partition v2.1",
                                            "Datalight FlashFX Pro 4.1"));
  Report(s, {{}, {3, 3901}, {3900}, {25}});
  Mark();
  sim::kernel::DebugClear();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  // The volume's block 0 bad: the FlashFX scheme's own check fails that socket.
  EXPECT_THAT(Events(), ::testing::Contains("Block 0 is bad on Skt2"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  const std::string debug = sim::kernel::DebugOutput();
  EXPECT_NE(debug.find("blk 1792, translated_block_nums[3] -1\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find("blk 2048, translated_block_nums[3] -1\n"), std::string::npos) << debug;

  const bbmcore::CompositeRouter& r = Router(s);
  EXPECT_EQ(r.FxStart(), kFx);
  EXPECT_TRUE(r.Fx()->IsListedBad(2, 0));
  EXPECT_FALSE(r.Front()->IsListedBad(2, kFx));
  EXPECT_TRUE(r.Fx()->IsListedBad(1, 1));
  EXPECT_TRUE(r.Front()->IsListedBad(1, 3));
  EXPECT_TRUE(r.Front()->IsListedBad(3, 25));
  EXPECT_EQ(s->NumBlocksProgGet(), kHeader + 2);
  EXPECT_EQ(s->NumBlocksReadGet(), kHeader + 2);

  // Below the volume: the version 2.1 placement behind the header, all four
  // partitions mapped.
  EXPECT_EQ(Translate(s, 4), (skiptest::Phys{3, 4, 3, 3}));
  EXPECT_EQ(Translate(s, 1 + 20 + 5), (skiptest::Phys{25, 25, 25, 26}));
  // The volume: image block 3,901 is its block 0, 3,902 its block 1; a bad
  // one is replaced below the socket's header pair 4,094/4,095.
  EXPECT_EQ(Translate(s, 3901), (skiptest::Phys{3900, 3900, 4093, 3900}));
  EXPECT_EQ(Translate(s, 3902), (skiptest::Phys{3901, 4093, 3901, 3901}));
  // 4,092 is the first header block, not the volume's block 4,092 - 3,901.
  EXPECT_EQ(Translate(s, kHeader), (skiptest::Phys{4094, 4094, 4094, 4094}));
  EXPECT_EQ(Translate(s, kHeader + 1), (skiptest::Phys{4095, 4095, 4095, 4095}));
  EXPECT_EQ(HostErrorOf([&] { Translate(s, 4096); }).text, "BlockNumTranslate() blk over range!");

  // The selections are the device's: the volume's data window and the two
  // header blocks, never the FlashFX scheme's own numbers 192 and 193.
  for (uint32_t b : {3901u, 3904u, kHeader, kHeader + 1}) EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  for (uint32_t b : {192u, 193u, 3900u, 3905u, 4094u}) EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;

  compositetest::ExpectStampedHeaders(s, image, kHeader);
  for (uint32_t h : {kHeader, kHeader + 1}) {
    // A read takes every page from its own image position.
    ImagePageInfo w = compositetest::WindowAt(image, h);
    uint8_t* p = nullptr;
    s->PageDataGetRead(h, 0, p, w);
    EXPECT_EQ(p, image.data());
  }
  // The volume's data pages are the image's.
  const auto [dmode, data] = PageOf(s, 3902, 7);
  EXPECT_EQ(dmode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(data[0], image.data() + 7 * 2112);
  EXPECT_EQ(HostErrorOf([&] { PageOf(s, kHeader + 2, 0); }).code, 40u);
  EXPECT_EQ(s->QueryExpOnChipECCState(0), 0);
  EXPECT_EQ(s->QueryExpOnChipECCState(static_cast<int>(kHeader)), 0);

  // The FlashFX scheme goes first, the version 2.1 scheme after it.
  compositetest::ExpectReleasedNewestFirst([&] { Release(s); }, "BBMgr_QualcommMPF_21_FX4: dtor\n",
                                           "BBMgr_QualcommMPF_21: dtor\n");
  EXPECT_EQ(host.MemLiveCount(), 0u);
}

TEST_F(Fx4, HostileSettings) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int64_t>> settings;  // -1: erased
    uint32_t mainWords;
    uint32_t imgBlocks;
    const char* text;
    const char* file;
  };
  const char* const kOwn = "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4";
  const Case cases[] = {
      {"main area", {}, 4096, 4096, "Only 2048 page devices supportted by this BBM now", "..\\CompositeRouter"},
      {"count 0", {{"QMP Max Partitions", 0}}, 2048, 4096, "Image Error: Number of Partitions set to 0.", kOwn},
      {"no offset", {{"QMP Data Offset", -1}}, 2048, 4096, "Missing parameter: QMP Data Offset", kOwn},
      {"offset not a block multiple",
       {{"QMP Data Offset", 2112}},
       2048,
       4096,
       "This algorithm only supports data beginning at a block offset.",
       "..\\MpfCore"},
      {"last partition unused",
       {{"QMP Partition 3 Start", 0xFFFFFFFF}},
       2048,
       4096,
       "Partition table not supported: the FlashFX partition 3 starts at block 4294967295, outside the 4096 image "
       "blocks of 4096 device blocks.",
       kOwn},
      {"past the device",
       {{"QMP Partition 3 Start", 4096}},
       2048,
       4096,
       "Partition table not supported: the FlashFX partition 3 starts at block 4096, outside the 4096 image blocks of "
       "4096 device blocks.",
       kOwn},
      {"past the image",
       {},
       2048,
       3900,
       "Partition table not supported: the FlashFX partition 3 starts at block 3900, outside the 3900 image blocks of "
       "4096 device blocks.",
       kOwn},
      {"End = 4096",
       {{"QMP Partition 3 End", 4096}},
       2048,
       4096,
       "Partition End Address exceeds device size.",
       "..\\MpfCore"},
      // A volume of three blocks has a reserve of none.
      {"volume too small",
       {{"QMP Partition 3 Start", 4093}, {"QMP Partition 3 End", 4095}},
       2048,
       4096,
       "Reserved area of 0 blocks does not fit the BMP map of 504 entries",
       "..\\BBMgr_Datalight_v41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table21(kParts, 1);
    for (const auto& [k, v] : c.settings) {
      if (v < 0) {
        host.SettingErase(k);
      } else {
        host.SettingSet(k, static_cast<uint32_t>(v));
      }
    }
    params = bbmtest::PartParams(&host);
    params.page_size = c.mainWords;
    params.img_blocks = c.imgBlocks;
    const int before = LM_Phapi::pPSCurPtrNum;
    const sim::HostError e = BuildFails(279);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file);
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, before);
    EXPECT_EQ(host.MemLiveCount(), 0u);
  }
  params = bbmtest::PartParams(&host);
  const sim::HostError e = HostErrorOf([&] { BBMgr_QualcommMPF_21_FX4::Construct(&params, 5); });
  EXPECT_EQ(e.text, "Unsupported  ID=0x 5");
  EXPECT_EQ(e.file, "..\\CompositeRouter");
}

}  // namespace
