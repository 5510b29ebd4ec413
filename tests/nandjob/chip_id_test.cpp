// The chip-ID example: a block given as one page reaches the i.MX boot scheme in a
// window of that page alone, through blank check, program and verify, and every
// socket holds the chip-ID page, read back here from the raw GPMI layout (10 metadata
// bytes, 512-byte chunks each followed by 13 BCH-8 parity bytes checked by long
// division).
#include <algorithm>
#include <string>
#include <vector>

#include "nandjob_fixture.h"
#include "tests/codec/imx_bch_oracle.h"

namespace nandjob_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kChipIdBlock = 100;
constexpr size_t kParity = 13;
constexpr size_t kChunks = kPageBytes / 512;  // 4 on 2,112-byte pages

struct ChipIdPage {
  bool metadataErased = false;
  Bytes identity;    // raw 10 .. 41
  bool dataAsGiven;  // every other data byte is the given page's at the same offset
  bool coded;        // each chunk's parity at its place
};

ChipIdPage Decode(const Bytes& raw, const Bytes& given) {
  ChipIdPage c;
  c.metadataErased = std::all_of(raw.begin(), raw.begin() + 10, [](uint8_t v) { return v == 0xFF; });
  c.identity.assign(raw.begin() + 10, raw.begin() + 42);
  c.dataAsGiven = true;
  c.coded = true;
  for (size_t j = 0; j < kChunks; ++j) {
    const size_t at = 10 + (512 + kParity) * j;
    for (size_t k = j == 0 ? 42 : at; k < at + 512; ++k) c.dataAsGiven = c.dataAsGiven && raw[k] == given[k];
    const Bytes msg = j == 0 ? Bytes(raw.begin(), raw.begin() + 522) : Bytes(raw.begin() + at, raw.begin() + at + 512);
    const Bytes parity = imxbch::Oracle(msg, 8);
    c.coded = c.coded && std::equal(parity.begin(), parity.end(), raw.begin() + at + 512);
  }
  return c;
}

TEST(ChipIdJob, EverySocketHoldsTheChipIdPageOfItsOnePageBlock) {
  JobRun run(Prepare(Example("chip_id.json")));
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.AllPassed()) << ::testing::PrintToString(r.notes);
  const Bytes given = ReadBytes(Example("chip_id-page.bin"));
  ASSERT_EQ(given.size(), kPageBytes);
  std::string signature = "board-0042-chip-identity-000001";
  Bytes identity(signature.begin(), signature.end());
  identity.resize(32, 0xFF);
  for (unsigned n = 1; n <= kSockets; ++n) {
    SCOPED_TRACE(n);
    const sim::SimNand& nand = run.Rig().Nand(kSockets - n);
    const ChipIdPage c = Decode(nand.RawPage(kChipIdBlock, 0), given);
    EXPECT_TRUE(c.metadataErased);
    EXPECT_EQ(c.identity, identity);
    EXPECT_TRUE(c.dataAsGiven);
    EXPECT_TRUE(c.coded);
    // The block's other pages are the given page.
    for (uint32_t p = 1; p < kPagesPerBlock; ++p) ASSERT_EQ(nand.RawPage(kChipIdBlock, p), given) << p;
  }
}

TEST(ChipIdJob, AOnePageBlockIsOnePageFile) {
  struct Case {
    size_t bytes;
    const char* says;
  };
  for (const Case& c : {Case{2 * kPageBytes, "more than the 2112 of one page"}, Case{100, "not one 2112-byte page"}}) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    WriteText(dir / "page.bin", std::string(c.bytes, '\x5A'));
    const std::string job = R"({"settings": {"Bad block handling type": 281},
        "image": {"regions": [{"one_page": 100, "file": "page.bin"}]},
        "sockets": {"1": {}}, "operations": ["program"]})";
    try {
      Prepare(ParseJob(job, dir.Path()));
      ADD_FAILURE() << "accepted";
    } catch (const JobError& e) {
      EXPECT_EQ(e.field, "image.regions[0].file");
      EXPECT_NE(e.text.find(c.says), std::string::npos) << e.text;
    }
  }
}

}  // namespace
}  // namespace nandjob_test
