// Bad-block scan: the default mark reading, the scheme's page-check and
// table styles, special-mark tables and the image-mark check.
#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;

// The tests plant marks between Initialize and PowerUp, because the scan that reads them is part
// of PowerUp.
class ScanTest : public EngineTest {
 protected:
  // Spare bytes of a mark page, written raw (no program cycles).
  void Spare(unsigned dut, uint32_t blk, uint32_t page, const std::vector<uint8_t>& bytes) {
    // An empty list leaves the page as it is, so a case can ask for an erased page.
    if (bytes.empty()) return;
    // Writing starts behind the main area, so bytes[0] is spare byte 0, bytes[5] spare byte 5.
    part(dut).RawWrite(blk, page, bytes.data(), sim::SimNand::kMainBytes, static_cast<uint32_t>(bytes.size()));
  }
};

TEST_F(ScanTest, DefaultScanReadsSpareByteZeroOfPagesZeroAndOne) {
  MakeAndInit();
  // A mark on page 1 only counts as well; a programmed main area does not.
  Spare(1, 12, 1, {0x00});
  const uint8_t zeros[16] = {};
  // Zeros at the start of the main area must not be taken for a mark; only the spare byte decides.
  part(2).RawWrite(13, 0, zeros, 0, sizeof zeros);
  // Another mark page only with the option bits.
  Spare(3, 14, 63, {0x00});
  nand->PowerUp();
  // The mark on page 1 of DUT 1 alone is enough for 0x2.
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[12], 0x2);
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[13], 0);
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[14], 0);
  nand->PowerDown();
}

TEST_F(ScanTest, HostStopOnAMarkReadTimeoutEndsTheScan) {
  MakeAndInit();
  // Page reads on socket 2 outlast the read timeout; resets and
  // identification still pass.
  sim::NandTiming slow;
  slow.tR = 400;
  // Slowed down after Initialize and before PowerUp, so the mark reads of the scan are the first
  // page reads to time out.
  part(2).TimingSet(slow);
  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  Mark();
  nand->PowerUp();
  // One report in all: after the host's stop the scan does not go on to ask about further blocks.
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, Op::READ);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  EXPECT_TRUE(Contains(Events(), "Unknown error calling BadBlockMemUpdate"));
  // Normal timing and a host that continues are restored so that the reads of the power-down
  // re-scan can pass.
  part(2).TimingSet(sim::NandTiming());
  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  nand->PowerDown();
  for (unsigned d = 0; d < 4; ++d) part(d).ViolationsClear();
}

TEST_F(ScanTest, MarkPagesFollowTheRecordsOptionBits) {
  Make();
  // A plain assignment, so these two bits are the only ones of reserved4 in force.
  parms.reserved4 = DevOpt::R4_MARK_PAGE_LAST2 | DevOpt::R4_MARK_PAGE_LAST;
  nand->Initialize();
  EXPECT_EQ(nand->GetBBMarkPages(0), 2);
  // A block has 64 pages, so the last two are 62 and 63; the index runs over the mark pages, the
  // result is the real page number.
  EXPECT_EQ(nand->GetRealBBMarkPage(0, 0), 62);
  EXPECT_EQ(nand->GetRealBBMarkPage(0, 1), 63);
  Spare(3, 14, 63, {0x00});
  // Page 0 is no longer a mark page under these options, so this mark must be missed while the one
  // on page 63 counts.
  Spare(0, 15, 0, {0x00});
  nand->PowerUp();
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[14], 0x8);
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[15], 0);
  nand->PowerDown();
}

TEST_F(ScanTest, ZeroMeansBadWhenTheRecordSaysSo) {
  Make();
  parms.reserved4 = DevOpt::R4_BAD_ONLY_IF_00;
  nand->Initialize();
  Spare(0, 5, 0, {0x00});
  // 0x5A is neither erased nor zero. Under this option it is good, since only 0x00 means bad.
  Spare(1, 6, 0, {0x5A});
  nand->PowerUp();
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[5], 0x1);
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[6], 0);
  nand->PowerDown();
}

// Per DUT and mark page: spare bytes 0-5; the table 3,0,0,0,0,3,15 calls a
// block good on a socket when item 0 or item 5 reads erased on every page.
struct MarkCase {
  const char* name;
  // Bytes not given stay erased, so {0x00} marks item 0 and leaves item 5 reading 0xFF.
  std::vector<uint8_t> page0, page1;
  bool bad;
};

class SpecialMarkTest : public ScanTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SpecialMarkTest, TableIsEvaluatedAsGiven) {
  Make(sim::RigConfig(), kProbeSchemeId);
  // The position in the table is the spare byte, and 15 closes the list. Bytes 1 to 4 have code 0
  // and are not looked at.
  Probe().specialMarks = {3, 0, 0, 0, 0, 3, 15};
  nand->Initialize();
  Spare(2, 40, 0, GetParam().page0);
  Spare(2, 40, 1, GetParam().page1);
  nand->PowerUp();
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[40], GetParam().bad ? 0x4 : 0);
  nand->PowerDown();
}

// A block is bad only when both items fail, each on at least one page. In Item0Marked byte 0 is
// zero on both pages, but byte 5 reads erased on both, so the block is good. In BothMarkedOnPage1
// the clean page 0 does not help, as neither item is erased on every page.
INSTANTIATE_TEST_SUITE_P(
    Items, SpecialMarkTest,
    ::testing::Values(MarkCase{"Erased", {}, {}, false}, MarkCase{"Item0Marked", {0x00}, {0x00}, false},
                      MarkCase{"BothMarkedOnPage1", {}, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, true},
                      MarkCase{"BothMarkedOnPage0", {0x12, 0, 0, 0, 0, 0x34}, {}, true},
                      MarkCase{"Item5ErasedItem0Marked", {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, {0x00}, false}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

TEST_F(ScanTest, RequiredCodesMustAllReadErased) {
  Make(sim::RigConfig(), kProbeSchemeId);
  Probe().specialMarks = {0, 4, 0, 4, 15};  // items 1 and 3 required
  nand->Initialize();
  // Byte 3 is a required item, and 0x7F has a single bit cleared: that is already enough to make
  // block 50 bad on DUT 0.
  Spare(0, 50, 0, {0xFF, 0xFF, 0xFF, 0x7F});
  // Bytes 0 and 2 have code 0, so their zeros do not count, and the required bytes 1 and 3 read
  // 0xFF.
  Spare(1, 51, 1, {0x00, 0xFF, 0x00, 0xFF});  // unchecked items only
  nand->PowerUp();
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[50], 0x1);
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[51], 0);
  nand->PowerDown();
}

TEST_F(ScanTest, PageCheckStyleAsksTheSchemeForPagesAndVerdicts) {
  // Chosen before Make, which builds the device. The small one ends at block 63, which keeps the
  // list of analysed pages short.
  smallDevice = true;
  Make(sim::RigConfig(), kProbeSchemeId);
  Probe().style = BadBlockMgr::BBMARK_PAGECHECK;
  // The scheme's own style is used under this setting; the event below confirms the choice before
  // anything is scanned.
  host().SettingSet("bad block detection", 1);
  nand->Initialize();
  EXPECT_TRUE(Contains(host().EventLog(), "BBM Use BBMARK_PAGECHECK BB mark style\n"));
  Spare(3, 9, 0, {0x00});
  // 0x42 is neither zero nor erased, and the page check must call it bad all the same, since it
  // compares with 0xFF.
  Spare(1, 33, 0, {0x42});
  Spare(2, 34, 1, {0x00});
  nand->PowerUp();
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[9], 0x8);
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[33], 0x2);
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[34], 0x4);
  EXPECT_THAT(Probe().calls, ::testing::Contains("ReportBadBlock 0x8 9"));
  // The last page of the last block was analysed, so the scan ran through the whole device.
  EXPECT_THAT(Probe().calls, ::testing::Contains("Analyze 63 page 1"));
  nand->PowerDown();
}

TEST_F(ScanTest, PageCheckAnswerNamingAnActiveSocketEndsTheWholeScan) {
  smallDevice = true;
  // Once the answer names a single active DUT and once it names all of them; either way the scan
  // ends for every socket.
  for (uint16_t stopDuts : {uint16_t{0x2}, uint16_t{0xFF}}) {
    SCOPED_TRACE(stopDuts);
    Make(sim::RigConfig(), kProbeSchemeId);
    Probe().style = BadBlockMgr::BBMARK_PAGECHECK;
    Probe().stopBlock = 20;
    Probe().stopDuts = stopDuts;
    host().SettingSet("bad block detection", 1);
    nand->Initialize();
    Spare(1, 30, 0, {0x00});  // after the stop: never read
    nand->PowerUp();
    std::vector<std::string> analyzed;
    for (const auto& c : Probe().calls)
      if (c.rfind("Analyze ", 0) == 0) analyzed.push_back(c);
    ASSERT_FALSE(analyzed.empty());
    EXPECT_EQ(analyzed.back(), "Analyze 20 page 0");
    // Blocks 0 to 19 with two pages each make 40 calls, and page 0 of block 20 is the 41st. Its
    // page 1 is not asked for any more.
    EXPECT_EQ(analyzed.size(), 20u * 2 + 1);
    // The mark on block 30 is real but lies behind the stop, so nothing has entered it in the
    // scheme's table.
    EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[30], 0);  // the scheme's table is the result
    nand->PowerDown();
    Destroy();
  }
  // A socket the host has switched off decides nothing.
  Make(sim::RigConfig(), kProbeSchemeId);
  Probe().style = BadBlockMgr::BBMARK_PAGECHECK;
  Probe().stopBlock = 20;
  Probe().stopDuts = 0x2;
  host().SettingSet("bad block detection", 1);
  nand->Initialize();
  // Socket 3 is DUT 1, the only one that stopDuts names here, so the same answer no longer ends
  // the scan.
  host().SocketStateSet(SOCKET_OFF, 3);
  nand->PowerUp();
  EXPECT_THAT(Probe().calls, ::testing::Contains("Analyze 63 page 1"));
  nand->PowerDown();
}

TEST_F(ScanTest, TableStyleTakesTheSchemesMapInsteadOfTheMarks) {
  sim::RigConfig cfg;
  cfg.factoryBad[0] = {20};  // a factory mark the table does not list
  Make(cfg, kProbeSchemeId);
  Probe().style = BadBlockMgr::BBMARK_TABLE;
  host().SettingSet("bad block detection", 1);
  nand->Initialize();
  uint8_t table[64];
  std::memset(table, 0xFF, sizeof table);
  table[7] = 0x00;
  // Only DUT 2 has a table page. The others read the block erased, which is 0xFF for every entry
  // and so lists nothing.
  part(2).RawWrite(Probe().tableBlock, 0, table, 0, sizeof table);
  nand->PowerUp();
  EXPECT_THAT(Probe().calls, ::testing::Contains("TableAnalyze"));
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[7], 0x4);
  // The map replaces the mark scan completely: the factory mark on block 20 is not merged in.
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[20], 0);
  // The power-down re-scan reads the same table: nothing changed.
  Mark();
  nand->PowerDown();
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ScanTest, StyleThatCannotFillTheTableFailsOrFallsBack) {
  sim::RigConfig cfg;
  cfg.factoryBad[1] = {20};
  for (uint32_t detection : {1u, 2u}) {
    SCOPED_TRACE(detection);
    Make(cfg, kProbeSchemeId);
    Probe().style = BadBlockMgr::BBMARK_TABLE;
    // The table page is read and analysed as usual; only the final request for the map is refused.
    Probe().styleFillsTable = false;
    host().SettingSet("bad block detection", detection);
    host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    nand->Initialize();
    Mark();
    nand->PowerUp();
    // With setting 1 the refusal is an error for all four sockets, hence mask 0xF. With 2 the
    // engine turns to the normal marks instead.
    if (detection == 1) {
      EXPECT_TRUE(Contains(Events(), "BB mark style As error met\n"));
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0].op, Op::BAD_BLOCK_CHECK);
      EXPECT_EQ(Reports()[0].mask, 0xF);
      EXPECT_TRUE(Contains(Events(), "Unknown error calling BadBlockMemUpdate, line "));
    } else {
      EXPECT_TRUE(Contains(Events(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
      // The factory mark on DUT 1 has been read from the part itself, which proves that the
      // fallback really scanned.
      EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[20], 0x2);
    }
    nand->PowerDown();
    Destroy();
  }
}

TEST_F(ScanTest, FillZeroToInitialBadBlocksZeroesMarkPagesOnTheBadSocketOnly) {
  sim::RigConfig cfg;
  cfg.factoryBad[2] = {6};  // socket 2
  Make(cfg);
  // The fill goes with the set-up scan, so the setting is in place before Initialize.
  host().SettingSet("Fill00 to Initial BB", 1);
  nand->Initialize();
  nand->PowerUp();
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[6], 0x4);
  for (uint32_t page : {0u, 1u}) {
    const auto data = part(2).RawPage(6, page);
    // The whole page is zero, main and spare area alike, not just the mark byte.
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) << "page " << page;
    // The other sockets hold a good block 6, so nothing may have been stored in theirs.
    for (unsigned dut : {0u, 1u, 3u}) EXPECT_FALSE(part(dut).PageStored(6, page)) << "DUT " << dut;
  }
  // Page 2 is no mark page, so the fill must stop after pages 0 and 1.
  EXPECT_FALSE(part(2).PageStored(6, 2));
  // The power-down re-scan finds the block bad again and leaves it alone.
  nand->PowerDown();
  // Still one program cycle after power-down: the re-scan did not fill the page a second time.
  EXPECT_EQ(part(2).ProgramCount(6, 0), 1u);
}

TEST_F(ScanTest, FillZeroToInitialBadBlocksIsForProgramJobsOnly) {
  Make();
  host().SettingSet("Fill00 to Initial BB", 1);
  // Any job type other than programming will do; the refusal comes in Initialize, before the parts
  // have power.
  host().JobTypeSet(2);
  const auto e = HostErrorOf([&] { nand->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "\"Fill00 to Initial BB\" can only be used in Program Job");
}

// Image pages whose spare area carries a mark would write it into a good block.
struct ImageMarkCase {
  const char* name;
  BadBlockMgr::DATA_MODE_E mode;
  // In shared mode pointer 0 is the one that serves the page, so the shared cases put their mark
  // byte there.
  int markedPointer;           // which pointer carries 0x00 at the mark byte
  std::vector<int16_t> codes;  // empty: the engine's own mark byte
  uint8_t markValue;
  bool raises;
  // The full error text, which shows the path taken: with codes it names block and page, and in
  // per-socket mode the socket as well.
  const char* text;
};

class ImageMarkTest : public EngineTest, public ::testing::WithParamInterface<ImageMarkCase> {};

TEST_P(ImageMarkTest, MarkedSpareInImageData) {
  MakeAndInit();
  const auto& c = GetParam();
  std::vector<uint8_t> pages[4];
  uint8_t* ptr[4] = {};
  for (int i = 0; i < 4; ++i) {
    // 2112 bytes are 2048 of main area and 64 of spare, all erased to begin with.
    pages[i].assign(2112, 0xFF);
    ptr[i] = pages[i].data();
  }
  // Index 2048 is spare byte 0, the first byte behind the main area.
  pages[c.markedPointer][2048] = c.markValue;
  // A null pointer selects the engine's own mark byte, which is a different case from an empty
  // code list.
  const int16_t* codes = c.codes.empty() ? nullptr : c.codes.data();
  // A null entry that must not be read: the check would fail here if it walked all four pointers
  // in shared mode.
  if (c.mode == BadBlockMgr::DATA_MODE_SHARED) ptr[3] = nullptr;  // only pointer 0 serves a shared page
  if (!c.raises) {
    nand->CheckImageBadBlkmark(2112, ptr, c.mode, 17, 1, codes);
    return;
  }
  const auto e = HostErrorOf([&] { nand->CheckImageBadBlkmark(2112, ptr, c.mode, 17, 1, codes); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, c.text);
}

// The code at position 0 decides about the marked byte. With {0, 4, 15} byte 0 is not looked at
// and byte 1, the required one, reads 0xFF, so the page passes. With {4, 15} byte 0 itself is
// required and the same page is refused. Pointer 1 is DUT 1, so its message says skt=3.
INSTANTIATE_TEST_SUITE_P(
    Pages, ImageMarkTest,
    ::testing::Values(ImageMarkCase{"SharedPointer0",
                                    BadBlockMgr::DATA_MODE_SHARED,
                                    0,
                                    {},
                                    0x00,
                                    true,
                                    "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
                                    "m_BadBlkmarkOffset = 0\n"},
                      ImageMarkCase{"SharedErased", BadBlockMgr::DATA_MODE_SHARED, 0, {}, 0xFF, false, ""},
                      ImageMarkCase{
                          "PerSocketDut1",
                          BadBlockMgr::DATA_MODE_PER_SOCKET,
                          1,
                          {2, 15},
                          0x00,
                          true,
                          "Datafile has invalid bad block mark: blk=17, page=1 skt=3 BBmark != NULL i =  0\n"},
                      ImageMarkCase{"SharedCodes", BadBlockMgr::DATA_MODE_SHARED, 0, {0, 4, 15}, 0x00, false, ""},
                      ImageMarkCase{"SharedCodesRequired",
                                    BadBlockMgr::DATA_MODE_SHARED,
                                    0,
                                    {4, 15},
                                    0x00,
                                    true,
                                    "Datafile has invalid bad block mark: blk=17, page=1 BBmark != NULL i =  0\n"}),
    [](const ::testing::TestParamInfo<ImageMarkCase>& i) { return std::string(i.param.name); });

TEST_F(ScanTest, ImageMarkCheckIgnoresPagesWithoutSpareData) {
  MakeAndInit();
  // Zeros everywhere, so any look at a spare byte would find a mark.
  std::vector<uint8_t> page(2112, 0x00);
  uint8_t* ptr[4] = {page.data(), nullptr, nullptr, nullptr};
  // A length of 2048 ends at the main area. The check has to go by this length and not by the
  // buffer, which is longer.
  nand->CheckImageBadBlkmark(2048, ptr, BadBlockMgr::DATA_MODE_SHARED, 0, 0, nullptr);
  // With this flag set the marks count as checked, so even the full page with its zero spare bytes
  // passes.
  nand->m_bImageMarksChecked = true;
  nand->CheckImageBadBlkmark(2112, ptr, BadBlockMgr::DATA_MODE_SHARED, 0, 0, nullptr);
}

}  // namespace
}  // namespace enginetest
