// The MediaTek IM file format: the header and tables as the builder writes
// them from their description, read back by the format's parser; the sector
// form of a page against its table, both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/format/MtkImFile.h"
#include "frame/ByteOrder.h"
#include "tests/support/ImFileBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ImFileBuilder;
using testsupport::ImFileHeaderDesc;
using testsupport::MtkImageBuilder;

// Each image is built once per bus width; the parser must give the same fields for both, with only
// the I/O width differing.
TEST(MtkImFile, HeaderAndTablesReadBack) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    MtkImageBuilder img(2048, 64, 64, nullptr, wide);
    ImFileBuilder b(img, 2048, 2112);
    ImFileHeaderDesc h;
    h.ioWidth = wide ? 16 : 8;
    // This is a raw offset with spare bytes counted: page 1, column 2040. The 16-byte record puts
    // 8 bytes there and 8 at the start of page 2, skipping the spare.
    h.bootTableOffset = 2112 + 2040;  // the table runs on into the next page's main data
    h.imageTableOffset = 4096;
    h.ctrlInfoOffset = 3 * 2112;
    h.imageCount = 2;
    h.bootCount = 1;
    b.Header(h);
    b.Table(h.bootTableOffset, {{1, 2, 0, 3}});
    b.Table(h.imageTableOffset, {{4, 6, 0x41, 8}, {20, 5, 0x04, 0}});
    b.CtrlInfo(h.ctrlInfoOffset, {7, 8, 9});
    Bytes b0 = img.Block(0);
    // Reads n bytes at an offset that counts main data only, stepping over each page's 64 spare
    // bytes: main offset 4096 is raw byte 4224. The 16-bit image holds each byte pair swapped, so
    // the pairs are swapped back before parsing.
    auto main = [&](uint64_t mainOffset, uint32_t n) {
      Bytes out;
      for (uint32_t k = 0; k < n; ++k) out.push_back(b0[(mainOffset + k) / 2048 * 2112 + (mainOffset + k) % 2048]);
      if (wide) SwapBytePairs(out.data(), n);
      return out;
    };
    const bbmformat::MtkImHeader got = bbmformat::MtkImHeaderParse(main(0, 48).data());
    EXPECT_EQ(got.pageSize, 2048);
    // In KiB: 64 pages of 2048 bytes.
    EXPECT_EQ(got.blockSize, 128);
    EXPECT_EQ(got.ioWidth, wide ? 16 : 8);
    EXPECT_EQ(got.bootTableOffset, 2112u + 2040u);
    EXPECT_EQ(got.imageCount, 2);
    EXPECT_EQ(got.bootCount, 1);
    EXPECT_TRUE(bbmformat::MtkImSupported(got));
    EXPECT_TRUE(bbmformat::MtkImMatches(got, 2048, 64, wide ? 16 : 8));
    EXPECT_FALSE(bbmformat::MtkImMatches(got, 2048, 128, wide ? 16 : 8));
    bbmformat::MtkImHeader other = got;
    other.fdmVer = 0x0501;
    EXPECT_FALSE(bbmformat::MtkImSupported(other));
    // The area is the record's last word, so it reads 3 only if the record was carried across the
    // page boundary.
    const bbmformat::MtkImImage boot = bbmformat::MtkImImageParse(main(2048 + 2040, 16).data());
    EXPECT_EQ(boot.start, 1u);
    EXPECT_EQ(boot.area, 3u);
    // Raw 4096 is column 1984 of page 1, hence main offset 4032; 16 more reaches the second
    // record.
    const bbmformat::MtkImImage fs = bbmformat::MtkImImageParse(main(4096 - 2112 + 2048 + 16, 16).data());
    EXPECT_EQ(fs.start, 20u);
    EXPECT_EQ(fs.flags, 0x04u);
    // The count comes first, then the values.
    const Bytes ctrl = main(3 * 2048, 16);
    EXPECT_EQ(GetLE32(&ctrl[0]), 3u);
    EXPECT_EQ(GetLE32(&ctrl[12]), 9u);
  }
}

TEST(MtkImFile, SectorFormBothWays) {
  for (uint32_t main : {2048u, 512u}) {
    SCOPED_TRACE(main);
    const uint32_t n = main + main / 32;
    Bytes page(n), sectors(n), back(n);
    for (uint32_t k = 0; k < n; ++k) page[k] = uint8_t(k * 31 + 7);
    bbmformat::MtkToSectors(sectors.data(), page.data(), n, main);
    // Sector 1 of a 2112-byte page takes main bytes 512 to 1023, then spare bytes 2064 to 2079.
    for (uint32_t s = 0; s < n / 528; ++s) {
      EXPECT_EQ(0, std::memcmp(&sectors[528 * s], &page[512 * s], 512));
      EXPECT_EQ(0, std::memcmp(&sectors[528 * s + 512], &page[main + 16 * s], 16));
    }
    bbmformat::MtkFromSectors(back.data(), sectors.data(), n, main);
    EXPECT_EQ(back, page);
  }
  // With main all 0x00 and spare all 0xFF, a spare byte landing outside the last 16 of its sector
  // leaves a zero there.
  Bytes page(2112, 0x00);
  std::memset(&page[2048], 0xFF, 64);
  Bytes sectors(2112);
  bbmformat::MtkToSectors(sectors.data(), page.data(), 2112, 2048);
  for (uint32_t s = 0; s < 4; ++s)
    for (uint32_t k = 512; k < 528; ++k) EXPECT_EQ(sectors[528 * s + k], 0xFF);
}

}  // namespace
