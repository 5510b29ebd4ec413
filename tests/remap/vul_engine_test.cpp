// Scheme 300 through the engine on this part, four sockets: a bad RGT block with a
// remapped one, a bad MB block, two remapped blocks and a skipped one, a clean socket.
// Erase, program, verify; then each socket's data blocks, BBM pages and unprogrammed
// blocks read back from the parts.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"
#include "tests/remap/vul_reader.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kPageBytes;
using paths_test::kPages;
using paths_test::MakeImage;
using paths_test::PagePtr;
using Bytes = std::vector<uint8_t>;

struct Part {
  uint32_t start, end, size, id;
};
// 0 .. 3, MB 4 .. 7, IPL 8 .. 11, SO 12 .. 23, RO 24 .. 27, RGT 28 .. 35, 36 .. 47.
const Part kParts[7] = {{0, 3, 2, 1},        {4, 7, 2, 0x4D42},   {8, 11, 2, 0x4950}, {12, 23, 4, 0x534F},
                        {24, 27, 2, 0x524F}, {28, 35, 0, 0x5247}, {36, 47, 8, 7}};
constexpr uint32_t kImageBlocks = 48;

TEST(VulEngine, BbmPagesAndRemapsOnFourSockets) {
  Job job(Fpga::kAccelRecords, {28, 13}, {4}, {12, 15, 38}, {});
  job.Set("Bad block handling type", 300);
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string k = "VUL Partition " + std::to_string(n + 1);
    const Part p = n < 7 ? kParts[n] : Part{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
    job.Set(k + " Start", p.start);
    job.Set(k + " End", p.end);
    job.Set(k + " Size", p.size);
    job.Set(k + " ID", p.id);
  }
  job.Start(MakeImage(kImageBlocks, 300));
  EXPECT_TRUE(job.Host().MisCompares().empty());
  EXPECT_EQ(job.Session().Erase(), OP_OK);
  EXPECT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());

  // Physical block of each logical data block, per socket.
  const auto phys = [](unsigned dut, uint32_t log) -> uint32_t {
    if (dut == 0 && log == 13) return 29;
    if (dut == 1 && (log == 4 || log == 5)) return log + 1;
    if (dut == 2 && log == 12) return 28;
    if (dut == 2 && log == 15) return 29;
    if (dut == 2 && log >= 38) return log + 1;
    return log;
  };
  const Bytes erased(kPageBytes, 0xFF);
  std::vector<uint8_t>& image = job.Image();
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    std::vector<bool> used(kImageBlocks + 1, false);
    for (const Part& p : kParts) {
      for (uint32_t log = p.start; log < p.start + p.size; ++log) {
        const uint32_t b = phys(dut, log);
        used[b] = true;
        const bool mb = p.id == 0x4D42;
        for (uint32_t pg : {0u, 1u, kPages - 1}) {
          const Bytes got = job.Nand(dut).RawPage(b, pg);
          if (mb && pg == 0) {
            const vultest::BbmPage t = vultest::Decode(got.data());
            EXPECT_EQ(t.bbt[13], dut == 0 ? 0x01 : 0xFF);
            EXPECT_EQ(t.bbt[4], dut == 1 ? 0x00 : 0xFF);
            EXPECT_EQ(t.rgt[28], dut == 0 ? 0x0000 : dut == 2 ? 12 : 0xFFFF);
            EXPECT_EQ(t.rgt[29], dut == 0 ? 13 : dut == 2 ? 15 : 0xFFFF);
          } else if (mb) {
            EXPECT_EQ(got, erased) << "MB block " << b << " page " << pg;
          } else {
            ASSERT_TRUE(std::equal(got.begin(), got.end(), PagePtr(image, log, pg))) << "log " << log;
          }
        }
      }
    }
    // Gaps, reserves and the unused RGT blocks stay erased.
    const std::vector<uint32_t>& bad = job.Bad(dut);
    for (uint32_t b = 0; b <= kImageBlocks; ++b) {
      if (!used[b] && std::find(bad.begin(), bad.end(), b) == bad.end()) {
        EXPECT_EQ(job.Nand(dut).RawPage(b, 0), erased) << b;
      }
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

}  // namespace
