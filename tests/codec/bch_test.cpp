/*
 * Tests the BCH engine from the bottom up, then the encoders built on it. Engine tests take a
 * BchRemainder through Reset, then Update or UpdateBits, and read it with Final, IsZero or
 * Syndromes. The later tests compare whole encoders with fixed parity values and with bit-serial
 * references that borrow only the generator coefficients from the code object, so the table-driven
 * path is never checked against itself. The generators are in turn compared with given constants
 * or with a derivation from the field.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbm/Monahans_BCH.h"
#include "bbm/codec/BchCode.h"
#include "bbm/codec/Bch4M13.h"
#include "bbm/codec/StBch18Ecc.h"
#include "tests/codec/test_bytes.h"

namespace {

using codec::BchCode;
using codec::BchFeed;
using codec::BchRemainder;
using codec::GaloisField;
using testbytes::Bytes;
using testbytes::Hex;
using testbytes::Random;

// Entry i is the coefficient of x^i, both ends included, so there are ParityBits() + 1 entries to
// match the parsed constants.
std::vector<std::uint8_t> Coeffs(const BchCode& c) {
  std::vector<std::uint8_t> g;
  for (int i = 0; i <= c.ParityBits(); ++i) g.push_back(static_cast<std::uint8_t>(c.GeneratorCoeff(i)));
  return g;
}

// ---- engine --------------------------------------------------------------------

TEST(GaloisField, RejectsPolynomialsThatAreNotPrimitive) {
  EXPECT_TRUE(GaloisField(4, 0x13).Valid());       // x^4 + x + 1
  EXPECT_FALSE(GaloisField(4, 0x1F).Valid());      // x^4 + x^3 + x^2 + x + 1: order 5
  EXPECT_FALSE(GaloisField(4, 0x23).Valid());      // degree 5 for m = 4
  EXPECT_FALSE(GaloisField(17, 0x20009).Valid());  // beyond the supported width
  const GaloisField f(15, 0x8003);
  ASSERT_TRUE(f.Valid());
  // 0x8003 is x^15 + x + 1, so alpha^15 = alpha + 1, the bit pattern 3; Log has to undo Exp.
  EXPECT_EQ(f.Exp(15), 3u);
  EXPECT_EQ(f.Log(3), 15u);
}

// The constants the codecs are given equal the narrow-sense generators the engine
// derives from the field, so both the constants and the derivation are right.
TEST(BchCode, DerivedGeneratorsMatchTheGivenConstants) {
  struct Case {
    const char* what;
    int m;
    std::uint32_t poly;
    int t;
    std::vector<std::uint8_t> given;
  };
  // The text constants list x^0 first, and their second argument is the degree, so degree 52 takes
  // 53 characters.
  const Case cases[] = {
      {"GF(2^13) t=4", 13, 0x201B, 4,
       BchCode::CoeffsFromText("11010101011000011101010111000010000011000100101000101", 52)},
      {"GF(2^13) t=8", 13, 0x201B, 8,
       BchCode::CoeffsFromText("1100010011011111001000111010001110000010111000011100100000110000110111100000"
                               "01110010100010011111101010001",
                               104)},
      {"GF(2^14) t=18", 14, 0x402B, 18,
       BchCode::CoeffsFromHex("1b86700b33d15040eabe7cbe946c122db5d0f52d3a106833230dd45006c2f2db")},
      {"GF(2^14) t=4 (x^14+x^12+x^11+x+1)", 14, 0x5803, 4, BchCode::CoeffsFromHex("0x1B98B3A06375B75")},
  };
  for (const Case& c : cases) {
    const GaloisField f(c.m, c.poly);
    const BchCode derived(f, c.t);
    ASSERT_TRUE(derived.Valid()) << c.what;
    // The degree reaches m * t only when the minimal polynomials of the t odd powers are distinct
    // and all of degree m, as here: 13 * 4 = 52 and 14 * 18 = 252.
    EXPECT_EQ(derived.ParityBits(), c.m * c.t) << c.what;
    EXPECT_EQ(Coeffs(derived), c.given) << c.what;
  }
  EXPECT_EQ(Coeffs(Bch4M13::CodeT4()), Coeffs(BchCode(Bch4M13::Field(), 4)));
  EXPECT_EQ(Coeffs(Bch4M13::CodeT8()), Coeffs(BchCode(Bch4M13::Field(), 8)));
  EXPECT_EQ(MonahansBch::Code().ParityBits(), 240);
  EXPECT_EQ(StBch18Ecc::Code().ParityBits(), 252);
}

TEST(BchCode, RejectsMalformedGenerators) {
  EXPECT_TRUE(BchCode::CoeffsFromText("1101", 5).empty());  // too short
  EXPECT_TRUE(BchCode::CoeffsFromText("11x1", 4).empty());
  EXPECT_TRUE(BchCode::CoeffsFromHex("12g4").empty());
  const GaloisField f(13, 0x201B);
  // An empty list is also what the parsers return for bad text, so a code built from unparsed
  // input ends up invalid rather than usable.
  EXPECT_FALSE(BchCode(f, 4, {}).Valid());
  EXPECT_FALSE(BchCode(f, 4, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1}).Valid());  // g(0) = 0
  EXPECT_FALSE(BchCode(f, 4, {1, 1, 1}).Valid());                       // degree below 8
  EXPECT_FALSE(BchCode(f, 0).Valid());
  EXPECT_FALSE(BchCode(GaloisField(16, 0x1100B), 50).Valid());  // 800 parity bits: too many
}

// The table-driven encoder (32-bit steps, byte steps for a tail) against the
// bit-serial division, for every feed, for remainders shorter than a step and
// around every limb boundary, and for message lengths and start offsets that
// leave each possible tail.
TEST(BchCode, TableDrivenEncoderMatchesBitSerialDivision) {
  // These codes run from 13 to 560 parity bits: 13 and 26 are shorter than one 32-bit step, while
  // 65 and 130 lie just past multiples of 64.
  const GaloisField f13(13, 0x201B), f14(14, 0x402B), f15(15, 0x8003);
  const BchCode codes[] = {BchCode(f13, 1), BchCode(f13, 2),  BchCode(f13, 3),  BchCode(f13, 4),  BchCode(f13, 5),
                           BchCode(f13, 8), BchCode(f13, 10), BchCode(f14, 18), BchCode(f15, 16), BchCode(f14, 40)};
  const BchFeed feeds[] = {BchFeed::MsbFirst(),     BchFeed::LsbFirst(),     BchFeed::Le16MsbFirst(),
                           BchFeed::MsbFirst(true), BchFeed::LsbFirst(true), BchFeed::Le16MsbFirst(true)};
  // With 4-byte steps, 130 and 131 bytes are 32 steps and a tail of 2 or 3; lengths 0 to 3 never
  // reach a full step.
  const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 130, 131};
  std::mt19937 rng(21);
  // The furthest read is 131 bytes from offset 3, which ends at byte 134, inside the buffer.
  const Bytes buf = Random(rng, 140);
  for (const BchCode& code : codes) {
    ASSERT_TRUE(code.Valid());
    for (const BchFeed& feed : feeds) {
      for (const std::size_t len : lengths) {
        // The word feed works on whole byte pairs and refuses odd lengths, which a separate test
        // covers.
        if (feed.order == BchFeed::kLe16MsbFirst && (len & 1u)) continue;
        for (std::size_t at = 0; at < 4; ++at) {
          const std::uint8_t* msg = buf.data() + at;
          BchRemainder fast, slow;
          code.Reset(fast);
          code.Reset(slow);
          ASSERT_TRUE(code.Update(fast, msg, len, feed));
          for (std::size_t i = 0; i < len; ++i) {
            // Flipping the lowest index bit swaps the bytes of each pair, so msg[1] is fed before
            // msg[0].
            const std::size_t k = feed.order == BchFeed::kLe16MsbFirst ? (i ^ 1u) : i;
            std::uint8_t b = msg[k];
            // UpdateBits takes the highest bit first, so a byte meant to go in from bit 0 is
            // mirrored beforehand: 0x01 becomes 0x80.
            if (feed.order == BchFeed::kLsbFirst) b = codec::BchReverseBits(b);
            if (feed.invert) b = static_cast<std::uint8_t>(~b);
            code.UpdateBits(slow, b, 8);
          }
          Bytes pf(static_cast<std::size_t>(code.ParityBytes())), ps(pf.size());
          code.Final(fast, pf.data());
          code.Final(slow, ps.data());
          ASSERT_EQ(pf, ps) << code.ParityBits() << " bits, feed " << int(feed.order) << int(feed.invert) << ", " << len
                            << " bytes at +" << at;
        }
      }
    }
  }
}

// The refusal must come before any byte is taken in: feeding the first pair, 1 and 2, would
// already leave a nonzero remainder.
TEST(BchCode, OddLengthWordFeedIsRefused) {
  BchRemainder rem;
  const BchCode& code = Bch4M13::CodeT4();
  code.Reset(rem);
  const std::uint8_t d[3] = {1, 2, 3};
  EXPECT_FALSE(code.Update(rem, d, 3, BchFeed::Le16MsbFirst()));
  EXPECT_TRUE(code.IsZero(rem));
}

// Message then parity fed back is a code word (zero remainder, zero syndromes); a
// single flipped coefficient of degree e gives S_j = alpha^(j e), so S_1 locates it.
TEST(BchCode, SyndromesLocateASingleFlippedBit) {
  const GaloisField f14(14, 0x5803);
  const BchCode code(f14, 4);  // the 4-error spare code over GF(2^14), r = 56
  std::mt19937 rng(31);
  const Bytes msg = Random(rng, 521);
  // The 56 parity bits fill 7 bytes exactly, so the code word has no pad bits and 521 + 7 = 528
  // bytes are all coefficients.
  Bytes parity(7);
  ASSERT_TRUE(code.Encode(msg.data(), msg.size(), BchFeed::MsbFirst(), parity.data()));
  Bytes word = msg;
  word.insert(word.end(), parity.begin(), parity.end());
  const int n = static_cast<int>(word.size()) * 8;  // 4,224 coefficients, x^4223 first

  // Returns whether the remainder is zero together with S_1 to S_8, two per correctable error,
  // with S_j stored at index j - 1.
  auto syndromes = [&code](const Bytes& w) {
    BchRemainder rem;
    code.Reset(rem);
    code.Update(rem, w.data(), w.size(), BchFeed::MsbFirst());
    std::array<std::uint32_t, 8> s{};
    code.Syndromes(rem, s.data());
    return std::make_pair(code.IsZero(rem), s);
  };
  const auto clean = syndromes(word);
  EXPECT_TRUE(clean.first);
  for (std::uint32_t s : clean.second) EXPECT_EQ(s, 0u);

  // Bits 4167 and 4168 are the last data bit and the first parity bit, as 521 * 8 = 4,168. Bit
  // 4223 has degree 0, so its syndromes are all 1.
  for (int bit : {0, 1, 7, 100, 4167, 4168, 4223}) {
    Bytes bad = word;
    bad[static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    const auto r = syndromes(bad);
    EXPECT_FALSE(r.first) << bit;
    // Bit 0 has degree 4,223, so the exponent reaches 4,223 * 8 = 33,784, beyond the field's order
    // of 16,383; Exp has to reduce it.
    const std::uint32_t degree = static_cast<std::uint32_t>(n - 1 - bit);
    for (int j = 1; j <= 8; ++j)
      EXPECT_EQ(r.second[static_cast<std::size_t>(j - 1)], f14.Exp(degree * static_cast<std::uint32_t>(j)))
          << bit << " S" << j;
  }
}

// ---- boot-ROM BCH (GF(2^15), t = 16) -------------------------------------------

TEST(CalBootRomEcc, WorkedValues) {
  const struct {
    const char* what;
    Bytes data;
    Bytes ecc;
  } cases[] = {
      {"zeros", Bytes(2080, 0x00), Bytes(30, 0x00)},
      {"ff", Bytes(2080, 0xFF), Hex("fc875c7f5da4ed539f0199e81412e8cfd71b5d58123ef8c16f6cbe08c4ed")},
      {"first byte 01",
       [] {
         Bytes d(2080, 0);
         d[0] = 0x01;
         return d;
       }(),
       Hex("00550bae7836a75c39f8c5a79429b7fd80e01d5727edd6ae0431e1ede9f3")},
  };
  for (const auto& c : cases) {
    // The prefill matters most for the zero message, whose right answer is all zeros: a byte left
    // unwritten would still read 0xA5.
    Bytes ecc(30, 0xA5);
    CalBootRomEcc(c.data.data(), ecc.data());
    EXPECT_EQ(ecc, c.ecc) << c.what;
  }
}

// ---- ST BCH-18 (GF(2^14), t = 18) ----------------------------------------------

// The encoder recurrence as the controller's documentation states it, one bit at a time.
Bytes StReference(const Bytes& sector) {
  // G holds the generator backwards, G[j] being the coefficient of x^(252 - j), and R[0] is the
  // x^251 end of the register.
  const BchCode& code = StBch18Ecc::Code();
  std::vector<int> G(253), R(252, 0);
  for (int j = 0; j <= 252; ++j) G[static_cast<std::size_t>(j)] = code.GeneratorCoeff(252 - j);
  for (std::size_t i = 0; i < sector.size() * 8; ++i) {
    const int d = (sector[i / 8] >> (i % 8)) & 1;
    // The register shifts towards index 0, so the loop below runs upward and reads each R[j + 1]
    // before it is replaced.
    const int fb = d ^ R[0];
    for (int j = 0; j < 251; ++j)
      R[static_cast<std::size_t>(j)] = R[static_cast<std::size_t>(j + 1)] ^ (G[static_cast<std::size_t>(j + 1)] & fb);
    // The last cell takes the feedback bit unmasked because G[252], the constant term of the
    // generator, is 1.
    R[251] = fb;
  }
  // 252 bits leave the high nibble of byte 31 zero.
  Bytes ecc(32, 0);
  for (int i = 0; i < 252; ++i)
    ecc[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(R[static_cast<std::size_t>(i)] << (i % 8));
  return ecc;
}

TEST(StBch18Ecc, WorkedValuesAndReference) {
  Bytes ecc(32);
  StBch18Ecc::EncodeSector(Bytes(1024, 0x00).data(), ecc.data());
  EXPECT_EQ(ecc, Bytes(32, 0x00));
  StBch18Ecc::EncodeSector(Bytes(1024, 0xFF).data(), ecc.data());
  EXPECT_EQ(ecc, Hex("4e580c7d698f04463c7cc28e2a3ee1baef92ddece5658cc88ef165c00333d900"));
  std::mt19937 rng(41);
  for (int round = 0; round < 4; ++round) {
    const Bytes s = Random(rng, 1024);
    StBch18Ecc::EncodeSector(s.data(), ecc.data());
    EXPECT_EQ(ecc, StReference(s));
    EXPECT_EQ(ecc[31] & 0xF0, 0);
  }
}

// The result interleaves 1,024 data bytes, 32 parity bytes, 1,024 data bytes and 32 parity bytes,
// 2,112 in all. The second sector thus moves up 32 bytes and the first record lands where it
// began, so the expected page is built from the copy taken beforehand.
TEST(StBch18Ecc, PageLayoutReplacesSpareWithSecondRecord) {
  std::mt19937 rng(43);
  Bytes page = Random(rng, 2112);  // main and spare both hold data
  const Bytes in = page;
  ASSERT_TRUE(StBch18Ecc::CalculateECC(page.data(), page.size(), 2));
  Bytes ecc0(32), ecc1(32);
  StBch18Ecc::EncodeSector(in.data(), ecc0.data());
  StBch18Ecc::EncodeSector(in.data() + 1024, ecc1.data());
  Bytes want(in.begin(), in.begin() + 1024);
  want.insert(want.end(), ecc0.begin(), ecc0.end());
  want.insert(want.end(), in.begin() + 1024, in.begin() + 2048);
  want.insert(want.end(), ecc1.begin(), ecc1.end());
  EXPECT_EQ(page, want);
}

// A sector with its record takes 1,024 + 32 = 1,056 bytes, so two need 2,112. A 2,100-byte buffer
// holds one, and the 1,044 bytes after it become 0xFF even though the call returns false. The
// record of a zero sector is itself zero, so the whole first part reads 0x00.
TEST(StBch18Ecc, PageLayoutFillsTheRestAndNeverWritesPastTheBuffer) {
  // One sector on a larger buffer: the bytes after the record are 0xFF.
  Bytes page(2112, 0x00);
  ASSERT_TRUE(StBch18Ecc::CalculateECC(page.data(), page.size(), 1));
  for (std::size_t i = 1056; i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << i;
  // Two sectors asked for where only one record fits: one is written, the call says so.
  Bytes small(2100, 0x00);
  EXPECT_FALSE(StBch18Ecc::CalculateECC(small.data(), small.size(), 2));
  for (std::size_t i = 0; i < 1056; ++i) ASSERT_EQ(small[i], 0x00) << i;
  for (std::size_t i = 1056; i < small.size(); ++i) ASSERT_EQ(small[i], 0xFF) << i;
}

// ---- BCH-4 and BCH-8 over GF(2^13), i.MX51 chunk layout -------------------------

// The chunk encoder recurrence, bit by bit, with the word order, inversion and padding.
Bytes ImxReference(const BchCode& code, const Bytes& data, int parityBytes) {
  const int r = code.ParityBits();
  std::vector<int> reg(static_cast<std::size_t>(r), 0);
  for (std::size_t w = 0; w < data.size() / 2; ++w) {
    // Words are little-endian and go in from bit 15, so the odd byte of each pair is fed before
    // the even one.
    const unsigned word = data[2 * w] | data[2 * w + 1] << 8;
    for (int k = 15; k >= 0; --k) {
      // Data bits are inverted here and parity bits again on the way out, so a chunk of 0xFF feeds
      // only zeros and gets 0xFF parity.
      const int u = ((word >> k) & 1) ^ 1;
      const int fb = u ^ reg[static_cast<std::size_t>(r - 1)];
      for (int i = r - 1; i >= 1; --i)
        reg[static_cast<std::size_t>(i)] = reg[static_cast<std::size_t>(i - 1)] ^ (fb & code.GeneratorCoeff(i));
      reg[0] = fb & code.GeneratorCoeff(0);
    }
  }
  std::vector<int> seq;
  for (int i = r - 1; i >= 0; --i) seq.push_back(reg[static_cast<std::size_t>(i)] ^ 1);
  while (static_cast<int>(seq.size()) < parityBytes * 8) seq.push_back(1);
  Bytes out(static_cast<std::size_t>(parityBytes), 0);
  for (std::size_t s = 0; s < seq.size(); ++s) {
    // Output position 0 goes to bit 7 of byte 1 and position 8 to bit 7 of byte 0. For 52 parity
    // bits the pad positions 52 to 63 fall in the low nibble of byte 7 and in all of byte 6.
    // parityBytes must be even, as the high byte of a word is written first.
    const unsigned wordBit = 15 - s % 16;
    const std::size_t byte = 2 * (s / 16) + (wordBit >= 8 ? 1 : 0);
    out[byte] |= static_cast<std::uint8_t>(seq[s] << (wordBit % 8));
  }
  return out;
}

// The code is held as a pointer to its accessor, so the table needs no code object until a test
// calls it.
struct ImxVariant {
  const char* what;
  const BchCode& (*code)();
  void (*encode)(const unsigned char*, unsigned char*);
  int dataBytes;
  int parityBytes;
};
const ImxVariant kImxVariants[] = {
    {"t=4", Bch4M13::CodeT4, Bch4M13::ECC_Skip_iMX51_8BYTE, Bch4M13::kT4DataBytes, Bch4M13::kT4ParityBytes},
    {"t=8", Bch4M13::CodeT8, Bch4M13::ECC_Skip_MX51_14BYTE, Bch4M13::kT8DataBytes, Bch4M13::kT8ParityBytes},
};

TEST(Bch4M13, ErasedChunkHasErasedParity) {
  for (const ImxVariant& v : kImxVariants) {
    Bytes p(static_cast<std::size_t>(v.parityBytes), 0);
    v.encode(Bytes(static_cast<std::size_t>(v.dataBytes), 0xFF).data(), p.data());
    EXPECT_EQ(p, Bytes(p.size(), 0xFF)) << v.what;
  }
}

TEST(Bch4M13, MatchesReferenceAndKeepsPadBitsSet) {
  std::mt19937 rng(51);
  for (const ImxVariant& v : kImxVariants) {
    for (int round = 0; round < 8; ++round) {
      const Bytes d = Random(rng, static_cast<std::size_t>(v.dataBytes));
      Bytes p(static_cast<std::size_t>(v.parityBytes), 0);
      v.encode(d.data(), p.data());
      ASSERT_EQ(p, ImxReference(v.code(), d, v.parityBytes)) << v.what;
      if (v.parityBytes == 8) {
        EXPECT_EQ(p[6], 0xFF);
        EXPECT_EQ(p[7] & 0x0F, 0x0F);
      } else {
        EXPECT_EQ(p[12], 0xFF);
      }
    }
  }
}

// Data and parity read back as little-endian words from bit 15, inverted, form a
// multiple of g(x) followed by zero pad bits; a flipped bit anywhere breaks it.
TEST(Bch4M13, ChunkReadBackIsACodeWord) {
  // The pad bits are stored as 1 and inverted to 0 on reading, which only multiplies the code word
  // by a power of x, so the remainder over the whole chunk is still zero.
  std::mt19937 rng(53);
  for (const ImxVariant& v : kImxVariants) {
    const BchCode& code = v.code();
    Bytes chunk = Random(rng, static_cast<std::size_t>(v.dataBytes));
    // Grown before the encode call, which writes the parity into the chunk's own tail; resizing
    // afterwards could move the data.
    chunk.resize(static_cast<std::size_t>(v.dataBytes + v.parityBytes));
    v.encode(chunk.data(), chunk.data() + v.dataBytes);
    BchRemainder rem;
    code.Reset(rem);
    ASSERT_TRUE(code.Update(rem, chunk.data(), chunk.size(), BchFeed::Le16MsbFirst(true)));
    EXPECT_TRUE(code.IsZero(rem)) << v.what;
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, chunk.size() / 2, static_cast<std::size_t>(v.dataBytes)}) {
      Bytes bad = chunk;
      bad[at] ^= 0x10;
      // Update continues from whatever the remainder holds, so each damaged copy needs a fresh
      // start.
      code.Reset(rem);
      code.Update(rem, bad.data(), bad.size(), BchFeed::Le16MsbFirst(true));
      EXPECT_FALSE(code.IsZero(rem)) << v.what << " byte " << at;
    }
  }
}

}  // namespace
