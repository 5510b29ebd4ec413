// Program and Verify through the host's image stream.
#include <gtest/gtest.h>

#include "stream_fixture.h"

namespace streamtest {
namespace {

using Policy = sim::SimHost::MisComparePolicy;
using Op = AlgorithmTypes::DEV_OP_E;

// ---------------------------------------------------------------------------
// The same job on both paths

class SamePartsTest : public StreamTest, public ::testing::WithParamInterface<sim::BoardConfig> {};

// Four blocks with bad blocks on three sockets: every block RAM wrap (seven
// per block), both address slots and the preload are on the way.
TEST_P(SamePartsTest, SkipJobGivesTheSamePartsAsTheStateMachinePath) {
  // Twice as many blocks are compared as are programmed, so data that skipping moved to higher
  // blocks counts too.
  constexpr uint32_t kFirst = 0, kCount = 4, kCompared = 8;

  Start(1, StreamedRig(GetParam()));
  ASSERT_TRUE(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr));
  auto w = MakeWindow(kFirst, kCount, true);
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  EXPECT_EQ(nand->Verify(w->info), OP_OK);
  EXPECT_TRUE(host().MisCompares().empty());
  EXPECT_EQ(w->buf, std::vector<uint8_t>(w->buf.size(), kNotImage)) << "the window is the host's";
  EXPECT_EQ(board().StreamBytesLoaded(), 2u * (kCount * kBlockBytes - 8192)) << "both passes from the stream";
  // Program leaves the stream near the window's end, so Verify has to seek back to 0: one seek for
  // each pass.
  EXPECT_EQ(Seeks(), (std::vector<uint64_t>{0, 0}));
  const std::vector<uint64_t> ends = {kCount * kBlockBytes - 8192, kCount * kBlockBytes - 8192};
  EXPECT_EQ(host().StreamEnds(), ends);
  const auto streamed = Parts(kCompared);
  Finish();

  // The second run starts on a fresh rig with a window that is not streamed; the zero byte count
  // below proves that it took the other path.
  Start(1, StreamedRig(GetParam()));
  auto b = MakeWindow(kFirst, kCount, false);
  ASSERT_EQ(nand->Program(b->info), OP_OK);
  EXPECT_EQ(board().StreamBytesLoaded(), 0u);
  const auto viaStateMachine = Parts(kCompared);

  for (unsigned d = 0; d < 4; ++d) EXPECT_TRUE(streamed[d] == viaStateMachine[d]) << "DUT " << d;
  // DUT 2 has no bad block: its blocks are the image's.
  const auto& img = TestImage();
  // Two equal results could still both be wrong, so one part is also held against the image
  // itself.
  EXPECT_TRUE(std::equal(img.begin(), img.begin() + kCount * kBlockBytes, streamed[2].begin()));
}

INSTANTIATE_TEST_SUITE_P(StreamedFpgas, SamePartsTest,
                         ::testing::Values(sim::RigConfig::FpgaStreamed(), sim::BoardConfig{0xF112, 2, 3}));

// ---------------------------------------------------------------------------
// Positioning the stream

struct SeekCase {
  const char* name;
  // True when the host already stands at the window's first byte, in which case the engine must
  // not seek again.
  bool preloadedByHost;
};

class SeekTest : public StreamTest, public ::testing::WithParamInterface<SeekCase> {};

// Runs the same two-block window with the host's stream at its start position and at the window.
// The programmed pages and the final stream position must be the same either way; only the
// engine's seek differs.
TEST_P(SeekTest, SeeksOnlyWhenTheHostsPreloadIsElsewhere) {
  Start();
  auto w = MakeWindow(4, 2, true);
  uint64_t pos = 4ull * kBlockBytes;
  if (GetParam().preloadedByHost) {
    uint32_t status[2] = {0, 1};
    ASSERT_TRUE(host().MassStorageCtl(MSCTL_SEEK, status, &pos, nullptr));
    // The test's own seek would otherwise show up in Seeks() and be taken for one made by the
    // engine.
    host().CallsClear();
  }
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  EXPECT_EQ(Seeks(), GetParam().preloadedByHost ? std::vector<uint64_t>{} : std::vector<uint64_t>{pos});
  // The stream stops 8192 bytes before the window's end: for blocks 4 and 5 that is 6 *
  // kBlockBytes - 8192.
  EXPECT_EQ(host().StreamEnds().back(), pos + 2 * kBlockBytes - 8192);
  for (uint32_t p = 0; p < kPages; ++p) {
    ASSERT_EQ(part(2).RawPage(4, p), ImagePage(4, p)) << "page " << p;
    ASSERT_EQ(part(2).RawPage(5, p), ImagePage(5, p)) << "page " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Stream, SeekTest,
                         ::testing::Values(SeekCase{"Elsewhere", false}, SeekCase{"AtTheWindow", true}),
                         [](const ::testing::TestParamInfo<SeekCase>& i) { return i.param.name; });

// The host's own stream position wins over the window's image offset.
TEST_F(StreamTest, StreamPositionOfTheWindowIsWhereTheStreamStarts) {
  Start();
  // The window names blocks 0-1, but the host streams blocks 6-7 for it.
  auto w = MakeWindow(0, 2, true);
  w->info.stream_pos = 6ull * kBlockBytes;
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  EXPECT_EQ(Seeks(), (std::vector<uint64_t>{6ull * kBlockBytes}));
  // Only the data source moves with `stream_pos`. The target blocks still come from the window, so
  // image block 6 lands in block 0 and image block 7 in block 1.
  EXPECT_EQ(part(2).RawPage(0, 0), ImagePage(6, 0));
  EXPECT_EQ(part(2).RawPage(1, 63), ImagePage(7, 63));
}

// ---------------------------------------------------------------------------
// Stream faults

struct FaultCase {
  const char* name;
  // Takes the rig because the fault is injected into the running host or board, after Start() and
  // before the window is programmed.
  std::function<void(sim::Rig&)> inject;
  uint32_t code;
  const char* file;
};

class StreamFaultTest : public StreamTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StreamFaultTest, RaisesTheHostError) {
  Start();
  GetParam().inject(*rig);
  auto w = MakeWindow(0, 2, true);
  const sim::HostError e = HostErrorOf([&] { nand->Program(w->info); });
  EXPECT_EQ(e.code, GetParam().code);
  EXPECT_EQ(e.file, GetParam().file);
  EXPECT_EQ(e.text, "");
}

// The code and the file together identify the failing step: the status query and the seek report
// from "..\\stdnand" with different codes, a load error from "..\\NANDAPI".
INSTANTIATE_TEST_SUITE_P(
    Stream, StreamFaultTest,
    ::testing::Values(
        FaultCase{"QueryStatus", [](sim::Rig& r) { r.Host().StreamStatusInject(0, 0); }, 552, "..\\stdnand"},
        FaultCase{"Seek", [](sim::Rig& r) { r.Host().StreamSeekFailInject(true); }, 689, "..\\stdnand"},
        FaultCase{"LoadError", [](sim::Rig& r) { r.Board().StreamErrorInject(0x1000); }, 553, "..\\NANDAPI"}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Failures on one socket

struct AnswerCase {
  const char* name;
  Policy policy;
  int result;
};

class VerifyMismatchTest : public StreamTest, public ::testing::WithParamInterface<AnswerCase> {};

// Program, then verify the same window (a repeated pass): the host's answer decides.
TEST_P(VerifyMismatchTest, ReportsTheSocketAndThePage) {
  Start();
  auto w = MakeWindow(0, 3, true);
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  // Bit 803 is bit 3 of byte 100. It is injected after Program has succeeded, so the mismatch can
  // only come up in Verify.
  part(2).ReadFlipInject(1, 5, {8 * 100 + 3});
  host().MisComparePolicySet(GetParam().policy);
  // With "continue" the pass returns OP_OK despite the mismatch, so the report and the socket's
  // failure record are what show it.
  EXPECT_EQ(nand->Verify(w->info), GetParam().result);

  const auto reports = host().MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, static_cast<uint32_t>(Op::VERIFY));
  EXPECT_EQ(reports[0].mask, 0x4);
  // The block number starts at bit 12 and the page sits below it: block 1 page 5 gives 4096 + 5 =
  // 4101. The mask 0x4 above is the bit of DUT 2.
  EXPECT_EQ(reports[0].address, 1u << 12 | 5);
  EXPECT_EQ(reports[0].data, 0);
  EXPECT_EQ(theLM_Phapi.m_sktFail[2].op, Op::VERIFY);
  EXPECT_EQ(theLM_Phapi.m_sktFail[2].address, 1u << 12 | 5);
  // A socket that did not fail keeps NO_OP, which shows that the failure was not recorded for the
  // whole board.
  EXPECT_EQ(theLM_Phapi.m_sktFail[0].op, Op::NO_OP);
}

INSTANTIATE_TEST_SUITE_P(Stream, VerifyMismatchTest,
                         ::testing::Values(AnswerCase{"Continue", Policy::kContinue, OP_OK},
                                           AnswerCase{"Stop", Policy::kStop, OP_VERIFY_FAIL}),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) { return i.param.name; });

// The last page of the window fails on DUT 2: reported once, at that page,
// however the host goes on.
class LastPageFailTest : public StreamTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LastPageFailTest, IsReportedOnceAtItsPage) {
  Start();
  // Block 2 page 63 ends the three-block window. No later page follows whose handling could bring
  // the failure to light, so the end of the pass has to report it.
  part(2).ProgramFailInject(2, 63);
  host().MisComparePolicySet(GetParam().policy);
  auto w = MakeWindow(0, 3, true);
  EXPECT_EQ(nand->Program(w->info), GetParam().result);
  const auto reports = host().MisCompares();
  // Exactly one report guards against both losing the failure at the end of the pass and raising
  // it a second time. Its address is 2 * 4096 + 63 = 8255.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, static_cast<uint32_t>(Op::PROGRAM));
  EXPECT_EQ(reports[0].address, 2u << 12 | 63);
  EXPECT_EQ(theLM_Phapi.m_sktFail[2].address, 2u << 12 | 63);
}

INSTANTIATE_TEST_SUITE_P(Stream, LastPageFailTest,
                         ::testing::Values(AnswerCase{"Continue", Policy::kContinue, OP_OK},
                                           AnswerCase{"SwitchOff", Policy::kSwitchOffFailed, OP_OK}),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) { return i.param.name; });

// A first pass over a window that the host answers with "stop" fails, takes
// nothing more to the parts, and still takes the whole window off the stream.
TEST_F(StreamTest, FirstPassStoppedByTheHostFailsAndDrainsTheStream) {
  Start();
  part(2).ProgramFailInject(1, 3);
  host().MisComparePolicySet(Policy::kStop);
  auto w = MakeWindow(0, 4, true);
  EXPECT_EQ(nand->Program(w->info), OP_PROGRAM_FAIL);

  const auto reports = host().MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, static_cast<uint32_t>(Op::PROGRAM));
  // 0x44 is DUT 2's bit in both halves of the byte: 0x04 for the failure and 0x40 for the timeout.
  EXPECT_EQ(reports[0].mask, 0x44) << "DUT 2 timed out on its status";
  EXPECT_EQ(reports[0].address, 1u << 12 | 3);
  EXPECT_EQ(theLM_Phapi.m_sktFail[2].op, Op::PROGRAM);
  // Block 0 takes 64 operations and pages 0 to 3 of block 1 take four more, so the failing page is
  // the last one started.
  EXPECT_EQ(board().SmOps(), 64u + 4u) << "nothing started after the page that failed";
  for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(Programs(d), 64u + 4u) << "DUT " << d;
  // The stream position is the same as after a complete four-block pass, although programming
  // stopped in block 1.
  EXPECT_EQ(host().StreamEnds(), (std::vector<uint64_t>{4 * kBlockBytes - 8192}));
  EXPECT_EQ(w->buf, std::vector<uint8_t>(w->buf.size(), kNotImage));
}

TEST_F(StreamTest, FirstVerifyPassStoppedByTheHostFails) {
  Start();
  auto b = MakeWindow(0, 2, false);
  ASSERT_EQ(nand->Program(b->info), OP_OK);  // state-machine path: the stream has not moved
  // Bit 17 is bit 1 of byte 2. Page 9 of block 0 gives the plain address 9, since the block part
  // is zero.
  part(2).ReadFlipInject(0, 9, {17});
  host().MisComparePolicySet(Policy::kStop);
  // Programming has already counted operations, so the verify pass is measured as a difference:
  // pages 0 to 9 make ten.
  const uint64_t opsBefore = board().SmOps();
  auto w = MakeWindow(0, 2, true);
  EXPECT_EQ(nand->Verify(w->info), OP_VERIFY_FAIL);
  ASSERT_EQ(host().MisCompares().size(), 1u);
  EXPECT_EQ(host().MisCompares()[0].address, 9u);
  EXPECT_EQ(board().SmOps() - opsBefore, 10u);
  EXPECT_EQ(host().StreamEnds(), (std::vector<uint64_t>{2 * kBlockBytes - 8192}));
}

// ---------------------------------------------------------------------------
// Blocks the pass does not program

// The scheme programs 56 blocks; a window of 54-59 leaves four to the stream.
TEST_F(StreamTest, WindowPastTheSchemesBlocksGoesThroughWithoutTouchingTheWindow) {
  Start();
  auto w = MakeWindow(54, 6, true);
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  // Only blocks 54 and 55 lie below the scheme's limit of 56, which makes two blocks of pages on
  // each DUT.
  for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(Programs(d), 2u * kPages) << "DUT " << d;
  EXPECT_EQ(part(2).RawPage(55, 63), ImagePage(55, 63));
  EXPECT_EQ(w->buf, std::vector<uint8_t>(w->buf.size(), kNotImage)) << "the window is the host's";
  // The stream still runs to the end of block 59: 60 * kBlockBytes - 8192. The debug line checked
  // below shows that blocks 56 to 59 were consumed for the CRC.
  EXPECT_EQ(host().StreamEnds(), (std::vector<uint64_t>{54ull * kBlockBytes + 6 * kBlockBytes - 8192}));
  EXPECT_NE(sim::kernel::DebugOutput().find("StdNand::Program_RG() blk 56 to 59 - Calc CRC\n"), std::string::npos);
  // The next window finds the stream where it expects it.
  auto next = MakeWindow(4, 1, true);
  ASSERT_EQ(nand->Program(next->info), OP_OK);
  EXPECT_EQ(part(2).RawPage(4, 0), ImagePage(4, 0));
}

TEST_F(StreamTest, DeselectedBlockKeepsTheFollowingBlocksOnTheirOwnData) {
  Start();
  // Block 2 is taken out of the programming map. The change is committed before the window is
  // programmed, so the pass sees it.
  host().SectorSelectSet(SECTOR_MAP_PROG, 2, 0);
  host().SectorMapCommit();
  auto w = MakeWindow(0, 5, true);
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  EXPECT_EQ(nand->Verify(w->info), OP_OK);
  EXPECT_TRUE(host().MisCompares().empty());
  for (uint32_t p = 0; p < kPages; ++p) {
    // The deselected block must stay empty while its image data is still taken off the stream.
    // Otherwise block 3 would receive the data of block 2, and every later block would be shifted
    // as well.
    EXPECT_FALSE(part(2).PageStored(2, p));
    ASSERT_EQ(part(2).RawPage(3, p), ImagePage(3, p)) << "page " << p;
    ASSERT_EQ(part(2).RawPage(4, p), ImagePage(4, p)) << "page " << p;
  }
}

// ---------------------------------------------------------------------------
// Schemes

TEST_F(StreamTest, PerSocketPagesComeThroughAWindowOfTheirOwn) {
  // One page lies in the middle of a block, the other is the very last page of the window, where
  // no shared page follows.
  StreamScheme().perSocket = {{1, 5}, {3, 63}};
  Start(kStreamSchemeId);
  auto w = MakeWindow(0, 4, true);
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  EXPECT_EQ(nand->Verify(w->info), OP_OK);
  EXPECT_TRUE(host().MisCompares().empty());
  // DUT 2 maps every block to itself, DUT 0 from block 2 on one higher.
  for (unsigned d : {0u, 2u}) {
    // DUT 0 skips a bad block below this one, so its logical block 3 sits at physical block 4.
    const uint32_t phys3 = d == 0 ? 4 : 3;
    auto expect = ImagePage(1, 5);
    // The mark is 0x10 for DUT 0 and 0x12 for DUT 2, so a page that reached the wrong socket would
    // not match.
    expect.back() = SocketMark(d);
    EXPECT_EQ(part(d).RawPage(1, 5), expect) << "DUT " << d;
    expect = ImagePage(3, 63);
    expect.back() = SocketMark(d);
    EXPECT_EQ(part(d).RawPage(phys3, 63), expect) << "DUT " << d;
    // The shared page right after a per-socket one must again carry the unmarked image, which
    // shows that the stream kept its place.
    EXPECT_EQ(part(d).RawPage(1, 6), ImagePage(1, 6)) << "DUT " << d;
  }
}

// Two bit errors in one sector of DUT 2's page fail it under "Error bits
// allowed per sector" 1, whether the stream's state machine compares the
// page (shared) or the processor does (per socket); in two sectors they pass.
TEST_F(StreamTest, SectorAllowanceJudgesPerSocketPagesAsSharedOnes) {
  struct Case {
    uint32_t page;  // of block 1: 5 is per socket, 6 shared
    std::vector<uint32_t> bits;
    int word;  // of the report past the page address; -1: passes
  };
  // Bytes 600 and 601 share a sector, bytes 100 and 600 do not. A shared page is reported at its
  // page address alone, a per-socket page at byte 601, where the second error exceeds the
  // allowance of 1.
  const Case cases[] = {
      {6, {600 * 8, 600 * 8 + 1}, 0},
      {5, {600 * 8, 601 * 8}, 601},
      {6, {100 * 8, 600 * 8}, -1},
      {5, {100 * 8, 600 * 8}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    SCOPED_TRACE(c.word);
    StreamScheme().perSocket = {{1, 5}};
    // The page allowance of 8 is far above the two injected errors, so only the sector limit can
    // fail the page.
    Start(kStreamSchemeId, StreamedRig(),
          {{"Error bits allowed in one page", 8},
           {"Error bits allowed per sector", 1},
           {"sector structure for error bits", 1}});
    // Under this policy Verify returns OP_OK in all four cases, so the verdict is read from the
    // reports.
    host().MisComparePolicySet(Policy::kContinue);
    auto w = MakeWindow(0, 3, true);
    ASSERT_EQ(nand->Program(w->info), OP_OK);
    part(2).ReadFlipInject(1, c.page, c.bits);
    EXPECT_EQ(nand->Verify(w->info), OP_OK);
    const auto reports = host().MisCompares();
    if (c.word < 0) {
      EXPECT_TRUE(reports.empty());
    } else {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].mask, 0x4);
      // For the per-socket case this is 4096 + 5 + 601 = 4702.
      EXPECT_EQ(reports[0].address, (1u << 12 | c.page) + static_cast<uint32_t>(c.word));
    }
    Finish();
    // The scheme's settings are static and survive Finish(), so they are cleared before the next
    // case.
    StreamSchemeReset();
  }
}

// A socket the scheme has no block for sits the block out; handing it a
// page of the block, or a block past the device, is out of range.
TEST_F(StreamTest, SocketWithoutTheBlockSitsItOut) {
  // The scheme can withhold a page from a single DUT only where pages are per socket, so every
  // page of block 1 is made one.
  for (uint32_t p = 0; p < kPages; ++p) StreamScheme().perSocket.insert({1, p});
  StreamScheme().physOf[{1, 2}] = BadBlockMgr::kNoBlock;
  Start(kStreamSchemeId);
  std::vector<uint8_t> old(kPageBytes, 0x3C);
  // Known old content makes an unwanted write or erase of the skipped block visible.
  part(2).RawWrite(1, 9, old.data());
  auto w = MakeWindow(0, 2, true);
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  EXPECT_EQ(nand->Verify(w->info), OP_OK);
  EXPECT_TRUE(host().MisCompares().empty());
  // DUT 2 must be active again after the pass; sitting out one block does not switch it off for
  // good.
  EXPECT_EQ(board().ActiveMask(), 0xF);
  // Dividing the row by the pages per block gives the block of each recorded operation.
  for (const auto& op : part(2).Ops()) EXPECT_NE(op.row / kPages, 1u) << "DUT 2 block 1 written";
  EXPECT_EQ(part(2).RawPage(1, 9), old);
  auto expect = ImagePage(1, 9);
  expect.back() = SocketMark(0);
  EXPECT_EQ(part(0).RawPage(1, 9), expect);
  EXPECT_EQ(part(2).RawPage(0, 9), ImagePage(0, 9));
}

TEST_F(StreamTest, BlocksOutsideTheDeviceRaiseTheRangeError) {
  // Each pair is the block given to DUT 2 and whether the scheme still hands it pages.
  // kDeviceBlocks is the first number past the device; kNoBlock is an error only because a page
  // comes with it.
  const std::pair<uint32_t, bool> cases[] = {{kDeviceBlocks, false}, {BadBlockMgr::kNoBlock, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    for (uint32_t p = 0; p < kPages; ++p) StreamScheme().perSocket.insert({1, p});
    StreamScheme().physOf[{1, 2}] = c.first;
    StreamScheme().handToNoBlock = c.second;
    Start(kStreamSchemeId);
    auto w = MakeWindow(0, 3, true);
    EXPECT_EQ(HostErrorOf([&] { nand->Program(w->info); }).code, 40u);
    // Block 0 may already be programmed when the error is raised, but nothing may reach DUT 2 from
    // block 1 on.
    for (const auto& op : part(2).Ops()) EXPECT_LT(op.row / kPages, 1u) << "DUT 2 written at block 1 or later";
    Finish();
    StreamSchemeReset();
  }
}

struct EdgeCase {
  const char* name;
  // Bytes at the start of the window page that the scheme does not write; the engine's tolerance
  // ends between 7 and 8.
  uint32_t untouched;
  bool accepted;
};

class PseudoEdgeTest : public StreamTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(PseudoEdgeTest, UntouchedHeadOfThePseudoPage) {
  StreamScheme().perSocket = {{0, 2}};
  StreamScheme().pseudo = PseudoUse::kLeaveHead;
  StreamScheme().leaveBytes = GetParam().untouched;
  Start(kStreamSchemeId);
  auto w = MakeWindow(0, 1, true);
  if (GetParam().accepted) {
    ASSERT_EQ(nand->Program(w->info), OP_OK);
    const auto page = part(1).RawPage(0, 2);
    // The scheme copies the window page into every socket's page, so the bytes it left alone reach
    // the part with the value the window held before: 0xDE.
    EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 7), std::vector<uint8_t>(7, 0xDE));
  } else {
    const sim::HostError e = HostErrorOf([&] { nand->Program(w->info); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "RG not compatible with this BBM\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Stream, PseudoEdgeTest,
                         ::testing::Values(EdgeCase{"Seven", 7, true}, EdgeCase{"Eight", 8, false}),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return i.param.name; });

struct SchemeCase {
  const char* name;
  // Runs before Start(), so the scheme is already bent when the engine first asks it for anything.
  std::function<void()> configure;
  uint32_t code;
  const char* text;
};

class UnservableSchemeTest : public StreamTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(UnservableSchemeTest, RaisesTheSchemeError) {
  GetParam().configure();
  Start(kStreamSchemeId);
  auto w = MakeWindow(0, 2, true);
  const sim::HostError e = HostErrorOf([&] { nand->Program(w->info); });
  EXPECT_EQ(e.code, GetParam().code);
  EXPECT_EQ(e.text, GetParam().text);
  EXPECT_EQ(e.file, "..\\stdnand");
  // The scheme is refused before the first page goes out, so no part is left half programmed.
  for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(Programs(d), 0u) << "DUT " << d;
}

INSTANTIATE_TEST_SUITE_P(Stream, UnservableSchemeTest,
                         ::testing::Values(SchemeCase{"PartialPage", [] { StreamScheme().words = 2000; }, 553,
                                                      "RG des not support  partial page yet\n"},
                                           SchemeCase{"SharedPageNotFromTheWindow",
                                                      [] { StreamScheme().sharedCopy = true; }, 553,
                                                      "buf_p != data_pp[0]"},
                                           SchemeCase{"PerSocketPageNotFromItsWindow",
                                                      [] {
                                                        // Choosing the window's first page makes the check
                                                        // fail before anything is programmed. With kLeave
                                                        // the scheme returns valid pages but writes nothing
                                                        // into the window it was asked through.
                                                        StreamScheme().perSocket = {{0, 0}};
                                                        StreamScheme().pseudo = PseudoUse::kLeave;
                                                      },
                                                      552, "RG not compatible with this BBM\n"}),
                         [](const ::testing::TestParamInfo<SchemeCase>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Where the streamed path switches itself off

struct OffCase {
  const char* name;
  sim::BoardConfig board;
  // Special features passed to Start(), since the decision to leave the streamed path is already
  // visible right after it.
  std::map<std::string, uint32_t> settings;
  const char* event;  // null: none expected
};

class SwitchOffTest : public StreamTest, public ::testing::WithParamInterface<OffCase> {};

// Covers two settings and one board that rule the stream out. The engine must say so through
// IsSupported, leave the host's stream alone and still program the window correctly.
TEST_P(SwitchOffTest, ProgramsWithoutTheStream) {
  Start(1, StreamedRig(GetParam().board), GetParam().settings);
  EXPECT_FALSE(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr));
  if (GetParam().event != nullptr) {
    EXPECT_TRUE(Contains(host().EventLog(), GetParam().event));
  }
  // This warning belongs to the active streamed path, so it must be absent once the path is off.
  EXPECT_FALSE(
      Contains(host().EventLog(), "WARNNING: Rushgate can't fully support checking BB mark within data file\n"));
  auto w = MakeWindow(0, 1, true, true);
  ASSERT_EQ(nand->Program(w->info), OP_OK);
  EXPECT_EQ(host().CallCount("MassStorageCtl"), 0u);
  EXPECT_EQ(board().StreamBytesLoaded(), 0u);
  // With no stream call made and no stream bytes loaded, the page can only have come from the
  // window's own buffer.
  EXPECT_EQ(part(2).RawPage(0, 7), ImagePage(0, 7));
}

INSTANTIATE_TEST_SUITE_P(Stream, SwitchOffTest,
                         ::testing::Values(OffCase{"DisableRushgate",
                                                   sim::RigConfig::FpgaStreamed(),
                                                   {{"Disable Rushgate", 1}},
                                                   "Disable RG as special feature disabled it\n"},
                                           OffCase{"SkipFreePages",
                                                   sim::RigConfig::FpgaStreamed(),
                                                   {{"Skip Free Pages", 1}},
                                                   "Disable RG as Skip Free Pages enabled.\n"},
                                           OffCase{"AcceleratedFpga", sim::RigConfig::FpgaAccelerated(), {}, nullptr}),
                         [](const ::testing::TestParamInfo<OffCase>& i) { return i.param.name; });

// Counterpart of the switch-off cases: with default settings the path is on, and the log carries
// both the warning and the name of the setting that disables it.
TEST_F(StreamTest, StreamedPathWarnsThatImageMarksAreNotChecked) {
  Start();
  EXPECT_TRUE(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr));
  EXPECT_TRUE(
      Contains(host().EventLog(), "WARNNING: Rushgate can't fully support checking BB mark within data file\n"));
  EXPECT_TRUE(Contains(host().EventLog(), "Rushgate can be disabled via speical feature [Disable Rushgate]\n"));
}

TEST_F(StreamTest, OtherOperationsAreRefused) {
  Start();
  auto w = MakeWindow(0, 1, true);
  // PV_RG is called directly with an operation that is neither PROGRAM nor VERIFY; it must raise
  // an error instead of running a pass.
  const sim::HostError e = HostErrorOf([&] { nand->PV_RG(w->info, Op::READ); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.text, "");
}

}  // namespace
}  // namespace streamtest
