// The typed-partition boot scheme at scheme level, on a generated table of
// all 256 attribute settings: header and information pages read back from
// their layouts, the RAW window, the RSC and DSP windows, the boot copies
// and the set-up errors.
#include <cstring>

#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

uint32_t Le32(const Bytes& p, size_t at) {
  return static_cast<uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t{p[at + 3]} << 24);
}

struct Row {
  uint32_t attribute, startBlk, startPage, sizeByte;
};

class MixedSkip : public SkipRig {
 protected:
  static constexpr uint32_t kBlockMain = 64 * 2048;
  MixedSkip() {
    Table({{0x20000000, 1, 64, 3 * 2048},
           {0x21000000, 2, 128, 4 * 2048},
           {0x22000000, 3, 192, 5 * 2048},
           {0x30000000, 100, 0, 0},
           {0x40ABCDEF, 200, 200 * 64, 20 * kBlockMain},
           {0x70000000, 7, 8, 9},
           {0xA0000000, 300, 300 * 64, 10 * kBlockMain},
           {0xB0000000, 320, 320 * 64, 5 * kBlockMain}});
    host.SettingSet("bootHeaderVersion", 1);
    host.SettingSet("StartBootAddr", 0x1000);
    host.SettingSet("ARMDSP Checksum 0 ", 0xC0FFEE);
    host.SettingSet("MON: Number of Reserved blocks", 16);
  }
  // The rows, then 0xFFFFFFFF, then 0 up to partition 256.
  void Table(const std::vector<Row>& rows) {
    for (uint32_t n = 1; n <= 256; ++n) {
      const std::string p = "QJ2047 Partition " + std::to_string(n) + " ";
      if (n <= rows.size()) {
        const Row& r = rows[n - 1];
        host.SettingSet(p + "Attribute", r.attribute);
        host.SettingSet(p + "StartBlk", r.startBlk);
        host.SettingSet(p + "StartPage", r.startPage);
        host.SettingSet(p + "SizeByte", r.sizeByte);
      } else {
        host.SettingSet(p + "Attribute", n == rows.size() + 1 ? 0xFFFFFFFFu : 0u);
      }
    }
  }
  // Page `page` of `blk` per socket (null pages empty), with the mode; the
  // host's window is that one block of the image.
  std::pair<BadBlockMgr::DATA_MODE_E, std::array<Bytes, 4>> Fetch(BadBlockMgr* s, uint32_t blk, uint32_t page) {
    Bytes block(size_t{64} * 2112);
    for (uint32_t p = 0; p < 64; ++p) {
      const Bytes src = ImagePage(blk, p);
      std::copy(src.begin(), src.end(), block.begin() + static_cast<long>(p) * 2112);
    }
    ImagePageInfo w{};
    w.beg_data_p = block.data();
    w.end_data_p = block.data() + block.size() - 1;
    w.beg_addr = uint64_t{blk} * 64 * 2112;
    w.beg_sector = blk;
    w.num_sectors = 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, mode, ptr, w);
    std::array<Bytes, 4> out;
    for (unsigned i = 0; i < 4; ++i) {
      if (ptr[i] != nullptr) out[i].assign(ptr[i], ptr[i] + 2112);
    }
    return {mode, out};
  }
  static Bytes ImagePage(uint32_t blk, uint32_t page) {
    Bytes p(2112);
    for (uint32_t k = 0; k < 2112; ++k) p[k] = static_cast<uint8_t>(k * 7 + page * 31 + blk * 101);
    return p;
  }
};

TEST_F(MixedSkip, HeaderAndInformationPagesPerSocket) {
  BadBlockMgr* s = Scanned(287, {{}, {101}, {1, 3}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4080u);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4080));
  // Header of boot-loader partition 1 in page 0 of block 2, version 1.
  const auto [hm, headers] = Fetch(s, 2, 0);
  EXPECT_EQ(hm, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const Bytes& h = headers[0];
  const uint32_t want[20] = {0xA1ACED00, 0x1000,     4,          2,          1,          0x40900000, 0x12345678,
                             0xA1ACEDEF, 0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006,
                             0x1F300016, 0x03F27F13, 0x0001C621, 0x000007DF, 0x10912A0A, 0x00090005};
  for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(Le32(h, 4 * x), want[x]) << x;
  for (uint32_t x = 20; x < 128; ++x) ASSERT_EQ(Le32(h, 4 * x), 0u) << x;
  for (uint32_t k = 512; k < 2112; ++k) ASSERT_EQ(h[k], 0xFF) << k;
  EXPECT_EQ(headers[2], h);
  // The copy one page down; bad boot blocks get nothing on their socket.
  EXPECT_EQ(Fetch(s, 2, 5).second[0], ImagePage(2, 4));
  const auto [bm, boot1] = Fetch(s, 1, 0);
  EXPECT_TRUE(boot1[2].empty());
  EXPECT_FALSE(boot1[0].empty());
  EXPECT_TRUE(Fetch(s, 3, 9).second[2].empty());
  EXPECT_EQ(Translate(s, 1), (Phys{1, 1, 1, 1}));

  // RAW start 100 with 101 bad on DUT 1: window 102-104.
  EXPECT_EQ(Translate(s, 100), (Phys{100, 102, 100, 100}));
  EXPECT_EQ(Translate(s, 102), (Phys{102, 104, 102, 102}));
  EXPECT_TRUE(Fetch(s, 103, 0).second[1].empty());
  EXPECT_FALSE(Fetch(s, 103, 0).second[0].empty());

  const auto [im, infos] = Fetch(s, 0, 63);
  EXPECT_EQ(im, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(Fetch(s, 100, 0).second[1], infos[1]);
  EXPECT_EQ(Fetch(s, 0, 62).second[0], ImagePage(0, 62));
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Bytes& p = infos[i];
    // DSP instance 0, its second image, the RAW record, the RSC record.
    EXPECT_EQ(Le32(p, 0), 300u);
    EXPECT_EQ(Le32(p, 4), 640u);
    EXPECT_EQ(Le32(p, 8), 10u * kBlockMain);
    EXPECT_EQ(Le32(p, 12), 0xC0FFEEu);
    const uint32_t second[6] = {320, 0, 320, 5 * kBlockMain, 1, 1};
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(Le32(p, 100 + 4 * x), second[x]) << x;
    const uint32_t rawStart = i == 1 ? 102 : 100;
    const uint32_t raw[4] = {rawStart, rawStart + 2, 380, 4095};
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Le32(p, 400 + 4 * x), raw[x]) << x;
    EXPECT_EQ(Bytes(p.begin() + 416, p.begin() + 420), (Bytes{1, 0, 0, 0}));
    const uint32_t rsc[8] = {0xABCDEF, 7, 8, 9, 200, 200 * 64, 1280, 20 * kBlockMain};
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(Le32(p, 420 + 4 * x), rsc[x]) << x;
    EXPECT_EQ(p[452], 0xFF);
    EXPECT_EQ(Bytes(p.begin() + 2044, p.begin() + 2048), (Bytes{0x34, 0x12, 0x55, 0xAA}));
    EXPECT_EQ(p[2048], 0xFF);
  }
  // The data windows always carry the image's pages.
  const auto [wm, window] = Fetch(s, 225, 3);
  EXPECT_EQ(wm, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(window[0], ImagePage(225, 3));
  Release(s);
}

TEST_F(MixedSkip, WindowsAndBootBlocks) {
  // Four bad blocks in the RSC window leave room for its 20 blocks; a fifth
  // does not. Bad 1, 2 and 3 fail the socket.
  BadBlockMgr* s = Scanned(287, {{201, 202, 203, 204}, {}, {}, {1, 2, 3}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Translate(s, 200)[0], 200u);
  EXPECT_EQ(Translate(s, 201)[0], 205u);
  EXPECT_EQ(Translate(s, 216)[0], 220u);
  EXPECT_EQ(board.ActiveMask(), 0x7);
  Release(s);

  BadBlockMgr* m = Build(287);
  ASSERT_NE(m, nullptr);
  Mark();
  Report(m, {{}, {}, {}, {1, 2, 3}});
  EXPECT_FALSE(m->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("All three bootloader block are bad. Bad device \n"));
  m->NewDevicesNotify();
  board.ActiveMaskSet(0xF);
  Report(m, {{201, 202, 203, 204, 205}});
  EXPECT_EQ(HostErrorOf([&] { m->BadBlocksReadNotify(); }).text, "Too many bad blocks in RSC Partition\n");
  Release(m);

  // The RAW window sliding onto the RSC partition.
  Table({{0x20000000, 1, 64, 2048}, {0x30000000, 100, 0, 0}, {0x40000000, 104, 0, 2048}, {0xA0000000, 300, 0, 2048}});
  BadBlockMgr* r = Build(287);
  ASSERT_NE(r, nullptr);
  Report(r, {{}, {100}});
  EXPECT_FALSE(r->BadBlocksReadNotify());
  r->NewDevicesNotify();
  Report(r, {{}, {101}});
  EXPECT_EQ(HostErrorOf([&] { r->BadBlocksReadNotify(); }).text, "Too many bad blocks in RAW Persitence Partition\n");
  Release(r);

  host.SettingSet("bootHeaderVersion", 3);
  BadBlockMgr* v = Build(287);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(HostErrorOf([&] { v->BadBlocksReadNotify(); }).text, "Not valid bootloader header version \n");
  Release(v);
}

TEST_F(MixedSkip, SetUpErrors) {
  const Row boot{0x20000000, 1, 64, 2048}, raw{0x30000000, 100, 0, 0}, rsc{0x40000000, 200, 0, 2048},
      dsp{0xA0000000, 300, 0, 2048};
  struct Case {
    std::vector<Row> rows;
    const char* erase;  // a setting taken away
    const char* text;   // nullptr: accepted
  };
  const Case cases[] = {
      {{boot, raw, rsc, dsp}, nullptr, nullptr},
      {{boot, {0x21000000, 2, 0, 1}, {0x22000000, 3, 0, 1}, {0x23000000, 4, 0, 1}, raw, rsc, dsp},
       nullptr,
       "Partition table not supported: 4 boot-loader, 1 RSC, 1 ARM DSP partitions (1 to 3, at least 1, 1 or 2)."},
      {{boot, raw, dsp},
       nullptr,
       "Partition table not supported: 1 boot-loader, 0 RSC, 1 ARM DSP partitions (1 to 3, at least 1, 1 or 2)."},
      {{boot, raw, rsc},
       nullptr,
       "Partition table not supported: 1 boot-loader, 1 RSC, 0 ARM DSP partitions (1 to 3, at least 1, 1 or 2)."},
      {{{0x21000000, 2, 0, 1}, raw, rsc, dsp},
       nullptr,
       "Partition table not supported: QJ2047 Partition 1 type 0x21 beyond its kind."},
      {{boot, raw, {0x40000000, 4097, 0, 1}, dsp}, nullptr, "Partition RSC start block over the device size\n"},
      {{boot, {0x30000000, 4097, 0, 0}, rsc, dsp}, nullptr, "Partition RAW start block over the device size\n"},
      {{boot, raw, rsc, dsp}, "bootHeaderVersion", "Missing parameter: bootHeaderVersion"},
      {{boot, raw, rsc, dsp}, "StartBootAddr", "Missing parameter: StartBootAddr"},
      {{boot, raw, rsc, dsp}, "ARMDSP Checksum 0 ", "Missing parameter: ARMDSP Checksum 0 "},
      {{boot, raw, rsc, dsp}, "QJ2047 Partition 256 Attribute", "Missing parameter: QJ2047 Partition 256 Attribute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    Table(c.rows);
    host.SettingSet("bootHeaderVersion", 1);
    host.SettingSet("StartBootAddr", 0x1000);
    host.SettingSet("ARMDSP Checksum 0 ", 1);
    if (c.erase != nullptr) host.SettingErase(c.erase);
    ExpectInitialize(287, c.text);
  }
}

}  // namespace
}  // namespace skiptest
