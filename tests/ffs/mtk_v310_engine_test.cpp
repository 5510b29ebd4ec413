// Scheme 232 (the MediaTek V310 IM file) through the engine on four sockets
// with different factory bad blocks: each part decoded from its array by
// readers of the controller's sector form, the control pages and the BCH-4
// sector code; the indicator block on the highest available block, the CBR,
// code and FS images on their positions, each FS replacement holding its home
// block's data. Then second jobs on the first job's dumps with "bad block
// detection" 1: the indicator read back in place of the factory marks, and a
// fresh part among re-marked ones.
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"
#include "tests/ffs/mtk_v310_fixture.h"
#include "tests/ffs/mtk_v310_reader.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kBlockBytes;
using paths_test::kMain;
using paths_test::kPageBytes;
using paths_test::kPages;
using paths_test::PagePtr;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kN = sim::SimHost::kBlocks;
constexpr uint32_t kD = kMain * kPages;  // data bytes per block
constexpr uint32_t kImageBlocks = 55;
constexpr uint32_t kRegion0Table = kD + 100;  // two table blocks

// The job's IM file (on the V310 fixture): header, boot and image tables and
// control information in page 0 of block 0; boot entries on logical 1-2 and
// 3-4; the CBR image on 7 (two normal blocks: four logical blocks in an area
// of six), code image 1 (mapping table in its first block) on 11-13, code
// image 2 (first block placed last) on 14-17, the B-Image on 18-19; an FS image
// of two FMD5 regions from 40: region 0 (two groups, a table of two blocks on
// 41-42, data 43-48 at home on 300-305, reserves from entry 6), region 1 (one
// group, table on 50, data 51-54 at home on 400-403, reserves from entry 4).
// Positions 0-7 are blocks 0-7, positions 8-25 blocks 100-117.
v310test::V310Layout JobLayout() {
  v310test::V310Layout l;
  l.header.bootTableOffset = 64;
  l.header.imageTableOffset = 128;
  l.header.ctrlInfoOffset = 256;
  l.boot = {{1, 2, 0, 0}, {3, 2, 0, 4}};
  l.images = {{7, 6, 0, 0}, {11, 3, 0x01, 5}, {14, 4, 0x41, 6}, {18, 2, 0x80, 0}, {40, 15, 0x04, 0}};
  for (uint32_t k = 0; k < 26; ++k) l.phyBlkIdx.push_back(k < 8 ? k : 100 + k - 8);
  testsupport::MtkFmd5RegionDesc r0{1, 2, 6, 6, kRegion0Table, {}};
  for (uint32_t e = 0; e < 16; ++e) r0.table.push_back((300 + e) << 8 | (e % 2));
  testsupport::MtkFmd5RegionDesc r1{1, 1, 4, 4, 24, {}};
  for (uint32_t e = 0; e < 10; ++e) r1.table.push_back((400 + e) << 8);
  l.regions = {{40, r0}, {49, r1}};
  return l;
}

// The full-part job's IM file (bench timing): the same boot entries and CBR
// image, code image 1 on 3,900 blocks from logical 11 over positions 0-3919
// (the blocks themselves), and one FMD5 region from 3920 (a table of two
// blocks, 80 data blocks at home on 3925-4004, reserves from entry 80).
v310test::V310Layout FullPartLayout() {
  v310test::V310Layout l = JobLayout();
  l.images = {{7, 6, 0, 0}, {11, 3900, 0x01, 0}, {3920, 83, 0x04, 0}};
  l.phyBlkIdx.clear();
  for (uint32_t k = 0; k < 3920; ++k) l.phyBlkIdx.push_back(k);
  testsupport::MtkFmd5RegionDesc r{1, 1, 80, 80, kRegion0Table, {}};
  for (uint32_t e = 0; e < 100; ++e) r.table.push_back((3925 + e) << 8);
  l.regions = {{3920, r}};
  return l;
}

// The whole image as the host hands it out. Good blocks of a valid image carry
// an erased BI (page 0, spare bytes 0-1), which the later read-back relies on.
Bytes BuildImage() {
  const v310test::V310Layout l = JobLayout();
  v310test::V310Image im(l);
  Bytes image(size_t{kImageBlocks} * kBlockBytes);
  for (uint32_t b = 0; b < kImageBlocks; ++b) v310test::V310Image::Fill(l.seed)(b, PagePtr(image, b, 0));
  for (const auto& [blk, data] : im.Image().Blocks()) std::copy(data.begin(), data.end(), PagePtr(image, blk, 0));
  for (uint32_t b = 0; b < kImageBlocks; ++b) PagePtr(image, b, 0)[kMain] = PagePtr(image, b, 0)[kMain + 1] = 0xFF;
  return image;
}

// ---- what the parts hold, through the V310 readers ----

Bytes Unsector(const Bytes& raw) { return v310test::FromSectors(raw, kMain); }
uint32_t Le16(const Bytes& p, size_t at) { return v310test::Le16(&p[at]); }

// The image's page as the part must hold it: in sector form, with the image's spare.
bool HoldsImagePage(Job& job, unsigned dut, uint32_t phys, Bytes& image, uint32_t log, uint32_t page) {
  const Bytes got = Unsector(job.Nand(dut).RawPage(phys, page));
  return std::equal(got.begin(), got.end(), PagePtr(image, log, page));
}
// A generated page: the image's page but for `changed` main bytes, its codes recomputed.
std::string GeneratedFault(Job& job, unsigned dut, uint32_t phys, Bytes& image, uint32_t log, uint32_t page,
                           const std::vector<std::pair<size_t, size_t>>& changed) {
  static const v310test::Bch4Reference bch;
  const Bytes raw = job.Nand(dut).RawPage(phys, page);
  if (!v310test::SectorsCoded(bch, raw, false)) return "sector code";
  Bytes got = Unsector(raw);
  Bytes want(PagePtr(image, log, page), PagePtr(image, log, page) + kPageBytes);
  for (const auto& [from, n] : changed) std::copy_n(want.begin() + from, n, got.begin() + from);
  for (uint32_t k = 0; k < 4; ++k) {  // the parity bytes of each sector
    for (uint32_t j = 8; j < 14; ++j) got[kMain + 16 * k + j] = want[kMain + 16 * k + j];
    got[kMain + 16 * k + 14] =
        static_cast<uint8_t>((got[kMain + 16 * k + 14] & 0xF0) | (want[kMain + 16 * k + 14] & 0x0F));
  }
  return got == want ? "" : "bytes outside the fields";
}

Bytes IndicatorPage(const std::string& pattern, uint16_t bi) {
  return v310test::IndicatorPage0(pattern, bi, kPageBytes, false);
}

// ---- the first job ----

// Socket 4 (DUT 0): the top block; socket 3: a CBR position (5) and a home of
// region 0's group 1 (305); socket 2: a position of code image 2 (108),
// region 0's highest group-0 entry (314), region 1's first home (400); socket
// 1: the B-Image's positions 21-25 (the last five), which leaves it short of positions.
const std::vector<uint32_t> kBad[4] = {{kN - 1}, {5, 305}, {108, 314, 400}, {113, 114, 115, 116, 117}};

struct Placed {
  uint32_t indicator;
  std::map<uint32_t, uint32_t> blocks;  // logical -> physical
  uint32_t code2Last;                   // code image 2's last position used
};

Placed Expected(unsigned dut) {
  Placed p{dut == 0 ? kN - 2 : kN - 1, {}, dut == 2 ? 19u : 18u};
  p.blocks = {{1, 0},    {2, 1},    {3, 2},    {4, 3},    {7, 4},    {8, 5},    {9, 6},    {10, 7},  {11, 102},
              {12, 103}, {13, 104}, {14, 110}, {15, 107}, {16, 108}, {17, 109}, {18, 113}, {19, 114}};
  for (uint32_t n = 0; n < 6; ++n) p.blocks[43 + n] = 300 + n;
  for (uint32_t n = 0; n < 4; ++n) p.blocks[51 + n] = 400 + n;
  p.blocks[41] = 314;
  p.blocks[42] = 312;
  p.blocks[50] = 409;
  if (dut == 1) {
    p.blocks[8] = 100;   // base + 1 bad: the first position from base + 4
    p.blocks[48] = 307;  // entry 7: the first available group-1 reserve
  }
  if (dut == 2) {
    p.blocks[14] = 111, p.blocks[15] = 107, p.blocks[16] = 109, p.blocks[17] = 110;
    p.blocks[41] = 312, p.blocks[42] = 310;
    p.blocks[51] = 404;  // region 1's first reserve
  }
  return p;
}

// Every programmed page of a part (factory bad blocks included), for a later job.
using Dump = std::vector<std::pair<uint32_t, Bytes>>;  // row, raw page
Dump DumpOf(Job& job, unsigned dut) {
  Dump d;
  for (uint32_t b = 0; b < kN; ++b)
    for (uint32_t p = 0; p < kPages; ++p)
      if (job.Nand(dut).PageStored(b, p)) d.emplace_back(b * kPages + p, job.Nand(dut).RawPage(b, p));
  return d;
}
void Load(Job& job, unsigned dut, const Dump& d) {
  for (const auto& [row, page] : d) job.Nand(dut).RawWrite(row / kPages, row % kPages, page.data());
}

bool Logged(Job& job, const std::string& line) {
  const std::vector<std::string> log = job.Host().EventLog();
  return std::find(log.begin(), log.end(), line) != log.end();
}

void Settings(Job& job) {
  job.Set("Bad block handling type", 232);
  // Byte 2048 of a page in sector form is main data, not the factory-mark position.
  job.Set("Check BB Marker In DataFile", 0);
  // Factory bad blocks read 00 at the indicator's BI bytes for a later read-back.
  job.Set("Fill00 to Initial BB", 1);
}

TEST(MtkV310Engine, FreshPartsThenReadBackOfTheIndicator) {
  Bytes image = BuildImage();
  Dump dumps[4];
  {
    Job job(Fpga::kAccelRecords, kBad[0], kBad[1], kBad[2], kBad[3]);
    Settings(job);
    job.Start(image);
    ASSERT_EQ(job.Program(), OP_OK);
    ASSERT_EQ(job.Verify(), OP_OK);
    const auto reports = job.Reports(AlgorithmTypes::READ);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x8);
    EXPECT_TRUE(Logged(job, "Not enough blocks on SKT 1 \n"));
    for (unsigned d = 0; d < 3; ++d) {
      SCOPED_TRACE("DUT " + std::to_string(d));
      const Placed want = Expected(d);
      // The indicator block, the same on every socket: page 0 pattern and BI, no code.
      EXPECT_EQ(job.Nand(d).RawPage(want.indicator, 0), IndicatorPage("REMARKED BLOCK", 0x1234));
      EXPECT_EQ(job.Nand(d).RawPage(want.indicator, 9), Bytes(kPageBytes, 0xFF));
      // Data pages (none of them generated) on their blocks, the image's spare kept.
      for (const auto& [log, phys] : want.blocks) {
        if (d == 1 && log == 41) continue;  // generated there: checked below
        EXPECT_TRUE(HoldsImagePage(job, d, phys, image, log, 5)) << log;
      }
      // Unprogrammed: the region header blocks' homes, the gap before the FS image.
      for (uint32_t phys : {8u, 20u, 315u}) EXPECT_EQ(job.Nand(d).ProgramCount(phys, 0), 0u) << phys;

      // BRLYT page: boot entry 1 from position 2 (page 128), the boot areas end at 256.
      const std::map<uint32_t, uint32_t>& at = want.blocks;
      EXPECT_EQ(GeneratedFault(job, d, at.at(1), image, 1, 1, {{12, 8}, {28, 8}}), "");
      auto page = [&](uint32_t log, uint32_t p) { return Unsector(job.Nand(d).RawPage(at.at(log), p)); };
      const v310test::Brlyt brlyt = v310test::ReadBrlyt(page(1, 1), 2);
      EXPECT_EQ(brlyt.regionStart, 128u);
      EXPECT_EQ(brlyt.regionEnd, 256u);
      EXPECT_EQ(brlyt.entries[0], (std::array<uint32_t, 2>{128, 256}));
      // CBR page: the first position after the boot areas.
      EXPECT_EQ(GeneratedFault(job, d, at.at(7), image, 7, 0, {{64, 4}}), "");
      EXPECT_EQ(v310test::ReadCbr(page(7, 0)), 4u);
      // List page: boot, CBR and its last index; code images 1 and 2's page ranges.
      EXPECT_EQ(GeneratedFault(job, d, at.at(7), image, 7, 2, {{20, 12}, {52, 8}, {68, 8}}), "");
      const v310test::ListPage list = v310test::ReadList(page(7, 2), 3);
      EXPECT_EQ(std::vector<uint32_t>({list.lastBoot, list.cbr, list.cbrLast}), std::vector<uint32_t>({3, 4, 9}));
      EXPECT_EQ(list.images[0], (std::array<uint32_t, 2>{640, 959}));
      EXPECT_EQ(list.images[1], (std::array<uint32_t, 2>{960, 1343}));
      // Space page: extents of code images 1 and 2, the B-Image's blocks, the sum.
      EXPECT_EQ(GeneratedFault(job, d, at.at(7), image, 7, 3, {{8, 24}, {128, 16}, {268, 4}}), "");
      const v310test::SpacePage space = v310test::ReadSpace(page(7, 3));
      EXPECT_EQ(space.extents[0], (std::array<uint32_t, 3>{10, 12, 14}));
      EXPECT_EQ(space.extents[1], (std::array<uint32_t, 3>{15, want.code2Last, 20}));
      EXPECT_EQ(space.uStart, v310test::kNo);
      EXPECT_EQ(space.uLast, v310test::kNo);
      EXPECT_EQ(space.bStart, 21u);
      EXPECT_EQ(space.bLast, 22u);
      EXPECT_TRUE(space.sumOk);
      // Code mapping tables: the positions of the blocks after each first block.
      EXPECT_EQ(GeneratedFault(job, d, at.at(11), image, 11, 0, {{0, 12}}), "");
      // The last: code image 2's first block, placed last.
      EXPECT_EQ(v310test::ReadEntries(page(11, 0), 3), std::vector<uint32_t>({11, 12, want.code2Last}));
      EXPECT_EQ(GeneratedFault(job, d, at.at(14), image, 14, 0, {{0, 16}}), "");
      EXPECT_EQ(v310test::ReadEntries(page(14, 0), 4),
                d == 2 ? std::vector<uint32_t>({15, 17, 18, 21}) : std::vector<uint32_t>({15, 16, 17, 21}));
      EXPECT_TRUE(HoldsImagePage(job, d, at.at(11), image, 11, 1));

      // FS table blocks: generated only where this socket replaced a home.
      if (d == 1) {
        // Data block 5 on entry 7: 7 / 2 at table byte 10, + 1 at T - 16 + 2 (table block 1, byte 86).
        EXPECT_EQ(GeneratedFault(job, d, 314, image, 41, 0, {{10, 2}}), "");
        EXPECT_EQ(Le16(Unsector(job.Nand(d).RawPage(314, 0)), 10), 3u);
        EXPECT_EQ(GeneratedFault(job, d, 312, image, 42, 0, {{86, 2}}), "");
        EXPECT_EQ(Le16(Unsector(job.Nand(d).RawPage(312, 0)), 86), 4u);
        EXPECT_EQ(GeneratedFault(job, d, 314, image, 41, 63, {}), "");  // the whole first block generated
        EXPECT_TRUE(HoldsImagePage(job, d, 312, image, 42, 1));         // past T: the image's
        EXPECT_TRUE(HoldsImagePage(job, d, 409, image, 50, 0));
      } else {
        EXPECT_TRUE(HoldsImagePage(job, d, at.at(41), image, 41, 0));
        EXPECT_TRUE(HoldsImagePage(job, d, at.at(42), image, 42, 0));
      }
      if (d == 2) {
        // Region 1's data block 0 on entry 4: 4 at byte 0, 5 at T - 16.
        EXPECT_EQ(GeneratedFault(job, d, 409, image, 50, 0, {{0, 2}, {8, 2}}), "");
        const Bytes t = Unsector(job.Nand(d).RawPage(409, 0));
        EXPECT_EQ(Le16(t, 0), 4u);
        EXPECT_EQ(Le16(t, 8), 5u);
      }
      // Each replacement holds its home block's data on every page.
      for (const auto& [dd, phys, log] : {std::tuple<unsigned, uint32_t, uint32_t>{1, 307, 48}, {2, 404, 51}}) {
        if (dd != d) continue;
        for (uint32_t p = 0; p < kPages; p += 21) EXPECT_TRUE(HoldsImagePage(job, d, phys, image, log, p)) << p;
      }
    }
    // The socket short of positions keeps no block: nothing written on it.
    EXPECT_EQ(job.Nand(3).StoredPages(), 2u * kBad[3].size());  // only the filled factory-mark pages
    for (unsigned d = 0; d < 4; ++d) dumps[d] = DumpOf(job, d);
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }

  // A job with its own pattern and BI value; the next object must not keep the value.
  {
    Job job(Fpga::kAccelRecords);
    Settings(job);
    job.Host().SettingSet("MTK: Rmark pattern", std::string("ABC"));
    job.Set("MTK: Rmark pattern BI", 0xABCD5678u);
    job.Start(image);
    ASSERT_EQ(job.Program(), OP_OK);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(job.Nand(d).RawPage(kN - 1, 0), IndicatorPage("ABC", 0x5678)) << d;
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }

  // The first job's parts, read back: the scheme's list (BI word not 0xFFFF)
  // in place of the factory marks. Socket 1 (short of positions, so never
  // re-marked) gets socket 4's part. A factory-mark scan would list most
  // programmed blocks (their byte 2048 is image data); a BI of 00 00 on block
  // 1 of socket 3 moves its boot block.
  {
    Job job(Fpga::kAccelRecords);
    Settings(job);
    job.Set("bad block detection", 1);
    for (unsigned d = 0; d < 4; ++d) Load(job, d, dumps[d == 3 ? 0 : d]);
    const uint8_t zeros[2] = {0, 0};
    job.Nand(1).RawWrite(1, 0, zeros, 512, 2);
    job.Start(image);
    EXPECT_TRUE(job.Host().MisCompares().empty());
    for (const char* line : {"Skt4 bad blocks= < 1> 4095,", "Skt3 bad blocks= < 3> 1, 5, 305,",
                             "Skt2 bad blocks= < 3> 108, 314, 400,", "Skt1 bad blocks= < 1> 4095,"})
      EXPECT_TRUE(Logged(job, line)) << line << ::testing::PrintToString(job.Host().EventLog());
    ASSERT_EQ(job.Session().Erase(), OP_OK);
    ASSERT_EQ(job.Program(), OP_OK);
    ASSERT_EQ(job.Verify(), OP_OK);
    EXPECT_EQ(job.Nand(1).RawPage(kN - 1, 0), IndicatorPage("REMARKED BLOCK", 0x1234));
    EXPECT_EQ(job.Nand(3).RawPage(kN - 2, 0), IndicatorPage("REMARKED BLOCK", 0x1234));
    EXPECT_TRUE(HoldsImagePage(job, 1, 2, image, 2, 5));  // logical 2 past block 1
    const v310test::Brlyt brlyt = v310test::ReadBrlyt(Unsector(job.Nand(1).RawPage(0, 1)), 2);
    EXPECT_EQ(brlyt.regionStart, 192u);
    EXPECT_EQ(brlyt.regionEnd, 320u);
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }

  // The same with socket 1's own part, fresh: the re-marked sockets are failed
  // with PROGRAM and no scan result is supplied.
  {
    Job job(Fpga::kAccelRecords);
    Settings(job);
    job.Set("bad block detection", 1);
    for (unsigned d = 0; d < 4; ++d) Load(job, d, dumps[d]);
    job.Start(image);
    EXPECT_TRUE(Logged(job, "BYTE 7 will to disable re-program ones\n"));
    const auto program = job.Reports(AlgorithmTypes::PROGRAM);
    ASSERT_EQ(program.size(), 1u);
    EXPECT_EQ(program[0].mask, 0x7);
    // No list: the engine fails the socket left with BAD_BLOCK_CHECK ("bad block detection" 1).
    EXPECT_TRUE(Logged(job, "BB mark style As error met\n"));
    const auto scan = job.Reports(AlgorithmTypes::BAD_BLOCK_CHECK);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(scan[0].mask, 0x8);
    for (const std::string& l : job.Host().EventLog()) EXPECT_EQ(l.find("bad blocks="), std::string::npos) << l;
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

// The ready job's and the full-part job's files are their layouts' pages: each
// file the first pages of a block the fixture's builder holds.
TEST(MtkV310Engine, JobFilesAreTheBuildersPages) {
  struct File {
    const char* path;
    uint32_t block;
  };
  const struct {
    v310test::V310Layout layout;
    std::vector<File> files;
  } jobs[] = {
      {JobLayout(),
       {{"schemes/232-header.bin", 0},
        {"schemes/232-cbr.bin", 7},
        {"schemes/232-region0.bin", 40},
        {"schemes/232-region1.bin", 49}}},
      {FullPartLayout(),
       {{"full_part_232-header.bin", 0}, {"schemes/232-cbr.bin", 7}, {"full_part_232-region.bin", 3920}}},
  };
  for (const auto& job : jobs) {
    v310test::V310Image im(job.layout);
    EXPECT_EQ(im.Image().Blocks().size(), job.files.size());
    for (const File& f : job.files) {
      std::ifstream in(std::string(MTK_V310_EXAMPLES) + "/" + f.path, std::ios::binary);
      const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const Bytes& block = im.Image().Blocks().at(f.block);
      ASSERT_TRUE(!file.empty() && file.size() % kPageBytes == 0 && file.size() <= block.size()) << f.path;
      EXPECT_TRUE(std::equal(file.begin(), file.end(), block.begin())) << f.path;
    }
  }
}

}  // namespace
