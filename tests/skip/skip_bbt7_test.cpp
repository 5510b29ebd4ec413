// Scheme 305 on the contract driver: the boot pages of logical blocks 0-1 and
// the list pages of logical blocks 2-3 read back per socket (pointers,
// list entries, other copy's block) with every record's code checked by the
// division the format spells out; a second job on those parts reading the
// lists back in place of the factory marks, and refusing a fresh part among
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bbm/codec/BchCodes.h"
#include "tests/codec/gf2_oracle.h"
#include "tests/skip/skip_readers.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 128, kPages = 16, kPageBytes = 2112;

// The record code: bytes as one big-endian number D, R = D x^52 mod g, out
// R x^4 as 56 bits big-endian.
std::vector<uint8_t> RecordCode(const uint8_t* d, size_t n) {
  const gf2::Bits r = gf2::Remainder(gf2::MsbFirst(std::vector<uint8_t>(d, d + n)), gf2::FromMask("14523043ab86ab"));
  return gf2::Pack(r);
}
std::vector<uint8_t> At(const std::vector<uint8_t>& p, size_t at, size_t n) {
  return std::vector<uint8_t>(p.begin() + at, p.begin() + at + n);
}

Geometry Small() {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = 8;
  g.imgBlocks = 12;
  return g;
}

void FillImage(SchemeDriver& d) {
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 13 + blk * 5);
    for (uint32_t p = 0; p < kPages; ++p) {
      uint8_t* page = b + p * kPageBytes;
      page[2048] = 0xFF;
      if (blk < 2) page[512] = 0xC9;
      if (blk >= 2 && blk < 4 && p == 0) {
        std::fill(page, page + 1040, 0xFF);  // an empty list
        page[512] = 0xBB, page[513] = 0xFF;
      }
    }
  });
}

uint32_t Phys(const std::vector<uint32_t>& bad, uint32_t log) { return skipread::FromBottom(bad, log); }

const std::vector<std::vector<uint32_t>> kBad = {{}, {2}, {1, 9, 100}, {5}};

void Programmed(SchemeDriver& d) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : kBad[dut]) d.FactoryBad(dut, b);
  FillImage(d);
  ASSERT_NE(d.Start(305), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
}

TEST(SkipBbt7, BootAndListPagesCarryEachSocketsPlacesAndList) {
  SchemeDriver d(Small());
  Programmed(d);
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const std::vector<uint32_t>& bad = kBad[dut];
    const uint32_t p1 = Phys(bad, 1), p2 = Phys(bad, 2), p3 = Phys(bad, 3);
    if (dut == 1) {
      EXPECT_EQ(p2, 3u);
      EXPECT_EQ(p3, 4u);
    }
    for (uint32_t log = 0; log < 2; ++log) {
      const std::vector<uint8_t> image = d.ImageBlock(log);
      for (uint32_t page : {0u, 7u, 8u, 15u}) {
        const std::vector<uint8_t> got = d.Page(dut, Phys(bad, log), page);
        const std::vector<uint8_t> want = At(image, page * kPageBytes, kPageBytes);
        if (page < 8) {
          const uint32_t address = p1 * kPages;
          EXPECT_EQ(got[514] | got[515] << 8 | got[516] << 16, static_cast<int>(address)) << page;
        } else {
          EXPECT_EQ(At(got, 514, 3), At(want, 514, 3)) << page;
        }
        EXPECT_EQ(got[517], p2) << page;
        EXPECT_EQ(got[518], p3) << page;
        // Block 1 too: the code of this socket's own bytes.
        EXPECT_EQ(At(got, 520, 7), RecordCode(got.data(), 520)) << log << " " << page;
        std::vector<uint8_t> rest(got);
        std::copy_n(want.begin() + 514, 5, rest.begin() + 514);
        std::copy_n(want.begin() + 520, 7, rest.begin() + 520);
        EXPECT_EQ(rest, want) << page;
      }
    }
    std::vector<uint32_t> listed;
    for (uint32_t b : bad)
      if (b != 0) listed.push_back(b);
    for (uint32_t log = 2; log < 4; ++log) {
      const std::vector<uint8_t> got = d.Page(dut, Phys(bad, log), 0);
      EXPECT_EQ(got[514] | got[515] << 8, static_cast<int>(log == 2 ? p3 : p2));
      for (size_t k = 0; k < listed.size(); ++k)
        EXPECT_EQ(got[2 * k] | got[2 * k + 1] << 8, static_cast<int>(listed[k]));
      EXPECT_EQ(got[2 * listed.size()] | got[2 * listed.size() + 1] << 8, 0xFFFF);
      EXPECT_EQ(At(got, 520, 7), RecordCode(got.data(), 520));
      // Other pages of the list blocks are the image's.
      const std::vector<uint8_t> image = d.ImageBlock(log);
      EXPECT_EQ(d.Page(dut, Phys(bad, log), 1), At(image, kPageBytes, kPageBytes));
    }
  }
  EXPECT_EQ(RecordCode(std::vector<uint8_t>(520, 0).data(), 520), std::vector<uint8_t>(7, 0));
  std::vector<uint8_t> out(7, 0xEE);
  EXPECT_EQ(bchcodes::ecc_caculator(std::vector<uint8_t>(520, 0).data(), 520, out.data()), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(7, 0));
  EXPECT_EQ(bchcodes::ecc_caculator(std::vector<uint8_t>(521, 0).data(), 521, out.data()), -1);
}

// More than 256 entries: the second half from byte 528 carries its own code,
// of bytes 528-1,039 only, at 1,041-1,047; byte 1,040 keeps the image's.
TEST(SkipBbt7, ALongListsSecondHalfIsSealedOverItsOwnBytes) {
  Geometry g = Geometry::Of(1024, kPages, 2048, 64);
  g.badMax = 320;
  g.imgBlocks = 12;
  SchemeDriver d(g);
  std::vector<uint32_t> bad;
  for (uint32_t b = 400; b < 700; ++b) bad.push_back(b);
  for (uint32_t b : bad) d.FactoryBad(0, b);
  FillImage(d);
  ASSERT_NE(d.Start(305), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  for (uint32_t log = 2; log < 4; ++log) {
    SCOPED_TRACE(log);
    const std::vector<uint8_t> got = d.Page(0, log, 0);
    const std::vector<uint8_t> image = d.ImageBlock(log);
    for (size_t k = 0; k < bad.size(); ++k) {
      const size_t at = k < 256 ? 2 * k : 528 + 2 * (k - 256);
      ASSERT_EQ(got[at] | got[at + 1] << 8, static_cast<int>(bad[k])) << k;
    }
    EXPECT_EQ(At(got, 520, 7), RecordCode(got.data(), 520));
    EXPECT_EQ(At(got, 1041, 7), RecordCode(got.data() + 528, 512));
    EXPECT_EQ(got[1040], image[1040]);
    EXPECT_EQ(At(got, 1048, kPageBytes - 1048), At(image, 1048, kPageBytes - 1048));
  }
}

// The first job's parts in a second job with "bad block detection": the
// lists replace the factory marks; a fresh part among them is refused.
TEST(SkipBbt7, ASecondJobReadsTheListsBack) {
  // The first job's blocks 0-5 (one driver at a time: they share the heap).
  std::vector<std::vector<uint8_t>> dumps[4];
  {
    SchemeDriver first(Small());
    Programmed(first);
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = 0; b < 6; ++b)
        for (uint32_t p = 0; p < kPages; ++p) dumps[dut].push_back(first.Page(dut, b, p));
  }
  for (bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "mixed" : "all programmed");
    SchemeDriver d(Small());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      if (mixed && dut == 3) continue;  // a fresh part
      for (uint32_t b = 0; b < 6; ++b)
        for (uint32_t p = 0; p < kPages; ++p) {
          const std::vector<uint8_t>& page = dumps[dut][b * kPages + p];
          if (!page.empty()) d.RawWrite(dut, b, p, 0, page);
        }
      // Marks the first job's lists do not know are not read.
      d.FactoryBad(dut, 50);
    }
    d.host.SettingSet("bad block detection", 1);
    FillImage(d);
    ASSERT_NE(d.Start(305), nullptr);
    if (mixed) {
      const sim::HostError e = testsupport::HostErrorOf([&] { d.DeviceSet(); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, "Can not put new device and programmed device together!\n");
      const auto events = d.host.EventLog();
      EXPECT_NE(std::find(events.begin(), events.end(), e.text), events.end());
      continue;
    }
    ASSERT_TRUE(d.DeviceSet());
    for (uint32_t b = 0; b < kN; ++b) {
      uint8_t want = 0;
      for (uint32_t dut = 0; dut < 4; ++dut)
        if (b != 0 && std::find(kBad[dut].begin(), kBad[dut].end(), b) != kBad[dut].end()) want |= 1u << dut;
      EXPECT_EQ(d.BadMask(b), want) << b;
    }
  }
}

// The program count is the device's: a socket whose good blocks cannot hold
// the image is failed alone at set-up, the others are programmed to the end.
// A read of the whole part ends at the blocks the skip places on a socket
// within the bad-block limit: the device's count would reach logical blocks
// a socket with bad blocks cannot translate.
TEST(SkipBbt7, AReadOfThePartCoversWhatTheSkipPlaces) {
  Geometry g = Small();
  g.imgBlocks = 0;  // the whole part, its first 12 blocks programmed
  SchemeDriver d(g);
  for (uint32_t b = 0; b < kN; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, b < 12 ? 1 : 0);
  d.host.SectorMapCommit();
  Programmed(d);
  EXPECT_TRUE(d.host.MisCompares().empty());
  EXPECT_EQ(d.Scheme()->NumBlocksProgGet(), kN);
  ASSERT_EQ(d.Scheme()->NumBlocksReadGet(), kN - 8);
  const uint64_t blockBytes = uint64_t{kPages} * kPageBytes;
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint8_t> back = d.Read(dut, 0, kN);
    ASSERT_EQ(back.size(), (kN - 8) * blockBytes);
    // Logical 11, past the sockets' low bad blocks, holds image block 11.
    const std::vector<uint8_t> image = d.ImageBlock(11);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin() + 11 * blockBytes));
  }
  EXPECT_TRUE(d.TakeViolations().empty());
}

TEST(SkipBbt7, ASocketTheImageDoesNotFitFailsAlone) {
  Geometry g = Small();
  g.imgBlocks = kN - 2;
  SchemeDriver d(g);
  for (uint32_t b : {20u, 30u, 40u}) d.FactoryBad(1, b);
  d.FactoryBad(2, 50);
  FillImage(d);
  ASSERT_NE(d.Start(305), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 1);
  const auto events = d.host.EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "Image does not fit on SKT3: 126 blocks needed, 125 good"),
            events.end());
  d.Program();
  EXPECT_EQ(d.ProgramCount(2, kN - 2, 0), 1u);  // logical 125 past block 50
}

}  // namespace
