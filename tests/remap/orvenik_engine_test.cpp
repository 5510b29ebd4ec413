// Scheme 222 through the engine on four sockets: each part's block 0 decoded
// by the format's reader, the replacements holding their blocks' image; then
// second jobs on fresh parts carrying the first job's table pages, read back
// with "bad block detection" 1 and 2, with a blank part, and with entries
// naming block 65,535 (unused) and one past the device.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"
#include "tests/remap/orvenik_reader.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::MakeImage;
using paths_test::PagePtr;

void Settings(Job& job) {
  job.Set("Bad block handling type", 222);
  job.Set("Check BB Marker In DataFile", 0);  // page 0's check area starts 00 at the mark byte
  job.Set("Orv: Manufactory ID", 0x2C);
  job.Set("Orv: Device ID", 0xDA);
  job.Set("Orv: Number of Reserved blocks", 64);
}

bool Logged(Job& job, const std::string& line) {
  const std::vector<std::string> log = job.Host().EventLog();
  return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(OrvenikEngine, TablesInBlockZeroThenReadBackOnFreshParts) {
  const std::vector<uint32_t> bad[4] = {{10, 20}, {}, {5, 4095}, {7}};
  std::vector<std::vector<uint8_t>> tables(4);
  {
    Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
    Settings(job);
    job.Start(MakeImage(24, 222));
    ASSERT_EQ(job.Program(), OP_OK);
    ASSERT_EQ(job.Verify(), OP_OK);
    EXPECT_TRUE(job.Host().MisCompares().empty());
    const uint32_t replacement[4][2] = {{4095, 4094}, {0, 0}, {4094, 0}, {4095, 0}};  // 5: 4095 is bad, chained
    for (unsigned d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      const std::vector<uint8_t> hdr = job.Nand(d).RawPage(0, 0);
      EXPECT_EQ(orvtest::Field(&hdr[68], 2), 0xDA2Cu);
      EXPECT_EQ(orvtest::Field(&hdr[108], 2), 130048u);
      EXPECT_EQ(std::vector<uint8_t>(hdr.begin() + 2048, hdr.begin() + 2064), orvtest::CheckArea(hdr.data()));
      const std::vector<uint8_t> tbl = job.Nand(d).RawPage(0, 63);
      EXPECT_EQ(std::vector<uint8_t>(tbl.begin() + 2080, tbl.begin() + 2096), orvtest::CheckArea(&tbl[1024]));
      for (size_t k = 0; k < bad[d].size(); ++k) {
        const uint32_t v = orvtest::Field(&tbl[1024 + 4 * k], 2);
        EXPECT_EQ(v >> 16, bad[d][k]);
        EXPECT_EQ(v & 0xFFFF, 4095 - k);
        if (bad[d][k] >= 24) continue;
        const std::vector<uint8_t> got = job.Nand(d).RawPage(replacement[d][k], 7);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(job.Image(), bad[d][k], 7))) << bad[d][k];
      }
      // The unused entries of the span the read-back scans are erased, not the image's.
      for (size_t k = bad[d].size(); k < 64; ++k) EXPECT_EQ(orvtest::Field(&tbl[1024 + 4 * k], 2), 0xFFFFFFFFu) << k;
      tables[d] = tbl;
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }

  struct Case {
    const char* what;
    uint32_t detection;
    bool blank3;       // socket 1's part erased
    bool edited;       // socket 4's entry 10 made 65,535, socket 2's entry 5 made 4,096
    const char* line;  // one line the job posts
    uint8_t reported;  // sockets failed
  };
  const Case cases[] = {
      {"tables", 1, false, false, "Skt4 bad blocks= < 2> 10, 20,", 0},
      {"blank part, detection 1", 1, true, false, "BB mark style As error met\n", 0xF},
      {"blank part, detection 2", 2, true, false, "Skt4 bad blocks= < 0>", 0},
      {"entries 65,535 and 4,096", 1, false, true, "Skt4 bad blocks= < 1> 20,", 0x4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(Fpga::kAccelRecords);
    Settings(job);
    job.Set("bad block detection", c.detection);
    for (unsigned d = 0; d < 4; ++d) {
      if (c.blank3 && d == 3) continue;
      std::vector<uint8_t> page = tables[d];
      if (c.edited && (d == 0 || d == 2)) {
        page[1026] = d == 0 ? 0xFF : 0x00;
        page[1027] = d == 0 ? 0xFF : 0x10;
        const std::vector<uint8_t> area = orvtest::CheckArea(&page[1024]);
        std::copy(area.begin(), area.end(), page.begin() + 2080);
      }
      job.Nand(d).RawWrite(0, 63, page.data());
    }
    job.Start(MakeImage(24, 223));
    EXPECT_TRUE(Logged(job, c.line)) << c.line << ::testing::PrintToString(job.Host().EventLog());
    uint8_t failed = 0;
    for (const auto& r : job.Host().MisCompares()) failed = static_cast<uint8_t>(failed | r.mask);
    EXPECT_EQ(failed, c.reported);
    if (c.edited) {
      EXPECT_TRUE(Logged(job, "Table entry names block 4096 beyond the device on DUT2"));
      ASSERT_EQ(job.Reports(AlgorithmTypes::PROGRAM).size(), 1u);
      EXPECT_TRUE(Logged(job, "Skt3 bad blocks= < 0>"));
    }
    if (c.detection == 1 && !c.blank3 && !c.edited) {
      EXPECT_TRUE(Logged(job, "Skt2 bad blocks= < 2> 5, 4095,"));
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

}  // namespace
