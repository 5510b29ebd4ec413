#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/RsCode.h"
#include "bbm/controller/ImxNfcRsEcc.h"
#include "bbm/partition_bbt/BinaryGaloisField.h"
#include "bbm/partition_bbt/Rs10Ecc.h"
#include "tests/codec/test_bytes.h"
#include "tests/support/gf2m.h"

namespace {

using testbytes::Bytes;
using testbytes::Hex;
using testbytes::Random;
using Syms = std::vector<std::uint32_t>;

Bytes Ramp(std::size_t n) {
  Bytes d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(i);
  return d;
}

// ---- the test's own field and division, written from the definitions -----------

using gf2m::Field;

const Field kGf10{10, 0x409};
const Field kGf9{9, 0x211};

// g[i] = coefficient of x^i of the product of (x + alpha^(fcr + k)), k < nroots.
Syms Generator(const Field& f, std::uint32_t fcr, int nroots) {
  Syms roots;
  for (int k = 0; k < nroots; ++k) roots.push_back(f.Pow(fcr + static_cast<std::uint32_t>(k)));
  return f.FromRoots(roots);
}

// Long division of d(x) * x^r by g(x), d highest degree first; p[j] = coefficient of x^j.
Syms Parity(const Field& f, const Syms& d, const Syms& g) {
  const std::size_t r = g.size() - 1;
  Syms c(d);
  c.resize(d.size() + r, 0);
  for (std::size_t i = 0; i < d.size(); ++i) {
    const std::uint32_t q = c[i];
    if (!q) continue;
    for (std::size_t j = 0; j <= r; ++j) c[i + j] ^= f.Mul(q, g[r - j]);
  }
  Syms p(r);
  for (std::size_t j = 0; j < r; ++j) p[j] = c[d.size() + r - 1 - j];
  return p;
}

// The code word d followed by the parity, evaluated at x by Horner's rule.
std::uint32_t Evaluate(const Field& f, const Syms& d, const Syms& p, std::uint32_t x) {
  Syms word(d);
  word.insert(word.end(), p.rbegin(), p.rend());
  return f.Eval(word, x);
}

// ---- GF(2^10) codes -------------------------------------------------------------

Syms ByteSymbols(const Bytes& d, std::uint8_t flip) {
  Syms s;
  for (std::uint8_t b : d) s.push_back(b ^ flip);
  return s;
}

// Main construction: P0 .. P7 (or P7 .. P0) as an 80-bit stream, bit 0 first.
Bytes PackLsbStream(const Syms& p, int m, bool highestFirst) {
  Bytes out((p.size() * static_cast<std::size_t>(m) + 7) / 8, 0);
  std::size_t pos = 0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const std::uint32_t v = p[highestFirst ? p.size() - 1 - k : k];
    for (int b = 0; b < m; ++b, ++pos)
      if ((v >> b) & 1u) out[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
  }
  return out;
}

Bytes Invert(Bytes b) {
  for (auto& x : b) x = static_cast<std::uint8_t>(~x);
  return b;
}

Bytes Main(const Bytes& d) {
  Bytes p(10, 0xA5);
  Rs10Ecc::Encode(d.data(), p.data());
  return p;
}

Bytes Welkan(const Bytes& d) {
  Bytes p(10, 0xA5);
  EXPECT_TRUE(WelkanRsCode(d.data(), static_cast<int>(d.size()), p.data()));
  return p;
}

Bytes SecondParity(const Bytes& s) {
  Bytes unit(528, 0xA5);
  Rs10Ecc::EncodeSecond(s.data(), unit.data());
  return Bytes(unit.begin() + 520, unit.end());
}

TEST(Rs10Ecc, GeneratorsOfBothConstructions) {
  const std::uint32_t main[] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};
  const std::uint32_t mainPowers[] = {36, 567, 403, 407, 607, 398, 385, 540, 0};
  const Syms oracle = Generator(kGf10, 1, 8);
  for (int i = 0; i <= 8; ++i) {
    EXPECT_EQ(Rs10Ecc::Generator(i), main[i]) << i;
    EXPECT_EQ(oracle[static_cast<std::size_t>(i)], main[i]) << i;
    EXPECT_EQ(kGf10.Pow(mainPowers[i]), main[i]) << i;
  }
  const std::uint32_t secondPowers[] = {15, 976, 308, 603, 303, 966};  // g0 .. g5
  const codec::RsCode& second = Rs10Ecc::Second().Code();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(second.GeneratorCoeff(i), kGf10.Pow(secondPowers[i])) << i;
  EXPECT_EQ(second.GeneratorCoeff(6), 1u);
}

TEST(Rs10Ecc, WorkedValues) {
  const struct {
    const char* what;
    Bytes (*code)(const Bytes&);
    Bytes data;
    Bytes expect;
  } cases[] = {
      {"main zeros", Main, Bytes(512, 0), Bytes(10, 0)},
      {"main ff", Main, Bytes(512, 0xFF), Hex("3F 27 56 F5 29 D8 61 D9 9D 14")},
      {"main ramp", Main, Ramp(512), Hex("AC 00 F4 5E 75 52 52 B5 BC 78")},
      {"second ff", SecondParity, Bytes(520, 0xFF), Hex("0A DD C5 F4 61 41 F2 CB")},
      {"second zeros", SecondParity, Bytes(520, 0), Bytes(8, 0)},
      {"second ramp", SecondParity, Ramp(520), Hex("06 DF 47 63 80 20 F7 41")},
      {"welkan zeros", Welkan, Bytes(512, 0), Hex("AD 8B 78 DA 89 58 AB 62 27 30")},
      {"welkan ff", Welkan, Bytes(512, 0xFF), Bytes(10, 0xFF)},
      {"welkan ramp", Welkan, Ramp(512), Hex("4F A6 37 4F 1D 8D 16 65 37 1B")},
      {"welkan main spare", Welkan, Hex("01 42 62 74 30 FF FF FF"), Hex("75 C9 E0 4D CA B4 EB 39 17 93")},
      {"welkan mirror spare", Welkan, Hex("01 31 74 62 42 FF FF FF"), Hex("1A BA 08 2F E9 8E 15 84 5E BD")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code(c.data), c.expect) << c.what;

  // The symbols behind 0xFF's bytes, and the users' names for the two constructions.
  const Syms ffSymbols = {0x33F, 0x189, 0x355, 0x0A7, 0x1D8, 0x258, 0x1DD, 0x052};
  EXPECT_EQ(Parity(kGf10, ByteSymbols(Bytes(512, 0xFF), 0), Generator(kGf10, 1, 8)), ffSymbols);
  Bytes p(10);
  Compute512_ReedSolomon(Bytes(512, 0xFF).data(), p.data());
  EXPECT_EQ(p, Hex("3F 27 56 F5 29 D8 61 D9 9D 14"));
  Bytes unit(528);
  const Bytes ramp = Ramp(520);
  shm_gen_ecc520(ramp.data(), unit.data());
  EXPECT_EQ(Bytes(unit.begin(), unit.begin() + 8), Hex("03 02 01 00 07 06 05 04"));
  EXPECT_EQ(Bytes(unit.begin() + 516, unit.begin() + 520), Hex("07 06 05 04"));  // bytes 516..519 = 0x204..0x207
  EXPECT_EQ(Bytes(unit.begin() + 520, unit.end()), Hex("06 DF 47 63 80 20 F7 41"));
}

// A table row of an erased page after bad block 5 is entered (page byte 1 = F3).
TEST(Rs10Ecc, TableRowWithOneBadBlock) {
  Bytes row(512, 0xFF);
  row[1] = 0xF3;
  Bytes p(10);
  Compute512_ReedSolomon(row.data(), p.data());
  EXPECT_EQ(p, Hex("5B 02 1C 80 15 C9 49 BE E9 63"));
}

TEST(Rs10Ecc, CheckFailsOnAnyChangedParityByte) {
  std::mt19937 rng(2601);
  const Bytes d = Random(rng, 512);
  Bytes stored = Main(d);
  EXPECT_TRUE(Rs10Ecc::Check(d.data(), stored.data()));
  for (std::size_t j = 0; j < stored.size(); ++j) {
    Bytes bad = stored;
    bad[j] ^= static_cast<std::uint8_t>(1u << (j % 8));
    EXPECT_FALSE(Rs10Ecc::Check(d.data(), bad.data())) << j;
  }
}

// Seeded random messages against the test's division, packing and root checks.
TEST(Rs10Ecc, RandomMessagesMatchLongDivisionAndVanishAtTheRoots) {
  std::mt19937 rng(2602);
  const Syms gMain = Generator(kGf10, 1, 8), gSecond = Generator(kGf10, 0, 6);
  for (int round = 0; round < 4; ++round) {
    const Bytes d = Random(rng, 512);
    const Syms dm = ByteSymbols(d, 0);
    const Syms pm = Parity(kGf10, dm, gMain);
    EXPECT_EQ(Main(d), PackLsbStream(pm, 10, false));
    for (std::uint32_t i = 1; i <= 8; ++i) EXPECT_EQ(Evaluate(kGf10, dm, pm, kGf10.Pow(i)), 0u) << i;

    const std::size_t k = 1 + rng() % 600;  // shortened and lengthened Welkan messages
    const Bytes w = Random(rng, k);
    EXPECT_EQ(Welkan(w), Invert(PackLsbStream(Parity(kGf10, ByteSymbols(w, 0xFF), gMain), 10, true))) << k;

    const Bytes s = Random(rng, 520);
    Syms ds;
    for (std::size_t i = 0; i < 520; ++i) {
      const std::uint8_t b = s[4 * (i / 4) + 3 - i % 4];
      std::uint32_t v = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1u << bit)) v |= 1u << (9 - bit);
      ds.push_back(v);
    }
    const Syms ps = Parity(kGf10, ds, gSecond);
    for (std::uint32_t i = 0; i <= 5; ++i) EXPECT_EQ(Evaluate(kGf10, ds, ps, kGf10.Pow(i)), 0u) << i;
    Bytes expect(8, 0);
    int pos = 4;
    for (int r = 5; r >= 0; --r)  // R0 holds x^5
      for (int b = 0; b < 10; ++b, ++pos)
        if ((ps[static_cast<std::size_t>(r)] >> b) & 1u)
          expect[pos / 8] |= static_cast<std::uint8_t>(0x80u >> (pos % 8));
    EXPECT_EQ(SecondParity(s), expect);
  }
}

TEST(Rs10Ecc, WelkanRefusesMessagesLongerThanTheCode) {
  const Bytes d(1016, 0);
  Bytes p(10, 0xA5);
  EXPECT_TRUE(WelkanRsCode(d.data(), 1015, p.data()));
  p.assign(10, 0xA5);
  EXPECT_FALSE(WelkanRsCode(d.data(), 1016, p.data()));
  EXPECT_FALSE(WelkanRsCode(d.data(), -1, p.data()));
  EXPECT_EQ(p, Bytes(10, 0xA5));
}

TEST(BinaryGaloisField, OperationsMatchTheFieldDefinition) {
  const BinaryGaloisField f;
  std::mt19937 rng(2603);
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t a = rng() % 1024, b = rng() % 1024;
    EXPECT_EQ(f.Multiply(a, b), kGf10.Mul(a, b)) << a << " " << b;
  }
  EXPECT_EQ(f.Multiply(0x400, 1), 0x009u);  // unreduced operands are reduced
  EXPECT_EQ(f.AlphaFromIndex(0), 1);
  EXPECT_EQ(f.AlphaFromIndex(1), 2);
  EXPECT_EQ(f.AlphaFromIndex(10), 0x009);
  EXPECT_EQ(f.AlphaFromIndex(1023), 1);
  EXPECT_EQ(f.AlphaFromIndex(1023 + 36), 0x344);
  EXPECT_EQ(f.AlphaFromIndex(-1), f.AlphaFromIndex(1022));
  const std::pair<std::uint32_t, int> orders[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {0x409, 10}, {0x80000000u, 31}};
  for (const auto& o : orders) EXPECT_EQ(f.Order(o.first), o.second) << o.first;
}

// ---- GF(2^9) controller code ------------------------------------------------------

Bytes NfcParity(const Bytes& sector) {
  Bytes spare(16, 0x5A);
  EXPECT_EQ(ImxNfcRsEcc::calc_ecc(sector.data(), spare.data()), 0);
  EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 7), Bytes(7, 0x5A));
  return Bytes(spare.begin() + 7, spare.end());
}

Bytes Sector(Bytes first519) {
  first519.resize(528, 0x00);
  return first519;
}

Bytes TablePageSector(const char* pattern) {
  Bytes s(512, 0xFF);
  for (const char* p = pattern; *p; ++p) s.push_back(static_cast<std::uint8_t>(*p));
  for (std::uint8_t b : {0x01, 0xFF, 0xFF}) s.push_back(b);
  return Sector(s);
}

TEST(ImxNfcRsEcc, WorkedValues) {
  const struct {
    const char* what;
    Bytes sector;
    Bytes parity;
  } cases[] = {
      {"erased", Sector(Bytes(519, 0xFF)), Bytes(9, 0xFF)},
      {"zeros", Sector(Bytes(519, 0x00)), Hex("0F BD B0 78 C0 40 41 B5 28")},
      {"ramp", Sector(Ramp(519)), Hex("95 D4 BF 58 FD DE B5 03 41")},
      {"empty main table", TablePageSector("Bbt0"), Hex("C8 7C A1 AC F5 D9 62 B7 EB")},
      {"empty mirror table", TablePageSector("1tbB"), Hex("C8 2B 8B C6 30 9A EB 9B 35")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NfcParity(c.sector), c.parity) << c.what;
    Bytes tail = c.sector;  // bytes from 519 on are not part of the message
    for (std::size_t i = 519; i < tail.size(); ++i) tail[i] = static_cast<std::uint8_t>(0x3C + i);
    EXPECT_EQ(NfcParity(tail), c.parity) << c.what;
  }
}

// The codeword the controller sees, rebuilt from the sector and its stored parity as
// the code defines them, vanishes at alpha^1 .. alpha^8 (470 symbols by Horner).
TEST(ImxNfcRsEcc, StoredCodewordsVanishAtTheRoots) {
  std::mt19937 rng(2604);
  for (int round = 0; round < 8; ++round) {
    Bytes sector = Random(rng, 528);
    ASSERT_EQ(ImxNfcRsEcc::calc_spare(
                  0, 4,
                  [&] {
                    static std::uint32_t reg[8];
                    ImxNfcRsEcc::Registers(sector.data(), reg);
                    return reg;
                  }(),
                  sector.data()),
              0);
    Syms cw;
    std::size_t bit = 0;
    auto streamBit = [&sector](std::size_t p) { return ((~sector[p / 8]) >> (p % 8)) & 1u; };
    for (int s = 0; s < 462; ++s) {
      std::uint32_t v = 0;
      for (int b = 0; b < 9 && bit < 8 * 519; ++b, ++bit) v |= streamBit(bit) << b;
      cw.push_back(v);
    }
    for (int r = 0; r < 8; ++r) {  // R7 first, bits 0..8, from the complemented bytes 519..527
      std::uint32_t v = 0;
      for (int b = 0; b < 9; ++b) {
        const std::size_t p = 8 * 519 + 9 * static_cast<std::size_t>(r) + static_cast<std::size_t>(b);
        v |= streamBit(p) << b;
      }
      cw.push_back(v);
    }
    ASSERT_EQ(cw.size(), 470u);
    for (std::uint32_t i = 1; i <= 8; ++i)
      EXPECT_EQ(kGf9.Eval(cw, kGf9.Pow(i)), 0u) << "round " << round << " root " << i;
    EXPECT_EQ(Bytes(sector.begin() + 519, sector.end()), NfcParity(sector));
    const Syms g = Generator(kGf9, 1, 8);
    EXPECT_EQ(Parity(kGf9, Syms(cw.begin(), cw.begin() + 462), g), Syms(cw.rbegin(), cw.rbegin() + 8));
  }
}

TEST(ImxNfcRsEcc, CalcSpareStoresOnlyWithFlagZeroAndFourErrors) {
  const Bytes sector = Sector(Ramp(519));
  std::uint32_t reg[8];
  ImxNfcRsEcc::Registers(sector.data(), reg);
  for (const auto& c : {std::make_pair(1, 4), std::make_pair(-1, 4), std::make_pair(0, 3), std::make_pair(0, 8)}) {
    Bytes s = sector;
    EXPECT_EQ(ImxNfcRsEcc::calc_spare(c.first, c.second, reg, s.data()), 0);
    EXPECT_EQ(s, sector) << c.first << " " << c.second;
  }
  Bytes s = sector;
  ImxNfcRsEcc::calc_spare(0, 4, reg, s.data());
  EXPECT_EQ(Bytes(s.begin() + 519, s.end()), Hex("95 D4 BF 58 FD DE B5 03 41"));
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 519), Bytes(sector.begin(), sector.begin() + 519));
}

// ---- engine -----------------------------------------------------------------------

TEST(RsCode, RefusesWhatIsNotACode) {
  const codec::GaloisField f(8, 0x11D);
  EXPECT_FALSE(codec::RsCode(f, 1, 0).Valid());
  EXPECT_FALSE(codec::RsCode(f, 1, codec::kRsMaxRoots + 1).Valid());
  EXPECT_FALSE(codec::RsCode(codec::GaloisField(8, 0x11B), 1, 4).Valid());  // not primitive
  EXPECT_TRUE(codec::RsCode(f, 0, 16).Valid());
  // A byte-per-symbol cut needs symbols of at least 8 bits; the stream cut does not.
  using codec::RsCut;
  using codec::RsPack;
  EXPECT_FALSE(codec::RsCodec({7, 0x89, 1, 4, {RsCut::kInOrder, false, RsCut::kByte}, {}}).Valid());
  EXPECT_TRUE(codec::RsCodec({7, 0x89, 1, 4, {RsCut::kInOrder, false, RsCut::kLsbStream}, {}}).Valid());
  // Groups must be whole, and message plus parity must fit the field.
  const codec::RsCodec grouped({8, 0x11D, 1, 4, {RsCut::kGroups4Reversed, false, RsCut::kByte}, {}});
  Bytes d(300, 1), out(4, 0xA5);
  EXPECT_FALSE(grouped.Encode(d.data(), 6, out.data()));
  EXPECT_TRUE(grouped.Encode(d.data(), 8, out.data()));
  EXPECT_TRUE(grouped.Encode(d.data(), 248, out.data()));
  out.assign(4, 0xA5);
  EXPECT_FALSE(grouped.Encode(d.data(), 252, out.data()));
  EXPECT_EQ(out, Bytes(4, 0xA5));
}

// The 16-bit word fill with most significant symbol bits first: five words of the
// 80-bit string p0 .. p7 (p0 the x^7 coefficient), each stored low byte first.
TEST(RsCode, WordFillPacksTheStringIntoLittleEndianWords) {
  using codec::RsCut;
  using codec::RsPack;
  const codec::RsCodec c(
      {10, 0x409, 1, 8, {RsCut::kPairsSwapped, false, RsCut::kByte}, {true, true, RsPack::kLe16MsbFirst, 0, false}});
  ASSERT_EQ(c.ParityBytes(), 10);
  std::mt19937 rng(2605);
  const Bytes d = Random(rng, 518);
  Syms ds;
  for (std::size_t i = 0; i < d.size(); ++i) ds.push_back(d[i ^ 1]);
  const Syms p = Parity(kGf10, ds, Generator(kGf10, 1, 8));
  std::string bits;
  for (int k = 7; k >= 0; --k)
    for (int b = 9; b >= 0; --b) bits += ((p[static_cast<std::size_t>(k)] >> b) & 1u) ? '1' : '0';
  Bytes expect;
  for (int w = 0; w < 5; ++w) {
    const unsigned v = static_cast<unsigned>(std::stoul(bits.substr(16 * static_cast<std::size_t>(w), 16), nullptr, 2));
    expect.push_back(static_cast<std::uint8_t>(v));
    expect.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  Bytes out(10);
  ASSERT_TRUE(c.Encode(d.data(), d.size(), out.data()));
  EXPECT_EQ(out, expect);
}

}  // namespace
