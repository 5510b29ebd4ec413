// Scheme base, None and Skip, and selection through the registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm_rig.h"

namespace {

using bbmtest::HostErrorOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Whole page, data and spare together; the same number NumWordsProgPerPageGet gives for a plain
// scheme.
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;

// The base brings host, board and params, and the helpers Build(), Release(), Report(), Mark() and
// Events() used below.
class BbmTest : public bbmtest::Rig {};

// ---------------------------------------------------------------- selection

struct BuiltScheme {
  uint32_t id;
  const char* name;
  bool skip;  // a BBMgr_Skip, else a BBMgr_None
  // None programs all 4096 blocks. Skip gives up the 80 that may be bad, 4096 - 80 = 4016, so that
  // it has room to step over them.
  uint32_t progBlocks;
};

TEST_F(BbmTest, EachRegisteredIdBuildsItsSchemeAndAnnouncesIt) {
  const BuiltScheme cases[] = {
      {0, "None", false, 4096},
      {1, "Skip Bad Blocks", true, 4016},
      {181, "Skip with Atmel BBM Largepage", true, 4016},
      {278, "Skip With 3 ByteECC", true, 4016},
      {299, "Skip Bad Blocks with ECC", true, 4016},
      {315, "Skip BB With Hamming Ecc", true, 4016},
      {322, "Skip BB With BBT With BCH4 Ecc", true, 4016},
      {329, "Skip KD BCH4 32B Spare", true, 4016},
  };
  for (const BuiltScheme& c : cases) {
    SCOPED_TRACE(c.id);
    // Mark() leaves earlier events out of Events(), so entry 0 is the announcement of this round's
    // scheme.
    Mark();
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Events().at(0), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_EQ(dynamic_cast<BBMgr_Skip*>(s) != nullptr, c.skip);
    EXPECT_EQ(dynamic_cast<BBMgr_None*>(s) != nullptr, !c.skip);
    EXPECT_EQ(s->NumBlocksProgGet(), c.progBlocks);
    EXPECT_EQ(s->NumBlocksReadGet(), c.skip ? 4016u : 4096u);
    // Cleared just before the release so that the output holds the destructor lines alone. C++
    // runs the derived destructor first, which fixes their order.
    sim::kernel::DebugClear();
    Release(s);
    EXPECT_EQ(sim::kernel::DebugOutput(),
              std::string(c.skip ? "BBMgr_Skip: dtor\n" : "BBMgr_None: dtor\n") + "BadBlockMgr: dtor\n");
  }
}

TEST_F(BbmTest, ConstructErrorsNameTheSettingAndTheUnit) {
  struct Case {
    const char* key;  // null: the default key
    bool present;
    uint32_t id;
    const char* text;
  };
  // The id is printed in hex, padded with a space to two places: 5 gives "0x 5" and 1023 gives
  // "0x3FF". With a key of its own, the message names that key and not the default one.
  const Case cases[] = {
      {nullptr, false, 0, "Missing parameter: Bad block handling type"},
      {nullptr, true, 5, "Unsupported Bad block handling type ID=0x 5"},
      {nullptr, true, 1023, "Unsupported Bad block handling type ID=0x3FF"},  // an id no scheme has
      {"NAND BBM select", false, 0, "Missing parameter: NAND BBM select"},
      {"NAND BBM select", true, 0x1234, "Unsupported NAND BBM select ID=0x1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both keys go first, since a value left by the row before would turn a "Missing" case into an
    // "Unsupported" one.
    host.SettingErase("Bad block handling type");
    host.SettingErase("NAND BBM select");
    if (c.present) host.SettingSet(c.key ? c.key : "Bad block handling type", c.id);
    // A refused Construct() must leave the aligned heap as it found it; the count is compared
    // after the error.
    const int heap = LM_Phapi::pPSCurPtrNum;
    sim::HostError e = HostErrorOf([&] { BadBlockMgr::Construct(&params, c.key); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, "..\\BadBlockMgr");
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, heap);
    EXPECT_TRUE(Events().empty());
  }
}

TEST_F(BbmTest, LookupNamingAndConstructionById) {
  BadBlockMgr::BBSchemeQuery q = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(315, &q));
  // Starts non-null so that the later check on a null query shows BBSchemeGetName() clearing the
  // pointer, not just leaving it alone.
  const char* name = "stale";
  ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
  EXPECT_STREQ(name, "Skip BB With Hamming Ecc");

  BadBlockMgr* s = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &params, &s));
  ASSERT_NE(dynamic_cast<BBMgr_Skip*>(s), nullptr);
  EXPECT_TRUE(Events().empty()) << "only Construct announces";
  // This object was made without Build(), so the test deletes it itself.
  s->DeleteObj();

  // Fills q with a valid callback first. The failed lookup of id 2 must then reset it to null, so
  // a caller can't go on with the scheme found before.
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(1, &q));
  EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(2, &q));
  EXPECT_EQ(q, nullptr);
  EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(nullptr, &name));
  EXPECT_EQ(name, nullptr);
}

TEST_F(BbmTest, SchemeListGoesToTheDebugOutputInRegistrationOrder) {
  const int n = BadBlockMgr::GetAllBBSchemes();
  EXPECT_EQ(n, BadBlockMgr::iNumBBQEntries);
  const std::string out = sim::kernel::DebugOutput();
  ASSERT_EQ(out.rfind("Registered Bad Blocking schemes are:\n", 0), 0u) << out;
  // A sample of the list, with ids in hex: 181 shows as 0xB5 and 329 as 0x149. Other schemes may
  // stand between these lines.
  const char* lines[] = {
      "    None                          \tID=0x 0  FileName=..\\BBMgr_None       \n",
      "    Skip Bad Blocks               \tID=0x 1  FileName=..\\BBMgr_Skip       \n",
      "    Skip with Atmel BBM Largepage \tID=0xB5  FileName=..\\BBMgr_Skip_Atmel_Largepage\n",
      "    Skip KD BCH4 32B Spare        \tID=0x149  FileName=..\\BBMgr_BBM_Skip_KD_BCH4_32B_Spare\n",
  };
  size_t at = 0;
  for (const char* l : lines) {
    const size_t found = out.find(l, at);
    ASSERT_NE(found, std::string::npos) << l << "\nin\n" << out;
    // The next search starts at this hit, so a line printed ahead of its predecessor is not found
    // and the order is tested too.
    at = found;
  }
  // One line for each scheme plus the heading.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), n + 1);
}

// -------------------------------------------------------------- translation

TEST_F(BbmTest, SkipStepsOverEachSocketsOwnBadBlocks) {
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  Report(s, {{2, 5, 6}, {}, {0, 1}, {3, 4}});
  struct Case {
    uint32_t log;
    uint32_t phys[4];
  };
  // Each column is one DUT with its own list. DUT 0 has 2, 5 and 6 bad, so its good blocks run 0,
  // 1, 3, 4, 7, 8 and logical 4 lands on 7. DUT 2 has 0 and 1 bad, so each logical block moves up
  // by two.
  const Case cases[] = {
      {0, {0, 0, 2, 0}}, {1, {1, 1, 3, 1}}, {2, {3, 2, 4, 2}}, {3, {4, 3, 5, 5}}, {4, {7, 4, 6, 6}}, {5, {8, 5, 7, 7}},
  };
  for (const Case& c : cases) {
    uint32_t phys[4] = {};
    s->BlockNumTranslate(c.log, phys);
    EXPECT_THAT(phys, ElementsAre(c.phys[0], c.phys[1], c.phys[2], c.phys[3])) << "logical " << c.log;
  }
  // From a start block: bad blocks below it are not skipped.
  auto* skip = dynamic_cast<BBMgr_Skip*>(s);
  ASSERT_NE(skip, nullptr);
  uint32_t phys[4] = {};
  skip->BlockNumTranslate(4, phys, 4);
  EXPECT_EQ(phys[0], 4u);
  // Counting from 4, logical 5 meets bad blocks 5 and 6 and lands on 7. The walk from block 0 gave
  // 8, because bad block 2 counted there as well.
  skip->BlockNumTranslate(5, phys, 4);
  EXPECT_EQ(phys[0], 7u);
  // A logical block below the start maps to itself, even though block 2 is in DUT 0's bad list.
  skip->BlockNumTranslate(2, phys, 4);
  EXPECT_EQ(phys[0], 2u);
  // The base helper gives the same mapping.
  s->BlockNumTranslate_Skip(5, phys, 0);
  EXPECT_THAT(phys, ElementsAre(8u, 5u, 7u, 7u));
}

TEST_F(BbmTest, NoneMapsEveryBlockToItselfDespiteBadBlocks) {
  BadBlockMgr* s = Build(0);
  ASSERT_NE(s, nullptr);
  Report(s, {{0, 2}, {1}, {}, {3}});
  // Blocks 0, 2 and 3 are each bad on some DUT, and 4095 is the last block of the device.
  for (uint32_t log : {0u, 2u, 3u, 4095u}) {
    uint32_t phys[4] = {};
    s->BlockNumTranslate(log, phys);
    EXPECT_THAT(phys, ElementsAre(log, log, log, log));
  }
}

TEST_F(BbmTest, SkipBeyondTheDeviceIsAnAddressError) {
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  Report(s, {{}, {4094, 4095}, {}, {}});
  uint32_t phys[4] = {};
  // Still in front of both bad blocks on DUT 1, so nothing is skipped.
  s->BlockNumTranslate(4093, phys);
  EXPECT_EQ(phys[1], 4093u);

  // Skip fails on any DUT; the base helper only on an active one.
  board.ActiveMaskSet(0xD);  // DUT 1 off
  // On DUT 1 logical 4094 has to step over 4094 and 4095 and arrives at 4096, one past the last
  // block.
  sim::HostError e = HostErrorOf([&] { s->BlockNumTranslate(4094, phys); });
  EXPECT_EQ(e.code, 40u);
  EXPECT_EQ(e.file, "..\\BBMgr_Skip");
  // For an inactive DUT the helper writes the out-of-range 4096 without an error, so a caller must
  // not use that entry as an address.
  s->BlockNumTranslate_Skip(4094, phys, 0);
  EXPECT_EQ(phys[1], 4096u);
  board.ActiveMaskSet(0xF);
  EXPECT_EQ(HostErrorOf([&] { s->BlockNumTranslate_Skip(4094, phys, 0); }).code, 40u);
}

// ------------------------------------------------------- lists and checks

TEST_F(BbmTest, ListKeepsOneEntryPastTheLimitAndTheCheckClipsIt) {
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> many;
  // Five more than the limit of 80. The list count stops at 81, one past the limit, while the
  // found count goes on to 85. Entry 80 is therefore the last one kept: 100 + 80 = 180.
  for (uint32_t b = 100; b < 185; ++b) many.push_back(b);  // 85 on DUT 3
  Report(s, {{7}, {}, {}, many});
  EXPECT_EQ(s->m_bad_blk_cnt[3], 81u);
  EXPECT_EQ(s->m_bad_blk_found[3], 85u);
  EXPECT_EQ(s->m_bad_blk_list_p[3][80].bad_blk, 180u);

  board.ActiveMaskSet(0xB);  // DUT 2 off
  s->PostBadBlockInfo();
  const std::vector<std::string> log = Events();
  ASSERT_GE(log.size(), 5u);
  // Sockets count against the DUT order: DUT i is reported as Skt(4 - i), so DUT 0 is Skt4 and the
  // disabled DUT 2 is Skt2.
  EXPECT_EQ(log[1], "Skt4 bad blocks= < 1> 7,");
  EXPECT_EQ(log[2], "Skt3 bad blocks= < 0>");
  EXPECT_EQ(log[3], "Skt2 bad blocks= <disabled> ");
  EXPECT_EQ(log[4].rfind("Skt1 bad blocks= <85> found(only 81 listed) 100, 101,", 0), 0u) << log[4];
  std::string joined;
  for (size_t i = 4; i < log.size(); ++i) {
    EXPECT_LE(log[i].size(), 85u) << log[i];
    // Joined without a separator: the wrapped lines must give back the exact text, so a break may
    // neither lose a block number nor drop the space before it.
    joined += log[i];
  }
  std::string expected = "Skt1 bad blocks= <85> found(only 81 listed)";
  for (uint32_t b = 100; b <= 180; ++b) expected += " " + std::to_string(b) + ",";
  EXPECT_EQ(joined, expected);
  EXPECT_GT(log.size(), 5u) << "81 entries need more than one line";
  EXPECT_EQ(s->m_post_cnt, 1u);

  Mark();
  // With kContinue the host lets the job go on after a report, so the notify returns false
  // although a socket failed.
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  EXPECT_FALSE(s->BadBlocksReadNotify());
  // The message takes the found count, 85, and not the 81 entries that fit the list.
  EXPECT_THAT(Events(), ElementsAre("To many bad blocks on Skt1, need:85 blocks"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
  // One bit per DUT: 0x8 is DUT 3.
  EXPECT_EQ(Reports()[0].mask, 0x8);
  EXPECT_EQ(Reports()[0].address, 0u);
  EXPECT_EQ(Reports()[0].data, 1u);
  // The check cuts the count from 81 back to the limit, so the extra entry is gone afterwards.
  EXPECT_EQ(s->m_bad_blk_cnt[3], 80u);

  // The next device set starts from empty lists.
  s->NewDevicesNotify();
  // Both counters are unsigned and small here, so a sum of 0 means that each is 0.
  for (uint32_t d = 0; d < 4; ++d) EXPECT_EQ(s->m_bad_blk_cnt[d] + s->m_bad_blk_found[d], 0u);
}

TEST_F(BbmTest, LimitRaisedAfterInitializeGrowsTheListsKeepingTheirEntries) {
  BadBlockMgr* s = Build(1);  // lists made for 80
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> first, more, all;
  for (uint32_t b = 10; b < 50; ++b) first.push_back(b);
  for (uint32_t b = 1000; b < 1200; ++b) more.push_back(b);
  // No new device set between the two reports, so the second one adds to the first: 40 + 200 = 240
  // entries on DUT 0.
  Report(s, {first});
  // Changed directly, after Initialize() made the lists for 80. The 240 entries don't fit those,
  // so reporting has to enlarge the lists and carry the first 40 over in order.
  s->m_blk_bad_max = 300;
  Report(s, {more, more, {}, {4095}});
  all = first;
  all.insert(all.end(), more.begin(), more.end());
  EXPECT_EQ(s->m_bad_blk_cnt[0], 240u);
  uint32_t* table = nullptr;
  ASSERT_EQ(s->GetBadBlockTable(0, &table), 240u);
  EXPECT_EQ(std::vector<uint32_t>(table, table + 240), all);
  ASSERT_EQ(s->GetBadBlockTable(1, &table), 200u);
  EXPECT_EQ(std::vector<uint32_t>(table, table + 200), more);

  // A limit beyond the device needs no more than one entry per block.
  s->m_blk_bad_max = 0xFFFFFFFFu;
  s->NewDevicesNotify();
  std::vector<uint32_t> every(4096);
  for (uint32_t b = 0; b < 4096; ++b) every[b] = b;
  Report(s, {{}, {}, every});
  ASSERT_EQ(s->GetBadBlockTable(2, &table), 4096u);
  EXPECT_EQ(table[4095], 4095u);
  uint32_t phys[4] = {};
  s->m_blk_bad_max = 80;
  s->NewDevicesNotify();
  Report(s, {{0, 1}});
  // Skip raises an address error when a DUT runs past the device, so DUT 2's 4096 old entries
  // would make this call fail if the new device set had kept them. DUT 0 has 0 and 1 bad and gives
  // 2.
  s->BlockNumTranslate(0, phys);
  EXPECT_EQ(phys[0], 2u);
}

TEST_F(BbmTest, BlockZeroAndRequiredAreaFailOnlyTheirSocket) {
  // Start 10 with 5 blocks covers 10 to 14. Both settings are made before Build(), because
  // Initialize() checks the area.
  host.SettingSet("Required good block area: Start block", 10);
  host.SettingSet("Required good block area: Number of blocks", 5);
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  // DUT 0: block 0; DUT 1: 14 inside the area; DUT 2: 15 just past it; DUT 3: 0 and 12, one message.
  Report(s, {{0, 30}, {3, 14}, {15}, {0, 12}});
  Mark();
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Block 0 is bad on Skt4", "Bad block in Required good block area on Skt3",
                                    "Block 0 is bad on Skt1"));
  std::vector<uint8_t> masks;
  for (const sim::MisCompareRecord& r : Reports()) masks.push_back(r.mask);
  // One report per failing DUT: DUT 3 breaks both rules with blocks 0 and 12 but appears once, and
  // DUT 2 passes because 15 is outside the area.
  EXPECT_THAT(masks, ElementsAre(0x1, 0x2, 0x8));
  // The host kept them in; the module leaves them out of the device set,
  // and a second look at the same lists reports none of them again.
  EXPECT_EQ(board.ActiveMask(), 0x4);
  // The failed DUTs are out of the active mask by now, so the number of reports stays at 3.
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_EQ(Reports().size(), 3u);
  // The parts power down: the host's sockets are as it left them.
  BadBlockMgr::DroppedSocketsRestore(&host);
  EXPECT_EQ(board.ActiveMask(), 0xF);

  // A host that answers 0 ends the set-up (a new device set).
  BadBlockMgr::DeviceSetBegin();
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  // The same lists gave false under kContinue; true tells the caller to stop.
  EXPECT_TRUE(s->BadBlocksReadNotify());
}

TEST_F(BbmTest, NoneChecksNothing) {
  BadBlockMgr* s = Build(0);
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> many;
  for (uint32_t b = 0; b < 90; ++b) many.push_back(b);
  // Two conditions that Skip reports: block 0 bad on DUT 0 and 90 bad blocks, over the limit, on
  // DUT 1.
  Report(s, {{0}, many, {}, {}});
  Mark();
  // Under kStop a single report would make the notify return true, so the result alone would
  // already show a check that None must not make.
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(BbmTest, RequiredAreaMustLieInsideTheDevice) {
  struct Case {
    uint32_t start, count;
    bool ok;
  };
  // 4091 + 5 = 4096 just fits and one block more does not. 0xFFFFFFFF + 2 wraps to 1 in 32 bits,
  // so a check on the plain 32-bit sum would let the last row through.
  const Case cases[] = {{4091, 5, true}, {4091, 6, false}, {0xFFFFFFFFu, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    host.SettingSet("Required good block area: Start block", c.start);
    host.SettingSet("Required good block area: Number of blocks", c.count);
    host.SettingSet("Bad block handling type", 1);
    // Built by hand because the error comes from Initialize(), not Construct(). The object
    // outlives that error and is deleted in either case.
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    if (c.ok) {
      EXPECT_EQ(s->Initialize(), 0);
    } else {
      sim::HostError e = HostErrorOf([&] { s->Initialize(); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, "NeededGoodBlock area exceeds device size.");
    }
    s->DeleteObj();
  }
}

TEST_F(BbmTest, ListsNeedInitialize) {
  host.SettingSet("Bad block handling type", 1);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(s, nullptr);
  // The two lambdas have different types; wrapping them in std::function lets one list hold both.
  for (auto call : {std::function<void()>([&] { s->ReportBadBlock(1, 5); }),
                    std::function<void()>([&] { s->NewDevicesNotify(); })}) {
    sim::HostError e = HostErrorOf(call);
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.text, "not intialized");
  }
  s->DeleteObj();
}

TEST_F(BbmTest, SpareAreaSettingIsAnnounced) {
  // An option outside the known ones is not refused: 6 is announced with the fallback text and
  // Initialize() carries on.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "unused"}, {3, "ecc linux"}, {5, "ecc imx31"}, {6, "unkonw option"}};
  for (const auto& c : cases) {
    host.SettingSet("Spare area", c.first);
    host.SettingSet("Bad block handling type", 0);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    // Set after Construct(), so that the scheme's own announcement is not among the events
    // compared below.
    Mark();
    s->Initialize();
    EXPECT_THAT(Events(), ElementsAre(std::string("Spare Area settings = ") + c.second));
    EXPECT_EQ(s->NumWordsProgPerPageGet(0, 0), 2112u) << "spare is always part of the page";
    s->DeleteObj();
  }
}

// --------------------------------------------------------------- page data

class PageDataTest : public BbmTest {
 protected:
  // A window of two blocks starting at logical block `first`.
  void WindowAt(uint32_t first) {
    // Two blocks of 64 pages of 2112 bytes make 270,336 bytes of window.
    m_buf.assign(2 * kPages * kPageBytes, 0);
    std::memset(&ipi, 0, sizeof(ipi));
    ipi.beg_data_p = m_buf.data();
    // Points at the last byte of the window, not one past it.
    ipi.end_data_p = m_buf.data() + m_buf.size() - 1;
    // Byte offset of the window in the image, at 135,168 bytes per block: block 10 starts at
    // 1,351,680. Even block 4095 stays below 4 GiB, so the upper half can stay 0 from the memset.
    ipi.beg_addr = first * kPages * kPageBytes;
    ipi.beg_sector = first;
    ipi.num_sectors = 2;
  }
  uint8_t* At(uint32_t rel) { return m_buf.data() + rel; }

  ImagePageInfo ipi{};
  std::vector<uint8_t> m_buf;
};

TEST_F(PageDataTest, PagesComeFromTheWindowAtTheirImageOffset) {
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  WindowAt(10);
  struct Case {
    uint32_t blk, page, rel;
  };
  // The last row is the final page of the window: it starts at 127 * 2112 = 268,224 and ends with
  // the window's last byte.
  const Case cases[] = {{10, 0, 0}, {10, 1, kPageBytes}, {11, 63, (kPages + 63) * kPageBytes}};
  for (const Case& c : cases) {
    // Preset to the other mode, so SHARED can come only from the call. In that mode the four
    // sockets get the same pointer.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    uint8_t* ptr[4] = {};
    s->PageDataGet(c.blk, c.page, mode, ptr, ipi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_THAT(ptr, ElementsAre(At(c.rel), At(c.rel), At(c.rel), At(c.rel)));
    uint8_t* readPtr = nullptr;
    s->PageDataGetRead(c.blk, c.page, readPtr, ipi);
    EXPECT_EQ(readPtr, At(c.rel));
  }
}

// A window's image offset is 64-bit (beg_addr_hi:beg_addr): on a part whose
// image passes 4 GiB a page there comes from its window.
TEST_F(PageDataTest, WindowsPastFourGibAreFoundByTheirWholeOffset) {
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  // Both counts are raised together, as the blocks asked for below are far past the 4096 the
  // scheme was built with.
  s->m_dev_blocks = s->m_img_blocks = 33000;  // 33,000 x 64 x 2,112 bytes: past 4 GiB
  const uint32_t first = 32000;
  const uint64_t offset = uint64_t{first} * kPages * kPageBytes;
  ASSERT_GT(offset, 0xFFFFFFFFull);
  // Used for the buffer only; the offset is replaced below. beg_sector stays 0, so the pages have
  // to be found by their byte offset.
  WindowAt(0);
  ipi.beg_addr = static_cast<uint32_t>(offset);
  // 32,000 blocks are 4,325,376,000 bytes, which splits into 1 here and 30,408,704 in beg_addr.
  // The low half alone would put the window near block 225.
  ipi.beg_addr_hi = static_cast<uint32_t>(offset >> 32);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* ptr[4] = {};
  s->PageDataGet(first + 1, 2, mode, ptr, ipi);
  EXPECT_THAT(ptr, Each(At((kPages + 2) * kPageBytes)));
  uint8_t* readPtr = nullptr;
  s->PageDataGetRead(first, 0, readPtr, ipi);
  EXPECT_EQ(readPtr, At(0));
  // A block below the window's whole offset is outside it.
  EXPECT_EQ(HostErrorOf([&] { s->PageDataGet(first - 1, 0, mode, ptr, ipi); }).code, 40u);
}

TEST_F(PageDataTest, PagesOutsideImageCountsOrWindowAreAddressErrors) {
  BadBlockMgr* s = Build(1);  // programs 4,016 blocks
  ASSERT_NE(s, nullptr);
  struct Case {
    const char* what;
    uint32_t window, blk, page;
    uint32_t shrinkEnd;  // bytes taken off the window's end
  };
  // Each row breaks one bound while the others hold where possible. Page 64 of block 10 would fall
  // on page 0 of block 11, inside the window, so the page count has to stop it. Likewise windows
  // at 4016 and 4095 do contain the block asked for, and the block counts must refuse it.
  const Case cases[] = {
      {"block after the window", 10, 12, 0, 0},
      {"block before the window", 10, 9, 63, 0},
      {"last byte past the window's end", 10, 11, 63, 1},
      {"page beyond the block", 10, 10, 64, 0},
      {"block at the programmed and read counts", 4016, 4016, 0, 0},
      {"block beyond the programmed and read counts", 4016, 4017, 0, 0},
      {"block beyond the image", 4095, 4096, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowAt(c.window);
    // Moves the end mark and leaves the buffer whole. One byte is enough, since page 63 of block
    // 11 ends exactly on the window's last byte.
    ipi.end_data_p -= c.shrinkEnd;
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4] = {At(0), At(0), At(0), At(0)};
    sim::HostError e = HostErrorOf([&] { s->PageDataGet(c.blk, c.page, mode, ptr, ipi); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.text, "");
    EXPECT_EQ(e.file, "..\\BadBlockMgr");
    uint8_t* readPtr = At(0);
    EXPECT_EQ(HostErrorOf([&] { s->PageDataGetRead(c.blk, c.page, readPtr, ipi); }).code, 40u);
  }
  // The edge that is still inside: the last page of block 4015.
  WindowAt(4015);
  // Skip programs 4016 blocks, numbered 0 to 4015, so this is the highest page it accepts.
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* ptr[4] = {};
  s->PageDataGet(4015, 63, mode, ptr, ipi);
  EXPECT_EQ(ptr[0], At(63 * kPageBytes));
}

// A scheme on Skip that overrides the hooks the base's forwarders must reach
// through the virtual table (and the one PageDataGetRead must not).
class HookedSkip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override {
    // Recorded before passing on, so the test can tell which start block the base's two-argument
    // form supplies.
    startSeen = start;
    BBMgr_Skip::BlockNumTranslate(log, phys, start);
  }
  uint32_t NumWordsProgPerPageGet(uint32_t, uint32_t) override { return 1000; }
  int ErrorBitsAllowedPerPage(int) override { return 3; }
  // Hands out a buffer outside the image window, which makes a call that came through here easy to
  // recognise.
  void PageDataGet(uint32_t, uint32_t, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo&) override {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = own;
  }
  // Differs from the 0 the forwarder is expected to pass, so an override that was not reached
  // shows up.
  uint32_t startSeen = ~0u;
  uint8_t own[1] = {};
};

TEST_F(PageDataTest, BaseForwardersReachTheSchemesOverrides) {
  // The class is not registered and has no id for Build(), so creation, Initialize() and the new
  // device set are done by hand. The lists can't take a report before Initialize().
  auto* s = static_cast<HookedSkip*>(BadBlockMgr::New<HookedSkip>(&params));
  s->Initialize();
  s->NewDevicesNotify();
  // The first argument is a DUT mask, the second the block: block 3 is bad on DUT 0, so logical 3
  // becomes 4 there and stays 3 on the others.
  EXPECT_EQ(s->ReportBadBlock(0x1, 0x3), 0);

  uint32_t phys[4] = {};
  // Through the base pointer the two-argument form is the base's own; it has to reach the
  // three-argument override through the virtual table.
  static_cast<BadBlockMgr*>(s)->BlockNumTranslate(3, phys);
  EXPECT_EQ(s->startSeen, 0u);
  EXPECT_THAT(phys, ElementsAre(4u, 3u, 3u, 3u));
  // The scheme overrides the program count and the per-page error limit. Here the read count and
  // the per-sector limit are asked for, and both must follow those overrides.
  EXPECT_EQ(s->NumWordsReadPerPageGet(0, 0), 1000u);
  EXPECT_EQ(s->ErrorBitsAllowedPerSector(0), 3);

  // Read-back always takes the image page, whatever the scheme programs.
  WindowAt(10);
  uint8_t* readPtr = nullptr;
  s->PageDataGetRead(11, 2, readPtr, ipi);
  // Had the read gone through the overridden PageDataGet, the pointer would be `own` and not a
  // place in the window.
  EXPECT_EQ(readPtr, At((kPages + 2) * kPageBytes));
  s->DeleteObj();
}

// ------------------------------------------------------------------ helpers

TEST_F(BbmTest, ByteOrderAndCopyHelpers) {
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  struct Case {
    uint8_t width;
    std::vector<uint8_t> out;
  };
  const std::vector<uint8_t> in = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  // Width 8 copies the bytes unchanged, 16 swaps each pair and 32 reverses each group of four.
  const Case cases[] = {
      {8, in},
      {16, {0x11, 0x00, 0x33, 0x22, 0x55, 0x44, 0x77, 0x66}},
      {32, {0x33, 0x22, 0x11, 0x00, 0x77, 0x66, 0x55, 0x44}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> src = in, dst(8, 0xEE);
    s->BBMgr_SwapEndian(src.data(), 8, dst.data(), c.width);
    EXPECT_EQ(dst, c.out) << int(c.width);
    // A null destination means the source is converted in place.
    s->BBMgr_SwapEndian(src.data(), 8, nullptr, c.width);  // in place
    EXPECT_EQ(src, c.out) << int(c.width);
  }
  // The length must be a multiple of the item size: 3 bytes fail at width 16 and 6 at width 32.
  // With width 24 the 6 bytes would divide evenly, so that row fails on the width itself.
  const std::pair<std::function<void()>, const char*> errors[] = {
      {[&] { s->BBMgr_SwapEndian(nullptr, 8, nullptr, 16); }, "wrong parameters 1\n"},
      {[&] {
         std::vector<uint8_t> b(6);
         s->BBMgr_SwapEndian(b.data(), 3, nullptr, 16);
       },
       "wrong parameters A\n"},
      {[&] {
         std::vector<uint8_t> b(6);
         s->BBMgr_SwapEndian(b.data(), 6, nullptr, 32);
       },
       "wrong parameters A\n"},
      {[&] {
         std::vector<uint8_t> b(6);
         s->BBMgr_SwapEndian(b.data(), 6, nullptr, 24);
       },
       "wrong parameters 2\n"},
      {[&] {
         std::vector<uint8_t> b(6);
         s->BBTable_Flexmemcpy(b.data(), b.data(), 2, 4);
       },
       "BBTable_Flexmemcpy Error\n"},
  };
  for (const auto& e : errors) {
    sim::HostError he = HostErrorOf(e.first);
    EXPECT_EQ(he.code, 553u);
    EXPECT_EQ(he.text, e.second);
  }

  // The engine's read-back holds 16-bit items in the host's order.
  const uint16_t items[2] = {0x0011, 0xAB22};
  std::vector<uint8_t> bytes(2, 0);
  // The length counts items, not bytes. Width 8 keeps the low byte of each item and drops the
  // 0xAB; width 16 writes 2 * 2 = 4 bytes, high byte first.
  s->BBTable_Flexmemcpy(bytes.data(), reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(items)), 2, 8);
  EXPECT_THAT(bytes, ElementsAre(0x11, 0x22));
  std::vector<uint8_t> copy(4, 0);
  s->BBTable_Flexmemcpy(copy.data(), reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(items)), 2, 16);
  EXPECT_THAT(copy, ElementsAre(0x00, 0x11, 0xAB, 0x22));
}

TEST_F(BbmTest, RequiredSettingAndImageSizeChecks) {
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  uint32_t v = 7;
  // The line and file given here come back in the error, so it points at the scheme that asked for
  // the setting and not at the helper.
  sim::HostError e = HostErrorOf([&] { s->SFValueGetPrivate("XYZ: Depth", &v, 321, "..\\BBMgr_Caller"); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Missing parameter: XYZ: Depth");
  EXPECT_EQ(e.line, 321);
  EXPECT_EQ(e.file, "..\\BBMgr_Caller");
  host.SettingSet("XYZ: Depth", 9);
  s->SFValueGetPrivate("XYZ: Depth", &v, 321, "..\\BBMgr_Caller");
  EXPECT_EQ(v, 9u);

  host.ImageSet(std::vector<uint8_t>(1000, 0xFF));
  // An image exactly as large as the limit passes, and the image size is returned.
  EXPECT_EQ(s->UserDataSizeCheck(1000), 1000u);
  e = HostErrorOf([&] { s->UserDataSizeCheck(999); });
  EXPECT_EQ(e.code, 41u);
  EXPECT_EQ(e.text, "User data image size exceeds maximum available size (1000 bytes provided, 999 bytes max)");
  // A size text that is no number must not read as an empty image.
  struct SizeTextHost : sim::SimHost {
    const char* JobInfoStringGet(uint32_t id) override {
      return id == JOBINFO_IMAGE_SIZE ? sizeText : sim::SimHost::JobInfoStringGet(id);
    }
    const char* sizeText = "";
  } odd;
  // The scheme now asks this host for the image size. It is set back after the loop, because the
  // die checks need the 1000-byte image again.
  s->m_flashapi_p = &odd;
  // strtoul would read " 1000" as 1000 and "12abc" as 12. Both are below the 5000 allowed, so a
  // lenient reading would pass without an error.
  for (const char* text : {" 1000", "", "x12", "12abc", "1000 "}) {
    SCOPED_TRACE(text);
    odd.sizeText = text;
    e = HostErrorOf([&] { s->UserDataSizeCheck(5000); });
    EXPECT_EQ(e.code, 41u);
    EXPECT_EQ(e.text, std::string("Image size \"") + text + "\" is not a decimal number");
  }
  s->m_flashapi_p = &host;

  // With a die split.
  s->m_dev_data_max = 900;
  e = HostErrorOf([&] { s->UserDataSizeCheck(5000); });
  EXPECT_EQ(e.text,
            "Whole user data image size exceeds whole maximum available size on the devic (1000 bytes provided, 900 "
            "bytes max)");
  s->m_dev_data_max = 2000;
  // The die's share of the image is 600 - 0 = 600 bytes, while its address range holds 600 - 100 =
  // 500, so the share does not fit.
  s->m_die_data_start = 0, s->m_die_data_end = 600;
  s->m_die_addr_start = 100, s->m_die_addr_end = 600;
  e = HostErrorOf([&] { s->UserDataSizeCheck(5000); });
  EXPECT_EQ(e.text,
            "User data image size for the Die exceeds maximum available size on the Die (600 bytes provided, 500 "
            "bytes max)");
  s->m_die_addr_start = 0;
  // With the range starting at 0 the 600 bytes just fit. The limit passed in applies to the die's
  // share, yet the return value is the whole image, 1000.
  EXPECT_EQ(s->UserDataSizeCheck(600), 1000u);
  e = HostErrorOf([&] { s->UserDataSizeCheck(599); });
  EXPECT_THAT(e.text, HasSubstr("on the Die for the requirement of the BadBlockScheme (600 bytes provided, 599"));
}

TEST_F(BbmTest, NoneTakesTheAlternativeMarkOffsetOnlyOn2048WordPages) {
  host.SettingSet("Bad block handling type", 0);
  struct Case {
    uint32_t pageSize;
    bool present;
    uint32_t value;
    uint32_t offset;  // expected; ~0: error
  };
  // On 2048-word pages the value 1 selects offset 48, while 2 or no setting leaves 0. With 512
  // words 0 is accepted and 1 is refused.
  const Case cases[] = {
      {2048, false, 0, 0}, {2048, true, 1, 48}, {2048, true, 2, 0}, {512, true, 0, 0}, {512, true, 1, ~0u},
  };
  for (const Case& c : cases) {
    // Gives each row its own trace number: 2048 with value 1 shows as 20481.
    SCOPED_TRACE(c.pageSize * 10 + c.value);
    host.SettingErase("Bad Block Marker Offset");
    if (c.present) host.SettingSet("Bad Block Marker Offset", c.value);
    params.page_size = c.pageSize;
    const int heap = LM_Phapi::pPSCurPtrNum;
    if (c.offset == ~0u) {
      // The setting is checked during construction, so the error leaves Construct() itself and
      // there is no object to delete.
      sim::HostError e = HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"");
      EXPECT_EQ(e.file, "..\\BBMgr_None");
      EXPECT_EQ(LM_Phapi::pPSCurPtrNum, heap) << "the failed object's block is returned";
      continue;
    }
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), c.offset);
    s->DeleteObj();
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, heap);
  }
}

}  // namespace
