// What a scheme asks of the paths beyond plain skipping: pre-programmed
// blocks, new bad-block marks, per-socket pages and pages left out, and a
// block budget for bit errors.
#include <array>
#include <cstring>
#include <map>
#include <new>

#include "bbm/BBMgr_Skip.h"
#include "frame/LM_Phapi.h"
#include "paths_fixture.h"
#include "tests/support/host_error.h"

namespace paths_test {
namespace {

// Translation result for a DUT that has no block at all. It differs from a block past the device
// such as 4096: a DUT with this value is expected to be left out quietly, but only while the
// scheme hands it no page of the block.
constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;

// A skip scheme whose extras the test sets.
class TestScheme : public BBMgr_Skip {
 public:
  explicit TestScheme(FlashProgAPI* api) : BBMgr_Skip(Geometry(api)) {}
  // Static because it runs as the argument of the base constructor, before any member of
  // TestScheme exists. Valid blocks are 0 to 4095, so the 4096 used further down is the first
  // number past the device.
  static BB_SCHEME_PARAMS Geometry(FlashProgAPI* api) {
    BB_SCHEME_PARAMS p{};
    p.dev_blocks = 4096;
    p.img_blocks = 4096;
    p.pages_per_blk = kPages;
    p.blk_bad_max = 80;
    p.page_size = kMain;
    p.spare_size = kPageBytes - kMain;
    p.flashapi_p = api;
    p.data_width = 8;
    return p;
  }

  // Handed to the engine by index, in this order. An entry may lie beyond the image; such a block
  // is expected to stay erased.
  std::vector<uint32_t> preProg;        // logical blocks
  // Physical block numbers, unlike preProg. GetBlocksToMarkBad hands out pointers into these
  // vectors, so they must not be resized while the engine works with them.
  std::vector<uint32_t> markBlocks[4];  // per DUT
  // With 2, GetBlocksToMarkBad returns at once and leaves its outputs untouched. The tests that
  // want marks set 0, which sends the lists and the page count along.
  int markResult = 2;
  // Passed on without a limit, so that a test can ask for more pages than a block has.
  int markPages = 0;
  // Replaces the pointers of all four DUTs for that page; nullptr leaves a DUT out. The buffers
  // belong to the test and must stay alive as long as the engine may ask for the page.
  std::map<std::pair<uint32_t, uint32_t>, std::array<uint8_t*, 4>> perSocket;  // (blk, page)
  // Pages that no DUT gets. They are looked up before perSocket, so a page listed in both is left
  // out.
  std::vector<std::pair<uint32_t, uint32_t>> leftOut;                          // (blk, page)
  // The same answer for each block. The default of -1 sets no budget, which is why jobs on the
  // standard FPGA can verify with it, while a budget of 5 is refused there.
  int blockBudget = -1;
  int disturbBlankCheck = 0;
  // Translations replaced per logical block and DUT (BadBlockMgr::kNoBlock,
  // or a block past the device).
  std::map<std::pair<uint32_t, unsigned>, uint32_t> physOf;
  // What PageDataGet gives a DUT whose translation is kNoBlock: kNone a null pointer, kOwnPage a
  // per-socket pointer to the shared data, kShared whatever the base scheme returned, mode
  // included. The last two break the scheme's contract on purpose, to provoke the range error.
  enum class Hand { kNone, kOwnPage, kShared } handToNoBlock = Hand::kNone;
  int bbmErase = 0;

  using BBMgr_Skip::BlockNumTranslate;
  // Patches the result of the plain skip translation, so a DUT without an entry in physOf keeps
  // its normal block. The using-declaration above is needed because this override would otherwise
  // hide the other overloads of the name in the base.
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    BBMgr_Skip::BlockNumTranslate(log, phys);
    for (unsigned i = 0; i < 4; ++i) {
      const auto it = physOf.find({log, i});
      if (it != physOf.end()) phys[i] = it->second;
    }
  }
  int NeedBBMStyleErase() override { return bbmErase; }

  int GetNumBlocksPreProg() override { return static_cast<int>(preProg.size()); }
  // Returns the logical block and fills in the physical one of each DUT. With preProg = {2, 9},
  // index 1 returns 9 and index 2 returns -1. The translation goes through the override above, so
  // physOf applies here too.
  int GetPreProgBlock(uint32_t index, uint32_t* phys) override {
    if (index >= preProg.size()) return -1;
    BlockNumTranslate(preProg[index], phys);
    return static_cast<int>(preProg[index]);
  }
  int GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t* markData, int* pages) override {
    if (markResult == 2) return 2;
    for (unsigned i = 0; i < 4; ++i) {
      count[i] = static_cast<int>(markBlocks[i].size());
      blocks[i] = markBlocks[i].data();
    }
    // Sets just this one byte; the rest of the page keeps what the caller put into the buffer.
    markData[kMain] = 0x00;  // the factory mark's place
    *pages = markPages;
    return markResult;
  }
  // The steps go from general to special: the base's data, then pages left out, then DUTs without
  // the block, then the test's own pages. A later step overwrites the pointers of an earlier one,
  // so their order decides which setting wins.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    // Must come first: the steps below reuse the mode and the page pointer it leaves in ptr[0].
    BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
    const auto key = std::make_pair(blk, page);
    if (std::find(leftOut.begin(), leftOut.end(), key) != leftOut.end()) {
      for (unsigned i = 0; i < 4; ++i) ptr[i] = nullptr;
      return;
    }
    // A DUT without the block gets no page of it, as the scheme's contract has it.
    bool noBlock[4] = {false, false, false, false};
    for (unsigned i = 0; i < 4; ++i) {
      const auto ph = physOf.find({blk, i});
      // Tests for kNoBlock alone. A DUT translated to 4096 still gets its page, and that is what
      // lets the engine run into the range error.
      noBlock[i] = ph != physOf.end() && ph->second == kNoBlock;
    }
    if (handToNoBlock != Hand::kShared &&
        std::find(std::begin(noBlock), std::end(noBlock), true) != std::end(noBlock)) {
      mode = DATA_MODE_PER_SOCKET;
      // Per-socket mode needs a pointer for each DUT, so the shared page in ptr[0] is copied to
      // the others before the DUTs without the block are set to null.
      for (unsigned i = 1; i < 4; ++i) ptr[i] = ptr[0];
      for (unsigned i = 0; i < 4; ++i) {
        if (noBlock[i] && handToNoBlock == Hand::kNone) ptr[i] = nullptr;
      }
    }
    const auto it = perSocket.find(key);
    if (it == perSocket.end()) return;
    mode = DATA_MODE_PER_SOCKET;
    // Also overwrites the nulls set above, so an entry in perSocket decides even for a DUT that
    // has no block.
    for (unsigned i = 0; i < 4; ++i) ptr[i] = it->second[i];
  }
  int TotallyErrorBitsAllowedInBlock(int) override { return blockBudget; }
  int BBMDisturbBlankCheck() override { return disturbBlankCheck; }
};

// Puts a TestScheme in place of the job's scheme between Initialize and
// PowerUp, and the job's own back before the object is destroyed.
class SchemeJob : public Job {
 public:
  using Job::Job;
  // End() has to come first: it runs the BeforeEnd hook, which gives the engine its own scheme
  // back while this one still exists. A test that has already called End() gets here a second
  // time. m_scheme is null if Start was not called. The explicit destructor call and ::operator
  // delete match the global placement new in Start.
  ~SchemeJob() {
    End();
    if (m_scheme) {
      m_scheme->~TestScheme();
      ::operator delete(m_scheme);
    }
  }
  // Usable only after Start, which creates the object.
  TestScheme& Scheme() { return *m_scheme; }
  // The lambda runs inside Job::Start with the engine as its argument. setUp comes after
  // Initialize, so its settings play no part in the scheme's own initialisation, but they are in
  // place before the engine first sees the scheme.
  void Start(std::vector<uint8_t> image, const std::function<void(TestScheme&)>& setUp) {
    Job::Start(std::move(image), [this, setUp](StdNand& e) {
      m_scheme = ::new (::operator new(sizeof(TestScheme))) TestScheme(&Host());
      m_scheme->Initialize();
      setUp(*m_scheme);
      // Saved before the pointer is replaced; the hook below needs it to put the job's scheme
      // back.
      m_original = e.m_bb_mgr_p;
      e.m_bb_mgr_p = m_scheme;
    });
    BeforeEnd([this](StdNand& e) { e.m_bb_mgr_p = m_original; });
  }

 private:
  TestScheme* m_scheme = nullptr;
  // Not owned: held only so that the engine can have it back before End() goes on.
  BadBlockMgr* m_original = nullptr;
};

// Counts by physical block. Row 255 is page 63 of block 3, since 255 / 64 = 3, so the caller
// translates a logical block first.
size_t ProgramsOf(sim::SimNand& n, uint32_t block) {
  size_t c = 0;
  for (const auto& op : n.Ops()) c += op.kind == sim::NandOp::kProgram && op.row / kPages == block;
  return c;
}

// Searches the whole history of changes to the program map, not its present state, so a change
// that was later reversed still counts. A select of 0 takes the block out, 1 puts it back.
bool Staged(const sim::SimHost& host, uint32_t block, uint32_t select) {
  for (const auto& c : host.SectorChanges()) {
    if (c.map == SECTOR_MAP_PROG && c.block == block && c.select == select) return true;
  }
  return false;
}

// ---- pre-programming ----

class PreProgram : public ::testing::TestWithParam<Fpga> {};

// Block 1 is bad on DUTs 1 and 3, so logical block 2 is physical block 3 there and block 2 on DUTs
// 0 and 2. Exactly kPages programs in that block show that the main pass did not write it a second
// time.
TEST_P(PreProgram, SchemeBlocksComeFromTheirImageBlockOnce) {
  SchemeJob job(GetParam(), {}, {0 + 1}, {}, {1});
  job.Start(MakeImage(4, 21), [](TestScheme& s) { s.preProg = {2, 9}; });  // 9 lies beyond the image
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  EXPECT_TRUE(Staged(job.Host(), 2, 0)) << "the main pass must skip the pre-programmed block";
  EXPECT_FALSE(Staged(job.Host(), 9, 0));
  for (unsigned dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(ProgramsOf(job.Nand(dut), SkipPhys(job.Bad(dut), 2)), kPages) << "DUT " << dut;
    EXPECT_FALSE(job.Nand(dut).PageStored(SkipPhys(job.Bad(dut), 9), 0)) << "erased data, erased block";
  }
  // The next set-up selects the block again.
  job.Session().PowerDown();
  // Power-down and power-up run the set-up again without a new Start, which must undo the
  // deselection the first Program made.
  job.Session().PowerUp();
  EXPECT_TRUE(Staged(job.Host(), 2, 1));
  job.End();
  EXPECT_EQ(job.ArrayMismatch(), "");
  EXPECT_EQ(job.Rig().Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, PreProgram, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

TEST(PreProgram, FailureLeavesTheWorkForTheNextProgram) {
  SchemeJob job(Fpga::kStandard);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  // The last page of the pre-programmed block: no further page of the block follows whose start
  // would bring its status to light.
  job.Nand(1).ProgramFailInject(3, 63);
  job.Start(MakeImage(4, 21), [](TestScheme& s) { s.preProg = {3}; });
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(3, 63));
  // Bit 0 still set means the work of the first Program is still due, so the next Program does the
  // pre-programming again.
  EXPECT_TRUE((job.Engine().m_FirstOpFlags & 1) != 0);
}

// A host whose ErrorThrow returns: the failed copy ends the Program with
// its failure code, the block is not programmed from a half-filled buffer,
// and the block buffer comes back.
TEST(PreProgram, ShortImageCopyEndsTheProgramOnAHostThatReturns) {
  SchemeJob job(Fpga::kStandard);
  job.Host().ErrorThrowReturnsSet(true);
  job.Start(MakeImage(4, 21), [&](TestScheme& s) {
    s.preProg = {2};
    job.Host().ImageBufShortNth(1, 100);
  });
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  ASSERT_EQ(job.Host().Errors().size(), 1u);
  EXPECT_EQ(job.Host().Errors()[0].text, "ImageBufGet Failed");
  // Asks for no operation of any kind, so neither the pre-programmed block nor the main image may
  // have been started.
  for (unsigned dut = 0; dut < 4; ++dut) EXPECT_TRUE(job.Nand(dut).Ops().empty()) << "DUT " << dut;
  job.End();
  // Counted after End(), when the job's own buffers are gone too; one left over would be the block
  // buffer of the failed copy.
  EXPECT_EQ(job.Host().MemLiveCount(), 0u);
}

// ---- new bad-block marks ----

TEST(NewMarks, WrittenOnTheirSocketAndNeverBeyondTheBlock) {
  // The 100 pages asked for exceed the 64 of a block, so each page of the block is marked and the
  // writing must stop there. DUT 3 lists one block that is already bad and one that is new, to
  // show that only the new one is written.
  SchemeJob job(Fpga::kAccelRecords, {}, {}, {}, {5});
  job.Start(MakeImage(6, 13), [](TestScheme& s) {
    s.markResult = 0;
    s.markPages = 100;  // more than a block holds
    s.markBlocks[1] = {2};
    s.markBlocks[3] = {5, 3};  // 5 is bad there already
  });
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  for (uint32_t p = 0; p < kPages; ++p) {
    EXPECT_EQ(job.Nand(1).RawPage(2, p)[kMain], 0x00) << p;
    EXPECT_EQ(job.Nand(3).RawPage(3, p)[kMain], 0x00) << p;
  }
  EXPECT_EQ(ProgramsOf(job.Nand(3), 5), 0u) << "bad there already";
  EXPECT_EQ(job.Nand(0).RawPage(2, 0)[kMain], 0xFF) << "only the socket that asked";
  job.End();
  // The image must already step round the new marks. On DUT 3, with 3 and 5 bad, logical blocks 3,
  // 4 and 5 land on physical blocks 4, 6 and 7.
  const std::vector<uint32_t> bad[4] = {{}, {2}, {}, {3, 5}};
  EXPECT_EQ(job.ArrayMismatchWith(bad), "");
  EXPECT_EQ(job.Rig().Faults(), "");
}

// A mark page whose program outlasts the status polls is reported; a host
// that answers "stop" ends the Program with a failure, before the image.
TEST(NewMarks, HostStopOnAMarkWriteFailsTheProgram) {
  SchemeJob job(Fpga::kAccelRecords);  // the state machine waits longer than the processor's polls
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  sim::NandTiming slow = job.Nand(1).Timing();
  // Slows DUT 1 alone, so the timeout on the mark page shows up as mask 0x2.
  slow.tPROG = 800;
  job.Nand(1).TimingSet(slow);
  job.Start(MakeImage(2, 13), [](TestScheme& s) {
    s.markResult = 0;
    s.markPages = 2;
    s.markBlocks[1] = {2};
  });
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x2);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(2, 0));
  // Two mark pages were asked for; the stop on page 0 must keep page 1 from being written.
  EXPECT_EQ(ProgramsOf(job.Nand(1), 2), 1u) << "nothing written after the stop";
  EXPECT_TRUE(job.Nand(0).Ops().empty()) << "the image is not programmed";
  EXPECT_TRUE((job.Engine().m_FirstOpFlags & 1) != 0);
}

// The part takes the mark page but sets FAIL: the host hears of it at once,
// not only from the re-scan at power-down.
TEST(NewMarks, MarkThatDidNotTakeIsReportedAtOnce) {
  SchemeJob job(Fpga::kStandard);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  // Page 1 is the last of the two mark pages, so its failure has to be picked up without another
  // mark page following it.
  job.Nand(1).ProgramFailInject(2, 1);
  job.Start(MakeImage(2, 13), [](TestScheme& s) {
    s.markResult = 0;
    s.markPages = 2;
    s.markBlocks[1] = {2};
  });
  EXPECT_EQ(job.Program(), OP_OK);
  const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x2);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(2, 1));
}

// ---- per-socket pages and pages left out ----

class PerSocket : public ::testing::TestWithParam<Fpga> {
 protected:
  // Fixture members, so they outlive the SchemeJob inside each test body; the scheme keeps only
  // pointers to them. The patterns differ from each other, starting with 1 and 5 at byte 0, so
  // data sent to the wrong socket is noticed.
  std::vector<uint8_t> own1 = std::vector<uint8_t>(kPageBytes), own3 = std::vector<uint8_t>(kPageBytes);
  void SetUp() override {
    for (uint32_t k = 0; k < kPageBytes; ++k) {
      own1[k] = static_cast<uint8_t>(k * 7 + 1);
      own3[k] = static_cast<uint8_t>(k * 13 + 5);
    }
  }
  // Page 4 goes to DUTs 1 and 3 with different data, page 6 to nobody. Page 5 between them stays
  // shared, which shows whether the sockets left out at page 4 are switched on again.
  void Configure(TestScheme& s) {
    s.perSocket[{1, 4}] = {nullptr, own1.data(), nullptr, own3.data()};
    s.leftOut = {{1, 6}};
  }
};

// DUT 1's bad block moves its logical block 1 to physical block 2, while DUT 3 keeps block 1. The
// own data must therefore follow each socket's translation.
TEST_P(PerSocket, OwnDataOnTheirSocketsOthersUntouchedAndBackOnAfterwards) {
  SchemeJob job(GetParam(), {}, {0 + 1});
  job.Start(MakeImage(3, 17), [this](TestScheme& s) { Configure(s); });
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  EXPECT_EQ(job.Nand(1).RawPage(SkipPhys(job.Bad(1), 1), 4), own1);
  EXPECT_EQ(job.Nand(3).RawPage(1, 4), own3);
  for (unsigned dut = 0; dut < 4; ++dut) {
    const uint32_t phys = SkipPhys(job.Bad(dut), 1);
    if (dut == 0 || dut == 2) {
      EXPECT_FALSE(job.Nand(dut).PageStored(phys, 4)) << dut;
    }
    EXPECT_FALSE(job.Nand(dut).PageStored(phys, 6)) << dut;
    EXPECT_TRUE(job.Nand(dut).PageStored(phys, 5)) << dut;
  }
  EXPECT_EQ(job.Rig().Board().ActiveMask(), 0xF);
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Each socket is reported at its own first failing word, once, however the
// host goes on; "stop" ends the compare at the first.
TEST_P(PerSocket, MismatchIsReportedAtItsWord) {
  using Policy = sim::SimHost::MisComparePolicy;
  struct Case {
    Policy policy;
    int result;  // switched off, the last socket of the page leaves the host none to go on with
    std::vector<std::pair<uint8_t, uint32_t>> reports;  // mask, word
  };
  const Case cases[] = {
      {Policy::kStop, OP_VERIFY_FAIL, {{0x2, 1000}}},
      {Policy::kSwitchOffFailed, OP_VERIFY_FAIL, {{0x2, 1000}, {0x8, 1234}}},
      {Policy::kContinue, OP_OK, {{0x2, 1000}, {0x8, 1234}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.policy));
    SchemeJob job(GetParam());
    job.Host().MisComparePolicySet(c.policy);
    job.Start(MakeImage(3, 17), [this](TestScheme& s) { Configure(s); });
    ASSERT_EQ(job.Program(), OP_OK);
    // Injected after Program, so the parts hold the right data and only the reads are wrong. Bit 8
    // * 1000 is bit 0 of byte 1000; on an 8-bit part, the word added to the page address is that
    // byte number.
    job.Nand(1).ReadFlipInject(1, 4, 1, 8 * 1000);
    job.Nand(3).ReadFlipInject(1, 4, 1, 8 * 1234 + 3);
    EXPECT_EQ(job.Verify(), c.result);
    const auto reports = job.Reports(AlgorithmTypes::VERIFY);
    ASSERT_EQ(reports.size(), c.reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].mask, c.reports[i].first);
      EXPECT_EQ(reports[i].address, StdNand::DeviceAddrCompute(1, 4) + c.reports[i].second);
    }
    // After a stop at DUT 1, the compare has not got as far as DUT 3, so the failing addresses are
    // checked only for the policies that go on.
    if (c.policy != Policy::kStop) {
      EXPECT_EQ(theLM_Phapi.m_sktFail[1].address, StdNand::DeviceAddrCompute(1, 4) + 1000);
      EXPECT_EQ(theLM_Phapi.m_sktFail[3].address, StdNand::DeviceAddrCompute(1, 4) + 1234);
    }
  }
}

// The state machine path programs these pages with the processor: its
// status must be read, not only its ready bit.
TEST_P(PerSocket, FailedOwnPageIsReported) {
  SchemeJob job(GetParam());
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  job.Nand(3).ProgramFailInject(1, 4);
  job.Start(MakeImage(3, 17), [this](TestScheme& s) { Configure(s); });
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask & 0xF, 0x8);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(1, 4));
}

INSTANTIATE_TEST_SUITE_P(Paths, PerSocket, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

TEST(PerSocketWhileProgramming, OwnPagesAreComparedToo) {
  SchemeJob job(Fpga::kAccelRecords);
  job.Set("Verify After Programming", 1);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  std::vector<uint8_t> own(kPageBytes, 0x3C);
  job.Nand(1).ReadFlipInject(2, 7, 1, 8 * 99);
  job.Start(MakeImage(3, 17), [&own](TestScheme& s) {
    // The same buffer for all DUTs still counts as per-socket data, which sends the page down the
    // processor's compare instead of the state machine's.
    s.perSocket[{2, 7}] = {own.data(), own.data(), own.data(), own.data()};
  });
  // The mismatch is found while programming, so the call ends as a failed program although the
  // report is of the verify kind. Its address carries the word, 99, because the processor made the
  // compare.
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x2);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(2, 7) + 99);
}

// Two bit errors in one sector fail a page under "Error bits allowed per
// sector" 1 whether the state machine compares it (shared) or the processor
// does (per socket); spread over two sectors they pass either way.
struct SectorCase {
  const char* name;
  bool perSocket;
  std::vector<uint32_t> bits;  // flipped on DUT 2, byte * 8 + bit
  int word;                    // of the report past the page address; -1: passes
};

void PrintTo(const SectorCase& c, std::ostream* os) { *os << c.name; }

class SectorAllowance : public ::testing::TestWithParam<SectorCase> {};

// The page allowance of 8 is far above the two errors, which leaves the sector allowance of 1 as
// the limit that decides. The host goes on after a mismatch, so Verify returns OP_OK even for a
// failing page and the reports alone tell the cases apart.
TEST_P(SectorAllowance, JudgesPerSocketPagesAsSharedOnes) {
  const SectorCase& c = GetParam();
  SchemeJob job(Fpga::kAccelRecords);
  job.Set("Error bits allowed in one page", 8);
  job.Set("Error bits allowed per sector", 1);
  job.Set("sector structure for error bits", 1);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  std::vector<uint8_t> own(kPageBytes, 0x3C);
  job.Start(MakeImage(3, 17), [&](TestScheme& s) {
    if (c.perSocket) s.perSocket[{1, 4}] = {own.data(), own.data(), own.data(), own.data()};
  });
  ASSERT_EQ(job.Program(), OP_OK);
  job.Nand(2).ReadFlipInject(1, 4, c.bits);
  EXPECT_EQ(job.Verify(), OP_OK);
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  if (c.word < 0) {
    EXPECT_TRUE(reports.empty());
    return;
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x4);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(1, 4) + static_cast<uint32_t>(c.word));
  EXPECT_TRUE(job.LogHas("Verify blk 1 page 4 sector 1 - fail Skt2 (2 bit-errors)- ErrBitsAllowedPerSector 1"));
}

// The processor names the word that breaks the limit: of errors at bytes 600 and 601 the first is
// allowed and the second reported, hence 601. The state machine reports the page itself, hence 0.
// With errors at bytes 100 and 600, each sector has one and both pass.
INSTANTIATE_TEST_SUITE_P(Paths, SectorAllowance,
                         ::testing::Values(SectorCase{"SharedOneSector", false, {600 * 8, 600 * 8 + 1}, 0},
                                           SectorCase{"PerSocketOneSector", true, {600 * 8, 601 * 8}, 601},
                                           SectorCase{"SharedTwoSectors", false, {100 * 8, 600 * 8}, -1},
                                           SectorCase{"PerSocketTwoSectors", true, {100 * 8, 600 * 8}, -1},
                                           // Spare bytes 2064-2079 belong to sector 1 in this structure.
                                           SectorCase{
                                               "PerSocketSpareInItsSector", true, {600 * 8, 2064 * 8 + 2}, 2064}),
                         [](const ::testing::TestParamInfo<SectorCase>& i) { return std::string(i.param.name); });

// Under "continue" a failed page is reported once, at its own address: a
// socket left out of the per-socket page after it never programmed that
// page and still shows its own failed status.
struct PartialCase {
  const char* name;
  Fpga fpga;
  std::pair<uint32_t, uint32_t> failing;  // (block, page) DUT `failDut` fails
  unsigned failDut;
  std::pair<uint32_t, uint32_t> partial;  // per-socket page without DUT 2
};

void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.name; }

class PartialPage : public ::testing::TestWithParam<PartialCase> {};

// There are no bad blocks, so logical and physical numbers agree and the failing page can be
// injected and expected under the same block. The per-socket page leaves out DUT 2 in each case,
// whichever DUT fails.
TEST_P(PartialPage, FailedPageIsReportedOnceAtItsAddress) {
  const PartialCase& c = GetParam();
  SchemeJob job(c.fpga);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  std::vector<uint8_t> own(kPageBytes, 0x3C);
  job.Nand(c.failDut).ProgramFailInject(c.failing.first, static_cast<int>(c.failing.second));
  job.Start(MakeImage(3, 17), [&](TestScheme& s) {
    s.perSocket[c.partial] = {own.data(), own.data(), nullptr, own.data()};
  });
  EXPECT_EQ(job.Program(), OP_OK);
  const uint32_t at = StdNand::DeviceAddrCompute(c.failing.first, c.failing.second);
  const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask & 0xF, 1u << c.failDut);
  EXPECT_EQ(reports[0].address, at);
  EXPECT_EQ(theLM_Phapi.m_sktFail[c.failDut].address, at);
  EXPECT_FALSE(job.Nand(2).PageStored(c.partial.first, c.partial.second)) << "DUT 2 was left out";
}

// In most cases DUT 2 fails a page and is then left out of the next one, so its old FAIL status
// must not be charged to that next page. Pages 62 and 63 place this at a block boundary and at the
// end of the job. In the two "ThatFails" cases DUT 1 fails the per-socket page itself.
INSTANTIATE_TEST_SUITE_P(Continue, PartialPage,
                         ::testing::Values(PartialCase{"CpuAfterAFailedPage", Fpga::kStandard, {1, 4}, 2, {1, 5}},
                                           PartialCase{"CpuThatFails", Fpga::kStandard, {1, 5}, 1, {1, 5}},
                                           PartialCase{"CpuLastOfABlock", Fpga::kStandard, {1, 62}, 2, {1, 63}},
                                           PartialCase{"CpuLastOfTheJob", Fpga::kStandard, {2, 62}, 2, {2, 63}},
                                           PartialCase{"SmAfterAFailedPage", Fpga::kAccelRecords, {1, 4}, 2, {1, 5}},
                                           PartialCase{"SmThatFails", Fpga::kAccelRecords, {1, 5}, 1, {1, 5}},
                                           PartialCase{"SmLastOfABlock", Fpga::kAccelRecords, {1, 62}, 2, {1, 63}},
                                           PartialCase{"SmLastOfTheJob", Fpga::kAccelRecords, {2, 62}, 2, {2, 63}}),
                         [](const ::testing::TestParamInfo<PartialCase>& i) { return std::string(i.param.name); });

// ---- blank check of a scheme that writes some blocks itself ----

class DisturbedBlank : public ::testing::TestWithParam<Fpga> {};

// Three bytes are planted and one may be reported. Page 0 decides for the whole block: DUT 0 has
// no data at page 0 of block 5, so its byte at page 9 goes unchecked, while DUT 2 has data there
// and is caught at page 2.
TEST_P(DisturbedBlank, OnlySocketsWithDataAreChecked) {
  SchemeJob job(GetParam());
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  std::vector<uint8_t> own(kPageBytes, 0x00);
  job.Start(MakeImage(1, 1), [&own](TestScheme& s) {
    s.disturbBlankCheck = 1;
    s.perSocket[{5, 0}] = {nullptr, own.data(), own.data(), nullptr};  // sockets 3 and 2
    s.leftOut = {{6, 0}};
  });
  job.SelectOnly(4, 4);
  const uint8_t zero = 0x00;
  job.Nand(0).RawWrite(5, 9, &zero, 100, 1);  // no data for DUT 0 in block 5: not checked
  job.Nand(3).RawWrite(6, 0, &zero, 100, 1);  // block 6 has no data at all: skipped
  job.Nand(2).RawWrite(5, 2, &zero, 100, 1);  // checked
  // Taken after Start, so that buffers the job holds anyway do not count as left over from the
  // blank check.
  const size_t live = job.Host().MemLiveCount();
  EXPECT_EQ(job.Session().BlankCheck(), OP_OK);  // the host went on
  const auto reports = job.Reports(AlgorithmTypes::BLANK_CHECK);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x4);
  EXPECT_EQ(job.Rig().Board().ActiveMask(), 0xF);
  EXPECT_EQ(job.Host().MemLiveCount(), live) << "the pseudo window is released";
  EXPECT_EQ(job.Rig().Faults(), "");
  // The processor names the failing word, 100 here; the state machine gives the start of the page.
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(5, 2) + (GetParam() == Fpga::kStandard ? 100 : 0));
}

INSTANTIATE_TEST_SUITE_P(Paths, DisturbedBlank, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

// ---- sockets the scheme has no block for ----

class NoBlock : public ::testing::TestWithParam<Fpga> {};

// Runs erase, blank check, program, verify and read in turn with DUT 2 lacking logical block 1.
// The stop policy turns a single wrong report into a failed call.
TEST_P(NoBlock, SocketWithoutTheBlockIsLeftOutOfEveryOperation) {
  SchemeJob job(GetParam());
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  std::vector<uint8_t> old(kPageBytes, 0x3C);
  job.Nand(2).RawWrite(1, 5, old.data());  // what DUT 2's block 1 holds must stay
  job.Start(MakeImage(3, 9), [](TestScheme& s) {
    s.physOf[{1, 2}] = kNoBlock;
    s.bbmErase = 1;
  });
  job.SelectOnly(0, 3);
  // SelectOnly is followed by a separate set-up of the erase map: blocks 0 to 2 are selected and
  // the others cleared, and the commit after the loop puts the staged changes into effect.
  for (uint32_t b = 0; b < sim::SimHost::kBlocks; ++b) job.Host().SectorSelectSet(SECTOR_MAP_ERASE, b, b < 3 ? 1 : 0);
  job.Host().SectorMapCommit();
  EXPECT_EQ(job.Session().Erase(), OP_OK);
  // DUT 2's block 1 still holds the 0x3C page, so this passes only if that socket really is left
  // out of the block.
  EXPECT_EQ(job.Session().BlankCheck(), OP_OK);
  EXPECT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  EXPECT_EQ(job.Rig().Board().ActiveMask(), 0xF) << "back on after the block";

  job.Rig().Board().ReadDutSet(2);
  const uint64_t reads = job.Nand(2).Counters().pageReads;
  // The filler 0x5A is neither erased data nor expected to match the image, so a block that Read
  // failed to fill stands out from one it filled with 0xFF.
  std::vector<uint8_t> back(job.Image().size(), 0x5A);
  ImagePageInfo w = nanddrv::MakeWindow(back.data(), back.size(), 0, 0, 3);
  job.Host().HostOpSet(HOST_OP_READ);
  EXPECT_EQ(job.Session().Read(w), OP_OK);
  // Two blocks of 64 pages make 128 reads; a read of block 1 would raise the count even if its
  // data were thrown away.
  EXPECT_EQ(job.Nand(2).Counters().pageReads - reads, 2u * kPages) << "blocks 0 and 2 only";
  std::vector<uint8_t> want = job.Image();
  std::fill(PagePtr(want, 1, 0), PagePtr(want, 2, 0), 0xFF);
  EXPECT_TRUE(back == want) << "block 1 reads as erased, the others as programmed";

  for (const auto& op : job.Nand(2).Ops()) EXPECT_NE(op.row / kPages, 1u) << "DUT 2 block 1 was written or erased";
  EXPECT_EQ(job.Nand(2).RawPage(1, 5), old);
  EXPECT_FALSE(job.Nand(2).PageStored(1, 4));
  job.End();
  // Mask 0xB covers DUTs 0, 1 and 3. DUT 2 lacks a block of the image and is compared by the loop
  // below, block by block.
  EXPECT_EQ(job.ArrayMismatch(0xB), "");
  for (uint32_t b : {0u, 2u}) {
    for (uint32_t p = 0; p < kPages; ++p) {
      const std::vector<uint8_t> got = job.Nand(2).RawPage(b, p);
      ASSERT_TRUE(std::equal(got.begin(), got.end(), PagePtr(job.Image(), b, p))) << b << " " << p;
    }
  }
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Out of range stays out of range: a block past the device, and "no block"
// on a socket the scheme still hands a page of it.
TEST_P(NoBlock, BlocksOutsideTheDeviceRaiseTheRangeError) {
  struct Case {
    const char* name;
    uint32_t phys;
    TestScheme::Hand hand;
  };
  const Case cases[] = {
      {"past the device", 4096, TestScheme::Hand::kNone},
      {"no block but its own page", kNoBlock, TestScheme::Hand::kOwnPage},
      {"no block but shared data", kNoBlock, TestScheme::Hand::kShared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeJob job(GetParam());
    job.Start(MakeImage(3, 9), [&c](TestScheme& s) {
      s.physOf[{1, 2}] = c.phys;
      s.handToNoBlock = c.hand;
    });
    // The default policy is kept because the error is raised by the engine itself, not by a
    // mismatch. Block 0 may be written before it; the check below allows DUT 2 nothing from block
    // 1 on.
    EXPECT_EQ(testsupport::HostErrorOf([&] { job.Program(); }).code, 40u);
    for (const auto& op : job.Nand(2).Ops()) EXPECT_LT(op.row / kPages, 1u) << "DUT 2 written at block 1 or later";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, NoBlock, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

// ---- block budget ----

TEST(BlockBudget, SecondPageOverTheBlocksBudgetFails) {
  SchemeJob job(Fpga::kAccelRecords);
  job.Set("Error bits allowed in one page", 4);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  job.Start(MakeImage(2, 3), [](TestScheme& s) { s.blockBudget = 5; });
  ASSERT_EQ(job.Program(), OP_OK);
  job.Nand(2).ReadFlipInject(1, 2, 3, 80);
  job.Nand(2).ReadFlipInject(1, 9, 3, 80);
  EXPECT_EQ(job.Verify(), OP_VERIFY_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(1, 9));
  EXPECT_TRUE(job.LogHas("Verify blk 1 page 9 - fail Skt2 (3 bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #2"));
  EXPECT_EQ(job.Engine().m_pdwErrorBitsAllowLeftInBlock[2], 0u);
}

TEST(BlockBudget, RefusedWithoutTheStateMachine) {
  SchemeJob job(Fpga::kStandard);
  job.Start(MakeImage(1, 3), [](TestScheme& s) { s.blockBudget = 5; });
  // Programming works with a budget set, because it is Verify that refuses it when there is no
  // state machine to do the compare.
  ASSERT_EQ(job.Program(), OP_OK);
  try {
    job.Verify();
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "TotallyErrorBitsAllowedInBlock not supported on standard FPGA");
  }
}

}  // namespace
}  // namespace paths_test
