// Hamming codes of the reserved-area pages against their bit tables, read here as lists
// of named parities, and the CRC check area against a bit-serial CRC and a reader of
// its layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/Crc.h"
#include "bbm/codec/ReservedAreaEcc.h"
#include "tests/codec/test_bytes.h"

namespace {

using testbytes::Bytes;
using testbytes::Hex;
using Names = std::vector<std::string>;
using namespace ReservedAreaEcc;

Bytes Sector(std::initializer_list<std::pair<int, std::uint8_t>> bytes, std::uint8_t fill = 0x00) {
  Bytes s(512, fill);
  for (const auto& b : bytes) s[static_cast<std::size_t>(b.first)] = b.second;
  return s;
}

// Whether data bit `bit` of byte `offset` is in the named parity. Names: "ak=1" / "ak=0"
// over the bit address 8 x offset + bit; LPnn / CPn as EccGen3 names them (bytes), or
// over 16-bit big-endian words when `words`; "T" every bit; "0" / "1" no bit.
bool InParity(const std::string& name, int offset, int bit, bool words) {
  if (name == "T") return true;
  if (name == "0" || name == "1") return false;
  if (name[0] == 'a') {
    const std::size_t eq = name.find('=');
    const int k = std::stoi(name.substr(1, eq - 1));
    const int a = 8 * offset + bit;
    return ((a >> k) & 1) == (name[eq + 1] == '1' ? 1 : 0);
  }
  const int n = std::stoi(name.substr(2));
  const int unit = words ? offset / 2 : offset;
  const int pos = words ? bit + (offset % 2 == 0 ? 8 : 0) : bit;
  const int selector = name[0] == 'L' ? unit : pos;
  return ((selector >> (n / 2)) & 1) == (n % 2);
}

struct Table {
  const char* name;
  std::vector<Names> bytes;  // per code byte, bit 7 first
  bool complemented;
  bool words;
  std::function<Bytes(const Bytes&)> code;
};

Bytes Reference(const Table& t, const Bytes& d) {
  Bytes out;
  for (const Names& byte : t.bytes) {
    unsigned v = 0;
    for (const std::string& n : byte) {
      unsigned p = n == "1" ? 1u : 0u;
      for (int i = 0; i < 512; ++i)
        for (int b = 0; b < 8; ++b)
          if (((d[static_cast<std::size_t>(i)] >> b) & 1) && InParity(n, i, b, t.words)) p ^= 1u;
      if (t.complemented && n != "0" && n != "1") p ^= 1u;
      v = (v << 1) | p;
    }
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

Names Pairs(std::initializer_list<int> ks) {
  Names n;
  for (int k : ks) {
    n.push_back("a" + std::to_string(k) + "=1");
    n.push_back("a" + std::to_string(k) + "=0");
  }
  return n;
}

Names AddrRun(int hi, int lo, int v) {
  Names n;
  for (int k = hi; k >= lo; --k) n.push_back("a" + std::to_string(k) + "=" + std::to_string(v));
  return n;
}

template <typename F>
std::function<Bytes(const Bytes&)> Fixed(int n, F f) {
  return [n, f](const Bytes& d) {
    Bytes c(static_cast<std::size_t>(n));
    f(d.data(), c.data());
    return c;
  };
}

Bytes Word4(std::uint32_t w) {
  return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
          static_cast<std::uint8_t>(w >> 24)};
}

std::vector<Table> Tables() {
  Names orvLow = AddrRun(7, 0, 1), orvMid = {"0", "0", "0", "0"}, orvHigh = AddrRun(7, 0, 0);
  for (const auto& n : AddrRun(11, 8, 1)) orvMid.push_back(n);
  Names orvTop = {"0", "0", "0", "0"};
  for (const auto& n : AddrRun(11, 8, 0)) orvTop.push_back(n);
  Names bremmickByte2 = AddrRun(11, 8, 1);
  for (const auto& n : AddrRun(11, 8, 0)) bremmickByte2.push_back(n);
  Names bremmick16Byte0 = AddrRun(7, 0, 0), bremmick16Byte1 = AddrRun(7, 0, 1);
  bremmick16Byte0[4] = "a3=1";
  bremmick16Byte1[4] = "a3=0";
  return {
      {"XsrPiaGetECC",
       {{"LP07", "LP06", "LP05", "LP04", "LP03", "LP02", "LP01", "LP00"},
        {"LP15", "LP14", "LP13", "LP12", "LP11", "LP10", "LP09", "LP08"},
        {"CP5", "CP4", "CP3", "CP2", "CP1", "CP0", "LP17", "LP16"},
        {"1", "T", "1", "T", "0", "0", "0", "0"}},
       true,
       false,
       Fixed(4, XsrPiaGetECC)},
      {"AdiXsrGetECC",
       {{"LP13", "LP12", "LP11", "LP10", "LP09", "LP08", "LP07", "LP06"},
        {"CP3", "CP2", "CP1", "CP0", "LP17", "LP16", "LP15", "LP14"},
        {"LP05", "LP04", "LP03", "LP02", "LP01", "LP00", "CP5", "CP4"}},
       true,
       false,
       Fixed(3, AdiXsrGetECC)},
      {"EccGenM16",
       {{"LP07", "LP06", "LP05", "LP04", "LP03", "LP02", "LP01", "LP00"},
        {"LP15", "LP14", "LP13", "LP12", "LP11", "LP10", "LP09", "LP08"},
        {"CP7", "CP6", "CP5", "CP4", "CP3", "CP2", "CP1", "CP0"}},
       true,
       true,
       Fixed(3, EccGenM16)},
      {"HiffsMakeECC 8-bit",
       {Pairs({8, 7, 6, 5}), Pairs({0, 11, 10, 9}), Pairs({4, 3, 2, 1})},
       true,
       false,
       Fixed(3, [](const std::uint8_t* d, std::uint8_t* c) { HiffsMakeECC(d, 1, c); })},
      {"HiffsMakeECC 16-bit",
       {Pairs({9, 8, 7, 6}), Pairs({1, 0, 11, 10}), Pairs({5, 4, 3, 2})},
       true,
       false,
       Fixed(3, [](const std::uint8_t* d, std::uint8_t* c) { HiffsMakeECC(d, 2, c); })},
      // The word low byte first: bits 7..0, 15..8, 23..16, 31..24.
      {"OrvEccWord",
       {orvLow, orvMid, orvHigh, orvTop},
       false,
       false,
       [](const Bytes& d) { return Word4(OrvEccWord(d.data())); }},
      {"ECC_Hamming_3BYTE 8-bit",
       {AddrRun(7, 0, 0), AddrRun(7, 0, 1), bremmickByte2},
       false,
       false,
       Fixed(3, [](const std::uint8_t* d, std::uint8_t* c) { ECC_Hamming_3BYTE(d, false, c); })},
      {"ECC_Hamming_3BYTE 16-bit",
       {bremmick16Byte0, bremmick16Byte1, bremmickByte2},
       false,
       false,
       Fixed(3, [](const std::uint8_t* d, std::uint8_t* c) { ECC_Hamming_3BYTE(d, true, c); })},
      {"MurovayCalculateECC",
       {{"LP07", "LP06", "LP05", "LP04", "LP03", "LP02", "LP01", "LP00"},
        {"LP15", "LP14", "LP13", "LP12", "LP11", "LP10", "LP09", "LP08"},
        {"CP5", "CP4", "CP3", "CP2", "CP1", "CP0", "LP17", "LP16"}},
       true,
       false,
       Fixed(3, MurovayCalculateECC)},
  };
}

TEST(ReservedAreaHamming, CodesMatchTheirBitTables) {
  std::mt19937 rng(126);
  for (const Table& t : Tables()) {
    SCOPED_TRACE(t.name);
    for (int round = 0; round < 3; ++round) {
      Bytes d(512);
      for (auto& b : d) b = static_cast<std::uint8_t>(rng());
      if (round == 0) d.assign(512, 0x00);
      EXPECT_EQ(t.code(d), Reference(t, d));
    }
  }
}

// Flipping data bit a changes exactly the code bits whose parity names a.
TEST(ReservedAreaHamming, SingleFlipsChangeTheNamedBits) {
  std::mt19937 rng(127);
  for (const Table& t : Tables()) {
    SCOPED_TRACE(t.name);
    Bytes d(512);
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    const Bytes base = t.code(d);
    for (int a = 0; a < 4096; a += 1 + static_cast<int>(rng() % 5)) {
      const int offset = a / 8, bit = a % 8;
      d[static_cast<std::size_t>(offset)] ^= static_cast<std::uint8_t>(1u << bit);
      const Bytes flipped = t.code(d);
      d[static_cast<std::size_t>(offset)] ^= static_cast<std::uint8_t>(1u << bit);
      for (std::size_t j = 0; j < t.bytes.size(); ++j)
        for (int k = 0; k < 8; ++k) {
          const bool changed = ((base[j] ^ flipped[j]) >> (7 - k)) & 1u;
          EXPECT_EQ(changed, InParity(t.bytes[j][static_cast<std::size_t>(k)], offset, bit, t.words))
              << "bit address " << a << ", code byte " << j << " bit " << 7 - k;
        }
    }
  }
}

TEST(ReservedAreaHamming, Vectors) {
  const Bytes zero = Sector({}), ff = Sector({}, 0xFF), lone = Sector({{0, 0x01}});
  struct Case {
    const char* what;
    void (*code)(const std::uint8_t*, std::uint8_t*);
    Bytes data;
    const char* expect;
  };
  const Case cases[] = {
      {"XsrPiaGetECC zeros", XsrPiaGetECC, zero, "FF FF FF F0"},
      {"XsrPiaGetECC one bit", XsrPiaGetECC, lone, "AA AA AA A0"},
      {"AdiXsrGetECC zeros", AdiXsrGetECC, zero, "FF FF FF"},
      {"AdiXsrGetECC byte 0 bit 0", AdiXsrGetECC, lone, "AA AA AA"},
      {"AdiXsrGetECC byte 8 bit 0", AdiXsrGetECC, Sector({{8, 0x01}}), "A9 AA AA"},
      {"AdiXsrGetECC byte 0 bit 1", AdiXsrGetECC, Sector({{0, 0x02}}), "AA 9A AA"},
      {"EccGenM16 zeros", EccGenM16, zero, "FF FF FF"},
      {"EccGenM16 erased", EccGenM16, ff, "FF FF FF"},
      {"EccGenM16 word 0 = 0x0001", EccGenM16, Sector({{1, 0x01}}), "AA AA AA"},
      {"HiffsMakeECC zeros", [](const std::uint8_t* d, std::uint8_t* c) { HiffsMakeECC(d, 1, c); }, zero, "FF FF FF"},
      {"ECC_Hamming_3BYTE zeros", [](const std::uint8_t* d, std::uint8_t* c) { ECC_Hamming_3BYTE(d, false, c); }, zero,
       "00 00 00"},
      {"MurovayCalculateECC table page", MurovayCalculateECC,
       Sector({{0, 0x81}, {1, 0x7E}, {2, 0x01}, {3, 0x00}, {4, 0x05}, {5, 0x00}, {6, 0xFD}, {7, 0x0F}}, 0xFF),
       "CF FF C3"},
      // The index-XOR-3 form of the same parities would give A5 AA AA.
      {"MurovayCalculateECC one bit", MurovayCalculateECC, lone, "AA AA AA"},
  };
  for (const Case& c : cases) {
    Bytes got(Hex(c.expect).size());
    c.code(c.data.data(), got.data());
    EXPECT_EQ(got, Hex(c.expect)) << c.what;
  }
}

// ---- Check area of the block-0 RBA table pages --------------------------------------

std::uint16_t BitSerialMcrf4xx(const Bytes& d) {
  std::uint16_t reg = 0xFFFF;
  for (std::uint8_t byte : d)
    for (int k = 0; k < 8; ++k) {
      const unsigned in = (byte >> k) & 1u;
      const unsigned out = reg & 1u;
      reg = static_cast<std::uint16_t>(reg >> 1);
      if (in ^ out) reg ^= 0x8408;
    }
  return reg;
}

TEST(OrvCheckArea, CrcAndWordOverTheReorderedSector) {
  const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(codec::Crc16Mcrf4xx().Compute(check.data(), check.size()), 0x6F91);
  EXPECT_EQ(BitSerialMcrf4xx(check), 0x6F91);

  struct Case {
    Bytes sector;
    int crc;  // -1: from the bit-serial CRC
  };
  std::mt19937 rng(122);
  Bytes random(512);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  const Case cases[] = {{Sector({}, 0xFF), 0x96}, {Sector({}), 0x68}, {random, -1}};
  for (const Case& c : cases) {
    Bytes q(512);
    for (int k = 0; k < 128; ++k)
      for (int m = 0; m < 4; ++m)
        q[static_cast<std::size_t>(4 * k + m)] = c.sector[static_cast<std::size_t>(4 * k + 3 - m)];
    const std::uint8_t crc =
        c.crc >= 0 ? static_cast<std::uint8_t>(c.crc) : static_cast<std::uint8_t>(BitSerialMcrf4xx(q));
    EXPECT_EQ(static_cast<std::uint8_t>(BitSerialMcrf4xx(q)), crc);
    std::uint32_t word = 0;
    for (int n = 0; n < 12; ++n)
      for (int a = 0; a < 4096; ++a)
        if ((q[static_cast<std::size_t>(a / 8)] >> (a % 8)) & 1) word ^= ((a >> n) & 1) ? 1u << n : 1u << (16 + n);

    Bytes area(16, 0xEE);
    OrvCheckArea(c.sector.data(), area.data());
    EXPECT_EQ(area[0], 0x00);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(area[static_cast<std::size_t>(k)], crc) << "crc copy " << k;
    for (int r = 0; r < 3; ++r) {
      const std::size_t at = 4 + 4 * static_cast<std::size_t>(r);
      const std::uint32_t stored =
          area[at] | (area[at + 1] << 8) | (area[at + 2] << 16) | (static_cast<std::uint32_t>(area[at + 3]) << 24);
      EXPECT_EQ(stored, word) << "word copy " << r;
    }
    if (c.crc >= 0) {
      EXPECT_EQ(word, 0u);
    }
  }
}

// ---- Sector codes in the table pages' spare --------------------------------------------

TEST(BremmickSectorCodes, PlacesEachSectorsCode) {
  std::mt19937 rng(174);
  Bytes main(2048);
  for (auto& b : main) b = static_cast<std::uint8_t>(rng());
  Bytes e[4];
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    for (int s = 0; s < 4; ++s) {
      e[s].assign(3, 0);
      ECC_Hamming_3BYTE(main.data() + 512 * s, wide, e[s].data());
    }
    Bytes spare(64, 0x5A);
    ASSERT_TRUE(BremmickSectorCodes(main.data(), 2048, spare.data(), 64, wide));
    Bytes expect(64, 0x5A);
    if (!wide) {
      for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 3; ++k)
          expect[static_cast<std::size_t>(40 + 3 * s + k)] = e[s][static_cast<std::size_t>(k)];
    } else {
      for (int t = 0; t < 2; ++t) {
        const Bytes& e0 = e[2 * t];
        const Bytes& e1 = e[2 * t + 1];
        const Bytes six = {e0[1], e0[0], e1[0], e0[2], e1[2], e1[1]};
        for (int k = 0; k < 6; ++k) expect[static_cast<std::size_t>(40 + 6 * t + k)] = six[static_cast<std::size_t>(k)];
      }
    }
    EXPECT_EQ(spare, expect);
  }
  // A main area that is not whole sectors (pairs on a 16-bit device), or a spare without
  // room for every code, is refused and left as it was.
  struct Refused {
    std::uint32_t mainBytes, spareBytes;
    bool wide;
  };
  for (const Refused r :
       {Refused{2048, 51, false}, Refused{2000, 64, false}, Refused{512, 64, true}, Refused{0, 64, false}}) {
    Bytes spare(64, 0x5A);
    EXPECT_FALSE(BremmickSectorCodes(main.data(), r.mainBytes, spare.data(), r.spareBytes, r.wide))
        << r.mainBytes << " " << r.spareBytes;
    EXPECT_EQ(spare, Bytes(64, 0x5A));
  }
  Bytes spare(52, 0x5A);
  EXPECT_TRUE(BremmickSectorCodes(main.data(), 2048, spare.data(), 52, false));
}

}  // namespace
