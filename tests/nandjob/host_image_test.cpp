// The host's whole image: a job whose data ends low on the part still gets
// the pages a scheme writes for itself high up, programmed, verified and
// read back; blocks that hold data but were never programmed are named.
#include <nlohmann/json.hpp>

#include <functional>

#include "nandjob_fixture.h"
#include "tools/nandjob/Check.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

using nlohmann::json;

// Four sockets with different bad blocks, none among the blocks the schemes
// below keep their own structures in.
const char kSockets4[] = R"({"1": {"factory_bad_blocks": [3]}, "2": {"factory_bad_blocks": [9, 2047]}, "3": {},
    "4": {"factory_bad_blocks": [1, 4050]}})";

// A scheme's ready job with its data cut to image blocks 0-15 (the image
// keeps the size the scheme lays itself out by), on kSockets4.
JobSpec SixteenBlockJob(uint32_t id, const std::vector<std::string>& ops) {
  json j = json::parse(ReadText(Example("schemes/" + std::to_string(id) + ".json")));
  json& image = j["image"];
  if (image.contains("regions"))
    image["regions"] = json::parse(R"([{"blocks": "0:15", "pattern": "random", "seed": 5}])");
  else
    image["blocks"] = std::min<uint32_t>(image["blocks"].get<uint32_t>(), 16 + 6);
  j["sockets"] = json::parse(kSockets4);
  j["operations"] = ops;
  j.erase("expect");
  return ParseJob(j.dump(), Example("schemes"));
}

// A scheme's ready job whose data file is cut to 16 blocks (the image's
// size too), on kSockets4; with `markSpare` the bad blocks also carry the
// factory mark at that spare byte, where the scheme looks for it.
JobSpec SixteenBlockFileJob(uint32_t id, const std::vector<std::string>& ops, int markSpare) {
  json j = json::parse(ReadText(Example("schemes/" + std::to_string(id) + ".json")));
  json data = json::parse(R"({"blocks": "0:15", "pattern": "random", "seed": 5})");
  const json& image = j["image"];
  if (image.contains("regions") && image["regions"][0].contains("erased_spare"))
    data["erased_spare"] = image["regions"][0]["erased_spare"];
  j["image"] = json{{"blocks", 16}, {"regions", json::array({data})}};
  j.erase("maps");  // the ready job's maps are for its own image
  json sockets = json::parse(kSockets4);
  if (markSpare >= 0) {
    for (auto& s : sockets.items())
      for (const json& b : s.value().value("factory_bad_blocks", json::array()))
        s.value()["raw"].push_back({{"block", b}, {"page", "0:1"}, {"spare", markSpare}, {"bytes", "00"}});
  }
  j["sockets"] = sockets;
  j["operations"] = ops;
  j.erase("expect");
  return ParseJob(j.dump(), Example("schemes"));
}

// One block of one socket as the dump holds it (a dump of that block alone).
class BlockDump {
 public:
  BlockDump(JobRun& run, unsigned socket, uint32_t block) {
    TempDir dir;
    const BlockRange range{block, block};
    for (const DumpFile& f : WriteDumps(run, dir.Path(), &range))
      if (f.socket == socket && !f.readBack) m_bytes = ReadBytes(f.path);
  }
  const uint8_t* Page(uint32_t page) const { return m_bytes.data() + uint64_t{page} * kPageBytes; }
  bool Has(uint32_t page, uint32_t offset, const std::string& sig) const {
    return m_bytes.size() == kBlockBytes && std::equal(sig.begin(), sig.end(), Page(page) + offset,
                                                       [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
  }

 private:
  std::vector<uint8_t> m_bytes;
};

struct Structure {
  uint32_t block;  // physical, the same on every socket of kSockets4
  uint32_t page;
  uint32_t offset;  // in the raw page
  std::string signature;
};

struct OwnCase {
  uint32_t id;
  std::vector<Structure> structures;
  // Further checks of a socket's table against its bad blocks.
  std::function<void(JobRun&, unsigned socket, const std::vector<uint32_t>& bad)> check;
  bool file16 = false;  // the data file itself ends at block 16
  int markSpare = -1;   // the factory marks' spare byte, where not byte 0
};

void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.id; }

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

// The Linux MTD table's 2-bit entry of `block`: table byte t sits at page
// byte t + 16 * (t / 512) when the map runs on over 528-byte chunks.
uint32_t MtdEntry(const uint8_t* page, uint32_t block, bool chunked) {
  const uint32_t t = block / 4;
  const uint32_t at = chunked ? t + 16 * (t / 512) : t;
  return page[at] >> (2 * (block % 4)) & 3u;
}

std::function<void(JobRun&, unsigned, const std::vector<uint32_t>&)> MtdMaps(uint32_t main, uint32_t mirror,
                                                                             bool chunked) {
  return [=](JobRun& run, unsigned socket, const std::vector<uint32_t>& bad) {
    for (uint32_t block : {main, mirror}) {
      const BlockDump d(run, socket, block);
      for (uint32_t b : {0u, 2u, 3u, 9u, 2047u, 4050u}) {
        const bool isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
        EXPECT_EQ(MtdEntry(d.Page(0), b, chunked) == 0, isBad) << "block " << block << " entry " << b;
      }
    }
  };
}

using SocketCheck = std::function<void(JobRun&, unsigned, const std::vector<uint32_t>&)>;

uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// The 2-bit entry of `block` in a map whose bytes run in chunks of `data`
// bytes, one chunk every `stride` bytes of the page (a code between).
uint32_t Map2Entry(const uint8_t* page, uint32_t block, uint32_t data, uint32_t stride) {
  const uint32_t t = block / 4;
  return page[t / data * stride + t % data] >> (2 * (block % 4)) & 3u;
}

// Each table block's map page reads `badValue` exactly for the socket's bad blocks.
SocketCheck Maps2(std::vector<uint32_t> blocks, uint32_t page, uint32_t data, uint32_t stride, uint32_t badValue = 0) {
  return [=](JobRun& run, unsigned socket, const std::vector<uint32_t>& bad) {
    for (uint32_t block : blocks) {
      const BlockDump d(run, socket, block);
      ASSERT_TRUE(d.Has(page, 0, "")) << "block " << block << " not dumped";
      for (uint32_t b : {0u, 1u, 2u, 3u, 9u, 2047u, 4050u}) {
        const bool isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
        EXPECT_EQ(Map2Entry(d.Page(page), b, data, stride) == badValue, isBad) << "block " << block << " entry " << b;
      }
    }
  };
}

// The headered two-page table: "BBT" 00, the copy index at 8 (0 in the
// highest good block), the bad-block count at 16; the map page after it.
SocketCheck Headered(uint32_t headerPage) {
  return [=](JobRun& run, unsigned socket, const std::vector<uint32_t>& bad) {
    for (uint32_t copy : {0u, 1u}) {
      const BlockDump d(run, socket, 4095 - copy);
      ASSERT_TRUE(d.Has(headerPage, 0, std::string("BBT\0", 4))) << copy;
      EXPECT_EQ(Le32(d.Page(headerPage) + 8), copy);
      EXPECT_EQ(Le32(d.Page(headerPage) + 16), bad.size()) << copy;
    }
    Maps2({4095, 4094}, headerPage + 1, 512, 512)(run, socket, bad);
  };
}

class OwnStructures : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnStructures, ASixteenBlockImageJobProgramsThemOnEverySocket) {
  const OwnCase& c = GetParam();
  const std::vector<std::string> ops = {"erase", "program", "verify"};
  JobRun run(Prepare(c.file16 ? SixteenBlockFileJob(c.id, ops, c.markSpare) : SixteenBlockJob(c.id, ops)));
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.AllPassed()) << SummaryTable(run) << ::testing::PrintToString(r.notes);
  if (c.file16) {
    ASSERT_EQ(run.ImageBlocks(), 16u);
  }
  for (unsigned n = 1; n <= kSockets; ++n) {
    SCOPED_TRACE("socket " + std::to_string(n));
    const SocketResult& s = r.sockets[n - 1];
    EXPECT_GT(s.ownPages, 0u);
    for (const Structure& st : c.structures) {
      EXPECT_TRUE(std::binary_search(s.ownBlocks.begin(), s.ownBlocks.end(), st.block)) << st.block;
      EXPECT_TRUE(BlockDump(run, n, st.block).Has(st.page, st.offset, st.signature))
          << "block " << st.block << " page " << st.page << " byte " << st.offset;
    }
    if (c.check) c.check(run, n, s.badBlocks);
  }
}

const std::string kBmp = Bytes({0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C});

INSTANTIATE_TEST_SUITE_P(
    HostImage, OwnStructures,
    ::testing::Values(
        OwnCase{76, {{4094, 0, 0, kBmp}, {4095, 0, 0, kBmp}}, nullptr},
        OwnCase{210, {{4094, 0, 0, kBmp}, {4095, 0, 0, kBmp}}, nullptr},
        // UPCB#1 in the RBA (4016 on), LPCB#1 the highest good block.
        OwnCase{77,
                {{4095, 0, 0, "LOCKPCHD"}, {4095, 0, 1024, "XSRPARTI"}},
                [](JobRun& run, unsigned socket, const std::vector<uint32_t>&) {
                  unsigned upcb = 0;
                  for (uint32_t b = 4016; b < 4095; ++b) upcb += BlockDump(run, socket, b).Has(0, 0, "ULOCKPCH");
                  EXPECT_EQ(upcb, 1u);
                }},
        // The two highest good blocks: page 3 the mask of bad blocks below
        // the pool, page 4 their list.
        OwnCase{148,
                {},
                [](JobRun& run, unsigned socket, const std::vector<uint32_t>& bad) {
                  std::vector<uint32_t> below;
                  for (uint32_t b : bad)
                    if (b < 4096 - 22) below.push_back(b);
                  for (uint32_t block : {4094u, 4095u}) {
                    const BlockDump d(run, socket, block);
                    for (uint32_t b : {0u, 1u, 3u, 9u, 2047u, 4050u}) {
                      const bool isBad = std::find(below.begin(), below.end(), b) != below.end();
                      EXPECT_EQ((d.Page(3)[b / 8] >> (b & 7) & 1u) == 0, isBad) << block << " mask bit " << b;
                    }
                    for (size_t i = 0; i <= below.size(); ++i)
                      EXPECT_EQ(Le16(d.Page(4) + 2 * i), i < below.size() ? below[i] : 0xFFFFu) << block << " " << i;
                  }
                }},
        OwnCase{184, {{4095, 0, 512, "Bbt0"}, {4094, 0, 512, "1tbB"}}, MtdMaps(4095, 4094, true)},
        OwnCase{197, {{4095, 0, 512, "Bbt0"}, {4094, 0, 512, "1tbB"}}, MtdMaps(4095, 4094, true)},
        // The pool is the top "BB: max allowed" (40) + 2 blocks; its two lowest good ones hold the maps.
        OwnCase{214,
                {{4054, 0, 0, Bytes({0x0E, 0xC7, 0xB3, 0x5D})}, {4055, 0, 0, Bytes({0x0E, 0xC7, 0xB3, 0x5D})}},
                nullptr},
        OwnCase{218, {{4094, 0, 0, Bytes({0x81, 0x7E})}, {4095, 0, 0, Bytes({0x81, 0x7E})}}, nullptr},
        OwnCase{275,
                {{1976, 0, 0, Bytes({0x81, 0x92, 0xA5, 0xA7})}, {1983, 0, 0, Bytes({0x81, 0x92, 0xA5, 0xA7})}},
                nullptr},
        OwnCase{289, {{4095, 0, 2056, "Bbt0"}, {4094, 0, 2056, "1tbB"}}, nullptr},
        OwnCase{304, {{4095, 0, 2059, "Bbt0"}, {4094, 0, 2059, "1tbB"}}, nullptr},
        // Schemes whose tables ride on the image's pages of their blocks,
        // with a data file that ends 4,000 blocks before them.
        OwnCase{72,
                {{0, 0, 0, "NAND002GMODE5"}, {0, 63, 0, "NAND002GMODE5"}},
                [](JobRun& run, unsigned socket, const std::vector<uint32_t>& bad) {
                  const BlockDump d(run, socket, 0);
                  EXPECT_EQ(Le16(d.Page(0) + 16), bad.size() + 1);
                  for (size_t i = 0; i <= bad.size(); ++i)
                    EXPECT_EQ(Le16(d.Page(0) + 20 + 2 * i), i < bad.size() ? bad[i] : 0xFFFFu) << i;
                },
                true},
        OwnCase{75, {{4095, 0, 2056, "Bbt0"}, {4094, 0, 2056, "1tbB"}}, Maps2({4095, 4094}, 0, 512, 512), true},
        OwnCase{197, {{4095, 0, 512, "Bbt0"}, {4094, 0, 512, "1tbB"}}, MtdMaps(4095, 4094, true), true},
        OwnCase{227, {}, Headered(0), true, 48},
        OwnCase{234, {{4095, 0, 512, "Bbt0"}, {4094, 0, 512, "1tbB"}}, MtdMaps(4095, 4094, true), true},
        OwnCase{238,
                {{4095, 0, 0, "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!"}},
                [](JobRun& run, unsigned socket, const std::vector<uint32_t>& bad) {
                  const BlockDump d(run, socket, 4095);
                  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(Be32(d.Page(63) + 4 * i), bad[i]) << i;
                  EXPECT_EQ(d.Page(63)[4 * bad.size()], 0x00);
                },
                true},
        OwnCase{244, {}, Headered(0), true, 48},
        OwnCase{249, {{4095, 0, 2104, "Bbt0"}, {4094, 0, 2104, "1tbB"}}, Maps2({4095, 4094}, 0, 512, 520), true},
        OwnCase{
            272, {{4095, 2, 0, std::string("BBT\0", 4)}, {4094, 2, 0, std::string("BBT\0", 4)}}, Headered(0), true, 48},
        OwnCase{285, {{4095, 63, 0, "Bbt0"}, {4094, 63, 0, "1tbB"}}, Maps2({4095, 4094}, 0, 1024, 1056), true},
        OwnCase{303, {}, Headered(0), true, 48},
        OwnCase{308, {{4095, 0, 523, "Bbt0"}, {4094, 0, 523, "1tbB"}}, Maps2({4095, 4094}, 0, 512, 540), true},
        OwnCase{313, {{4095, 0, 2056, "Bbt0"}, {4094, 0, 2056, "1tbB"}}, Maps2({4095, 4094}, 0, 512, 512, 2), true},
        // The table page is the image's (erased past the file) with the bad blocks' entries cleared.
        OwnCase{318, {}, Maps2({4095, 4094}, 0, 512, 512), true},
        OwnCase{319, {{4095, 63, 0, "Bbt0"}, {4094, 63, 0, "1tbB"}}, Maps2({4095, 4094}, 0, 1024, 1056), true},
        OwnCase{323, {{4095, 0, 2060, "Bbt0"}, {4094, 0, 2060, "1tbB"}}, Maps2({4095, 4094}, 0, 512, 512), true},
        OwnCase{335, {{4095, 63, 0, "Bbt0"}, {4094, 63, 0, "1tbB"}}, Maps2({4095, 4094}, 0, 1024, 1056), true, 48}),
    [](const ::testing::TestParamInfo<OwnCase>& i) {
      return "Id" + std::to_string(i.param.id) + (i.param.file16 ? "File16" : "");
    });

// Scheme 33 cannot write its pool-control pages on this part's page size:
// with the whole image it gets to them, and stops the job instead of passing.
TEST(HostImage, Scheme33StopsAtItsFirstPoolControlPage) {
  JobRun run(Prepare(SixteenBlockJob(33, {"erase", "program", "verify"})));
  const JobResult& r = run.Run();
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.front().code, 552u);
  EXPECT_EQ(r.errors.front().step, "program");
  for (const SocketResult& s : r.sockets) EXPECT_FALSE(s.passed) << s.socket;
}

// Scheme 53 does not select its table block itself: a 16-block file whose
// program map leaves the table block out stops instead of passing without
// the table; a map that selects it past the file gets each socket's table.
TEST(HostImage, Scheme53ProgramsItsTableOnlyWhereTheMapSelectsIt) {
  {
    JobRun run(Prepare(SixteenBlockFileJob(53, {"erase", "program", "verify"}, -1)));
    const JobResult& r = run.Run();
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.front().code, 553u);
    EXPECT_EQ(r.errors.front().text, "Block 4016, which holds the bad block table, is not selected for programming.");
    for (const SocketResult& s : r.sockets) EXPECT_FALSE(s.passed) << s.socket;
  }
  JobSpec job = SixteenBlockFileJob(53, {"erase", "program", "verify"}, -1);
  job.programMapGiven = true;
  job.programMap = {BlockRange{0, 15}, BlockRange{4016, 4016}};
  JobRun run(Prepare(std::move(job)));
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.AllPassed()) << SummaryTable(run);
  for (unsigned n = 1; n <= kSockets; ++n) {
    SCOPED_TRACE("socket " + std::to_string(n));
    const SocketResult& s = r.sockets[n - 1];
    ASSERT_FALSE(s.ownBlocks.empty());
    // The table: "NAND128MMODE4", 00, FF FF, the bad-block count + 1, 00 00,
    // then each bad block as a 16-bit little-endian number.
    const BlockDump table(run, n, s.ownBlocks.front());
    ASSERT_TRUE(table.Has(0, 0, "NAND128MMODE4"));
    const uint8_t* p = table.Page(0);
    EXPECT_EQ(p[13], 0x00);
    EXPECT_EQ(p[14], 0xFF);
    EXPECT_EQ(p[15], 0xFF);
    EXPECT_EQ(p[16], s.badBlocks.size() + 1);
    EXPECT_EQ(p[17], 0x00);
    EXPECT_EQ(p[18], 0x00);
    for (size_t i = 0; i < s.badBlocks.size(); ++i)
      EXPECT_EQ(p[19 + 2 * i] | p[20 + 2 * i] << 8, static_cast<int>(s.badBlocks[i])) << i;
  }
}

// The tables of scheme 184 lie past a 16-block file: on the data paths that
// serve its per-socket pages they are programmed, and verify compares them
// with the scheme's pages. (The streamed board refuses such pages whatever
// the image.)
class PastTheFile : public ::testing::TestWithParam<const char*> {};

class FlipAfterProgram : public Observer {
 public:
  void StepEnd(const StepResult& step) override {
    if (step.step != "program") return;
    std::vector<uint8_t> page = run->Rig().Nand(dut).RawPage(block, 0);
    page[600] ^= 0x04;
    run->Rig().Nand(dut).RawWrite(block, 0, page.data());
  }
  JobRun* run = nullptr;
  unsigned dut = 0;
  uint32_t block = 0;
};

TEST_P(PastTheFile, ASchemeSelectionIsProgrammedAndVerifiedAgainstTheSchemesPages) {
  JobSpec job = SixteenBlockJob(184, {"erase", "program", "verify"});
  job.fpgaName = GetParam();
  job.board = ParseJob(std::string(R"({"settings": {}, "fpga": ")") + GetParam() + R"(", "sockets": {"1": {}},
      "operations": ["erase"]})",
                       "")
                  .board;
  {
    JobRun run(Prepare(job));
    const JobResult& r = run.Run();
    ASSERT_TRUE(r.AllPassed()) << SummaryTable(run);
    for (const SocketResult& s : r.sockets) {
      // Page 0 of both table blocks; their other pages are blank and skipped.
      EXPECT_EQ(s.ownBlocks, (std::vector<uint32_t>{4094, 4095})) << s.socket;
      EXPECT_TRUE(BlockDump(run, s.socket, 4095).Has(0, 512, "Bbt0")) << s.socket;
    }
    // --check holds a job to a count of the scheme's own pages.
    ExpectSpec expect;
    expect.ownPages = r.sockets[0].ownPages + 1;
    const std::vector<std::string> diffs = ExpectDifferences(expect, r, 0);
    ASSERT_EQ(diffs.size(), kSockets) << ::testing::PrintToString(diffs);
    EXPECT_NE(diffs[0].find("from the scheme's own buffers, expected at least"), std::string::npos) << diffs[0];
  }
  // A table bit lost between program and verify fails that socket alone, at the table's block.
  FlipAfterProgram flip;
  flip.dut = 1;  // socket 3
  flip.block = 4095;
  JobRun run(Prepare(job), &flip);
  flip.run = &run;
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.sockets[2].failed) << SummaryTable(run);
  EXPECT_EQ(r.sockets[2].first.step, "verify");
  EXPECT_EQ(r.sockets[2].first.report, "VERIFY");
  EXPECT_EQ(r.sockets[2].first.address >> 12, 4095u);
  for (unsigned n : {1u, 2u, 4u}) EXPECT_TRUE(r.sockets[n - 1].passed) << n;
}

INSTANTIATE_TEST_SUITE_P(HostImage, PastTheFile, ::testing::Values("standard", "accelerated", "accelerated-nibbles"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string n = i.param;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// A read reaches the whole part, not just the file's blocks; the dumps of it
// keep to --blocks, or end at the last block read back holding data.
TEST(HostImage, AReadPastTheFileReadsThePartAndItsDumpsAreBounded) {
  auto run = RunJson(R"({"settings": {"Bad block handling type": 0},
      "image": {"pattern": "random", "blocks": 4, "seed": 2},
      "sockets": {"1": {"raw": [{"block": 300, "page": 2, "offset": 7, "bytes": "5A A5"}]}, "4": {}},
      "operations": ["read"]})");
  const JobResult& r = run->Result();
  ASSERT_TRUE(r.AllPassed()) << SummaryTable(*run);
  const ReadData& back = run->ReadBack(1);
  EXPECT_EQ(back.Blocks(), kBlocks);
  const std::vector<uint8_t> page = back.Page(300, 2);
  EXPECT_EQ(page[7], 0x5A);
  EXPECT_EQ(page[8], 0xA5);
  EXPECT_EQ(run->ReadBack(4).Block(300), nullptr);

  TempDir dir;
  uint32_t readBlocks[kSockets + 1] = {};
  for (const DumpFile& f : WriteDumps(*run, dir / "all", nullptr))
    if (f.readBack) readBlocks[f.socket] = f.blocks;
  EXPECT_EQ(readBlocks[1], 301u);
  EXPECT_EQ(readBlocks[4], 301u);
  const BlockRange range{300, 300};
  for (const DumpFile& f : WriteDumps(*run, dir / "one", &range)) {
    EXPECT_EQ(f.blocks, 1u) << f.path;
    EXPECT_EQ(ReadBytes(f.path).size(), kBlockBytes) << f.path;
    if (f.readBack && f.socket == 1) {
      EXPECT_EQ(ReadBytes(f.path)[2 * kPageBytes + 7], 0x5A);
    }
  }
}

// Blocks with data that neither the job's map nor the scheme selected are
// named, in the table and the report; a job that programs all its data has
// no such line.
TEST(HostImage, ImageBlocksNeverProgrammedAreNamed) {
  // Partitions 0-9 and 10-4091 of 184's ready job take 6 and 4 image blocks.
  JobRun run(Prepare(SixteenBlockJob(184, {"erase", "program"})));
  const JobResult& r = run.Run();
  ASSERT_EQ(r.unprogrammed.size(), 2u);
  EXPECT_EQ(r.unprogrammed[0].first, 6u);
  EXPECT_EQ(r.unprogrammed[0].last, 9u);
  EXPECT_EQ(r.unprogrammed[1].first, 14u);
  EXPECT_EQ(r.unprogrammed[1].last, 15u);
  EXPECT_NE(SummaryTable(run).find("warning: image blocks 6-9, 14-15 hold data but were programmed on no socket"),
            std::string::npos)
      << SummaryTable(run);
  const json report = json::parse(ReportJson(run, {}));
  EXPECT_EQ(report["unprogrammed_image_blocks"],
            json::parse(R"([{"first": 6, "last": 9}, {"first": 14, "last": 15}])"));
  EXPECT_EQ(report["sockets"][0]["own_pages"], r.sockets[0].ownPages);

  auto skip = RunJson(R"({"settings": {"Bad block handling type": 1}, "image": {"pattern": "random", "blocks": 4},
      "sockets": {"1": {"factory_bad_blocks": [1]}}, "operations": ["erase", "program"]})");
  EXPECT_TRUE(skip->Result().unprogrammed.empty());
  EXPECT_TRUE(skip->Result().warnings.empty()) << ::testing::PrintToString(skip->Result().warnings);
  EXPECT_EQ(skip->Result().sockets[0].ownPages, 0u);
}

}  // namespace
}  // namespace nandjob_test
