// The i.MX boot structures against golden pages built here from their layout tables,
// the parity of each chunk from the BCH code's long division (tests/codec) and the
// FCB parity from its bit equations; the builders get the controller's encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/controller/BCH_ECC_IMX.h"
#include "bbm/format/ImxBootStructures.h"
#include "tests/codec/imx_bch_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace imxboot;

// The page with its 64 spare bytes. Raw offsets run across both areas, while table page counts are
// worked out from kMain alone.
constexpr uint32_t kPage = 2112;
constexpr uint32_t kMain = 2048;

// t is captured by value because the lambda outlives this call. The lambda must return void, as
// ASSERT_TRUE leaves it with a plain return.
ChunkEncoder Encoder(int t) {
  return [t](const uint8_t* m, size_t n, uint8_t* parity) { ASSERT_TRUE(BCH_ECC_IMX::Encode(t, m, n, parity)); };
}

// Stores v low byte first, so 0x01020304 becomes 04 03 02 01. The four bytes must lie inside p.
void Put32(Bytes& p, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
// The complement of the byte sum, modulo 2^32. Bytes 1 and 2 give ~3 = 0xFFFFFFFC.
uint32_t NotSum(const Bytes& p, size_t from, size_t count) {
  uint32_t s = 0;
  for (size_t i = from; i < from + count; ++i) s += p[i];
  return ~s;
}
// Chunk parity in the raw layout: chunk 0 over raw 0 .. 521, chunk j over its data.
void Code(Bytes& p, int t) {
  // Parity takes 13 bits for each correctable error: 8 * 13 = 104 bits or 13 bytes, and 16 * 13 =
  // 208 bits or 26 bytes.
  const size_t e = t == 8 ? 13 : 26;
  const size_t chunks = p.size() / 512;
  for (size_t j = 0; j < chunks; ++j) {
    // For t = 8, chunk 0's data starts at 10 and its parity at 522, and chunk 1's at 535 and 1047.
    // Chunk 0's message also takes in the 10 bytes before its data, so those must be final before
    // this runs.
    const size_t at = 10 + (512 + e) * j;
    const Bytes msg = j == 0 ? Bytes(p.begin(), p.begin() + 522) : Bytes(p.begin() + at, p.begin() + at + 512);
    const Bytes par = imxbch::Oracle(msg, t);
    std::copy(par.begin(), par.end(), p.begin() + at + 512);
  }
}
// The standard fixes the output of mt19937 for a given seed, so a page is the same on each
// platform.
Bytes RandomPage(uint32_t seed, size_t bytes = kPage) {
  std::mt19937 rng(seed);
  Bytes p(bytes);
  for (uint8_t& v : p) v = static_cast<uint8_t>(rng());
  return p;
}
// The builder needs the tag at 14. The random bytes around it show which fields of the image it
// keeps.
Bytes ImageDbbt() {
  Bytes p = RandomPage(7);
  std::copy_n("DBBT", 4, p.begin() + 14);
  return p;
}
std::vector<uint32_t> BadList(uint32_t n) {
  std::vector<uint32_t> b;
  // Gives 3, 34, 65 and so on. With 126 entries the last is 3878.
  for (uint32_t i = 0; i < n; ++i) b.push_back(3 + 31 * i);
  return b;
}

TEST(ImxBoot, LayoutsAndTheirRoom) {
  const GpmiLayout b8 = Bch8Layout(kPage);
  EXPECT_EQ(b8.chunks, 4u);
  // 10 + 4 * (512 + 13) = 2110, which leaves two bytes of the page unused.
  EXPECT_EQ(b8.Needed(), 2110u);
  EXPECT_TRUE(b8.Fits());
  EXPECT_EQ(b8.ParityAt(3), 10u + 3 * 525 + 512);
  // BCH-16 needs 16 + 538 k bytes: 2,168 on this part's page, all of a 4,096 + 224 one.
  EXPECT_EQ(Bch16Layout(kPage).Needed(), 2168u);
  EXPECT_FALSE(Bch16Layout(kPage).Fits());
  const GpmiLayout b16 = Bch16Layout(4320);
  EXPECT_EQ(b16.Needed(), 4320u);
  Bytes big = RandomPage(3, 4320), want = big;
  CodeChunks(big.data(), b16, Encoder(16));
  Code(want, 16);
  // The eight chunks end at 10 + 8 * 538 = 4314. The last 6 bytes that Needed counts have to be
  // cleared, not left as they were.
  std::fill(want.begin() + 4314, want.end(), 0x00);
  EXPECT_EQ(big, want);
}

TEST(ImxBoot, DbbtHeaderPagesInBothForms) {
  const Bytes image = ImageDbbt();
  for (uint32_t n : {0u, 2u, 126u}) {
    SCOPED_TRACE(n);
    // i.MX28: count at 22, pages at 26, checksum of 14 .. 521 at 10.
    Bytes want28 = image;
    // Order matters in the expected page: the checksum covers the count and page fields, and chunk
    // 0's parity covers the checksum.
    Put32(want28, 22, n);
    Put32(want28, 26, 4 * n / 2048 + 1);
    Put32(want28, 10, NotSum(want28, 14, 508));
    Code(want28, 8);
    // i.MX6: 0 at 10, 00 00 00 01 at 18, pages at 26; 22 stays.
    Bytes want6 = image;
    Put32(want6, 10, 0);
    want6[18] = 0, want6[19] = 0, want6[20] = 0, want6[21] = 1;
    // Rounds up, so an empty list has 0 pages here, where the i.MX28 form has 1.
    Put32(want6, 26, (4 * n + kMain - 1) / kMain);
    Code(want6, 8);
    // The 0xEE fill shows a byte that the builder does not write.
    Bytes got(kPage, 0xEE);
    ASSERT_TRUE(BuildDbbtHeader(got.data(), image.data(), Bch8Layout(kPage), DbbtForm::kImx28, n, kMain, Encoder(8)));
    EXPECT_EQ(got, want28);
    ASSERT_TRUE(BuildDbbtHeader(got.data(), image.data(), Bch8Layout(kPage), DbbtForm::kImx6, n, kMain, Encoder(8)));
    EXPECT_EQ(got, want6);
  }
  // This image has no tag at 14, so the builder must return false and leave the output as it was.
  Bytes plain = RandomPage(9), out(kPage, 0xEE);
  EXPECT_FALSE(BuildDbbtHeader(out.data(), plain.data(), Bch8Layout(kPage), DbbtForm::kImx28, 1, kMain, Encoder(8)));
  EXPECT_EQ(out, Bytes(kPage, 0xEE));
  // Page counts.
  EXPECT_EQ(DbbtPageCount(DbbtForm::kImx28, 0, kMain), 1u);
  EXPECT_EQ(DbbtPageCount(DbbtForm::kImx6, 0, kMain), 0u);
  // 512 entries are 2048 bytes, exactly one page. The i.MX28 form still counts a second one, and
  // the i.MX6 form needs it from entry 513 on.
  EXPECT_EQ(DbbtPageCount(DbbtForm::kImx28, 512, kMain), 2u);
  EXPECT_EQ(DbbtPageCount(DbbtForm::kImx6, 512, kMain), 1u);
  EXPECT_EQ(DbbtPageCount(DbbtForm::kImx6, 513, kMain), 2u);
}

TEST(ImxBoot, DbbtTablePagesInBothForms) {
  // 126 entries run from 18 to 521 and so end right where chunk 0's parity begins.
  for (uint32_t n : {0u, 2u, 126u}) {
    SCOPED_TRACE(n);
    const std::vector<uint32_t> bad = BadList(n);
    Bytes want28(kPage, 0x00);
    std::fill(want28.begin() + 1, want28.begin() + 10, 0xFF);
    Put32(want28, 14, n);
    for (uint32_t i = 0; i < n; ++i) Put32(want28, 18 + 4 * i, bad[i]);
    // Raw byte 2048 lies in chunk 3's data, which runs from 1585 to 2096, so it has to be set
    // before the parity is worked out.
    want28[kMain] = 0xFF;
    Code(want28, 8);
    Bytes want6(kPage, 0xFF);
    // With no bad blocks the i.MX6 page stays fully erased, with no parity in it.
    if (n > 0) {
      want6[0] = 0x00;
      Put32(want6, 10, 0);
      Put32(want6, 14, n);
      for (uint32_t i = 0; i < n; ++i) Put32(want6, 18 + 4 * i, bad[i]);
      Code(want6, 8);
    }
    Bytes got(kPage, 0xEE);
    BuildDbbtTable(got.data(), Bch8Layout(kPage), DbbtForm::kImx28, bad.data(), n, kMain, Encoder(8));
    EXPECT_EQ(got, want28);
    BuildDbbtTable(got.data(), Bch8Layout(kPage), DbbtForm::kImx6, bad.data(), n, kMain, Encoder(8));
    EXPECT_EQ(got, want6);
    // Read back within the page.
    EXPECT_EQ(DbbtTableCount(got.data()), n == 0 ? 0xFFFFFFFFu : n);
    uint32_t nRead = 0;
    // The page count tells an empty list from a damaged one: with 0 pages the erased count is read
    // as 0.
    ASSERT_TRUE(Imx6TableCount(got.data(), DbbtPageCount(DbbtForm::kImx6, n, kMain), kMain, &nRead));
    EXPECT_EQ(nRead, n);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t b = 0;
      ASSERT_TRUE(DbbtEntry(got.data(), kPage, k, &b));
      EXPECT_EQ(b, bad[k]);
    }
  }
}

TEST(ImxBoot, ReadBackStaysInsideThePage) {
  const Bytes p(kPage, 0x11);
  uint32_t b = 0;
  // Entry k is at 18 + 4 * k. Entry 523 would take 2110 to 2113 and cross the page's end, as entry
  // 0 does in a page of 20 bytes.
  EXPECT_TRUE(DbbtEntry(p.data(), kPage, 522, &b));  // raw 2,106 .. 2,109
  EXPECT_FALSE(DbbtEntry(p.data(), kPage, 523, &b));
  EXPECT_FALSE(DbbtEntry(p.data(), 20, 0, &b));
  // The i.MX6 count is taken only from a table page that matches the header.
  Bytes table(kPage, 0xFF);
  table[0] = 0;
  Put32(table, 10, 0);
  Put32(table, 14, 600);
  uint32_t n = 7;
  // With 0 pages in the header the table is not consulted: the result is 0 although the page says
  // 600.
  EXPECT_TRUE(Imx6TableCount(table.data(), 0, kMain, &n));
  EXPECT_EQ(n, 0u);
  // 600 entries are 2400 bytes, so 2 pages match and the 1 page tried next does not.
  EXPECT_TRUE(Imx6TableCount(table.data(), 2, kMain, &n));
  EXPECT_EQ(n, 600u);
  EXPECT_FALSE(Imx6TableCount(table.data(), 1, kMain, &n));
  // Byte 0 and the word at 10 must both be 0. Each is spoiled in turn while the count stays valid.
  table[0] = 0xFF;
  EXPECT_FALSE(Imx6TableCount(table.data(), 2, kMain, &n));
  table[0] = 0, table[12] = 1;
  EXPECT_FALSE(Imx6TableCount(table.data(), 2, kMain, &n));
  Put32(table, 10, 0);
  // An erased count cannot belong to a table of two pages, so it is refused.
  Put32(table, 14, 0xFFFFFFFFu);
  EXPECT_FALSE(Imx6TableCount(table.data(), 2, kMain, &n));
}

TEST(ImxBoot, ChipIdPages) {
  Bytes image = RandomPage(11);
  Bytes sig(32);
  for (uint32_t i = 0; i < 32; ++i) sig[i] = static_cast<uint8_t>(0x40 + i);
  struct Case {
    const char* what;
    Bytes signature;
    bool imageIdentity;  // first 32 bytes of the image page are the identity
  };
  // A signature of 32 x 0xFF stands for none given, and the first 32 bytes of the image page are
  // used in its place.
  const Case cases[] = {{"signature", sig, false}, {"none given", Bytes(32, 0xFF), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes want = image;
    // The identity moves to raw 10, behind ten 0xFF bytes. Both are part of chunk 0's message, so
    // the parity comes last.
    std::copy_n(c.imageIdentity ? image.begin() : c.signature.begin(), 32, want.begin() + 10);
    std::fill(want.begin(), want.begin() + 10, 0xFF);
    Code(want, 8);
    Bytes got(kPage, 0xEE);
    EXPECT_TRUE(BuildChipIdPage(got.data(), image.data(), c.signature.data(), Bch8Layout(kPage), Encoder(8)));
    EXPECT_EQ(got, want);
  }
  // An identity of 32 x 0xFF: the image page as it is.
  std::fill(image.begin(), image.begin() + 32, 0xFF);
  Bytes got(kPage, 0xEE);
  // False here means that no identity was placed, but the output is still filled with the image
  // page, its parity bytes unchanged.
  EXPECT_FALSE(BuildChipIdPage(got.data(), image.data(), Bytes(32, 0xFF).data(), Bch8Layout(kPage), Encoder(8)));
  EXPECT_EQ(got, image);
}

// bit 0 = d6^d5^d3^d2, 1 = d7^d5^d4^d2^d1, 2 = d7^d6^d5^d1^d0, 3 = d7^d4^d3^d0,
// 4 = d6^d4^d3^d2^d1^d0.
uint8_t FcbParity(uint8_t d) {
  auto b = [d](int k) { return (d >> k) & 1; };
  // Each data bit feeds a fixed set of parity bits. Data 0x01 gives 0x1C and data 0x04 gives 0x13.
  return static_cast<uint8_t>((b(6) ^ b(5) ^ b(3) ^ b(2)) | (b(7) ^ b(5) ^ b(4) ^ b(2) ^ b(1)) << 1 |
                              (b(7) ^ b(6) ^ b(5) ^ b(1) ^ b(0)) << 2 | (b(7) ^ b(4) ^ b(3) ^ b(0)) << 3 |
                              (b(6) ^ b(4) ^ b(3) ^ b(2) ^ b(1) ^ b(0)) << 4);
}

TEST(ImxBoot, FcbChecks) {
  Bytes fcb = RandomPage(5);
  // The checksum at 12 covers 16 to 523 and is itself among the 512 bytes that have parity, so it
  // is written first.
  Put32(fcb, 12, NotSum(fcb, 16, 508));
  for (uint32_t i = 0; i < 512; ++i) fcb[524 + i] = FcbParity(fcb[12 + i]);
  FcbCheck r = CheckFcb(fcb.data(), kPage);
  EXPECT_EQ(r.result, FcbResult::kMatched);

  Bytes parity = fcb;
  // One wrong parity bit leaves the data and checksum intact. The result gives the byte's index,
  // the parity stored and the parity expected.
  parity[524 + 77] ^= 0x04;
  r = CheckFcb(parity.data(), kPage);
  EXPECT_EQ(r.result, FcbResult::kParityMismatch);
  EXPECT_EQ(r.index, 77u);
  EXPECT_EQ(r.image, parity[524 + 77]);
  EXPECT_EQ(r.computed, fcb[524 + 77]);

  Bytes sum = fcb;
  // This byte also no longer fits its own parity at index 288. The checksum result is expected, so
  // the checksum is judged first.
  sum[300] ^= 1;  // data under the checksum
  EXPECT_EQ(CheckFcb(sum.data(), kPage).result, FcbResult::kChecksumMismatch);
  // Data and parity end at 1036, so a page of 1000 bytes is too short. It is reported as a
  // checksum mismatch.
  EXPECT_EQ(CheckFcb(fcb.data(), 1000).result, FcbResult::kChecksumMismatch);
}

}  // namespace
