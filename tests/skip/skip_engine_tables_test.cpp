// Skip schemes that write a per-socket table or list into the parts, run
// through the engine on the stand-ins with four sockets of different bad
// blocks: each socket's table decoded from its array by a reader of the
// format, the image around it, and the sockets set-up fails.
#include "bbm/codec/HammingEcc6Byte.h"
#include "list_page_reference.h"
#include "mode_bbt_reader.h"
#include "st_bbt_reader.h"
#include "skip_engine.h"

namespace skiptest {
namespace {

// Parameterised on Fpga, so one set of expected array contents has to hold for both paths. The
// four brace lists after GetParam() in a Job are the bad blocks of DUT 0 to 3, and a bit in a
// report mask is a DUT number: 0x8 is DUT 3.
class SkipEngineTables : public ::testing::TestWithParam<Fpga> {};

// gtest puts this label into the test name, so it must be non-empty, unique within the suite and
// free of spaces or punctuation.
std::string FpgaLabel(const ::testing::TestParamInfo<Fpga>& i) { return paths_test::FpgaName(i.param); }

// first counts blocks from the start of the sized image. data is borrowed, so the vector must
// outlive the call and should hold whole blocks, as its size is divided by kBlockBytes.
struct Part {
  uint32_t first;
  std::vector<uint8_t>* data;
};

// Program or verify the given parts of a sized image, one window each.
int RunParts(Job& job, bool program, const std::vector<Part>& parts) {
  job.Host().HostOpSet(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
  for (const Part& p : parts) {
    ImagePageInfo w = nanddrv::MakeWindow(p.data->data(), p.data->size(), uint64_t{p.first} * kBlockBytes, p.first,
                                          static_cast<uint32_t>(p.data->size() / kBlockBytes));
    const int r = program ? job.Session().Program(w) : job.Session().Verify(w);
    // The first failing window ends the run and later parts are not touched. OP_OK does not mean
    // that every socket passed: tests with a socket failed at set-up still expect OP_OK and look
    // at Reports and MisCompares for it.
    if (r != OP_OK) return r;
  }
  return OP_OK;
}

// The n-th good block of a socket (n = 0: the first).
uint32_t NthGood(const std::vector<uint32_t>& bad, uint32_t n) { return SkipPhys(bad, n); }

// Compares the whole raw page, spare bytes included. phys is a block of the array while blk counts
// from the start of img, so a part programmed at block 4016 is compared with blk 0.
bool SameAs(Job& job, unsigned dut, uint32_t phys, uint32_t page, std::vector<uint8_t>& img, uint32_t blk) {
  const std::vector<uint8_t> got = job.Nand(dut).RawPage(phys, page);
  return std::equal(got.begin(), got.end(), PagePtr(img, blk, page));
}

// The end is exclusive: Range(100, 80) gives 100 to 179.
std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
  std::vector<uint32_t> v;
  for (uint32_t b = first; b < first + count; ++b) v.push_back(b);
  return v;
}

TEST_P(SkipEngineTables, Mode5TableInEachSocketsFirstGoodBlock) {
  Job job(GetParam(), {}, {2}, {1, 3}, {5});
  job.Set("Bad block handling type", 72);
  const uint32_t n = sim::SimHost::kBlocks;
  job.StartSized(uint64_t{n} * kBlockBytes);
  // The table block T = N - max is selected for programming and erasing.
  EXPECT_TRUE(job.Host().SectorSelectedGet(SECTOR_MAP_ERASE, 4016));
  std::vector<uint8_t> low = MakeImage(8, 72), t = MakeImage(1, 73);
  ASSERT_EQ(RunParts(job, true, {{0, &low}, {4016, &t}}), OP_OK);
  ASSERT_EQ(RunParts(job, false, {{0, &low}, {4016, &t}}), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    // The table takes good block 0, which moves the image up by one good block. With bad blocks
    // {1, 3} the table is in block 0 and image blocks 0, 1 and 2 land in 2, 4 and 5.
    const uint32_t table = NthGood(bad, 0);
    for (uint32_t p : {0u, 31u, 63u}) {
      const modebbt::ModeTable m = modebbt::ReadMode(job.Nand(dut).RawPage(table, p), true);
      EXPECT_EQ(m.tag, "NAND002GMODE5");
      // The stored count is one more than the number of bad blocks, so a socket without bad blocks
      // reads 1 and {1, 3} reads 3.
      EXPECT_EQ(m.countField, bad.size() + 1);
      EXPECT_EQ(m.bad, bad);
      EXPECT_TRUE(m.fixedBytesOk);
      EXPECT_TRUE(m.restErased);
    }
    // Image blocks one good block up; T's own image data is nowhere.
    for (uint32_t log = 0; log < 8; ++log) {
      for (uint32_t p : {0u, 40u}) EXPECT_TRUE(SameAs(job, dut, NthGood(bad, log + 1), p, low, log)) << log;
    }
    // Good blocks 1 to 8 hold the eight image blocks, so good block 9 is the first that must stay
    // unwritten. For {1, 3} that is block 11.
    EXPECT_FALSE(job.Nand(dut).PageStored(NthGood(bad, 9), 0));
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineTables, Mode4TableWithAFullImageAndASocketWithoutRoom) {
  // DUT 3 lists the maximum of 80 bad blocks: no room for the table and
  // the image's 4,016 blocks, failed at set-up alone.
  Job job(GetParam(), {}, {4}, {1, 3}, Range(100, 80));
  job.Set("Bad block handling type", 53);
  const uint32_t n = sim::SimHost::kBlocks;
  job.StartSized(uint64_t{n} * kBlockBytes);
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  // A socket failed during set-up is reported under READ, before any program or verify has run.
  // The assert on the size guards the access to setUp[0].
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x8);
  // 4,096 blocks less 80 bad ones leave 4,016, one short of the 4,016 image blocks plus the table.
  EXPECT_TRUE(job.LogHas("Not enough good blocks on Skt1: 4017 needed, 4016 good"));
  std::vector<uint8_t> low = MakeImage(8, 53), t = MakeImage(1, 54);
  ASSERT_EQ(RunParts(job, true, {{0, &low}, {4016, &t}}), OP_OK);
  ASSERT_EQ(RunParts(job, false, {{0, &low}, {4016, &t}}), OP_OK);
  // The one entry matches the one socket failed at set-up; the tests in which no socket fails
  // expect this list to be empty.
  EXPECT_EQ(job.Host().MisCompares().size(), 1u);
  for (unsigned dut = 0; dut < 3; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    const modebbt::ModeTable m = modebbt::ReadMode(job.Nand(dut).RawPage(NthGood(bad, 0), 17), false);
    EXPECT_EQ(m.tag, "NAND128MMODE4");
    EXPECT_EQ(m.countField, bad.size() + 1);
    EXPECT_EQ(m.bad, bad);
    EXPECT_TRUE(m.restErased);
    for (uint32_t log = 0; log < 8; ++log) EXPECT_TRUE(SameAs(job, dut, NthGood(bad, log + 1), 9, low, log)) << log;
  }
  // Block 0 is good on DUT 3 and would have received the table, so finding it unwritten shows that
  // programming left the failed socket out.
  EXPECT_FALSE(job.Nand(3).PageStored(0, 0));
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineTables, ListPagesInEachSocketsFirstGoodBlock) {
  struct Case {
    uint32_t id;
    uint32_t page;
  };
  // The two schemes differ in the page that holds the list and in its layout. The list replaces
  // one page inside image block 0, so unlike the mode tables it does not shift the image.
  for (const Case& c : {Case{39, 15}, Case{166, 63}}) {
    SCOPED_TRACE(c.id);
    Job job(GetParam(), {}, {1, 700}, {2}, {3, 5});
    job.Set("Bad block handling type", c.id);
    job.Start(MakeImage(4, c.id));
    ASSERT_EQ(job.Program(), OP_OK);
    ASSERT_EQ(job.Verify(), OP_OK);
    EXPECT_TRUE(job.Host().MisCompares().empty());
    for (unsigned dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      const std::vector<uint32_t>& bad = job.Bad(dut);
      // Physical block 0 can be read directly because no socket here has it in its bad list.
      const std::vector<uint8_t> p = job.Nand(dut).RawPage(0, c.page);
      std::vector<uint32_t> listed;
      if (c.id == 39) {
        EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 4), (std::vector<uint8_t>{0xCE, 0xFA, 0xAD, 0xBA}));
        // A 32-bit count at byte 4 is followed by 32-bit entries from byte 8 and an end word right
        // behind the last one. For {1, 700} the entries are at 8 and 12 and the end word at 16.
        for (uint32_t j = 0; j < listref::Le32(p, 4); ++j) listed.push_back(listref::Le32(p, 8 + 4 * j));
        EXPECT_EQ(listref::Le32(p, 8 + 4 * listed.size()), 0xCAFEDEAFu);
        // The CRC covers the main area only and is stored from the second spare byte, so it is
        // read at an odd offset.
        EXPECT_EQ(listref::Le32(p, kMain + 1), listref::Crc(p.data(), kMain));
      } else {
        EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 4), (std::vector<uint8_t>{0x42, 0x23, 0x1A, 0xBB}));
        // Here the count at byte 8 and the entries from byte 10 are 16-bit, low byte first: 700 is
        // 0x02BC and is stored as BC 02.
        for (uint32_t j = 0; j < static_cast<uint32_t>(p[8] | p[9] << 8); ++j)
          listed.push_back(static_cast<uint32_t>(p[10 + 2 * j] | p[11 + 2 * j] << 8));
        // The check word at byte 4 covers the main area from byte 8 on, leaving out the signature
        // and itself.
        EXPECT_EQ(listref::Le32(p, 4), listref::Check(p.data() + 8, kMain - 8));
        EXPECT_EQ(listref::Le32(p, kMain + 4), listref::Position(p.data(), kMain));
        EXPECT_EQ(listref::Le32(p, kMain + 8), 0x78987453u);
      }
      EXPECT_EQ(listed, bad);
      // Every other page is the image's, skipping the socket's bad blocks.
      for (uint32_t log = 0; log < 4; ++log) {
        // Pages 14 and 62 are the direct neighbours of list pages 15 and 63, so a list written one
        // page too early would show here.
        for (uint32_t pg : {0u, 14u, 62u}) EXPECT_TRUE(SameAs(job, dut, SkipPhys(bad, log), pg, job.Image(), log));
      }
      // The same page number in the next image block must still hold image data, which proves that
      // the list replaces a page of block 0 alone.
      EXPECT_TRUE(SameAs(job, dut, SkipPhys(bad, 1), c.page, job.Image(), 1));
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

TEST_P(SkipEngineTables, BlockMapReplacesImageBlockZero) {
  Job job(GetParam(), {}, {5}, {2}, {1, 3});
  job.Set("Bad block handling type", 247);
  job.Start(MakeImage(6, 247));
  // Block 0 of the image is replaced on the way to the sockets, differently for each one, so the
  // copy checks that the shared image itself stays unchanged.
  const std::vector<uint8_t> before = job.Image();
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  EXPECT_TRUE(job.Image() == before);
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    const uint32_t at = SkipPhys(bad, 0);
    // Entries k = the socket's block of logical k, u16 big-endian, pages 0-3.
    std::vector<uint32_t> entries;
    for (uint32_t p = 0; p < 4; ++p) {
      const std::vector<uint8_t> page = job.Nand(dut).RawPage(at, p);
      for (uint32_t k = 0; k < kMain; k += 2) {
        const uint32_t v = static_cast<uint32_t>(page[k] << 8 | page[k + 1]);
        // 0xFFFF is erased space and ends the scan of this page only. A gap in an earlier page
        // would therefore shift the later entries and fail the comparison with SkipPhys below.
        if (v == 0xFFFF) break;
        entries.push_back(v);
      }
      EXPECT_TRUE(std::all_of(page.begin() + kMain, page.end(), [](uint8_t b) { return b == 0xFF; }));
    }
    // The map covers the 4,096 - 80 = 4,016 usable blocks less the socket's own bad ones: 4,014
    // for {1, 3}, whose first entries are 0, 2 and 4. The size must be right before the entries
    // are compared one by one.
    ASSERT_EQ(entries.size(), 4016u - bad.size());
    for (uint32_t k = 0; k < entries.size(); ++k) ASSERT_EQ(entries[k], SkipPhys(bad, k)) << k;
    // Pages past the map must be erased, so nothing of image block 0 is left behind it. That is
    // also why the image comparison below starts at block 1.
    for (uint32_t p = 4; p < kPages; ++p) {
      const std::vector<uint8_t> page = job.Nand(dut).RawPage(at, p);
      ASSERT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0xFF; })) << p;
    }
    for (uint32_t log = 1; log < 6; ++log) EXPECT_TRUE(SameAs(job, dut, SkipPhys(bad, log), 7, job.Image(), log));
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineTables, ReMarkBlockInTheLastBlockOfEverySocket) {
  Job job(GetParam(), {}, {7}, {4095}, {1, 3});
  job.Set("Bad block handling type", 238);
  const uint32_t n = sim::SimHost::kBlocks;
  job.StartSized(uint64_t{n} * kBlockBytes);
  // DUT 2's block N - 1 is bad: failed at set-up.
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x4);
  EXPECT_EQ(job.Session().Erase(), OP_OK);
  std::vector<uint8_t> low = MakeImage(8, 238), m = MakeImage(1, 239);
  // The marker block is built for block N - 1, while the buffer passed for block 4016 must come
  // back unchanged from both runs.
  const std::vector<uint8_t> mBefore = m;
  ASSERT_EQ(RunParts(job, true, {{0, &low}, {4016, &m}}), OP_OK);
  ASSERT_EQ(RunParts(job, false, {{0, &low}, {4016, &m}}), OP_OK);
  EXPECT_TRUE(m == mBefore);
  const char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
  std::vector<uint8_t> marker(kPageBytes, 0xFF);
  // sizeof includes the terminating zero, so the expected page has a 0x00 byte after the text
  // before the 0xFF filling starts.
  std::memcpy(marker.data(), kMark, sizeof kMark);
  marker[kMain + 48] = 0x00;
  for (unsigned dut : {0u, 1u, 3u}) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    for (uint32_t p = 0; p < kPages; ++p) {
      const std::vector<uint8_t> got = job.Nand(dut).RawPage(n - 1, p);
      if (p == 63) {
        // Page 63 is zero-filled, spare area included, with 32-bit entries high byte first: bad
        // block 7 is 00 00 00 07. Unused entries stay zero, so DUT 0, with no bad blocks, gets a
        // page of zeros.
        std::vector<uint8_t> list(kPageBytes, 0x00);
        for (size_t j = 0; j < bad.size(); ++j) {
          list[4 * j + 2] = static_cast<uint8_t>(bad[j] >> 8);
          list[4 * j + 3] = static_cast<uint8_t>(bad[j]);
        }
        EXPECT_EQ(got, list);
      } else if (p == 0 || p == 1 || p == 60 || p == 62) {
        EXPECT_EQ(got, marker) << p;
      } else {
        EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 0xFF; })) << p;
      }
    }
    for (uint32_t log = 0; log < 8; ++log) EXPECT_TRUE(SameAs(job, dut, SkipPhys(bad, log), 5, low, log)) << log;
  }
  EXPECT_FALSE(job.Nand(2).PageStored(0, 0));
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// The ST table pages of every socket's top four blocks (page 0 and 63).
using TopPages = std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>>;
// Index k of the result is block 4092 + k, which Load relies on when it writes the pages back. Two
// pages per block are enough, since the first job checks that pages 1 to 62 of its table blocks
// are unwritten.
TopPages TopOf(Job& job, unsigned dut) {
  TopPages t;
  for (uint32_t b = 4092; b < 4096; ++b) t.push_back({job.Nand(dut).RawPage(b, 0), job.Nand(dut).RawPage(b, 63)});
  return t;
}
void Load(Job& job, unsigned dut, const TopPages& t) {
  for (uint32_t k = 0; k < 4; ++k) {
    job.Nand(dut).RawWrite(4092 + k, 0, t[k].first.data());
    job.Nand(dut).RawWrite(4092 + k, 63, t[k].second.data());
  }
}

// Verify runs only after a successful program, and the first error is returned.
int StJob(Job& job, std::vector<uint8_t>& low, std::vector<uint8_t>& mirror) {
  const int r = RunParts(job, true, {{0, &low}, {4016, &mirror}});
  return r != OP_OK ? r : RunParts(job, false, {{0, &low}, {4016, &mirror}});
}

// The first job writes tables on sockets with factory-bad blocks and its top blocks are saved.
// Later jobs load these dumps into sockets without factory marks, so the bad blocks they skip can
// only come from the tables.
TEST_P(SkipEngineTables, StTablesWrittenThenReadBackByTheNextJob) {
  const uint32_t n = sim::SimHost::kBlocks;
  std::vector<uint8_t> low = MakeImage(8, 285), mirror = MakeImage(1, 286);
  std::array<TopPages, 4> dumps;
  {
    // DUT 3 lists max - 1 bad blocks: no room below its tables.
    Job job(GetParam(), {}, {4095}, {5, 4094, 4095}, Range(100, 79));
    // DUT 3 has 4,096 - 79 = 4,017 good blocks, and the main table and its mirror would leave
    // 4,015 of them.
    job.Set("Bad block handling type", 285);
    job.Set("bad block detection", 2);
    job.StartSized(uint64_t{n} * kBlockBytes);
    const auto setUp = job.Reports(AlgorithmTypes::READ);
    ASSERT_EQ(setUp.size(), 1u);
    EXPECT_EQ(setUp[0].mask, 0x8);
    ASSERT_EQ(StJob(job, low, mirror), OP_OK);
    EXPECT_TRUE(job.LogHas("PreProgram (BB-table) Block # 4095 "));
    for (unsigned dut = 0; dut < 3; ++dut) {
      SCOPED_TRACE(dut);
      const std::vector<uint32_t>& bad = job.Bad(dut);
      // The main table sits in the highest good block: 4095 on DUT 0, 4094 on DUT 1 and 4093 on
      // DUT 2, where 4094 and 4095 are bad. The mirror is in the block below, told apart by its
      // reversed signature form.
      const uint32_t main = dut == 0 ? n - 1 : dut == 1 ? n - 2 : n - 3;
      for (const auto& [blk, sig] : {std::pair<uint32_t, const char*>{main, "Bbt0"}, {main - 1, "1tbB"}}) {
        const stbbt::MapPage m = stbbt::ReadMap(job.Nand(dut).RawPage(blk, 0), n);
        EXPECT_EQ(m.bad, bad);
        EXPECT_TRUE(m.othersGood);
        EXPECT_TRUE(m.parityOk);
        EXPECT_EQ(stbbt::ReadInfo(job.Nand(dut).RawPage(blk, 63)).signature, sig);
        for (uint32_t p = 1; p < 63; ++p) EXPECT_FALSE(job.Nand(dut).PageStored(blk, p)) << blk << " " << p;
      }
      for (uint32_t log = 0; log < 8; ++log) EXPECT_TRUE(SameAs(job, dut, SkipPhys(bad, log), 3, low, log)) << log;
      dumps[dut] = TopOf(job, dut);
    }
    EXPECT_FALSE(job.Nand(3).PageStored(0, 0));
    dumps[3] = TopOf(job, 3);  // erased: DUT 3 was failed
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }

  struct Case {
    const char* name;
    std::array<int, 4> from;  // the first job's socket each part comes from, -1: a new part
    bool mirrorOnly;          // socket 0 holds only the first job's mirror (in its top block)
    uint16_t programFails;
  };
  // In the first case socket 3 carries a copy of socket 0's tables. In the second it is new, and
  // the three sockets with tables fail (mask 0x7) while the new one goes on. In the third, a lone
  // mirror does not count as a part with tables, so no socket fails.
  const Case cases[] = {
      {"all re-programmed", {0, 1, 2, 0}, false, 0},
      {"one new part", {0, 1, 2, -1}, false, 0x7},
      {"a part with only a mirror", {-1, -1, -1, -1}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No factory marks this time: what counts as bad comes from the tables.
    Job job(GetParam());
    for (unsigned dut = 0; dut < 4; ++dut) {
      // The check for -1 has to come first, as the cast would turn it into an index far outside
      // dumps.
      if (c.from[dut] >= 0) Load(job, dut, dumps[static_cast<size_t>(c.from[dut])]);
    }
    if (c.mirrorOnly) {
      // Index 2 is block 4094, where the first job left DUT 0's mirror. It is written to 4095, so
      // the top block holds a mirror and no main table exists.
      job.Nand(0).RawWrite(4095, 0, dumps[0][2].first.data());
      job.Nand(0).RawWrite(4095, 63, dumps[0][2].second.data());
    }
    job.Set("Bad block handling type", 285);
    job.Set("bad block detection", 2);
    job.StartSized(uint64_t{n} * kBlockBytes);
    if (c.programFails != 0) {
      EXPECT_TRUE(job.LogHas("BYTE 7 will to disable re-program ones\n"));
      // These failures are filed under PROGRAM although the test has not called Program yet; they
      // arise while the job starts.
      const auto failed = job.Reports(AlgorithmTypes::PROGRAM);
      ASSERT_EQ(failed.size(), 1u);
      EXPECT_EQ(failed[0].mask, c.programFails);
    } else {
      EXPECT_TRUE(job.Host().MisCompares().empty());
    }
    ASSERT_EQ(job.Session().Erase(), OP_OK);
    ASSERT_EQ(StJob(job, low, mirror), OP_OK);
    for (unsigned dut = 0; dut < 4; ++dut) {
      // The arrays of failed sockets are not checked. In the second case only DUT 3 is compared.
      if (c.programFails & (1u << dut)) continue;
      SCOPED_TRACE(dut);
      // A re-programmed part keeps the first job's bad blocks.
      const std::vector<uint32_t> first[3] = {{}, {4095}, {5, 4094, 4095}};
      const std::vector<uint32_t> bad = c.from[dut] >= 0 ? first[c.from[dut]] : std::vector<uint32_t>{};
      for (uint32_t log = 0; log < 8; ++log) EXPECT_TRUE(SameAs(job, dut, SkipPhys(bad, log), 3, low, log)) << log;
      // The block is picked by the number of bad blocks, which works only for the three lists in
      // first: none, {4095}, and {5, 4094, 4095}. Another list needs its own main block here.
      const uint32_t main = bad.empty() ? n - 1 : bad.size() == 1 ? n - 2 : n - 3;
      EXPECT_EQ(stbbt::ReadMap(job.Nand(dut).RawPage(main, 0), n).bad, bad);
      EXPECT_EQ(stbbt::ReadInfo(job.Nand(dut).RawPage(main, 63)).signature, "Bbt0");
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

TEST_P(SkipEngineTables, RelocationTableAndReplacementsOnEverySocket) {
  // DUT 2 has a bad block in the pool, DUT 3 one bad block more than the pool.
  std::vector<uint32_t> many = Range(100, 17);
  Job job(GetParam(), {}, {3, 6}, {5, 4095}, many);
  job.Set("Bad block handling type", 108);
  job.Set("MON: Number of Reserved blocks", 16);
  job.Set("Spare area", 1);
  job.Start(MakeImage(8, 108));
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x8);
  EXPECT_TRUE(job.LogHas("Found too many bad blocks: 17, on DUT1, max allowed is 16 \n"));
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u);
  // The pool is blocks 4080 to 4095 and is handed out from the top: DUT 1 moves 3 to 4095 and 6 to
  // 4094. On DUT 2 block 4095 is bad itself, so 5 goes to 4094 and 4095 is listed with 0xFFFF,
  // meaning no replacement.
  const std::vector<std::pair<uint32_t, uint32_t>> want[3] = {{}, {{3, 4095}, {6, 4094}}, {{5, 4094}, {4095, 0xFFFF}}};
  for (unsigned dut = 0; dut < 3; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint8_t> t = job.Nand(dut).RawPage(0, 63);
    EXPECT_EQ(t[0], 0x4E);
    EXPECT_EQ(t[1], 0x52);
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    // After the two signature bytes come a 16-bit count and four bytes per entry, low byte first.
    // DUT 1's first entry, 3 to 4095, reads 03 00 FF 0F.
    for (uint32_t j = 0; j < static_cast<uint32_t>(t[2] | t[3] << 8); ++j) {
      entries.push_back({static_cast<uint32_t>(t[4 + 4 * j] | t[5 + 4 * j] << 8),
                         static_cast<uint32_t>(t[6 + 4 * j] | t[7 + 4 * j] << 8)});
    }
    EXPECT_EQ(entries, want[dut]);
    // The table area has room for the whole pool: 4 + 16 * 4 = 68 bytes. Unused entries are 0xFF,
    // and from byte 68 on the page is still the image's.
    for (uint32_t k = 4 + 4 * static_cast<uint32_t>(entries.size()); k < 68; ++k) ASSERT_EQ(t[k], 0xFF) << k;
    EXPECT_TRUE(std::equal(t.begin() + 68, t.begin() + kMain, PagePtr(job.Image(), 0, 63) + 68));
    for (uint32_t k = 0; k < 4; ++k) {
      uint8_t ecc[6];
      // The table changes the first 512 bytes of the page, so the ECC must match the page as
      // written and not the image. The four codes start at spare bytes 40, 46, 52 and 58.
      ECC_Monahans_6BYTE(t.data() + 512 * k, ecc, 1);
      EXPECT_TRUE(std::equal(ecc, ecc + 6, t.begin() + kMain + 40 + 6 * k)) << k;
    }
    // Each block at its own number, a bad one at its replacement.
    for (uint32_t log = 0; log < 8; ++log) {
      uint32_t phys = log;
      for (const auto& [bad, repl] : want[dut]) {
        if (bad == log) phys = repl;
      }
      // Page 63 is left out because in block 0 it holds the table and would not match the image.
      for (uint32_t p : {0u, 30u}) EXPECT_TRUE(SameAs(job, dut, phys, p, job.Image(), log)) << log;
    }
    // The rest of the pool stays erased (a factory-bad block keeps its mark).
    for (uint32_t b = 4080; b < 4096; ++b) {
      bool used = false;
      // The marker 0xFFFF matches no block from 4080 to 4095, so it never exempts one from the
      // check.
      for (const auto& e : want[dut]) used = used || e.second == b || e.first == b;
      if (!used) {
        EXPECT_FALSE(job.Nand(dut).PageStored(b, 0)) << b;
      }
    }
  }
  EXPECT_FALSE(job.Nand(3).PageStored(0, 0));
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Scheme 236: the front six blocks relocated by 108 into its pool of five
// at the top, blocks 6 .. 4,090 a FlashFX Pro 4.1 volume of 210 whose two
// header pages carry the stamp. DUT 1: bad 3 (front) and 10 (the volume's
// block 4); DUT 2: the volume's top block and a pool block; DUT 3: six bad
// blocks, more than the pool serves.
TEST_P(SkipEngineTables, CompositeRelocatesTheFrontAndStampsTheFlashFxHeaders) {
  constexpr uint32_t kHeader = 3996;  // 6 + 4,085 - 95: the last two programmed blocks
  Job job(GetParam(), {}, {3, 10}, {4090, 4095}, Range(20, 6));
  job.Set("Bad block handling type", 236);
  job.Set("MON: Number of Reserved blocks", 5);
  job.SelectOnly(0, 16);
  std::vector<uint8_t> image = MakeImage(16, 236);
  std::vector<uint8_t> tail = MakeImage(2, 237);  // image blocks 3,996 and 3,997
  job.StartSized(uint64_t{4096} * kBlockBytes);
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x8);
  EXPECT_TRUE(job.LogHas("Found too many bad blocks: 6, on DUT1, max allowed is 5 \n"));
  const std::vector<Part> parts = {{0, &image}, {kHeader, &tail}};
  ASSERT_EQ(RunParts(job, true, parts), OP_OK);
  ASSERT_EQ(RunParts(job, false, parts), OP_OK);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u);

  const std::vector<std::pair<uint32_t, uint32_t>> table[3] = {
      {}, {{3, 4095}, {10, 4094}}, {{4090, 4094}, {4095, 0xFFFF}}};
  for (unsigned dut = 0; dut < 3; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
    // The relocation table lists every bad block of the part.
    const std::vector<uint8_t> t = job.Nand(dut).RawPage(0, 63);
    ASSERT_EQ(t[0], 0x4E);
    ASSERT_EQ(t[1], 0x52);
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (uint32_t j = 0; j < static_cast<uint32_t>(t[2] | t[3] << 8); ++j) {
      entries.push_back({static_cast<uint32_t>(t[4 + 4 * j] | t[5 + 4 * j] << 8),
                         static_cast<uint32_t>(t[6 + 4 * j] | t[7 + 4 * j] << 8)});
    }
    // DUT 1's table gives 4094 for block 10, but the data of block 10 belongs to the volume and
    // goes to a block below the header pair. The pool check at the end expects 4094 to stay
    // unwritten.
    EXPECT_EQ(entries, table[dut]);
    // The volume's header pair: the two highest adjacent good blocks of the
    // area (6 .. 4,090), its replacements the good blocks below them.
    uint32_t high = 4090;
    while (isBad(high) || isBad(high - 1)) --high;
    // On DUT 1 the headers are 4089 and 4090, so image block 10 moves to 4088. On DUT 2 block 4090
    // is bad, the pair is 4088 and 4089, and replacements would start at 4087.
    uint32_t next = high - 2;
    // Each call uses up a block by lowering next, so it must run once per bad block, in ascending
    // order of the image blocks.
    auto takeBelow = [&] {
      while (isBad(next)) --next;
      return next--;
    };
    for (uint32_t log = 0; log < 16; ++log) {
      uint32_t phys = log;
      // The constant 4095 is enough because DUT 1's block 3 is the only bad front block among the
      // sockets compared, and 4095 is good there.
      if (isBad(log)) phys = log < 6 ? 4095 : takeBelow();
      for (uint32_t p : {0u, 62u}) EXPECT_TRUE(SameAs(job, dut, phys, p, image, log)) << log << " on " << phys;
    }
    for (uint32_t copy = 0; copy < 2; ++copy) {
      // Copy 0 is in the lower block of the pair and copy 1 in the higher. Page 0 is checked only
      // for signature and stamp, as the stamp differs from the image; page 1 must be the image's.
      const std::vector<uint8_t> h = job.Nand(dut).RawPage(high - 1 + copy, 0);
      const uint8_t stamp[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
      EXPECT_TRUE(std::equal(stamp, stamp + 8, h.begin() + kMain)) << copy;
      const uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
      EXPECT_TRUE(std::equal(sig, sig + 8, h.begin())) << copy;
      EXPECT_TRUE(SameAs(job, dut, high - 1 + copy, 1, tail, copy)) << copy;
    }
    // The pool keeps only the front's replacement.
    for (uint32_t b = 4091; b < 4096; ++b) {
      // DUT 1's block 4095 is exempt because it holds front block 3, and the pool's own bad blocks
      // are left out.
      if (!(dut == 1 && b == 4095) && !isBad(b)) {
        EXPECT_FALSE(job.Nand(dut).PageStored(b, 1)) << b;
      }
    }
  }
  EXPECT_FALSE(job.Nand(3).PageStored(0, 0));
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineTables, BootCopiesOfBlockZeroInThePartitionsGoodBlocks) {
  // DUT 2 has two bad blocks in the boot partition: failed at set-up.
  Job job(GetParam(), {}, {2}, {1, 3}, {11});
  job.Set("Bad block handling type", 120);
  // The limits are in pages with an inclusive end: partition 1 is blocks 0 to 4, partition 2
  // blocks 10 to 19. A length of six blocks leaves partition 2 four blocks to absorb bad ones.
  job.Set("SMP Partition Number", 2);
  job.Set("SMP Partition 1 Start", 0);
  job.Set("SMP Partition 1 End", 5 * kPages - 1);
  job.Set("SMP Partition 1 Length", 5 * kPages);
  job.Set("SMP Partition 2 Start", 10 * kPages);
  job.Set("SMP Partition 2 End", 20 * kPages - 1);
  job.Set("SMP Partition 2 Length", 6 * kPages);
  job.Host().WorkSpaceSet(kBlockBytes);
  job.Start(MakeImage(20, 120));
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x4);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u);
  for (unsigned dut : {0u, 1u, 3u}) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    // Four copies of image block 0 on the boot partition's good blocks, the
    // fifth good block free.
    std::vector<uint32_t> good;
    for (uint32_t b = 0; b < 5; ++b) {
      if (std::find(bad.begin(), bad.end(), b) == bad.end()) good.push_back(b);
    }
    // DUT 1 has exactly four good blocks, 0, 1, 3 and 4, so all of them hold copies. DUT 2, with 1
    // and 3 bad, has three and cannot take four.
    for (uint32_t k = 0; k < 4; ++k) {
      for (uint32_t p : {0u, 33u, 63u}) EXPECT_TRUE(SameAs(job, dut, good[k], p, job.Image(), 0)) << k;
    }
    if (good.size() > 4) {
      EXPECT_FALSE(job.Nand(dut).PageStored(good[4], 0));
    }
    // The second partition's six blocks skip its bad ones; the rest free.
    uint32_t phys = 10;
    // phys ends one past the last block used, which the check for free blocks below starts from.
    // With block 11 bad on DUT 3, image blocks 10 to 15 land in 10 and 12 to 16, leaving 17 to 19
    // free.
    for (uint32_t log = 10; log < 16; ++log, ++phys) {
      while (std::find(bad.begin(), bad.end(), phys) != bad.end()) ++phys;
      EXPECT_TRUE(SameAs(job, dut, phys, 9, job.Image(), log)) << log;
    }
    for (uint32_t b = phys; b < 20; ++b) EXPECT_FALSE(job.Nand(dut).PageStored(b, 0)) << b;
    // The image has data for blocks 5 to 9, but they lie between the partitions and must not be
    // written.
    for (uint32_t b = 5; b < 10; ++b) EXPECT_FALSE(job.Nand(dut).PageStored(b, 0)) << b;
  }
  EXPECT_FALSE(job.Nand(2).PageStored(0, 0));
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngineTables, TypedPartitionsPlacedPerSocket) {
  Job job(GetParam(), {}, {101}, {1, 3}, {202, 4095});
  job.Set("Bad block handling type", 287);
  // The partition sizes count main bytes only, while the image buffers and addresses use
  // kBlockBytes.
  const uint32_t blockMain = kPages * kMain;
  const uint32_t rows[8][4] = {{0x20000000, 1, 64, 3 * kMain},
                               {0x21000000, 2, 128, 3 * kMain},
                               {0x22000000, 3, 192, 3 * kMain},
                               {0x30000000, 100, 0, 0},
                               {0x40000001, 200, 200 * 64, 5 * blockMain},
                               {0x70000000, 7, 8, 9},
                               {0xA0000000, 300, 300 * 64, 5 * blockMain},
                               {0xB0000000, 310, 310 * 64, 2 * blockMain}};
  // Values are set for all 256 entries: the eight rows, 0xFFFFFFFF as the attribute of entry 9,
  // and 0 for entries 10 to 256.
  for (uint32_t n = 1; n <= 256; ++n) {
    const std::string p = "QJ2047 Partition " + std::to_string(n) + " ";
    if (n <= 8) {
      job.Set(p + "Attribute", rows[n - 1][0]);
      job.Set(p + "StartBlk", rows[n - 1][1]);
      job.Set(p + "StartPage", rows[n - 1][2]);
      job.Set(p + "SizeByte", rows[n - 1][3]);
    } else {
      job.Set(p + "Attribute", n == 9 ? 0xFFFFFFFFu : 0u);
    }
  }
  job.Set("bootHeaderVersion", 2);
  job.Set("StartBootAddr", 0x2000);
  job.Set("ARMDSP Checksum 0 ", 0x1234);
  job.Set("MON: Number of Reserved blocks", 16);
  job.StartSized(uint64_t{sim::SimHost::kBlocks} * kBlockBytes);
  std::vector<uint8_t> boot = MakeImage(4, 287), raw = MakeImage(3, 288), rsc = MakeImage(6, 289);
  const std::vector<Part> parts = {{0, &boot}, {100, &raw}, {200, &rsc}};
  ASSERT_EQ(RunParts(job, true, parts), OP_OK);
  ASSERT_EQ(RunParts(job, false, parts), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint32_t>& bad = job.Bad(dut);
    const auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
    const std::vector<uint8_t> info = job.Nand(dut).RawPage(0, 63);
    // The raw partition needs three good blocks in a row. On DUT 1 block 101 is bad, so the whole
    // partition moves to 102 to 104 instead of skipping to 100, 102 and 103.
    const uint32_t rawStart = dut == 1 ? 102 : 100;
    EXPECT_EQ(listref::Le32(info, 400), rawStart);
    EXPECT_EQ(listref::Le32(info, 404), rawStart + 2);
    EXPECT_EQ(listref::Le32(info, 436), 200u);  // RSC 0's start block
    // The checksum 0x1234 set above is stored low byte first in the last four main bytes, followed
    // by 55 AA.
    EXPECT_EQ(std::vector<uint8_t>(info.begin() + 2044, info.begin() + 2048),
              (std::vector<uint8_t>{0x34, 0x12, 0x55, 0xAA}));
    // The information page of block 0 is repeated as page 0 of the raw partition, so the image
    // comparison of that partition uses page 9.
    EXPECT_EQ(job.Nand(dut).RawPage(rawStart, 0), info);
    for (uint32_t b = 1; b <= 3; ++b) {
      // Boot blocks keep their own numbers. A bad one just loses its copy, and the blocks after it
      // do not move up.
      if (isBad(b)) {
        EXPECT_FALSE(job.Nand(dut).PageStored(b, 5)) << b;  // no data on a bad boot block
        continue;
      }
      const std::vector<uint8_t> h = job.Nand(dut).RawPage(b, 0);
      EXPECT_EQ(listref::Le32(h, 0), 0xA1ACED00u) << b;
      EXPECT_EQ(listref::Le32(h, 12), b) << b;
      EXPECT_EQ(listref::Le32(h, 32), 0x01080840u) << b;
      // The header takes page 0 and pushes the boot data up by one, so array page 7 holds image
      // page 6.
      const std::vector<uint8_t> p7 = job.Nand(dut).RawPage(b, 7);
      EXPECT_TRUE(std::equal(p7.begin(), p7.end(), PagePtr(boot, b, 6))) << b;
    }
    for (uint32_t k = 0; k < 3; ++k) EXPECT_TRUE(SameAs(job, dut, rawStart + k, 9, raw, k)) << k;
    for (uint32_t log = 0; log < 6; ++log) {
      // SkipPhys works on numbers relative to the partition's start: bad block 202 is 2 in a
      // partition that starts at 200, so image block 2 lands in 203. DUT 3's other bad block,
      // 4095, lies outside and does not count.
      EXPECT_TRUE(SameAs(job, dut, SkipPhys(dut == 3 ? std::vector<uint32_t>{2} : std::vector<uint32_t>{}, log) + 200,
                         4, rsc, log))
          << log;
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, SkipEngineTables, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords), FpgaLabel);

}  // namespace
}  // namespace skiptest
