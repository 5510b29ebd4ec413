/*
 * Checks the CRC, word CRC, checksum and parity routines of the codec headers against fixed values
 * and against slow models written here. The Crc templates are first pinned to known results;
 * BitSerialCrc then recomputes random buffers for seven parameter sets, and the codec has to agree
 * both in one call and when the buffer is split over two chained updates. ParityFromEquations
 * plays the same part for Hamming13_8Parity over all 256 byte values. The random data come from a
 * fixed seed, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bbm/codec/Checksum.h"
#include "bbm/codec/Crc.h"
#include "bbm/codec/Crc32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// The CRC as a polynomial division one bit at a time, from the four parameters.
std::uint32_t BitSerialCrc(int width, std::uint32_t poly, bool reflected, std::uint32_t init, std::uint32_t xorout,
                           const Bytes& d) {
  // Shifting a 32-bit value by 32 is undefined in C++, so the full width has its mask spelled out;
  // width 8 gives (1 << 8) - 1 = 0xFF.
  const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  // init is loaded as given even for reflected sets, because this register always shifts towards
  // its top bit. A right-shifting register would have to start from the reversed value, 0xF0B8 for
  // 0x1D0F.
  std::uint32_t reg = init;
  for (std::uint8_t byte : d)
    for (int k = 0; k < 8; ++k) {
      const unsigned bit = reflected ? (byte >> k) & 1u : (byte >> (7 - k)) & 1u;
      // The top bit must be saved before the shift drops it. XORing it with the message bit feeds
      // the data in at the high end, so no zero bits have to be appended after the message.
      const unsigned top = (reg >> (width - 1)) & 1u;
      reg = (reg << 1) & mask;
      if (top ^ bit) reg ^= poly;
    }
  if (reflected) {
    std::uint32_t r = 0;
    // Bit i moves to width - 1 - i, so 0x01 becomes 0x80 at width 8. This has to come before
    // xorout, which applies to the reversed value.
    for (int i = 0; i < width; ++i)
      if (reg & (1u << i)) r |= 1u << (width - 1 - i);
    reg = r;
  }
  return (reg ^ xorout) & mask;
}

TEST(Crc, CatalogueChecksAndWorkedValues) {
  const Bytes check = Text("123456789");
  EXPECT_EQ(codec::Crc<std::uint16_t>({0x8005, false, 0, 0}).Compute(check.data(), check.size()), 0xFEE8);
  EXPECT_EQ(codec::Crc<std::uint16_t>({0x1021, true, 0xFFFF, 0}).Compute(check.data(), check.size()), 0x6F91);
  const codec::Crc<std::uint32_t> crc32({0x04C11DB7u, true, 0xFFFFFFFFu, 0xFFFFFFFFu});
  EXPECT_EQ(crc32.Compute(check.data(), check.size()), 0xCBF43926u);
  // Crc32::crc32 takes the start register and returns it without the final inversion: it yields
  // 0x340BC6D9 here, and the complement is 0xCBF43926.
  EXPECT_EQ(crc32.Compute(check.data(), check.size()), ~Crc32::crc32(0xFFFFFFFFu, check.data(), 9));
  EXPECT_EQ(codec::Crc<std::uint8_t>({0x07, false, 0, 0}).Compute(check.data(), check.size()), 0xF4);
  // In a table that shifts left, index 1 enters as 0x01000000. Its single bit reaches the top
  // after seven shifts, so the eighth step XORs the polynomial in exactly once.
  EXPECT_EQ(codec::Crc32Msb().Entry(1), 0x04C11DB7u);

  // Block-0 table page without bad blocks and the status page.
  const Bytes table = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00};
  EXPECT_EQ(codec::Crc16Grmv().Compute(table.data(), table.size()), 0xF734);
  Bytes status = Text("STAT");
  for (std::uint8_t b : {0x00, 0x00, 0x00, 0x01, 0x00, 0x01}) status.push_back(b);
  // resize fills only the bytes it adds, so each call lays down the next run: zeros up to 16, FF
  // up to 1266, four zeros, then FF up to 2020.
  status.resize(16, 0x00);
  status.resize(1266, 0xFF);
  status.resize(1270, 0x00);
  status.resize(2020, 0xFF);
  EXPECT_EQ(codec::Crc16Grmv().Compute(status.data(), status.size()), 0x1FB8);
}

TEST(Crc, TableMatchesBitSerialDivisionAndChains) {
  const struct {
    int width;
    std::uint32_t poly;
    bool reflected;
    std::uint32_t init, xorout;
  } cases[] = {{16, 0x8005, false, 0x4F4E, 0},
               {16, 0x1021, true, 0xFFFF, 0},
               {16, 0x1021, true, 0x1D0F, 0xFFFF},  // asymmetric init: reflection of init matters
               {32, 0x04C11DB7u, true, 0xFFFFFFFFu, 0xFFFFFFFFu},
               {32, 0x04C11DB7u, false, 0x12345678u, 0},
               {8, 0x07, false, 0x5A, 0x55},
               {8, 0x31, true, 0x00, 0x00}};
  std::mt19937 rng(2504);
  for (const auto& c : cases) {
    Bytes d(1 + rng() % 300);
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    std::uint32_t got = 0, chained = 0;
    // A length of 1 or 2 gives a cut of 0, so the first Update must also accept an empty piece and
    // hand the register on unchanged.
    const std::size_t cut = d.size() / 3;
    if (c.width == 8) {
      const codec::Crc<std::uint8_t> crc({static_cast<std::uint8_t>(c.poly), c.reflected,
                                          static_cast<std::uint8_t>(c.init), static_cast<std::uint8_t>(c.xorout)});
      got = crc.Compute(d.data(), d.size());
      // Final runs once, after the last piece; applying it between the pieces would fold xorout
      // into the running register.
      chained = crc.Final(crc.Update(crc.Update(crc.Init(), d.data(), cut), d.data() + cut, d.size() - cut));
    } else if (c.width == 16) {
      const codec::Crc<std::uint16_t> crc({static_cast<std::uint16_t>(c.poly), c.reflected,
                                           static_cast<std::uint16_t>(c.init), static_cast<std::uint16_t>(c.xorout)});
      got = crc.Compute(d.data(), d.size());
      chained = crc.Final(crc.Update(crc.Update(crc.Init(), d.data(), cut), d.data() + cut, d.size() - cut));
    } else {
      const codec::Crc<std::uint32_t> crc({c.poly, c.reflected, c.init, c.xorout});
      got = crc.Compute(d.data(), d.size());
      chained = crc.Final(crc.Update(crc.Update(crc.Init(), d.data(), cut), d.data() + cut, d.size() - cut));
    }
    const std::uint32_t want = BitSerialCrc(c.width, c.poly, c.reflected, c.init, c.xorout, d);
    EXPECT_EQ(got, want) << c.width << " " << std::hex << c.poly;
    EXPECT_EQ(chained, want) << c.width << " " << std::hex << c.poly;
  }
}

TEST(Crc, Crc32WordWorkedValues) {
  const std::uint32_t three[] = {1, 0, 0};
  const std::uint32_t two[] = {0x12345678u, 0x9ABCDEF0u};
  const std::uint32_t one[] = {0xDEADBEEFu};
  EXPECT_EQ(codec::crc32word(three, 3), 0xE9BFDDA9u);
  EXPECT_EQ(codec::crc32word(two, 2), 0x3AF3962Du);
  // The count is in words. A single word comes back unchanged.
  EXPECT_EQ(codec::crc32word(one, 1), 0xDEADBEEFu);
}

TEST(Checksum, SumsOfTheBootHeaders) {
  EXPECT_EQ(codec::CalculateChecksumI4(Bytes(56, 0x00).data(), 56), 0xFFFFFFFFu);
  // Each of the 14 groups adds 0xFFFFFF, together 0xDFFFFF2. The halves 0x0DFF and 0xFFF2 OR to
  // 0xFFFF, and the complement is 0xFFFF0000.
  EXPECT_EQ(codec::CalculateChecksumI4(Bytes(56, 0xFF).data(), 56), 0xFFFF0000u);
  // One group (d0 d1 d2 d3) = 12 34 56 78 adds 0x34 0000 + 0x1200 + 0x56; the fold ORs.
  const Bytes g = {0x12, 0x34, 0x56, 0x78, 0x01, 0x00, 0x00, 0xFF};
  // The fourth byte of a group, 0x78 and 0xFF here, adds nothing. The sum 0x341356 folds to 0x1356
  // | 0x34 = 0x1376; adding the halves would give 0x138A instead.
  EXPECT_EQ(codec::CalculateChecksumI4(g.data(), 8), ~((0x1256u + 0x100u) | 0x34u));

  std::uint8_t out[4];
  // The last argument counts bytes: 508 * 0xFF = 0x1FA04, whose complement is 0xFFFE05FB. The same
  // value is stored low byte first in out.
  EXPECT_EQ(codec::ComputeCheckSum_IMX28(Bytes(520, 0xFF).data(), out, 4, 508), 0xFFFE05FBu);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xFB, 0x05, 0xFE, 0xFF}));
  codec::ComputeCheckSum_IMX28(Bytes(508, 0x00).data(), out, 0, 508);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

// The five parity bits from the code's equations, bit by bit.
unsigned ParityFromEquations(unsigned d) {
  auto b = [d](int i) { return (d >> i) & 1u; };
  // Parity bit n is the n-th bracket. For 0x42 only b(6) and b(1) are set: they give 1 in the
  // first two brackets and cancel in the third and fifth, hence 0x03.
  return (b(6) ^ b(5) ^ b(3) ^ b(2)) | (b(7) ^ b(5) ^ b(4) ^ b(2) ^ b(1)) << 1 |
         (b(7) ^ b(6) ^ b(5) ^ b(1) ^ b(0)) << 2 | (b(7) ^ b(4) ^ b(3) ^ b(0)) << 3 |
         (b(6) ^ b(4) ^ b(3) ^ b(2) ^ b(1) ^ b(0)) << 4;
}

TEST(Checksum, Hamming13_8Parity) {
  const std::pair<std::uint8_t, std::uint8_t> worked[] = {
      {0x00, 0x00}, {0x01, 0x1C}, {0x80, 0x0E}, {0xFF, 0x06}, {0x42, 0x03}};
  for (const auto& w : worked) EXPECT_EQ(codec::Hamming13_8Parity(w.first), w.second) << int(w.first);
  unsigned seen = 0;
  for (unsigned d = 0; d < 256; ++d)
    EXPECT_EQ(codec::Hamming13_8Parity(static_cast<std::uint8_t>(d)), ParityFromEquations(d));
  // A single flipped data bit changes the parity by a pattern of its own (never 0 or a
  // single parity bit, which a flipped parity bit gives).
  for (int i = 0; i < 8; ++i) {
    // Parity of zero is zero and the code is linear, so the parity of a lone bit equals the change
    // that flipping this bit causes in any byte.
    const unsigned syn = codec::Hamming13_8Parity(static_cast<std::uint8_t>(1u << i));
    // x & (x - 1) is zero just for 0 and powers of two; 0x1C & 0x1B = 0x18 passes.
    EXPECT_NE(syn & (syn - 1), 0u) << i;
    EXPECT_EQ(seen & (1u << syn), 0u) << i;
    // A syndrome has five bits, so one 32-bit word serves as the set of those met so far.
    seen |= 1u << syn;
  }
}

}  // namespace
