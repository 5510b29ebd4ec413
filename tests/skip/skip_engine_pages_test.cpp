// Skip schemes that leave pages out, read ranges back, zone their blocks or
// judge their own marks, run through the engine on the stand-ins with four
// sockets of different bad blocks, on the processor and state-machine paths.
#include "ecc256_reference.h"
#include "bbm/codec/HammingCodes.h"
#include "kd_bbt_reader.h"
#include "mtd_bbt_reader.h"
#include "skip_engine.h"

namespace skiptest {
namespace {

// Runs whole jobs and judges a scheme by what the simulated arrays hold afterwards, not just by
// the engine's return codes. A test gives Job the bad blocks of DUT 0 to 3, or writes marks itself
// where the scheme reads them elsewhere. Settings and such marks go in before Start, since the
// scheme is set up and lists its bad blocks there; Program, Verify or a read follow, and End
// closes the job. The expected position of a page comes from a small lambda that ArrayMismatch
// walks over, or from direct RawPage comparisons where a block is rewritten for each socket.
class SkipEngineMore : public ::testing::TestWithParam<Fpga> {};

std::string FpgaLabel(const ::testing::TestParamInfo<Fpga>& i) { return paths_test::FpgaName(i.param); }

// Reads DUT `dut` into a buffer of `blocks` blocks preset 0xFF, as a read
// job's window, and returns it.
std::vector<uint8_t> ReadDut(Job& job, unsigned dut, uint32_t blocks) {
  // The 0xFF preset lets a caller tell blocks the scheme does not read: they keep this value,
  // whatever the part holds there.
  std::vector<uint8_t> out(size_t{blocks} * kBlockBytes, 0xFF);
  // The socket is picked before the read, because the window returns the data of one DUT only.
  job.Rig().Board().ReadDutSet(dut);
  ImagePageInfo w = nanddrv::MakeWindow(out.data(), out.size(), 0, 0, blocks);
  job.Host().HostOpSet(HOST_OP_READ);
  // EXPECT rather than ASSERT, since the function returns a value; after a failed read the caller
  // still gets the buffer as far as it was filled.
  EXPECT_EQ(job.Session().Read(w), OP_OK);
  return out;
}

bool SamePage(std::vector<uint8_t>& buf, uint32_t blk, uint32_t page, const std::vector<uint8_t>& want) {
  // The length compared is that of `want`, so a full page must be passed for the spare bytes to be
  // checked too.
  return std::equal(want.begin(), want.end(), PagePtr(buf, blk, page));
}

TEST_P(SkipEngineMore, IdentityLeavesABadBlockErasedOnItsSocketOnly) {
  Job job(GetParam(), {}, {}, {7}, {2});
  job.Set("Bad block handling type", 273);
  job.Start(MakeImage(8, 273));
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  // Pages 0 and 1 hold the factory mark; the others were never written.
  for (uint32_t p = 2; p < kPages; ++p) {
    // PageStored tells a page never written from one programmed with 0xFF, which a look at its
    // bytes could not.
    EXPECT_FALSE(job.Nand(2).PageStored(7, p)) << p;
    EXPECT_FALSE(job.Nand(3).PageStored(2, p)) << p;
  }
  // No shift at all: logical block n is expected at physical block n, bad blocks before it or not.
  const auto place = [](unsigned dut, uint32_t log, uint32_t) { return Place{log, true}; };
  // Mask 0x3 takes DUT 0 and 1 only. On DUT 2 and 3 the image data of blocks 7 and 2 is on no
  // block, so the full comparison would stop there; the loop below covers their other blocks.
  EXPECT_EQ(ArrayMismatch(job, place, 0x3), "");
  // The sockets with a bad block hold every other block at its own place.
  for (const auto& [dut, skip] : {std::pair<unsigned, uint32_t>{2, 7}, {3, 2}}) {
    for (uint32_t b = 0; b < 8; ++b) {
      if (b == skip) continue;
      EXPECT_EQ(job.Nand(dut).RawPage(b, 9),
                std::vector<uint8_t>(PagePtr(job.Image(), b, 9), PagePtr(job.Image(), b, 9) + kPageBytes));
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, FixedBlockZeroPagesStayErasedAndAreReadBack) {
  Job job(GetParam(), {1}, {}, {2, 3}, {});
  job.Set("Bad block handling type", 98);
  job.Start(MakeImage(4, 98));
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  const auto place = [&job](unsigned dut, uint32_t log, uint32_t page) {
    // Pages 2 to 5 of logical block 0 must read 0xFF on every socket, while Verify above still
    // passes without a mis-compare: the scheme has to leave them out of both operations.
    return Place{SkipPhys(job.Bad(dut), log), !(log == 0 && page >= 2 && page <= 5)};
  };
  EXPECT_EQ(ArrayMismatch(job, place), "");
  // What the target writes there later is read back as it is.
  std::vector<uint8_t> later(kPageBytes, 0x3C);
  // Written straight to the array, past the engine. DUT 1 has no bad block, so logical block 0 is
  // its physical block 0.
  job.Nand(1).RawWrite(0, 4, later.data());
  std::vector<uint8_t> got = ReadDut(job, 1, 4);
  EXPECT_TRUE(SamePage(got, 0, 4, later));
  // Page 6 is the first one after the left-out range, and shows that the pages behind it are not
  // moved up on a read.
  EXPECT_TRUE(SamePage(got, 0, 6, job.Nand(1).RawPage(0, 6)));
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, ErasedLookingPagesStayErasedInProgramJobsOnly) {
  Job job(GetParam(), {}, {1}, {}, {2});
  job.Set("Bad block handling type", 139);
  std::vector<uint8_t> image = MakeImage(4, 139);
  // Main and spare bytes are both cleared, so page 7 of block 3 looks erased as a whole. Page 4 of
  // block 2 is cleared likewise and then given one other byte.
  std::fill_n(image.begin() + static_cast<long>(3 * kBlockBytes + 7 * kPageBytes), kPageBytes, 0xFF);
  std::fill_n(image.begin() + static_cast<long>(2 * kBlockBytes + 4 * kPageBytes), kPageBytes, 0xFF);
  image[2 * kBlockBytes + 5 * kPageBytes - 1] = 0x7E;  // only the last spare byte differs
  job.Start(image);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  for (unsigned dut = 0; dut < 4; ++dut) {
    // The byte comparison below cannot settle this case, as a page programmed with 0xFF reads like
    // an erased one. PageStored shows that page 7 was skipped, and that a single differing spare
    // byte is enough to have page 4 programmed.
    EXPECT_FALSE(job.Nand(dut).PageStored(SkipPhys(job.Bad(dut), 3), 7)) << dut;
    EXPECT_TRUE(job.Nand(dut).PageStored(SkipPhys(job.Bad(dut), 2), 4)) << dut;
  }
  const auto place = [&job](unsigned dut, uint32_t log, uint32_t page) {
    return Place{SkipPhys(job.Bad(dut), log), !(log == 3 && page == 7)};
  };
  EXPECT_EQ(ArrayMismatch(job, place), "");
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, ABadBlockOfZoneOneLeavesZoneZeroInPlace) {
  Job job(GetParam(), {}, {1030}, {3}, {});
  job.Set("Bad block handling type", 54);
  job.Start(MakeImage(6, 54));
  const BadBlockMgr& s = *job.Engine().m_bb_mgr_p;
  // Block 1030 lies far beyond the six image blocks, yet it has to be listed, or the translation
  // checked next would prove nothing.
  ASSERT_EQ(s.m_bad_blk_cnt[1], 1u);
  uint32_t phys[4];
  job.Engine().m_bb_mgr_p->BlockNumTranslate(1006, phys);
  // Logical 1006 belongs at physical 1030, as DUT 0 shows. That block is bad on DUT 1, which moves
  // on by one to 1031.
  EXPECT_EQ(phys[1], 1031u);
  EXPECT_EQ(phys[0], 1030u);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  const auto place = [&job](unsigned dut, uint32_t log, uint32_t) {
    // DUT 1 maps straight through despite its bad block, because 1030 affects its own zone only.
    // DUT 2 has bad block 3 inside the image, so its logical 3, 4 and 5 move to 4, 5 and 6.
    return Place{dut == 2 ? SkipPhys({3}, log) : log, true};
  };
  EXPECT_EQ(ArrayMismatch(job, place), "");
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, ReadBackMovesTheChipRangeIntoTheWindow) {
  Job job(GetParam(), {}, {102}, {}, {});
  job.Set("Bad block handling type", 140);
  job.Set("BBM RB: Move Read Blocks", 1);
  job.Set("BBM RB: Read Chip Blocks From", 100);
  job.Set("BBM RB: Total Read Blocks", 4);
  std::vector<uint8_t> chip = MakeImage(8, 140);
  for (uint32_t b = 0; b < 8; ++b) {
    for (uint32_t p = 0; p < kPages; ++p) {
      for (unsigned dut = 0; dut < 4; ++dut) {
        // The pattern lies on chip blocks 96 to 103, so pattern block 4 is chip block 100, the
        // start of the range. Block 102 of DUT 1 is left alone, since a raw write would replace
        // the factory mark that the test depends on.
        if (dut != 1 || b != 6) job.Nand(dut).RawWrite(96 + b, p, PagePtr(chip, b, p));  // keep 102's mark
      }
    }
  }
  // The job's image is made with another seed than the chip's contents, so a match further down
  // has to come from the array.
  job.Start(MakeImage(8, 1));
  EXPECT_EQ(job.Engine().m_bb_mgr_p->NumBlocksReadGet(), 4u);
  // Five blocks are asked for although the range has four, to see that the read stops at its end.
  std::vector<uint8_t> got = ReadDut(job, 0, 5);
  const std::vector<uint8_t> erased(kPageBytes, 0xFF);
  for (uint32_t p : {0u, 9u, 63u}) {
    // Image blocks 0, 1, 3 hold chip blocks 100, 101, 103; chip 102 is bad
    // on DUT 1 and so read on no socket; image block 4 is past the range.
    EXPECT_TRUE(std::equal(PagePtr(got, 0, p), PagePtr(got, 0, p) + kPageBytes, PagePtr(chip, 4, p))) << p;
    EXPECT_TRUE(std::equal(PagePtr(got, 1, p), PagePtr(got, 1, p) + kPageBytes, PagePtr(chip, 5, p))) << p;
    // DUT 0's own block 102 was given pattern data above, so the 0xFF found here is the preset of
    // ReadDut, left untouched.
    EXPECT_TRUE(SamePage(got, 2, p, erased)) << p;
    EXPECT_TRUE(std::equal(PagePtr(got, 3, p), PagePtr(got, 3, p) + kPageBytes, PagePtr(chip, 7, p))) << p;
    EXPECT_TRUE(SamePage(got, 4, p, erased)) << p;
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, MainByteMarksFindBadBlocksWithDetectionOn) {
  Job job(GetParam());
  job.Set("Bad block handling type", 290);
  job.Set("bad block detection", 1);
  const uint8_t zero = 0x00, other = 0x5A;
  // One zero byte is enough, at main byte 1024 or 1025 and in page 0 or page 1: DUT 3 has it at
  // 1025 of page 1, DUT 1 at 1024 of page 0.
  job.Nand(3).RawWrite(2, 1, &zero, 1025, 1);
  job.Nand(1).RawWrite(3, 0, &zero, 1024, 1);
  for (uint32_t p = 0; p < 2; ++p) {
    // The counter-example: 0x5A at both bytes of both pages is neither 0x00 nor erased, and block
    // 5 must still count as good.
    job.Nand(0).RawWrite(5, p, &other, 1024, 1);
    job.Nand(0).RawWrite(5, p, &other, 1025, 1);
  }
  job.Start(MakeImage(8, 290));
  const BadBlockMgr& s = *job.Engine().m_bb_mgr_p;
  EXPECT_EQ(s.m_bad_blk_cnt[0], 0u);
  ASSERT_EQ(s.m_bad_blk_cnt[1], 1u);
  EXPECT_EQ(s.m_bad_blk_list_p[1][0].bad_blk, 3u);
  EXPECT_EQ(s.m_bad_blk_cnt[2], 0u);
  ASSERT_EQ(s.m_bad_blk_cnt[3], 1u);
  EXPECT_EQ(s.m_bad_blk_list_p[3][0].bad_blk, 2u);
  ASSERT_EQ(job.Program(), OP_OK);
  // Written out here because Job was built without bad blocks, so job.Bad() knows nothing of the
  // marks set by hand.
  const std::vector<uint32_t> bad[4] = {{}, {3}, {}, {2}};
  const auto place = [&bad](unsigned dut, uint32_t log, uint32_t) { return Place{SkipPhys(bad[dut], log), true}; };
  // Mask 0xE leaves out DUT 0, whose block 5 was written with 0x5A beforehand and is used as a
  // good block.
  EXPECT_EQ(ArrayMismatch(job, place, 0xE), "");
  job.End();
}

TEST_P(SkipEngineMore, EmpFailsASocketWhoseIfbsBlockIsBad) {
  Job job(GetParam());
  job.Set("Bad block handling type", 146);
  for (uint32_t off : {0u, 1u, 5u}) {
    // Marks go to spare bytes 0, 1 and 5 of pages 0 and 1. Block 1 being bad costs DUT 2 the whole
    // socket, whereas block 4 on DUT 0 is just skipped.
    SpareMark(job, 2, 1, off, 0x00);  // IFBS block bad on DUT 2
    SpareMark(job, 0, 4, off, 0x00);  // an ordinary bad block on DUT 0
  }
  job.Start(MakeImage(8, 146));
  const std::vector<std::string> events = job.Host().EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "\tIFBS block of DUT3\tis bad\n"), events.end());
  // The failure found during set-up is reported under READ, before any program operation has run;
  // mask 0x4 is bit 2, for DUT 2.
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x4);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  const std::vector<uint32_t> bad[4] = {{4}, {}, {1}, {}};
  const auto place = [&bad](unsigned dut, uint32_t log, uint32_t) { return Place{SkipPhys(bad[dut], log), true}; };
  EXPECT_EQ(ArrayMismatch(job, place, 0xB), "");
  // Block 2 is good on the failed socket, so an empty page 9 there shows that programming left the
  // socket out altogether.
  EXPECT_FALSE(job.Nand(2).PageStored(2, 9));
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, StorageLayerCodesLandInBlockZerosSpareOnEverySocket) {
  Job job(GetParam(), {2}, {}, {1, 3}, {5});
  job.Set("Bad block handling type", 310);
  job.Start(MakeImage(6, 310));
  const std::vector<std::string> events = job.Host().EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "Disable RG as On-Chip ECC enabled.\n"), events.end());
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  // Block 0: the image's main bytes; each spare byte read by the format's
  // table (per 16-byte pair of chunks: 8 s1, 9 s0, 10 kept from 11, 11 s2 of
  // the odd chunk, 12 s0, 13 kept from 12, 14 s2, 15 s1 of the even one).
  for (unsigned dut = 0; dut < 4; ++dut) {
    for (uint32_t p : {0u, 1u, 33u, 63u}) {
      // Physical block 0 is read directly on every socket, as none of the bad block lists contains
      // it.
      const std::vector<uint8_t> got = job.Nand(dut).RawPage(0, p);
      const uint8_t* img = PagePtr(job.Image(), 0, p);
      ASSERT_TRUE(std::equal(img, img + kMain, got.begin())) << dut << " " << p;
      for (uint32_t pair = 0; pair < 4; ++pair) {
        // Each pair covers 512 main bytes and 16 spare bytes. For pair 1 the spare part starts at
        // kMain + 16, the even chunk at main byte 512 and the odd one at 768.
        const uint32_t b = kMain + 16 * pair;
        const ecc256ref::Code e = ecc256ref::Ecc256Reference(img + 512 * pair);
        const ecc256ref::Code o = ecc256ref::Ecc256Reference(img + 512 * pair + 256);
        const std::vector<uint8_t> want = {o.s1, o.s0, img[b + 11], o.s2, e.s0, img[b + 12], e.s2, e.s1};
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + b + 8, got.begin() + b + 16), want) << dut << " " << p;
        EXPECT_TRUE(std::equal(img + b, img + b + 8, got.begin() + b)) << dut << " " << p;
      }
    }
  }
  // Every other block exactly as in the image.
  const auto place = [&job](unsigned dut, uint32_t log, uint32_t) { return Place{SkipPhys(job.Bad(dut), log), true}; };
  for (unsigned dut = 0; dut < 4; ++dut) {
    for (uint32_t log = 1; log < 6; ++log) {
      const std::vector<uint8_t> got = job.Nand(dut).RawPage(place(dut, log, 0).phys, 7);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(job.Image(), log, 7))) << dut << " " << log;
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Windows of the given image parts only: blocks 0 .. low - 1 and the two
// top blocks, the rest of the sized image erased and never handed over.
int RunLowAndTop(Job& job, bool program, std::vector<uint8_t>& low, std::vector<uint8_t>& top) {
  // Both windows carry their true place in the sized image, as byte offset and as first block, so
  // the scheme sees the top blocks under their real numbers. The first result other than OP_OK
  // ends the run, and the second window is then not handed over.
  const uint32_t n = sim::SimHost::kBlocks;
  job.Host().HostOpSet(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
  for (const auto& [buf, first] : {std::pair<std::vector<uint8_t>*, uint32_t>{&low, 0}, {&top, n - 2}}) {
    ImagePageInfo w = nanddrv::MakeWindow(buf->data(), buf->size(), uint64_t{first} * kBlockBytes, first,
                                          static_cast<uint32_t>(buf->size() / kBlockBytes));
    const int r = program ? job.Session().Program(w) : job.Session().Verify(w);
    if (r != OP_OK) return r;
  }
  return OP_OK;
}

TEST_P(SkipEngineMore, MtdTablesInTheTopBlocksOfEverySocket) {
  Job job(GetParam(), {2}, {4094}, {}, {1, 3});
  job.Set("Bad block handling type", 197);
  job.Set("SMP Partition Number", 1);
  job.Set("SMP Partition 1 Start", 0);
  // Start, End and Length are in main bytes here, without the spare, and End is inclusive: a
  // partition of eight blocks holding six blocks of data. The two left over are what a socket can
  // spend on bad blocks.
  job.Set("SMP Partition 1 End", 8 * kPages * kMain - 1);
  job.Set("SMP Partition 1 Length", 6 * kPages * kMain);
  const uint32_t n = sim::SimHost::kBlocks;
  job.StartSized(uint64_t{n} * kBlockBytes);
  // Socket 3 (DUT 1) has a table block bad: failed at set-up.
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x2);
  // The image: data in blocks 0-7 and in the two top blocks, erased between.
  std::vector<uint8_t> low = MakeImage(8, 197), top = MakeImage(2, 198);
  ASSERT_EQ(RunLowAndTop(job, true, low, top), OP_OK);
  ASSERT_EQ(RunLowAndTop(job, false, low, top), OP_OK);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u);
  const std::vector<uint32_t> bad[4] = {{2}, {4094}, {}, {1, 3}};
  // DUT 1 is missing because it was failed at set-up.
  for (unsigned dut : {0u, 2u, 3u}) {
    SCOPED_TRACE(dut);
    for (const auto& [blk, pattern] : {std::pair<uint32_t, const char*>{n - 2, "1tbB"}, {n - 1, "Bbt0"}}) {
      // The tables sit at the same two physical blocks on every remaining socket, but each lists
      // that socket's own bad blocks. The two patterns are each other's reverse, which tells the
      // copies apart.
      const mtdbbt::Table t = mtdbbt::Read(job.Nand(dut).RawPage(blk, 0), n);
      EXPECT_EQ(t.bad, bad[dut]);
      EXPECT_EQ(t.pattern, pattern);
      EXPECT_TRUE(t.parityOk);
      EXPECT_TRUE(t.restErased);
      // The other pages of the table blocks hold the image.
      const std::vector<uint8_t> p5 = job.Nand(dut).RawPage(blk, 5);
      EXPECT_TRUE(std::equal(p5.begin(), p5.end(), PagePtr(top, blk - (n - 2), 5)));
    }
    for (uint32_t log = 0; log < 6; ++log) {
      // DUT 3 is the tightest case: with blocks 1 and 3 bad, logical 0 to 5 land on 0, 2, 4, 5, 6
      // and 7 and fill the partition exactly.
      const std::vector<uint8_t> got = job.Nand(dut).RawPage(SkipPhys(bad[dut], log), 9);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(low, log, 9))) << log;
    }
    // Logical 6 and 7 lie outside the partition's programmed length.
    EXPECT_FALSE(job.Nand(dut).PageStored(SkipPhys(bad[dut], 6), 9));
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, HeaderedTablesInEachSocketsTopGoodBlocks) {
  // The scheme reads factory marks at spare byte 48.
  Job job(GetParam());
  const std::vector<uint32_t> bad[4] = {{2}, {4095}, {}, {1, 3}};
  for (unsigned dut = 0; dut < 4; ++dut) {
    for (uint32_t b : bad[dut]) SpareMark(job, dut, b, 48, 0x00);
  }
  job.Set("Bad block handling type", 227);
  job.Set("Hardware ECC", 0);
  const uint32_t n = sim::SimHost::kBlocks;
  job.StartSized(uint64_t{n} * kBlockBytes);
  std::vector<uint8_t> low = MakeImage(8, 227), top = MakeImage(2, 228);
  for (std::vector<uint8_t>* img : {&low, &top}) {
    // This scheme takes spare byte 48 for the bad block mark, so the image carries 0xFF there
    // instead of pattern data.
    for (size_t pg = 0; pg < img->size() / kPageBytes; ++pg) (*img)[pg * kPageBytes + kMain + 48] = 0xFF;
  }
  ASSERT_EQ(RunLowAndTop(job, true, low, top), OP_OK);
  ASSERT_EQ(RunLowAndTop(job, false, low, top), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    // The tables follow the good blocks: DUT 1 has its last block bad, so its first copy is at n -
    // 2 and the second at n - 3. The others use n - 1 and n - 2.
    const uint32_t mainAt = dut == 1 ? n - 2 : n - 1;
    for (const auto& [blk, copy] : {std::pair<uint32_t, uint32_t>{mainAt, 0}, {mainAt - 1, 1}}) {
      const kdbbt::KdTable t = kdbbt::ReadKd(job.Nand(dut).RawPage(blk, 0), job.Nand(dut).RawPage(blk, 1));
      // The length is given because the name ends in a zero byte, which a plain literal would
      // drop.
      EXPECT_EQ(t.name, std::string("BBT\0", 4));
      EXPECT_EQ(t.copy, copy);
      EXPECT_EQ(t.count, bad[dut].size());
      EXPECT_EQ(t.bad, bad[dut]);
      const std::vector<uint8_t> map = job.Nand(dut).RawPage(blk, 1);
      for (uint32_t l = 0; l < 8; ++l) {
        uint8_t q[2];
        // One two-byte code guards 256 bytes of the map page, eight of them its 2,048 main bytes.
        // They are recomputed from the map as read off the part and compared low byte first.
        NAND_m_Ecc1Calculate(map.data() + 256 * l, q, 256);
        EXPECT_EQ(t.mapCodes[l], q[0] | q[1] << 8) << l;
      }
      // Pages 2 on hold the image of logical N - 1 (copy 0) or N - 2.
      const std::vector<uint8_t> p7 = job.Nand(dut).RawPage(blk, 7);
      // The image block follows the copy and not the physical number: on DUT 1 logical n - 1 is
      // found at physical n - 2.
      EXPECT_TRUE(std::equal(p7.begin(), p7.end(), PagePtr(top, copy == 0 ? 1 : 0, 7)));
    }
    for (uint32_t log = 0; log < 8; ++log) {
      const std::vector<uint8_t> got = job.Nand(dut).RawPage(SkipPhys(bad[dut], log), 9);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(low, log, 9))) << log;
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineMore, BlockZeroCarriesEachSocketsBadBlockList) {
  Job job(GetParam(), {}, {3, 300}, {2}, {1});
  job.Set("Bad block handling type", 101);
  job.Start(MakeImage(4, 101));
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    std::vector<uint8_t> want(PagePtr(job.Image(), 0, 0), PagePtr(job.Image(), 0, 0) + kPageBytes);
    // Only byte 41 of page 0 changes, to the socket's number of bad blocks; a socket without any
    // gets 0 there.
    want[41] = static_cast<uint8_t>(bad.size());
    EXPECT_EQ(job.Nand(dut).RawPage(0, 0), want);
    std::vector<uint8_t> list(kPageBytes, 0xFF);
    for (size_t j = 0; j < bad.size(); ++j) {
      // High byte first: DUT 1 with blocks 3 and 300 gets 00 03 01 2C, then 0xFF to the end of the
      // page, spare included. Block 300 is listed though the image has only four blocks, and DUT 0
      // with no bad block has the page all 0xFF.
      list[2 * j] = static_cast<uint8_t>(bad[j] >> 8);
      list[2 * j + 1] = static_cast<uint8_t>(bad[j]);
    }
    EXPECT_EQ(job.Nand(dut).RawPage(0, 1), list);
  }
  // Every other page is the image's.
  for (unsigned dut = 0; dut < 4; ++dut) {
    for (uint32_t log = 0; log < 4; ++log) {
      for (uint32_t p : {2u, 40u, 63u}) {
        const std::vector<uint8_t> got = job.Nand(dut).RawPage(SkipPhys(job.Bad(dut), log), p);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(job.Image(), log, p))) << dut << " " << log;
      }
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Each test runs once per path, and the label puts the path's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Paths, SkipEngineMore, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords), FpgaLabel);

}  // namespace
}  // namespace skiptest
