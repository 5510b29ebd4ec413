/*
 * Checks byte-level BCH encoders against worked parity values and against a bit-serial division
 * built here from the generator constants. Small adapters give the encoders one signature, message
 * bytes in and parity bytes out, so the value table and the random test can call them alike. They
 * prefill the output with 0xA5, so a byte left unwritten shows up as a mismatch. On the oracle
 * side a message passes through MsgBits, Remainder and usually StreamOut, with the bit order
 * chosen to suit each code. The closing tests cover parity written into a sector in place and the
 * generic packing forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/Bch4M13.h"
#include "bbm/codec/BchCodes.h"
#include "bbm/codec/BchProfile.h"
#include "tests/codec/test_bytes.h"

namespace {

using testbytes::Bytes;
using testbytes::Hex;
using testbytes::Random;
using Bits = std::vector<int>;

// The index is not checked, so at must be below n.
Bytes With(std::size_t n, std::uint8_t fill, std::size_t at, std::uint8_t v) {
  Bytes d(n, fill);
  d[at] = v;
  return d;
}

// g[i] = coefficient of x^i, from a hexadecimal number whose bit i is x^i.
Bits GenFromHex(const char* hex) {
  // Digits are taken from the right, so the last one gives x^0 to x^3: "13" yields 1,1,0,0 and
  // then 1,0,0,0, trimmed to 1,1,0,0,1, which is x^4 + x + 1.
  Bits g;
  const std::string s(hex);
  for (std::size_t q = s.size(); q-- > 0;) {
    const unsigned v = static_cast<unsigned>(std::stoul(s.substr(q, 1), nullptr, 16));
    for (int k = 0; k < 4; ++k) g.push_back((v >> k) & 1);
  }
  while (!g.empty() && g.back() == 0) g.pop_back();
  // With zero top coefficients trimmed, size() - 1 is the degree, which Remainder takes as its
  // register length.
  return g;
}

// Message bits, highest coefficient first, in the stated order within each byte.
Bits MsgBits(const Bytes& d, bool lsbFirst) {
  Bits m;
  for (std::uint8_t b : d)
    for (int k = 0; k < 8; ++k) m.push_back((b >> (lsbFirst ? k : 7 - k)) & 1);
  return m;
}

// Long division over GF(2): rem[i] = coefficient of x^i of m(x) * x^r mod g(x).
Bits Remainder(const Bits& msg, const Bits& g) {
  // The degree must be at least 1, because rem[r - 1] is read for each message bit.
  const std::size_t r = g.size() - 1;
  Bits rem(r, 0);
  for (int b : msg) {
    // Adding the message bit at the top of the register multiplies the message by x^r, so no r
    // zero bits need to be fed afterwards. For g = x^4 + x + 1 a single 1 bit leaves x + 1.
    const int fb = b ^ rem[r - 1];
    // Runs downward so that rem[i - 1] still holds its value from before this shift.
    for (std::size_t i = r - 1; i > 0; --i) rem[i] = rem[i - 1] ^ (fb & g[i]);
    rem[0] = fb & g[0];
  }
  return rem;
}

// The remainder's r bits from x^(r-1) down, stored from bit 7 (msbFirst) or bit 0 of
// byte 0 onward, in `bytes` bytes.
Bytes StreamOut(const Bits& rem, bool msbFirst, std::size_t bytes) {
  // Bits beyond the remainder stay zero: 52 bits in 7 bytes leave the last byte's low nibble clear
  // with msbFirst, its high nibble otherwise. The caller must ask for enough bytes, as the index
  // is not checked.
  Bytes out(bytes, 0);
  for (std::size_t s = 0; s < rem.size(); ++s)
    if (rem[rem.size() - 1 - s]) out[s / 8] |= static_cast<std::uint8_t>(msbFirst ? 0x80u >> (s % 8) : 1u << (s % 8));
  return out;
}

// Hex digits for GenFromHex, highest power first: a leading 1 and 13 more digits make degree 52, a
// leading 1 and 26 more make degree 104.
const char kGen2E91[] = "1381A10BDA2D8F";
const char kGen25AF[] = "1000061B19E2E9";
const char kGen201BT8[] = "115F914E07B0C138741C5C4FB23";
const char kGen201BT4[] = "14523043AB86AB";

// Each code's given generator is the narrow-sense one of its field: the lcm of the
// minimal polynomials of alpha^1 .. alpha^2t.
TEST(BchCodes, GivenGeneratorsAreTheLcmOfTheMinimalPolynomials) {
  // Bit i of poly is the coefficient of x^i, so 0x201B is x^13 + x^4 + x^3 + x + 1.
  const struct {
    int m;
    std::uint32_t poly;
    int t;
    const char* hex;
  } cases[] = {
      {13, 0x2E91, 4, kGen2E91}, {13, 0x25AF, 4, kGen25AF}, {13, 0x201B, 8, kGen201BT8}, {13, 0x201B, 4, kGen201BT4}};
  for (const auto& c : cases) {
    const codec::GaloisField f(c.m, c.poly);
    const codec::BchCode derived(f, c.t);
    ASSERT_TRUE(derived.Valid()) << c.hex;
    const Bits g = GenFromHex(c.hex);
    // Must stop the test on a mismatch, because the loop below indexes g up to ParityBits().
    ASSERT_EQ(static_cast<int>(g.size()) - 1, derived.ParityBits()) << c.hex;
    for (int i = 0; i <= derived.ParityBits(); ++i) EXPECT_EQ(derived.GeneratorCoeff(i), g[i]) << c.hex << " x^" << i;
  }
  EXPECT_TRUE(bchcodes::MbbsBch4().Valid());
  EXPECT_TRUE(bchcodes::IceraBch4().Valid());
  EXPECT_TRUE(bchcodes::Bch8M13().Valid());
}

// The 52 parity bits fill six and a half bytes; the tests expect the rest of the 8 bytes to be
// written as zero.
Bytes Mbbs(const Bytes& d) {
  Bytes out(8, 0xA5);
  bchcodes::BCH_4bits_m13(d.data(), out.data(), static_cast<int>(d.size()), 8);
  return out;
}

// Data bytes as the little-endian words the caller hands over.
Bytes Icera(const Bytes& d) {
  // Built by shifts, so the words have the same value on any host: byte 5 lands in bits 8 to 15 of
  // w[1]. A length that is no multiple of 4 leaves zeros in the last word.
  std::vector<std::uint32_t> w((d.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < d.size(); ++i) w[i / 4] |= static_cast<std::uint32_t>(d[i]) << (8 * (i % 4));
  std::uint32_t p[2] = {0xA5A5A5A5u, 0xA5A5A5A5u};
  bchcodes::CalculateParity(w.data(), static_cast<std::uint32_t>(d.size()), p);
  Bytes out;
  for (std::uint32_t v : p)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  return out;
}

Bytes Ecc13b(const Bytes& d) {
  Bytes out(13, 0xA5);
  EXPECT_TRUE(bchcodes::Ecc_13B_BCH(d.data(), out.data(), static_cast<int>(d.size())));
  return out;
}

// The encoder is given no length, so d must hold the whole block; the tests here pass 512 bytes.
Bytes Grmv(const Bytes& d) {
  Bytes out(13, 0xA5);
  bchcodes::bch_compute_checks(d.data(), out.data());
  return out;
}

// Here the output pointer comes before the data pointer, unlike in the other adapters.
Bytes M8200(const Bytes& d) {
  Bytes out(7, 0xA5);
  bchcodes::CalculateECC(out.data(), d.data(), static_cast<int>(d.size()));
  return out;
}

Bytes SignatureSector0() {
  Bytes d(512, 0xFF);
  d[3] = 0x00;
  d[28] = d[29] = 0xBB;
  d[30] = d[31] = 0xAC;
  return d;
}

// Only 29 bytes long, so the encoder also has to handle a message that is not a whole number of
// words.
Bytes EmptyTableTail() {
  Bytes d(29, 0xFF);
  d[8] = d[9] = 0xBB;
  d[10] = d[11] = 0xAC;
  return d;
}

// Zero data must give zero parity, as these codes invert nothing. A message whose only 1 is the
// last bit fed gives the generator without its top term: "grmv last" is kGen201BT8 after its
// leading 1, and "m8200 last" is kGen201BT4 likewise, followed by four zero pad bits.
TEST(BchCodes, WorkedValues) {
  const struct {
    const char* what;
    Bytes (*code)(const Bytes&);
    Bytes data;
    Bytes expect;
  } cases[] = {
      {"mbbs ff", Mbbs, Bytes(512, 0xFF), Hex("E6 AB A8 AE 6F 98 90 00")},
      {"mbbs zeros", Mbbs, Bytes(512, 0x00), Bytes(8, 0)},
      {"icera zeros", Icera, Bytes(528, 0x00), Bytes(8, 0)},
      {"icera byte 3", Icera, With(520, 0, 3, 0x01), Hex("6E D0 2C 3E 72 62 06 00")},
      {"13b zeros", Ecc13b, Bytes(515, 0), Bytes(13, 0)},
      {"13b first", Ecc13b, With(515, 0, 0, 1), Hex("C5 74 2D 4E 6C 48 24 FE A4 D0 98 62 56")},
      {"13b byte 512", Ecc13b, With(515, 0, 512, 1), Hex("DE BE D3 47 6F 94 78 71 A8 FE FE B0 78")},
      {"grmv zeros", Grmv, Bytes(512, 0), Bytes(13, 0)},
      {"grmv last", Grmv, With(512, 0, 511, 1), Hex("15F914E07B0C138741C5C4FB23")},
      {"grmv first", Grmv, With(512, 0, 0, 1), Hex("8149438CE49EC5D7D3D6CDFCD3")},
      {"m8200 ff", M8200, Bytes(512, 0xFF), Hex("D7 EC 33 C6 69 53 80")},
      {"m8200 zeros", M8200, Bytes(512, 0), Bytes(7, 0)},
      {"m8200 last", M8200, With(512, 0, 511, 1), Hex("45 23 04 3A B8 6A B0")},
      {"m8200 signature sector", M8200, SignatureSector0(), Hex("9E 4B 78 80 5E 19 A0")},
      {"m8200 signature tail", M8200, Bytes(29, 0xFF), Hex("13 42 A4 88 A1 01 D0")},
      {"m8200 empty table tail", M8200, EmptyTableTail(), Hex("80 1E 86 EC 1F 84 90")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code(c.data), c.expect) << c.what;
}

// The 52-bit shift register of the boot layout, run literally on a 64-bit state.
Bytes IceraRegister(const Bytes& d, std::size_t maxBits) {
  // The register is mirrored: bit 0 holds x^51 and bit 51 holds x^0. The feedback constant is
  // therefore kGen25AF without its top digit, read backwards with each nibble reversed:
  // 000061B19E2E9 becomes 974798D860000.
  std::uint64_t s = 0;
  std::size_t fed = 0;
  for (std::uint8_t b : d)
    for (int k = 0; k < 8 && fed < maxBits; ++k, ++fed) {
      const unsigned f = static_cast<unsigned>((s ^ (b >> k)) & 1u);
      s >>= 1;
      if (f) s ^= 0x000974798D860000ull;
    }
  Bytes out;
  for (int k = 0; k < 8; ++k)
    out.push_back(static_cast<std::uint8_t>(k < 4 ? s >> (8 * k) : (s >> 32) >> (8 * (k - 4))));
  return out;
}

// Seeded random messages against oracles written from each code's definition.
TEST(BchCodes, RandomMessagesMatchBitwiseDivision) {
  std::mt19937 rng(2501);
  const Bits g2e91 = GenFromHex(kGen2E91), g201b8 = GenFromHex(kGen201BT8), g201b4 = GenFromHex(kGen201BT4);
  for (int round = 0; round < 6; ++round) {
    const Bytes d512 = Random(rng, 512);
    EXPECT_EQ(Mbbs(d512), StreamOut(Remainder(MsgBits(d512, false), g2e91), true, 8));
    EXPECT_EQ(Grmv(d512), StreamOut(Remainder(MsgBits(d512, false), g201b8), true, 13));
    EXPECT_EQ(M8200(d512), StreamOut(Remainder(MsgBits(d512, false), g201b4), true, 7));

    const Bytes d29 = Random(rng, 29);
    EXPECT_EQ(M8200(d29), StreamOut(Remainder(MsgBits(d29, false), g201b4), true, 7));

    // These are 4,160 and 4,224 bits, well under the 8,139-bit limit, which has its own test
    // below.
    for (std::size_t n : {520u, 528u}) {
      const Bytes d = Random(rng, n);
      EXPECT_EQ(Icera(d), IceraRegister(d, 8139)) << n;
    }

    const Bytes d515 = Random(rng, 515);
    // This code takes each byte pair of the first 512 bytes swapped, and the last three bytes in
    // reverse, so byte 1 is fed before byte 0 and byte 514 before 513 and 512.
    Bytes swapped(d515);
    for (std::size_t i = 0; i < 512; i += 2) std::swap(swapped[i], swapped[i + 1]);
    std::swap(swapped[512], swapped[514]);
    const Bits rem = Remainder(MsgBits(swapped, true), g201b8);
    // Parity is packed from the low end, unlike StreamOut: x^(8b + k) sits in bit k of byte b.
    Bytes expect(13, 0);
    for (int b = 0; b < 13; ++b)
      for (int k = 0; k < 8; ++k) expect[b] |= static_cast<std::uint8_t>(rem[8 * b + k] << k);
    EXPECT_EQ(Ecc13b(d515), expect);
  }
}

// The boot layout's code covers at most 8,139 data bits: bits after them change nothing.
TEST(BchCodes, IceraParityStopsAt8139Bits) {
  // A code word over GF(2^13) has at most 2^13 - 1 = 8,191 bits; 52 are parity, which leaves 8,139
  // for data. The 1,100 bytes used here are 8,800 bits.
  std::mt19937 rng(2502);
  Bytes d = Random(rng, 1100);
  const Bytes base = Icera(d);
  EXPECT_EQ(base, IceraRegister(d, 8139));
  d[1017] ^= 0x08;  // bit 8,139 (bit 3 of byte 1,017): the first one left out
  d[1050] ^= 0xFF;
  EXPECT_EQ(Icera(d), base);
  d[1017] ^= 0x04;  // bit 8,138: the last one covered
  EXPECT_NE(Icera(d), base);
  EXPECT_EQ(Icera(d), IceraRegister(d, 8139));
}

// The buffer has 516 bytes, so even the longer request stays inside it; a refused call must leave
// the output as it was.
TEST(BchCodes, Ecc13bRefusesOtherLengths) {
  Bytes d(516, 0), out(13, 0xA5);
  EXPECT_FALSE(bchcodes::Ecc_13B_BCH(d.data(), out.data(), 512));
  EXPECT_FALSE(bchcodes::Ecc_13B_BCH(d.data(), out.data(), 516));
  EXPECT_EQ(out, Bytes(13, 0xA5));
}

// The profile's packings on one code: every form is a rearrangement of the natural bytes.
// The MediaTek sector code: bytes 0..519 fed bit 0 first, x^(51-q) in bit q mod 8 of
// byte 520 + q / 8, the high nibble of 526 and byte 527 kept.
TEST(BchCodes, MtkSectorCode) {
  // Takes the sector by value because the encoder writes its parity into the buffer, and the
  // comparisons below need the sector as it was.
  auto encode = [](Bytes s) {
    bchcodes::make_ecc_512_4bit_v31(s.data());
    return s;
  };
  const struct {
    Bytes sector;
    const char* parity;
    int nibble;
  } worked[] = {
      {Bytes(528, 0x00), "000000000000", 0x0},
      {[] {
         Bytes s(528, 0x00);
         s[0] = 'a', s[1] = 'b', s[2] = 'c';
         return s;
       }(),
       "106BC2516A0D", 0x6},
      {[] {
         Bytes s(520, 0xFF);
         s.resize(528, 0x00);
         return s;
       }(),
       "2620981B876E", 0xC},
  };
  for (const auto& w : worked) {
    const Bytes out = encode(w.sector);
    EXPECT_EQ(Bytes(out.begin() + 520, out.begin() + 526), Hex(w.parity));
    EXPECT_EQ(out[526] & 0x0F, w.nibble);
  }
  EXPECT_EQ(encode(Bytes(528, 0)), Bytes(528, 0));
  const Bits g = GenFromHex(kGen201BT4);
  std::mt19937 rng(900);
  for (int round = 0; round < 6; ++round) {
    Bytes s = Random(rng, 528);
    const Bytes out = encode(s);
    const Bits rem = Remainder(MsgBits(Bytes(s.begin(), s.begin() + 520), true), g);
    // Parity bits 48 to 51 land in the low nibble of want[6] with the high nibble zero, so it can
    // be ORed with the kept half of byte 526.
    const Bytes want = StreamOut(rem, false, 7);
    EXPECT_EQ(Bytes(out.begin() + 520, out.begin() + 526), Bytes(want.begin(), want.begin() + 6)) << round;
    EXPECT_EQ(out[526], (s[526] & 0xF0) | want[6]) << round;
    EXPECT_EQ(out[527], s[527]);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 520), Bytes(s.begin(), s.begin() + 520));
  }
  // Bit 7 of byte 519 alone is x^0 of the message: the parity is g(x) below x^52.
  const Bytes one = encode(With(528, 0, 519, 0x80));
  // Drops the x^52 term, which never appears in a 52-bit remainder.
  Bits low(g.begin(), g.begin() + 52);
  const Bytes gl = StreamOut(low, false, 7);
  EXPECT_EQ(Bytes(one.begin() + 520, one.begin() + 527), gl);
}

// The t = 8 code has 104 parity bits, exactly 13 bytes, so the forms can be compared byte by byte;
// a 14th output byte must come out as zero padding.
TEST(BchProfile, PackingsRearrangeTheNaturalRemainder) {
  const codec::BchCode& code = Bch4M13::CodeT8();
  std::mt19937 rng(2503);
  const Bytes d = Random(rng, 300);
  Bytes natural(13), reversedBits(14), reversedBytes(13);
  using codec::BchForm;
  ASSERT_TRUE(codec::BchEncodeWith(code, {codec::BchFeed::MsbFirst(), BchForm::kNatural, 13}, d.data(), d.size(),
                                   natural.data()));
  ASSERT_TRUE(codec::BchEncodeWith(code, {codec::BchFeed::MsbFirst(), BchForm::kBitReversed, 14}, d.data(), d.size(),
                                   reversedBits.data()));
  ASSERT_TRUE(codec::BchEncodeWith(code, {codec::BchFeed::MsbFirst(), BchForm::kByteReversed, 13}, d.data(), d.size(),
                                   reversedBytes.data()));
  for (int j = 0; j < 13; ++j) {
    EXPECT_EQ(reversedBits[j], codec::BchReverseBits(natural[j]));
    EXPECT_EQ(reversedBytes[j], natural[12 - j]);
  }
  EXPECT_EQ(reversedBits[13], 0);
  // Twelve bytes cannot hold 104 bits, so the call has to fail without writing part of the parity.
  Bytes shortOut(12, 0xA5);
  EXPECT_FALSE(codec::BchEncodeWith(code, {codec::BchFeed::MsbFirst(), BchForm::kNatural, 12}, d.data(), d.size(),
                                    shortOut.data()));
  EXPECT_EQ(shortOut, Bytes(12, 0xA5));
}

}  // namespace
