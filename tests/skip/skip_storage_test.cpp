// Skip schemes for targets whose NAND storage layer keeps its own ECC: the
// ECC256 of each 256-byte chunk in block 0's spare (id 310), the on-chip ECC
// state, geometry and buffers, and the translation's error scope.
#include <random>

#include "bbm/codec/HammingCodes.h"
#include "ecc256_reference.h"
#include "skip_fixture.h"

namespace skiptest {
namespace {

using Bytes = std::vector<uint8_t>;
using ecc256ref::Code;
using ecc256ref::Ecc256Reference;

TEST(Ecc256, MatchesItsDefinition) {
  struct Vector {
    int byte, bit;  // the only set bit; -1: all clear; -2: all set
    Code code;
  };
  const Vector vectors[] = {{0, 0, {0xAA, 0xA5, 0xAB}},
                            {255, 7, {0x55, 0x5A, 0x57}},
                            {-1, 0, {0xFF, 0xFF, 0xFF}},
                            {-2, 0, {0xFF, 0xFF, 0xFF}}};
  for (const Vector& v : vectors) {
    SCOPED_TRACE(::testing::Message() << v.byte << "." << v.bit);
    Bytes chunk(256, v.byte == -2 ? 0xFF : 0x00);
    if (v.byte >= 0) chunk[v.byte] = static_cast<uint8_t>(1u << v.bit);
    uint8_t got[3];
    FS__ECC256_Calc(chunk.data(), got);
    EXPECT_EQ(Bytes(got, got + 3), (Bytes{v.code.s0, v.code.s1, v.code.s2}));
  }
  std::mt19937 rng(310);
  for (int k = 0; k < 200; ++k) {
    Bytes chunk(256);
    for (uint8_t& b : chunk) b = static_cast<uint8_t>(rng());
    uint8_t got[3];
    FS__ECC256_Calc(chunk.data(), got);
    const Code want = Ecc256Reference(chunk.data());
    ASSERT_EQ(Bytes(got, got + 3), (Bytes{want.s0, want.s1, want.s2})) << k;
  }
}

class StorageSkip : public SkipRig {
 protected:
  static constexpr uint32_t kPages = 2;  // short blocks keep the image small
  StorageSkip() { params.pages_per_blk = kPages; }
  Bytes image = Bytes(size_t{4} * kPages * 2112);
  uint8_t* PageOf(uint32_t blk, uint32_t page) { return image.data() + (blk * kPages + page) * 2112u; }
  std::array<uint8_t*, 4> Served(BadBlockMgr* s, uint32_t blk, uint32_t page) {
    ImagePageInfo w = Window(image);
    w.num_sectors = 4;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    std::array<uint8_t*, 4> ptr{};
    s->PageDataGet(blk, page, mode, ptr.data(), w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    return ptr;
  }
};

TEST_F(StorageSkip, BlockZeroSpareCarriesEachChunksCodeInTheTargetsPlaces) {
  std::mt19937 rng(17);
  for (uint8_t& b : image) b = static_cast<uint8_t>(rng());
  std::fill_n(PageOf(0, 1), 2048, 0xFF);  // an erased-looking main area
  const Bytes before = image;
  BadBlockMgr* s = Scanned(310, {});
  ASSERT_NE(s, nullptr);
  for (uint32_t page = 0; page < kPages; ++page) {
    SCOPED_TRACE(page);
    const std::array<uint8_t*, 4> ptr = Served(s, 0, page);
    ASSERT_NE(ptr[0], nullptr);
    for (uint8_t* p : ptr) EXPECT_EQ(p, ptr[0]);
    const uint8_t* src = before.data() + page * 2112u;
    const uint8_t* got = ptr[0];
    EXPECT_TRUE(std::equal(src, src + 2048, got));
    // Spare offset -> where its byte comes from, per chunk pair (16 bytes):
    // even chunk c: 12 s0, 13 kept from 12, 14 s2, 15 s1;
    // odd chunk c + 1: 8 s1, 9 s0, 10 kept from 11, 11 s2.
    Bytes want(src + 2048, src + 2112);
    for (uint32_t pair = 0; pair < 4; ++pair) {
      const uint32_t b = 16 * pair;
      const Code e = Ecc256Reference(src + 512 * pair);
      const Code o = Ecc256Reference(src + 512 * pair + 256);
      want[b + 12] = e.s0;
      want[b + 13] = src[2048 + b + 12];
      want[b + 14] = e.s2;
      want[b + 15] = e.s1;
      want[b + 8] = o.s1;
      want[b + 9] = o.s0;
      want[b + 10] = src[2048 + b + 11];
      want[b + 11] = o.s2;
    }
    EXPECT_EQ(Bytes(got + 2048, got + 2112), want);
    if (page == 1) {
      for (uint32_t off : {8u, 9u, 11u, 12u, 14u, 15u}) EXPECT_EQ(got[2048 + off], 0xFF) << off;
    }
  }
  EXPECT_EQ(image, before);  // the image itself is left as it was
  // Other blocks: the image's own pages.
  for (uint32_t blk = 1; blk < 4; ++blk) EXPECT_EQ(Served(s, blk, 1)[2], PageOf(blk, 1));
  Release(s);

  BadBlockMgr* e = Scanned(317, {});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Served(e, 0, 1)[3], PageOf(0, 1));
  Release(e);
}

TEST_F(StorageSkip, OnChipEccStateGeometryAndBuffers) {
  for (uint32_t id : {310u, 317u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scanned(id, {{}, {1}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(s->QueryExpOnChipECCState(1), 15);
    EXPECT_EQ(s->QueryExpOnChipECCState(4095), 15);
    EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
    EXPECT_EQ(s->NumBlocksReadGet(), 4016u);
    EXPECT_EQ(Translate(s, 1), (Phys{1, 2, 1, 1}));
    EXPECT_EQ(host.MemLiveCount(), 4u);
    Release(s);
    EXPECT_EQ(host.MemLiveCount(), 0u);

    host.MemFailNth(3);
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* f = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(f, nullptr);
    const sim::HostError e = HostErrorOf([&] { f->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Malloc is not successful.\n");
    f->DeleteObj();
    EXPECT_EQ(host.MemLiveCount(), 0u);
  }
  params.page_size = 4096;
  params.spare_size = 128;
  host.SettingSet("Bad block handling type", 310);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(s, nullptr);
  const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Current only support 2048 bytes devices.");
  EXPECT_EQ(e.file, "..\\BBMgr_Segger_StorageLayer");
  s->DeleteObj();
  BadBlockMgr* any = Build(317);
  ASSERT_NE(any, nullptr);
  Release(any);
}

TEST_F(StorageSkip, TheDeviceEndCountsOnActiveSocketsOnly) {
  for (uint32_t id : {310u, 317u}) {
    SCOPED_TRACE(id);
    board.ActiveMaskSet(0x7);
    BadBlockMgr* s = Scanned(id, {{}, {}, {}, {4094, 4095}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Translate(s, 4094)[0], 4094u);
    board.ActiveMaskSet(0xF);
    const sim::HostError e = HostErrorOf([&] { Translate(s, 4094); });
    EXPECT_EQ(e.code, 40u);
    Release(s);
  }
}

}  // namespace
}  // namespace skiptest
