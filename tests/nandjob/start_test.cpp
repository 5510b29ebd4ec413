// What the parts hold before a job: raw bytes at given pages and offsets,
// and arrays from the dumps of earlier jobs, anywhere on the part.
#include "nandjob_fixture.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

TEST(Start, RawBytesLandWhereGivenAndAMarkCountsAsABadBlock) {
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1},
      "image": {"pattern": "random", "blocks": 4, "seed": 2},
      "sockets": {"1": {"raw": [{"block": 2, "page": "0:1", "spare": 0, "bytes": [0]}]},
                  "2": {"raw": [{"block": "4094:4095", "page": 63, "bytes": "42 42 54 30"},
                                {"block": 4095, "page": 0, "offset": 2110, "bytes": [1, 2]}]}},
      "operations": ["program", "verify"]})");
  const JobResult& r = run->Result();
  ASSERT_TRUE(r.AllPassed());
  EXPECT_EQ(r.sockets[0].badBlocks, (std::vector<uint32_t>{2}));
  EXPECT_EQ(SkipMismatch(*run, 1, &r.sockets[0].badBlocks), "");
  const sim::SimNand& s2 = run->Rig().Nand(kSockets - 2);
  for (uint32_t b : {4094u, 4095u}) {
    std::vector<uint8_t> want(kPageBytes, 0xFF);
    want[0] = 0x42, want[1] = 0x42, want[2] = 0x54, want[3] = 0x30;
    EXPECT_TRUE(s2.RawPage(b, 63) == want) << b;
  }
  std::vector<uint8_t> want(kPageBytes, 0xFF);
  want[2110] = 1, want[2111] = 2;
  EXPECT_TRUE(s2.RawPage(4095, 0) == want);
  EXPECT_FALSE(s2.PageStored(4093, 63));
}

TEST(Start, ADumpOfTheLastBlocksStartsALaterJobWhereItWasTaken) {
  TempDir dir;
  std::vector<uint8_t> table;
  {
    auto first = RunJson(R"({"sockets": {"3": {"raw": [{"block": "4093:4095", "page": "62:63",
        "spare": 8, "bytes": "de ad be ef"}]}}, "operations": ["id_check"]})");
    const BlockRange last{4090, 4095};
    WriteDumps(*first, dir.Path(), &last);
    table = first->Rig().Nand(kSockets - 3).RawPage(4095, 63);
  }
  WriteText(dir / "job.json", R"({"sockets": {"3": {"array": {"file": "socket3.bin", "first_block": 4090}}},
      "operations": ["id_check"]})");
  JobRun later(Prepare(dir / "job.json"));
  later.Run();
  const sim::SimNand& nand = later.Rig().Nand(kSockets - 3);
  EXPECT_TRUE(nand.RawPage(4095, 63) == table);
  EXPECT_EQ(table[kMainBytes + 8], 0xDE);
  // Only the pages the dump holds data on take room in the part.
  EXPECT_EQ(nand.StoredPages(), 6u);
}

}  // namespace
}  // namespace nandjob_test

namespace nandjob_test {
namespace {

ImageData ImageOf(const std::string& image) {
  return Prepare(ParseJob(R"({"sockets": {"1": {}}, "operations": ["program"], "image": )" + image + "}", "")).image;
}

TEST(SparseImage, IsErasedAroundItsRegionsWhichMatchTheWholePatterns) {
  const ImageData whole = ImageOf(R"({"pattern": "random", "blocks": 3, "seed": 5, "erased_spare": [5]})");
  const ImageData sparse = ImageOf(R"({"blocks": 6, "regions": [
      {"blocks": "4:5", "pattern": "fill", "value": 0},
      {"blocks": "1:2", "pattern": "random", "seed": 5, "erased_spare": [5]}]})");
  ASSERT_EQ(sparse.Blocks(), 6u);
  const std::vector<uint8_t> erased(kPageBytes, 0xFF);
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(sparse.Page(0, p), erased);
    EXPECT_EQ(sparse.Page(3, p), erased);
    for (uint32_t b : {1u, 2u}) EXPECT_EQ(sparse.Page(b, p), whole.Page(b, p)) << b << " " << p;
    const std::vector<uint8_t> fill = sparse.Page(5, p);
    EXPECT_EQ(fill[0], 0x00);
    EXPECT_EQ(fill[kMainBytes], 0xFF);  // the factory-mark byte stays erased
  }
  EXPECT_NE(whole.Page(1, 0), whole.Page(2, 0));
  EXPECT_EQ(whole.Page(1, 0)[kMainBytes + 5], 0xFF);
  // A window that starts inside one block and ends inside another.
  const uint64_t from = 2 * kBlockBytes - 1000;
  std::vector<uint8_t> span(5000);
  sparse.Read(from, span.data(), span.size());
  for (size_t i = 0; i < span.size(); ++i) {
    const uint64_t at = from + i;
    const uint32_t b = static_cast<uint32_t>(at / kBlockBytes);
    const uint32_t p = static_cast<uint32_t>(at % kBlockBytes / kPageBytes);
    ASSERT_EQ(span[i], sparse.Page(b, p)[at % kPageBytes]) << i;
  }
  // Without "blocks" it ends with its last region.
  EXPECT_EQ(ImageOf(R"({"regions": [{"blocks": 9, "pattern": "fill"}]})").Blocks(), 10u);
}

// The random pattern is one xorshift32 run per block (13, 17, 5), started
// from the seed and the block's number, one big-endian word per step, with
// the factory-mark byte of each page erased: the same bytes on every host and
// in every release, so dumps of an earlier run still verify.
TEST(RandomPattern, IsTheSeededXorshiftRunOfEachBlock) {
  const ImageData image = ImageOf(R"({"pattern": "random", "blocks": 4096, "seed": 11})");
  for (uint32_t block : {0u, 1u, 4095u}) {
    uint32_t x = (11u * 2654435761u ^ 0x9E3779B9u) + block * 0x85EBCA6Bu;
    std::vector<uint8_t> want;
    for (uint64_t i = 0; i < kBlockBytes; i += 4) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      for (int shift = 24; shift >= 0; shift -= 8) want.push_back(static_cast<uint8_t>(x >> shift));
    }
    for (uint32_t p = 0; p < kPagesPerBlock; ++p) want[p * kPageBytes + kMainBytes] = 0xFF;
    std::vector<uint8_t> got(kBlockBytes);
    image.Read(uint64_t{block} * kBlockBytes, got.data(), got.size());
    ASSERT_EQ(got, want) << "block " << block;
  }
}

class SparseOnClass : public ::testing::TestWithParam<const char*> {};

// Data on the first and the last blocks of the part and nothing between:
// every data path hands the parts the same bytes.
TEST_P(SparseOnClass, ReachesTheLastBlocks) {
  TempDir dir;
  std::vector<uint8_t> boot(3 * kPageBytes, 0x3C);
  for (uint32_t p = 0; p < 3; ++p) std::fill_n(boot.begin() + p * kPageBytes + kMainBytes, kSpareBytes, 0xFF);
  std::ofstream(dir / "boot.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(boot.data()), static_cast<std::streamsize>(boot.size()));
  WriteText(dir / "job.json", std::string(R"({"settings": {"Bad block handling type": 0}, "fpga": ")") + GetParam() +
                                  R"(", "image": {"blocks": 4096, "regions": [{"file": "boot.bin"},
                                  {"blocks": "4094:4095", "pattern": "random", "seed": 8}]},
      "maps": {"program": [0, "4094:4095"]},
      "sockets": {"1": {}, "3": {}}, "operations": ["program", "verify"]})");
  JobRun run(Prepare(dir / "job.json"));
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.AllPassed()) << r.sockets[0].first.reason;
  EXPECT_EQ(run.ImageBlocks(), 4096u);
  for (unsigned n : {1u, 3u}) {
    const sim::SimNand& nand = run.Rig().Nand(kSockets - n);
    for (uint32_t b : {0u, 4094u, 4095u})
      for (uint32_t p = 0; p < kPagesPerBlock; ++p)
        ASSERT_EQ(nand.RawPage(b, p), run.Image().Page(b, p)) << n << " " << b << " " << p;
    EXPECT_EQ(nand.RawPage(0, 2)[0], 0x3C);
    EXPECT_EQ(nand.StoredPages(), 3u + 2 * kPagesPerBlock) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(SparseImage, SparseOnClass, ::testing::Values("accelerated", "streamed", "standard"));

}  // namespace
}  // namespace nandjob_test
