// The i.MX GPMI BCH code: both encoders against a division by a generator built here
// from its roots (own field arithmetic), the chunk vectors, and the parallel
// encoder's host-memory set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbm/controller/BCH_ECC_IMX.h"
#include "bbm/controller/ImxBch8Parallel.h"
#include "tests/codec/imx_bch_oracle.h"
#include "sim/host/SimHost.h"
#include "tests/support/host_error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::HostErrorOf;

using imxbch::GeneratorT;
using imxbch::Oracle;

Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng());
  return b;
}

// `zeros` zero bytes, then `tail`: sized once, so no insert reallocates.
Bytes ZeroPrefixed(std::size_t zeros, const Bytes& tail) {
  Bytes b(zeros + tail.size(), 0);
  std::copy(tail.begin(), tail.end(), b.begin() + static_cast<std::ptrdiff_t>(zeros));
  return b;
}

Bytes Hex(const std::string& s) {
  Bytes b;
  // Steps by three characters, two digits and one separator, so the text must use exactly one
  // space between bytes.
  for (std::size_t i = 0; i + 1 < s.size(); i += 3)
    b.push_back(static_cast<std::uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return b;
}

Bytes Table(sim::SimHost& host, const Bytes& msg, unsigned parityBytes) {
  // The 0xEE filling makes parity bytes that the encoder leaves unwritten show up in a comparison.
  Bytes p(parityBytes, 0xEE);
  BCH_ECC_IMX(&host).BCHx_ECCx(msg.data(), static_cast<unsigned>(msg.size()), parityBytes, p.data());
  return p;
}

// A chunk as the parallel encoder reads it: metadata and data in one buffer.
Bytes Parallel(ImxBch8Parallel& enc, const Bytes& msg) {
  Bytes p(13, 0xEE);
  // A 522-byte message is 10 metadata bytes followed by 512 data bytes. The encoder gets a pointer
  // to the data and reaches back for the metadata, so both must lie in one buffer; the last
  // argument, 0 or 512, goes with the chunk with or without metadata.
  if (msg.size() == 522)
    enc.BCH_8bits_m13(msg.data() + 10, p.data(), 0);
  else
    enc.BCH_8bits_m13(msg.data(), p.data(), 512);
  return p;
}

// Gives each test a simulated host and a parallel encoder that is already set up, and checks
// afterwards that all its memory was returned. host is declared before enc and therefore destroyed
// after it, which matters because enc was given its address.
class ImxBch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the encoder allocates, so the buffers it holds during the test are not part
    // of the baseline.
    base = host.MemLiveCount();
    enc.SetUp(&host);
  }
  void TearDown() override {
    // Release has to come before the count, or the tables still held would look like a leak.
    enc.Release();
    EXPECT_EQ(host.MemLiveCount(), base);
    EXPECT_TRUE(host.MemViolations().empty());
  }
  sim::SimHost host;
  std::size_t base = 0;
  ImxBch8Parallel enc;
};

TEST_F(ImxBch, ChunkVectors) {
  struct Case {
    std::size_t bytes;
    unsigned parityBytes;
    const char* parity;
  };
  // Each unit of t costs 13 parity bits: t = 8 takes 104 bits or 13 bytes, t = 16 takes 208 bits
  // or 26 bytes.
  const Case cases[] = {
      {512, 13, "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
      {522, 13, "D4 9D 8B 30 8A 8E 08 A2 72 32 BF 3C A4"},
      {512, 26, "A6 14 08 76 EE FE 20 10 9F A3 C5 06 6D DB F4 51 BF 38 65 F8 D8 C2 87 FB F1 8B"},
  };
  for (const Case& c : cases) {
    const Bytes ff(c.bytes, 0xFF);
    EXPECT_EQ(Table(host, ff, c.parityBytes), Hex(c.parity)) << c.bytes << "/" << c.parityBytes;
    // The oracle is held to the same literal, so the fixed vectors also guard the reference that
    // the random tests depend on.
    EXPECT_EQ(Oracle(ff, c.parityBytes == 13 ? 8 : 16), Hex(c.parity));
    if (c.parityBytes == 13) {
      EXPECT_EQ(Parallel(enc, ff), Hex(c.parity));
    }
  }
}

TEST_F(ImxBch, BothEncodersEqualTheDivisionOnRandomChunks) {
  std::mt19937 rng(131);
  for (std::size_t len : {512u, 522u, 528u}) {
    for (int round = 0; round < 6; ++round) {
      const Bytes m = Random(rng, len);
      EXPECT_EQ(Table(host, m, 13), Oracle(m, 8)) << len;
      EXPECT_EQ(Table(host, m, 26), Oracle(m, 16)) << len;
      // Parallel knows two chunk shapes only; a 528-byte message would be taken for a plain
      // 512-byte chunk and yield parity for the wrong bytes.
      if (len != 528) {
        EXPECT_EQ(Parallel(enc, m), Oracle(m, 8)) << len;
      }
    }
  }
}

// Parity is a bare remainder with no start value and no final inversion, so a zero message gives
// zero parity and zero bytes in front of a message change nothing.
TEST_F(ImxBch, ZeroChunksAndLeadingZeros) {
  EXPECT_EQ(Table(host, Bytes(512, 0), 13), Bytes(13, 0));
  EXPECT_EQ(Table(host, Bytes(522, 0), 26), Bytes(26, 0));
  EXPECT_EQ(Parallel(enc, Bytes(522, 0)), Bytes(13, 0));

  std::mt19937 rng(7);
  const Bytes data = Random(rng, 512);
  Bytes chunk0 = ZeroPrefixed(10, data);
  EXPECT_EQ(Parallel(enc, chunk0), Parallel(enc, data));  // zero metadata: the plain chunk
  // One non-zero metadata byte has to change the parity, which shows that the 10 bytes before the
  // data pointer are really read.
  chunk0[3] = 0x5A;
  EXPECT_NE(Parallel(enc, chunk0), Parallel(enc, data));

  // 6 + 10 + 512 = 528 bytes; six more leading zeros must leave the parity of the 522-byte chunk
  // as it was, metadata byte included.
  const Bytes m528 = ZeroPrefixed(6, chunk0);
  EXPECT_EQ(Table(host, m528, 13), Table(host, chunk0, 13));
  EXPECT_EQ(Table(host, m528, 26), Table(host, chunk0, 26));
}

TEST_F(ImxBch, ParallelGeneratorIsTheProductOverTheRoots) {
  const std::vector<int>& g = GeneratorT(8);
  // The degree is 8 * 13 = 104, so there are 105 coefficients. Checking the size first keeps the
  // loop below within g.
  ASSERT_EQ(g.size(), 105u);
  for (int i = 0; i <= 104; ++i) EXPECT_EQ(enc.Generator(i), g[static_cast<std::size_t>(i)]) << i;
}

TEST_F(ImxBch, OtherParityCountsRaiseInitBchFailed) {
  // Zero and the direct neighbours of the two accepted counts, 13 and 26.
  for (unsigned count : {0u, 12u, 14u, 25u, 27u}) {
    Bytes p(32, 0xEE);
    const Bytes m(512, 0x11);
    const sim::HostError e = HostErrorOf([&] { BCH_ECC_IMX(&host).BCHx_ECCx(m.data(), 512, count, p.data()); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\BCH_ECC_iMX");
    EXPECT_EQ(e.text, "init_bch failed!.");
    // The count is refused before any parity is written, so the buffer keeps its filling.
    EXPECT_EQ(p, Bytes(32, 0xEE)) << count;
  }
}

// Set-up makes 16 allocations and gives five work buffers back, leaving 11 held. A repeated set-up
// reuses the held ones, and Release may be called again when nothing is left.
TEST(ImxBch8ParallelSetUp, KeepsItsTablesAndReturnsTheRest) {
  sim::SimHost host;
  const std::size_t base = host.MemLiveCount();
  const std::uint64_t baseBytes = host.MemLiveBytes();
  ImxBch8Parallel enc;
  enc.SetUp(&host);
  EXPECT_EQ(host.CallCount("MemAlloc"), 16u);
  // Held: index_of, TGR, dataBits and the eight lanes.
  EXPECT_EQ(host.MemLiveCount() - base, 11u);
  // Adds up to 370944 bytes; the count alone would not notice a table of the wrong size.
  EXPECT_EQ(host.MemLiveBytes() - baseBytes, 32768u + 43268u + 32764u + 8u * 32768u);

  // A second set-up takes only what the first returned.
  host.CallsClear();
  enc.SetUp(&host);
  EXPECT_EQ(host.CallCount("MemAlloc"), 5u);
  EXPECT_EQ(host.MemLiveCount() - base, 11u);

  const std::uint32_t mask = enc.Release();
  EXPECT_EQ(mask, 0x01u | 0x04u | 0x20u | 0x40u);
  EXPECT_EQ(host.MemLiveCount(), base);
  // With nothing left to free, the only bit still reported is 0x40, so that bit does not mean a
  // buffer was returned.
  EXPECT_EQ(enc.Release(), 0x40u);
  EXPECT_TRUE(host.MemViolations().empty());
}

TEST(ImxBch8ParallelSetUp, EachRefusedAllocationHasItsOwnText) {
  // Listed in allocation order: entry n - 1 belongs to the n-th request, so reordering the
  // allocations in SetUp means reordering this list.
  const char* texts[] = {
      "Malloc for index_of is not successful.",
      "Malloc for alpah_to is not successful.",
      "Malloc for TG is not successful.",
      "Malloc for TGR_Temp is not successful.",
      "Malloc for TGR is not successful.",
      "Malloc for gen_roots is not successful.",
      "Malloc for gen_roots_true is not successful.",
      "Malloc for dataBits is not successful.",
      "Malloc for dataP[0] is not successful.",
      "Malloc for dataP[1] is not successful.",
      "Malloc for dataP[2] is not successful.",
      "Malloc for dataP[3] is not successful.",
      "Malloc for dataP[4] is not successful.",
      "Malloc for dataP[5] is not successful.",
      "Malloc for dataP[6] is not successful.",
      "Malloc for dataP[7] is not successful.",
  };
  for (std::uint32_t nth = 1; nth <= 16; ++nth) {
    SCOPED_TRACE(nth);
    // A new host per round keeps earlier allocations and failures out of the count for the next
    // one.
    sim::SimHost host;
    const std::size_t base = host.MemLiveCount();
    ImxBch8Parallel enc;
    host.MemFailNth(nth);
    const sim::HostError e = HostErrorOf([&] { enc.SetUp(&host); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\ImxBch8Parallel");
    EXPECT_EQ(e.text, texts[nth - 1]);
    // No parity from an incomplete set-up.
    Bytes chunk(522, 0x33), parity(13, 0xEE);
    const sim::HostError u = HostErrorOf([&] { enc.BCH_8bits_m13(chunk.data() + 10, parity.data(), 0); });
    EXPECT_EQ(u.code, 553u);
    EXPECT_EQ(u.text, "Malloc for dataBits/dataP/TGR was not successful.");
    // The encoder has to notice the incomplete tables before it writes, so the parity buffer is
    // untouched.
    EXPECT_EQ(parity, Bytes(13, 0xEE));
    // Buffers taken before the refusal are the owner's to return.
    const std::uint32_t mask = enc.Release();
    EXPECT_EQ(mask & 0x40u, 0x40u);
    // index_of is the first buffer requested, so bit 0x04 is missing only when that very request
    // was refused.
    EXPECT_EQ((mask & 0x04u) != 0, nth > 1);
    EXPECT_EQ(host.MemLiveCount(), base);
    EXPECT_TRUE(host.MemViolations().empty());
  }
}

}  // namespace
