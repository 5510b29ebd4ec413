// Scheme 220 through the engine on the stand-ins: four sockets with different factory
// bad blocks program and verify; the tables are decoded from the parts' arrays; a
// second job on those parts with one fresh part takes the tables over.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/controller/later_reader.h"
#include "tests/controller/nfc_reader.h"
#include "tests/engine_paths/paths_fixture.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kBlockBytes;
using paths_test::MakeImage;
using paths_test::PagePtr;

constexpr uint32_t kNo = 0xFFFFFFFFu;
constexpr uint32_t kN = sim::SimHost::kBlocks;

void SetTable(Job& job) {
  job.Set("Bad block handling type", 220);
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    job.Set(k + " Start", n == 0 ? 0 : n == 1 ? 10 : kNo);
    job.Set(k + " End", n == 0 ? 9 : n == 1 ? kN - 1 : kNo);
    job.Set(k + " Length", n == 0 ? 6 : n == 1 ? 4 : 0);
  }
}

// Programs and verifies image blocks 0 .. 5 and the four top blocks.
int RunPass(Job& job, std::vector<uint8_t>& low, std::vector<uint8_t>& top, bool program) {
  job.Host().HostOpSet(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
  for (const auto& [buf, first] : {std::pair<std::vector<uint8_t>*, uint32_t>{&low, 0}, {&top, kN - 4}}) {
    ImagePageInfo w = nanddrv::MakeWindow(buf->data(), buf->size(), uint64_t{first} * kBlockBytes, first,
                                          static_cast<uint32_t>(buf->size() / kBlockBytes));
    const int r = program ? job.Session().Program(w) : job.Session().Verify(w);
    if (r != OP_OK) return r;
  }
  return OP_OK;
}

TEST(NfcBbtEngine, TablesOnTheTopGoodBlocksThenReadBackWithAFreshPart) {
  // DUT 0: E bad; DUT 1: E and E - 1; DUT 2: a bad data block; DUT 3: none.
  const std::vector<uint32_t> bad[4] = {{kN - 1}, {kN - 2, kN - 1}, {3}, {}};
  std::vector<std::vector<uint8_t>> tablePages[4];
  {
    Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
    SetTable(job);
    job.StartSized(uint64_t{kN} * kBlockBytes);
    std::vector<uint8_t> low = MakeImage(10, 220), top = MakeImage(4, 221);
    ASSERT_EQ(RunPass(job, low, top, true), OP_OK);
    ASSERT_EQ(RunPass(job, low, top, false), OP_OK);
    EXPECT_TRUE(job.Host().MisCompares().empty());
    const uint32_t mainAt[4] = {kN - 2, kN - 3, kN - 1, kN - 1};
    for (unsigned d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const uint32_t blk = mainAt[d] - copy;
        const std::vector<uint8_t> page = job.Nand(d).RawPage(blk, 0);
        const nfcreader::Table t = nfcreader::Read(page.data(), kN);
        EXPECT_EQ(t.pattern, copy == 0 ? "Bbt0" : "1tbB") << blk;
        EXPECT_TRUE(t.coded);
        EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end()));
        EXPECT_EQ(job.Nand(d).ProgramCount(blk, 0), 1u) << blk;
        // The mirror's other pages hold the image of its logical block (the main
        // block is pre-programmed from the host's image, erased here).
        if (copy == 1) {
          const std::vector<uint8_t> p1 = job.Nand(d).RawPage(blk, 1);
          EXPECT_TRUE(std::equal(p1.begin(), p1.end(), PagePtr(top, 2, 1)));
        }
        tablePages[d].push_back(page);
      }
      // Data blocks skip the socket's bad blocks.
      for (uint32_t log = 0; log < 6; ++log) {
        const uint32_t phys = d == 2 && log >= 3 ? log + 1 : log;
        const std::vector<uint8_t> got = job.Nand(d).RawPage(phys, 7);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(low, log, 7))) << log;
      }
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }

  // The same parts again, without factory marks, and a fresh part on DUT 3: the tables
  // give the bad blocks; DUT 3 is failed as mixed.
  Job job(Fpga::kAccelRecords);
  SetTable(job);
  job.Set("bad block detection", 1);
  const uint32_t mainAt[3] = {kN - 2, kN - 3, kN - 1};
  for (unsigned d = 0; d < 3; ++d) {
    job.Nand(d).RawWrite(mainAt[d], 0, tablePages[d][0].data());
    job.Nand(d).RawWrite(mainAt[d] - 1, 0, tablePages[d][1].data());
  }
  job.StartSized(uint64_t{kN} * kBlockBytes);
  const auto reports = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x8);
  EXPECT_EQ(reports[0].address, 0x4242u);
  const std::vector<std::string> log = job.Host().EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt4 bad blocks= < 1> 4095,"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt2 bad blocks= < 1> 3,"), log.end());
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.rfind("Fresh and Reprogram devices are mixed", 0) == 0; }),
            log.end());
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Scheme 289 through the engine: the table on each socket's two topmost good blocks,
// decoded from the parts with its chunk codes; the data blocks skip per socket.
TEST(NfcBbtEngine, XilinxTablesOnEverySocketDecodeToItsBadBlocks) {
  const std::vector<uint32_t> bad[4] = {{kN - 1}, {kN - 2, kN - 1}, {3, 2047}, {}};
  Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
  SetTable(job);
  job.Set("Bad block handling type", 289);
  job.StartSized(uint64_t{kN} * kBlockBytes);
  std::vector<uint8_t> low = MakeImage(10, 289), top = MakeImage(4, 290);
  ASSERT_EQ(RunPass(job, low, top, true), OP_OK);
  ASSERT_EQ(RunPass(job, low, top, false), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  const uint32_t mainAt[4] = {kN - 2, kN - 3, kN - 1, kN - 1};
  for (unsigned d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const uint32_t blk = mainAt[d] - copy;
      const std::vector<uint8_t> page = job.Nand(d).RawPage(blk, 0);
      const laterreader::Table t = laterreader::Read(page.data(), 2112, kN, laterreader::kXilinx);
      EXPECT_EQ(t.pattern, copy == 0 ? "Bbt0" : "1tbB") << blk;
      EXPECT_EQ(t.version, 0x01);
      EXPECT_TRUE(t.codesMatch);
      EXPECT_TRUE(t.restErased);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end()));
      EXPECT_EQ(job.Nand(d).ProgramCount(blk, 0), 1u) << blk;
    }
    for (uint32_t log = 0; log < 6; ++log) {
      const uint32_t phys = d == 2 && log >= 3 ? log + 1 : log;
      const std::vector<uint8_t> got = job.Nand(d).RawPage(phys, 7);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(low, log, 7))) << log;
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Scheme 184's page check: a block is bad on a socket only where page 0 reads
// non-erased at bytes 512, 517 and 2048 together.
TEST(NfcBbtEngine, UbootPageCheckWantsAllThreeMarkBytes) {
  Job job(Fpga::kAccelRecords);
  job.Set("Bad block handling type", 184);
  job.Set("bad block detection", 1);
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    job.Set(k + " Start", n == 0 ? 0 : kNo);
    job.Set(k + " End", n == 0 ? 99 : kNo);
    job.Set(k + " Length", n == 0 ? 10 : 0);
  }
  const uint8_t zero = 0;
  for (uint32_t at : {512u, 517u, 2048u}) job.Nand(1).RawWrite(7, 0, &zero, at, 1);
  job.Nand(1).RawWrite(8, 0, &zero, 2048, 1);
  job.Nand(2).RawWrite(9, 0, &zero, 512, 1);
  job.Nand(2).RawWrite(9, 0, &zero, 517, 1);
  job.StartSized(uint64_t{kN} * kBlockBytes);
  const std::vector<std::string> log = job.Host().EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt3 bad blocks= < 1> 7,"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt2 bad blocks= < 0>"), log.end());
  EXPECT_TRUE(job.Host().MisCompares().empty());
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

}  // namespace
