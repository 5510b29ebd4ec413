// The UBI erase-counter header writer and the image partition table reader,
// against a reader of the UBI on-flash format written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bbm/format/UbiEcHeader.h"
#include "bbm/format/UbiImagePartitionTable.h"
#include "tests/partition/ubi_reader.h"
#ifdef NANDALG_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using bbmformat::UbiWordOrder;

// The reflected CRC-32 bit by bit from its polynomial, from 0xFFFFFFFF, no final inversion.
uint32_t CrcBits(const uint8_t* p, size_t n) {
  // The register starts as all ones, so leading zero bytes still change the result.
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
  }
  return c;
}

// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The header as UBI reads it: big-endian fields (after undoing a word reversal).
struct Read {
  // Fields in host order. The version is a single byte in the header and is widened here.
  uint32_t magic, version, ecHi, ecLo, vid, data, seq, crc;
  bool crcOk;
};
// Brings both stored forms to one big-endian copy first, so that the fields and the CRC are read
// by the same code.
Read Parse(const uint8_t* stored, bool reversed) {
  uint8_t be[64];
  for (int w = 0; w < 64; w += 4) {
    // Swaps the bytes inside each 4-byte word and leaves the words in place: 23 49 42 55 becomes
    // 55 42 49 23.
    for (int k = 0; k < 4; ++k) be[w + k] = reversed ? stored[w + 3 - k] : stored[w + k];
  }
  Read r{Be32(be),      be[4],         Be32(be + 8),  Be32(be + 12), Be32(be + 16),
         Be32(be + 20), Be32(be + 24), Be32(be + 60), false};
  // The padding at 5 to 7 and 28 to 59 must be zero, or crcOk is false even when the CRC matches.
  bool zero = be[5] == 0 && be[6] == 0 && be[7] == 0;
  for (int k = 28; k < 60; ++k) zero = zero && be[k] == 0;
  // The CRC covers the first 60 bytes in big-endian order, whichever form was stored, so both
  // forms carry the same value.
  r.crcOk = zero && r.crc == CrcBits(be, 60);
#ifdef NANDALG_HAVE_ZLIB
  // zlib inverts its result at the end, and the XOR takes that back.
  EXPECT_EQ(r.crc, static_cast<uint32_t>(crc32(0, be, 60)) ^ 0xFFFFFFFFu);
#endif
  return r;
}

TEST(UbiEcHeader, WordReversedAndBigEndianFormsCarryTheSameHeader) {
  struct Case {
    uint32_t seq;
    uint32_t crc;
    std::vector<uint8_t> first28;  // word-reversed bytes 0 ... 27
  };
  const Case cases[] = {
      {0x12345678u, 0xF0EF3182u, {0x23, 0x49, 0x42, 0x55, 0, 0, 0, 1,    0, 0, 0,    0,    0,    0,
                                  0,    0,    0,    0x08, 0, 0, 0, 0x10, 0, 0, 0x78, 0x56, 0x34, 0x12}},
      {0, 0xDCCE7B55u, {0x23, 0x49, 0x42, 0x55, 0, 0, 0, 1,    0, 0, 0, 0, 0, 0,
                        0,    0,    0,    0x08, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    bbmformat::UbiEcFields f;
    // The sequence number is the one field set here. The version, the erase count and both offsets
    // checked below come from the defaults or the writer.
    f.imageSeq = c.seq;
    uint8_t rev[64];
    uint8_t be[64];
    bbmformat::UbiEcHeaderWrite(f, UbiWordOrder::kWordReversed, rev);
    bbmformat::UbiEcHeaderWrite(f, UbiWordOrder::kBigEndian, be);
    EXPECT_EQ(std::vector<uint8_t>(rev, rev + 28), c.first28);
    for (int k = 28; k < 60; ++k) EXPECT_EQ(rev[k], 0) << k;
    // In the word-reversed form the CRC's low byte comes first: 0xF0EF3182 has 0x82 at byte 60 and
    // 0xF0 at byte 63.
    EXPECT_EQ(rev[60], uint8_t(c.crc));
    EXPECT_EQ(rev[63], uint8_t(c.crc >> 24));
    for (const Read& r : {Parse(rev, true), Parse(be, false)}) {
      EXPECT_EQ(r.magic, 0x55424923u);
      EXPECT_EQ(r.version, 1u);
      EXPECT_EQ(r.ecHi | r.ecLo, 0u);
      EXPECT_EQ(r.vid, 0x800u);
      EXPECT_EQ(r.data, 0x1000u);
      EXPECT_EQ(r.seq, c.seq);
      EXPECT_EQ(r.crc, c.crc);
      EXPECT_TRUE(r.crcOk);
    }
  }
}

// ---------------------------------------------------------------- table

using E = ubireader::Entry;

// The count is passed apart from the entries, so a table can claim more partitions than it holds.
std::vector<uint8_t> Header(uint32_t count, const std::vector<E>& es, bool swap = false) {
  return ubireader::TableBytes(count, es, bbmformat::kUbiTableBytes, swap);
}

TEST(UbiImagePartitionTable, ServedTablesDecodeInBothWidths) {
  const std::vector<E> es = {{0, 10, 0, 20, 1}, {10, 5, 20, 5, 0}, {15, 3, 100, 10, 1}};
  for (bool swap : {false, true}) {
    bbmformat::UbiTable t;
    const std::vector<uint8_t> h = Header(3, es, swap);
    // The reader returns null when it accepts a table and a message when it does not.
    ASSERT_EQ(bbmformat::UbiTableRead(h.data(), {4096, 4096, swap, false}, t), nullptr);
    EXPECT_EQ(t.count, 3u);
    EXPECT_EQ(t.entry[2].PStart, 100u);
    EXPECT_EQ(t.entry[1].LStart, 10u);
    EXPECT_EQ(t.isUbi[0], 1);
    EXPECT_EQ(t.isUbi[1], 0);
    // The three partitions hold 10 + 5 + 3 = 18 blocks, and the total counts one more.
    EXPECT_EQ(t.dataBlocks, 19u);
    // Pads are the blocks that a UBI partition has beyond its data: 20 - 10 for the first and 10 -
    // 3 for the third. The second is not UBI.
    EXPECT_EQ(t.padBlocks, 17u);
  }
}

// Each table breaks one rule, and the exact message shows that this rule refused it and not
// another.
TEST(UbiImagePartitionTable, HostileTablesAreRefusedWithTheirText) {
  struct Case {
    const char* what;
    uint32_t count;
    std::vector<E> es;
    // Blocks in the image. It is varied because data and pads are held against it separately: with
    // 10 blocks the data of a 10-block partition no longer fits, and with 20 its 10 pads do not.
    uint32_t img;
    const char* text;
  };
  // In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would pass as inside the
  // device, so the reader's check has to hold against overflow. In the gap case the second
  // partition starts at 11 where the first ends at 10.
  const Case cases[] = {
      {"count 0", 0, {}, 4096, "Image Error: Number of Partitions set to 0."},
      {"count 16", 16, {}, 4096, "Image Error: Number of Partitions is above 15."},
      {"count 0xFFFFFFFF", 0xFFFFFFFFu, {}, 4096, "Image Error: Number of Partitions is above 15."},
      {"a gap in the image",
       2,
       {{0, 10, 0, 20, 1}, {11, 5, 20, 5, 1}},
       4096,
       "Image Error: partitions do not follow one another in the image."},
      {"LSize 0 then data",
       3,
       {{0, 10, 0, 20, 1}, {10, 0, 20, 5, 1}, {10, 3, 40, 5, 1}},
       4096,
       "Image Error: a used partition follows an empty one."},
      {"PSize below LSize", 1, {{0, 10, 0, 9, 0}}, 4096, "Image Error: partition holds more data than blocks."},
      {"past the device", 1, {{0, 10, 4090, 10, 0}}, 4096, "Image Error: partition exceeds the device."},
      {"wrapping extent", 1, {{0, 10, 0xFFFFFFF0u, 0x20, 0}}, 4096, "Image Error: partition exceeds the device."},
      {"overlap", 2, {{0, 10, 0, 20, 1}, {10, 5, 19, 5, 1}}, 4096, "Image Error: partitions overlap on the device."},
      {"data past the image", 1, {{0, 10, 0, 20, 0}}, 10, "Image Error: partition data exceeds the image."},
      {"pads past the image", 1, {{0, 10, 0, 20, 1}}, 20, "Image Error: pad blocks exceed the image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbmformat::UbiTable t;
    const std::vector<uint8_t> h = Header(c.count, c.es);
    const char* err = bbmformat::UbiTableRead(h.data(), {4096, c.img, false, false}, t);
    ASSERT_NE(err, nullptr);
    // Compares the characters, as equal texts need not share an address.
    EXPECT_STREQ(err, c.text);
  }
}

// Seeded random tables: whatever the reader accepts stays inside the device,
// the image and its arrays (empty entries are never placed).
TEST(UbiImagePartitionTable, RandomTablesAcceptedOnlyWhenPlaceable) {
  // A fixed seed makes a failing table come back on the next run.
  std::mt19937 rng(250);
  for (int n = 0; n < 20000; ++n) {
    std::vector<uint8_t> h(bbmformat::kUbiTableBytes);
    for (uint8_t& b : h) b = uint8_t(rng());
    // Small values now and then, so that some tables pass.
    h[4] = uint8_t(rng() % 17);
    // Bytes 4 to 7 hold the count, low byte first. The low byte is 0 to 16, which takes in both
    // limits, and the upper three are zero in about three tables of four or more.
    h[5] = h[6] = h[7] = (rng() % 4 == 0) ? uint8_t(rng()) : 0;
    // The entries take 0x200 to 0x2EF: 15 entries of four 32-bit words.
    for (uint32_t k = 0x200; k < 0x2F0; k += 4) {
      // About half of the words are cut to 0 to 63, the others stay large. This mixes plausible
      // sizes with extents far outside the device.
      if (rng() % 2 == 0) h[k + 1] = h[k + 2] = h[k + 3] = 0, h[k] = uint8_t(h[k] % 64);
    }
    bbmformat::UbiTable t;
    // Refused tables are skipped, so this test says nothing about whether a refusal was right.
    if (bbmformat::UbiTableRead(h.data(), {4096, 600, false, false}, t) != nullptr) continue;
    ASSERT_GE(t.count, 1u);
    ASSERT_LE(t.count, 15u);
    // The sum is taken in 64 bits, so that two large totals cannot wrap and look small.
    ASSERT_LE(uint64_t{t.dataBlocks} + t.padBlocks, 600u);
    for (uint32_t u = 0; u < t.count; ++u) {
      // An entry without data may hold any start and size, because it is not placed on the device.
      if (t.entry[u].LSize == 0) continue;
      ASSERT_LE(uint64_t{t.entry[u].PStart} + t.entry[u].PSize, 4096u);
    }
  }
}

}  // namespace
