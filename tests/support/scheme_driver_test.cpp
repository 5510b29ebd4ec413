// The contract driver on None and Skip, and on schemes that break the
// contract on purpose.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"

namespace {

using ::testing::HasSubstr;
using testsupport::Geometry;
using testsupport::SchemeDriver;

// Image byte k of logical block `blk`: distinct per block and position.
uint8_t ImageByte(uint32_t blk, uint64_t k) { return uint8_t((k * 7 + blk * 13 + (k >> 9)) & 0xFF); }

// Writes the whole image through the driver's callback, one logical block at a time, main and
// spare bytes alike. The pattern goes in first and the mark items are then overwritten with 0xFF;
// in the other order the pattern would cover them.
void FillImage(SchemeDriver& d) {
  d.ImageFill([&d](uint32_t blk, uint8_t* b) {
    for (uint64_t k = 0; k < d.geo.BlockBytes(); ++k) b[k] = ImageByte(blk, k);
    // The image keeps every page's factory-mark item erased.
    for (uint32_t p = 0; p < d.geo.pages; ++p) {
      // The mark item is the first word behind a page's main area, so its length follows the
      // device's word width.
      for (uint32_t w = 0; w < d.geo.WordBytes(); ++w)
        b[uint64_t(p) * d.geo.PageBytes() + d.geo.MainBytes() + w] = 0xFF;
    }
  });
}

struct GeometryCase {
  const char* name;
  Geometry geo;
};

// Shrinks the image to keep a run short and allows 20 bad blocks per socket. The geometry is taken
// by value, so the caller's copy keeps its own figures.
Geometry Few(Geometry g, uint32_t imgBlocks) {
  g.imgBlocks = imgBlocks;
  g.badMax = 20;
  return g;
}

const GeometryCase kGeometries[] = {
    {"512+16", Few(Geometry::Of(1024, 32, 512, 16), 24)},
    {"2048+64", Few(Geometry::Of(4096, 64, 2048, 64), 12)},
    {"2048+128 x 128 pages", Few(Geometry::Of(2048, 128, 2048, 128), 6)},
    {"4096+224 x 256 pages", Few(Geometry::Of(1024, 256, 4096, 224), 3)},
    {"x16 1024+32", Few(Geometry::Of(2048, 64, 1024, 32, 16), 10)},
    {"x16 256+8", Few(Geometry::Of(1024, 32, 256, 8, 16), 20)},
};

// Skip places logical block n of each socket on its n-th good block; a
// reader of that rule, written here, finds where each block went.
TEST(SchemeDriver, SkipPlacesEachSocketsBlocksOnItsGoodBlocksInEveryGeometry) {
  for (const GeometryCase& c : kGeometries) {
    SCOPED_TRACE(c.name);
    SchemeDriver d(c.geo);
    // Entry i lists the factory bad blocks of DUT i: none, a pair, a single one further in, and a
    // run of four, so the sockets drift apart in their physical numbers while they are programmed
    // together.
    const std::vector<std::vector<uint32_t>> bad = {{}, {1, 2}, {5}, {1, 2, 3, 4}};
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t b : bad[i]) d.FactoryBad(i, b);
    }
    FillImage(d);
    ASSERT_NE(d.Start(1), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t b : bad[i]) EXPECT_TRUE(d.BadMask(b) & (1u << i)) << "block " << b << " DUT " << i;
    }
    d.Erase();
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t phys = 0;
      // phys runs ahead of log by the bad blocks passed so far. On DUT 1, with 1 and 2 bad,
      // logical 0 sits on 0; phys then steps to 1, the inner loop moves it to 3, and logical 1 is
      // expected there.
      for (uint32_t log = 0; log < c.geo.ImageBlocks(); ++log, ++phys) {
        while (d.BadMask(phys) & (1u << i)) ++phys;
        // The last page is looked at, so a block that was only partly programmed shows up as well;
        // its byte 7 is image byte (pages - 1) * PageBytes() + 7 of the logical block.
        const std::vector<uint8_t> page = d.Page(i, phys, c.geo.pages - 1);
        const uint64_t at = uint64_t(c.geo.pages - 1) * c.geo.PageBytes();
        ASSERT_EQ(page[7], ImageByte(log, at + 7)) << "DUT " << i << " logical " << log;
      }
      // The loop's last step leaves phys one past the block that holds the last logical block, so
      // its first page must never have been programmed.
      EXPECT_EQ(d.ProgramCount(i, phys, 0), 0u) << "nothing past the image";
    }
    // On DUT 3 blocks 1 to 4 are bad, so logical 1 comes from physical 5. Byte 5 of the second
    // half of the buffer shows that the read skipped them too.
    const std::vector<uint8_t> read = d.Read(3, 0, 2);
    ASSERT_EQ(read.size(), 2 * c.geo.BlockBytes());
    EXPECT_EQ(read[c.geo.BlockBytes() + 5], ImageByte(1, 5));
  }
}

TEST(SchemeDriver, NoneProgramsBlockForBlockIgnoringBadBlocks) {
  SchemeDriver d(Few(Geometry::Of(1024, 64, 2048, 64), 4));
  d.badBlocksProgrammable = true;  // None ignores bad blocks by design
  d.FactoryBad(2, 1);
  FillImage(d);
  d.Start(0);
  ASSERT_TRUE(d.DeviceSet());
  // 0x4 is bit 2, the DUT given the factory mark; the other three sockets have a good block 1.
  EXPECT_EQ(d.BadMask(1), 0x4);
  d.Program();
  // Under None logical 1 lands on physical 1 in every socket, the marked one included. Page 3 is
  // checked since the factory mark spoils only pages 0 and 1.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(d.Page(i, 1, 3)[0], ImageByte(1, 3 * d.geo.PageBytes())) << i;
  // The factory mark stays under the data: those two pages read back wrong.
  const std::vector<testsupport::Mismatch> mm = d.Verify();
  ASSERT_EQ(mm.size(), 2u);
  for (uint32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(mm[p].dut, 2u);
    EXPECT_EQ(mm[p].log, 1u);
    EXPECT_EQ(mm[p].page, p);
  }
}

TEST(SchemeDriver, SkipFailsASocketWithTooManyBadBlocksAndTheSetUpGoesOn) {
  SchemeDriver d(Few(Geometry::Of(1024, 32, 512, 16), 4));
  for (uint32_t b = 10; b < 32; ++b) d.FactoryBad(1, b);  // 22 bad, 20 allowed
  d.Start(1);
  EXPECT_TRUE(d.DeviceSet());
  // Exactly one report is wanted, with mask 0x2 for DUT 1. That socket then drops out of the
  // active mask, 0xF becoming 0xD, while the other three carry on.
  ASSERT_EQ(d.host.MisCompares().size(), 1u);
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x2);
  EXPECT_EQ(d.Active(), 0xD);
}

// A verify sees what the parts hold: a page changed after programming is a mismatch.
TEST(SchemeDriver, VerifyNamesThePageThatDiffers) {
  SchemeDriver d(Few(Geometry::Of(1024, 32, 512, 16), 3));
  d.FactoryBad(0, 1);
  FillImage(d);
  d.Start(1);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  std::vector<uint8_t> page = d.Page(0, 2, 9);
  // Flipping a bit makes the byte differ whatever the pattern put there; writing a fixed value
  // could happen to match the image.
  page[100] = uint8_t(page[100] ^ 0x10);
  d.RawWrite(0, 2, 9, 0, page);
  const std::vector<testsupport::Mismatch> mm = d.Verify();
  ASSERT_EQ(mm.size(), 1u);
  EXPECT_EQ(mm[0].dut, 0u);
  EXPECT_EQ(mm[0].log, 1u);  // block 1 is bad on DUT 0: logical 1 sits on 2
  EXPECT_EQ(mm[0].page, 9u);
  EXPECT_EQ(mm[0].phys, 2u);
}

// ---------------------------------------------------------------- breaches

enum class Fault { kBadTarget, kTwice, kNoBlockWithData, kPastDevice, kNoBlockLeftOut };

// Identity translation with one fault.
class FaultyScheme : public BadBlockMgr {
 public:
  // Hands the base class its parameters unchanged and keeps the one fault that this object is to
  // commit.
  FaultyScheme(const BB_SCHEME_PARAMS& p, Fault f) : BadBlockMgr(p, BBM_SRC_FILE("FaultyScheme")), m_fault(f) {}
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    // The offset of 4 keeps the translation clear of block 1, which the test marks bad. Its four
    // logical blocks go to 4 to 7 on each socket, so whatever the driver objects to comes from the
    // fault alone.
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log + 4;
    // Logical 0 already went to 4, so DUT 3 gets the same block a second time.
    if (m_fault == Fault::kTwice && log == 1) phys[3] = 4;
    // All ones stands for no block on that socket. Two faults share this translation and differ
    // only in whether PageDataGet still hands over data for DUT 1.
    if ((m_fault == Fault::kNoBlockWithData || m_fault == Fault::kNoBlockLeftOut) && log == 2) phys[1] = 0xFFFFFFFFu;
    // Blocks count from 0, so m_dev_blocks is the first number outside: 1024 on the device used
    // here.
    if (m_fault == Fault::kPastDevice && log == 3) phys[2] = m_dev_blocks;
    if (m_fault == Fault::kBadTarget && log == 0) phys[0] = 1;
  }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return m_img_blocks; }
  // The base class fills in everything first and only the left-out case is changed afterwards.
  // Per-socket mode with a null pointer for DUT 1 says that this socket gets no data, which makes
  // its missing block legitimate.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    if (m_fault == Fault::kNoBlockLeftOut && blk == 2) {
      mode = DATA_MODE_PER_SOCKET;
      ptr[1] = nullptr;
    }
  }

 private:
  Fault m_fault;
};

TEST(SchemeDriver, CatchesWhatNoSchemeMayDo) {
  const struct {
    Fault fault;
    const char* breach;  // empty: none
  } cases[] = {
      {Fault::kBadTarget, "programs listed bad block 1 on DUT 0"},
      {Fault::kTwice, "programs block 4 on DUT 3 for logical blocks 0 and 1"},
      {Fault::kNoBlockWithData, "to DUT 1, which has no block"},
      {Fault::kPastDevice, "to block 1024 on DUT 2, past the device"},
      {Fault::kNoBlockLeftOut, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.breach);
    SchemeDriver d(Few(Geometry::Of(1024, 32, 512, 16), 4));
    d.FactoryBad(0, 1);
    FillImage(d);
    d.StartWith(new (BadBlockMgr::ALIGNED_BUF_PHAPI) FaultyScheme(d.params, c.fault));
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    // The mismatches are dropped on purpose: a faulty translation may well read back wrong, and
    // only the recorded contract violations count here.
    d.Verify();
    const std::vector<std::string> v = d.TakeViolations();
    if (c.breach[0] == '\0') {
      EXPECT_TRUE(v.empty()) << v.front();
      // Logical 2 translates to 2 + 4 = 6. DUT 1 must not have been programmed there, while DUT 0
      // shows that the block was skipped for one socket and not for all.
      EXPECT_EQ(d.ProgramCount(1, 6, 0), 0u);  // logical 2 left out on DUT 1
      EXPECT_EQ(d.ProgramCount(0, 6, 0), 1u);
    } else {
      // One entry is wanted although a block has 32 pages and a verify follows the programming, so
      // the driver has to report a breach once and not per page.
      ASSERT_EQ(v.size(), 1u) << (v.empty() ? "" : v.front());
      EXPECT_THAT(v[0], HasSubstr(c.breach));
    }
  }
}

}  // namespace
