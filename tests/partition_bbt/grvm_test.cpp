// Scheme 237 on the contract driver: block 0's list and status pages read
// back per socket (fields, CRC-16 by the test's own bit-serial division, each
// sector's 13-byte code as the remainder by the degree-104 generator, bit by
// bit), the select-only program map and the refusals.
#include "tests/partition_bbt/bbt3_fixture.h"

namespace {

using namespace bbt3;

constexpr uint32_t kN = 4096, kPages = 8, kPageBytes = 2112;
// The 27 hex digits put the leading 1 at x^104, so the remainder has 104 bits, the 13 bytes stored
// per sector.
constexpr const char* kG104 = "115F914E07B0C138741C5C4FB23";

Geometry Part4k() { return PartOf(kN, kPages, 40); }

// Indexed by DUT. The empty list puts the CRC straight after the count, and 4095 is the last block
// of the device.
const std::vector<std::vector<uint32_t>> kBad = {{}, {7, 100}, {4095}, {1, 2, 3, 300, 1010}};

// Sets the work space to 0x4200, so a test that wants another size must set it after this call.
void Arrange(SchemeDriver& d, const std::vector<Part>& parts) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : kBad[dut]) d.FactoryBad(dut, b);
  Partitions(d, parts, "QMP", true);
  d.host.WorkSpaceSet(0x4200);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 3 + blk);
  });
}

// After four FF bytes come four 14-byte slots, each 13 code bytes and one FF. Sector 3's code is
// at 2094 to 2106 and its FF at 2107, which leaves 2108 to 2111 for the closing FF bytes.
void CheckSpare(const Bytes& page) {
  EXPECT_TRUE(AllAre(page, 2048, 2052, 0xFF));
  for (uint32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(Bytes(page.begin() + 2052 + 14 * s, page.begin() + 2065 + 14 * s),
              BchRemainder(&page[512 * s], 512, kG104, 104))
        << s;
    EXPECT_EQ(page[2065 + 14 * s], 0xFF);
  }
  EXPECT_TRUE(AllAre(page, 2108, 2112, 0xFF));
}

TEST(SkipMpfGrvm, BlockZeroCarriesEachSocketsListAndStatusPages) {
  for (uint32_t first : {0u, 10u}) {  // block 0 in partition 1, or in none
    SCOPED_TRACE(first);
    SchemeDriver d(Part4k());
    Arrange(d, {{first, 199, 100}, {1000, 1099, 50}});
    ASSERT_NE(d.Start(237), nullptr);
    for (uint32_t b = 0; b < kN; ++b) {
      // Selection follows a partition's start and length, not its end: {0, 199, 100} selects 0 to
      // 99 and leaves 100 to 199 out. Block 0 is selected even when the first partition starts at
      // 10.
      const bool want = b == 0 || (b >= first && b < first + 100) || (b >= 1000 && b < 1050);
      ASSERT_EQ(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b), want) << b;
    }
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE("DUT " + std::to_string(dut));
      const std::vector<uint32_t>& bad = kBad[dut];
      const uint32_t c = static_cast<uint32_t>(bad.size());
      const Bytes list = d.Page(dut, 0, 0);
      EXPECT_EQ(Bytes(list.begin(), list.begin() + 4), Hex("BA DD B1 0C"));
      EXPECT_EQ(list[4] << 8 | list[5], static_cast<int>(c));
      for (uint32_t k = 0; k < c; ++k) EXPECT_EQ(list[6 + 2 * k] << 8 | list[7 + 2 * k], static_cast<int>(bad[k]));
      // The CRC covers the signature, count and entries, so its place moves with the count: five
      // bad blocks give 16 bytes, the CRC at 16 and 17, and FF from 18.
      const uint16_t crc = Crc16Msb(list.data(), 6 + 2 * c, 0x8005, 0x4F4E);
      // The CRC is stored low byte first, unlike the count and the entries, which are high byte
      // first.
      EXPECT_EQ(list[6 + 2 * c], crc & 0xFF);
      EXPECT_EQ(list[7 + 2 * c], crc >> 8);
      EXPECT_TRUE(AllAre(list, 8 + 2 * c, 2048, 0xFF));
      CheckSpare(list);
      EXPECT_EQ(d.Page(dut, 0, 1), list);
      EXPECT_EQ(d.Page(dut, 0, 2), list);
      const Bytes status = d.Page(dut, 0, 3);
      EXPECT_EQ(Bytes(status.begin(), status.begin() + 16),
                Bytes({'S', 'T', 'A', 'T', 0, static_cast<uint8_t>(c), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
      EXPECT_TRUE(AllAre(status, 16, 1266, 0xFF));
      EXPECT_TRUE(AllAre(status, 1266, 1270, 0x00));
      EXPECT_TRUE(AllAre(status, 1270, 2020, 0xFF));
      const uint16_t scrc = Crc16Msb(status.data(), 2020, 0x8005, 0x4F4E);
      EXPECT_EQ(status[2020] | status[2021] << 8, scrc);
      EXPECT_TRUE(AllAre(status, 2022, 2048, 0xFF));
      CheckSpare(status);
      if (dut == 0) {
        // Fixed bytes for the empty list, so an error shared by the scheme and the test's CRC
        // helper would still show.
        EXPECT_EQ(Bytes(list.begin(), list.begin() + 8), Hex("BA DD B1 0C 00 00 34 F7"));
        EXPECT_EQ(scrc, 0x1FB8);
      }
      // Page 4 on: the image's block 0.
      const Bytes image = d.ImageBlock(0);
      // Page 4 keeps its own offset in the image: the four table pages replace image pages 0 to 3
      // and shift nothing.
      EXPECT_EQ(d.Page(dut, 0, 4), Bytes(image.begin() + 4 * kPageBytes, image.begin() + 5 * kPageBytes));
    }
  }
}

TEST(SkipMpfGrvm, RefusedSetUps) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    uint32_t work;
    uint32_t code;
    const char* text;
  };
  // Each case breaks one limit: one unit below 0x4200, an end one past block 4095, 300 blocks of
  // data in a range of 200, and a second start inside the first range.
  const Case cases[] = {
      {"work space", {{0, 199, 100}}, 0x41FF, 545, "Work Space not large enough, check Database !!!"},
      {"end at N", {{0, kN, 100}}, 0x4200, 553, "Partition End Address exceeds device size."},
      {"length", {{0, 199, 300}}, 0x4200, 553, nullptr},
      {"overlap", {{0, 199, 100}, {150, 300, 10}}, 0x4200, 553, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver d(Part4k());
    Arrange(d, c.parts);
    // Must follow Arrange, which would otherwise put 0x4200 back.
    d.host.WorkSpaceSet(c.work);
    ExpectRefused(d, 237, c.code, c.text);
  }
}

}  // namespace
