/*
 * Compares several Hamming encoders with a slow reference that knows each layout as a table of
 * parity names. Named computes one parity from its name, Reference packs such names into code
 * bytes, and thin wrappers give the encoders a common Bytes-to-Bytes shape so that tables of cases
 * can hold them as function pointers. The tests use fixed vectors, random chunks compared with the
 * reference, and single-bit flips whose syndromes must all differ. Inversions and byte swaps that
 * belong to one encoder are applied in the random-chunk test, not in the tables.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/ImxNfcHammingEcc.h"
#include "tests/codec/test_bytes.h"

namespace {

using testbytes::Bytes;
using testbytes::Hex;
using Names = std::vector<std::string>;

// The head must not be longer than n, since resize would cut it off.
Bytes Chunk(const char* head, std::size_t n, std::uint8_t fill) {
  Bytes d = Hex(head);
  d.resize(n, fill);
  return d;
}

// ---- reference: every parity from its definition, bit by bit ----------------------

unsigned BitsOfBytes(const Bytes& d, bool (*pick)(std::size_t), const std::vector<int>& bits) {
  // XOR over the chosen bit positions of the chosen bytes; a null pick takes every byte.
  unsigned p = 0;
  for (std::size_t i = 0; i < d.size(); ++i)
    if (pick == nullptr || pick(i))
      for (int b : bits) p ^= (d[i] >> b) & 1u;
  return p;
}

// A parity by its name: LPi / CPi, or P1 .. P2048 with or without the prime.
unsigned Named(const std::string& name, const Bytes& d) {
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
  // Unused code positions are named "0" and come out as a constant zero bit.
  if (name == "0") return 0;
  // Parity of all bits in the bytes whose address has bit a equal to `set`; two such parities
  // split the chunk into halves for each address bit.
  auto line = [&d, &all](int a, bool set) {
    unsigned p = 0;
    for (std::size_t i = 0; i < d.size(); ++i)
      if (((i >> a) & 1u) == (set ? 1u : 0u))
        for (int b : all) p ^= (d[i] >> b) & 1u;
    return p;
  };
  auto column = [&d](std::vector<int> bits) { return BitsOfBytes(d, nullptr, bits); };
  if (name.rfind("LP", 0) == 0) {
    const int i = std::stoi(name.substr(2));
    // LP numbers pair up by address bit: LP16 and LP17 both look at address bit 8, the even one
    // over bytes 0 to 255 of a 512-byte chunk, the odd one over the rest.
    return line(i / 2, i % 2 == 1);
  }
  if (name.rfind("CP", 0) == 0) {
    // The groups pair up too: CP0/CP1 split on bit 0 of the bit position, CP2/CP3 on bit 1 and
    // CP4/CP5 on bit 2.
    static const std::vector<int> groups[6] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5},
                                               {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    return column(groups[std::stoi(name.substr(2))]);
  }
  const bool prime = name.back() == '\'';
  // Drops the leading P and the prime, so both "P128'" and "P128" leave "128".
  const int v = std::stoi(name.substr(1, name.size() - (prime ? 2 : 1)));
  if (v == 1) return column(prime ? std::vector<int>{0, 2, 4, 6} : std::vector<int>{1, 3, 5, 7});
  if (v == 2) return column(prime ? std::vector<int>{0, 1, 4, 5} : std::vector<int>{2, 3, 6, 7});
  if (v == 4) return column(prime ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{4, 5, 6, 7});
  // P8 stands for address bit 0 and P2048 for address bit 8, as 8 << 8 = 2048. The loop ends only
  // for 8 times a power of two, so the tables may hold no other numbers here.
  int a = 0;
  while ((8 << a) != v) ++a;
  // The prime marks the half where the address bit is clear, the opposite sense to an odd LP
  // number.
  return line(a, !prime);
}

// Code bytes from name lists, each byte's names bit 7 first.
Bytes Reference(const std::vector<Names>& bytes, const Bytes& d) {
  Bytes out;
  for (const Names& byte : bytes) {
    unsigned v = 0;
    // The first name ends up in bit 7 only if the list holds exactly eight names, which is why
    // short layouts are filled with "0".
    for (const std::string& n : byte) v = (v << 1) | Named(n, d);
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

Bytes Invert(Bytes b) {
  for (auto& x : b) x = static_cast<std::uint8_t>(~x);
  return b;
}

// Parity of the whole chunk, needed because one layout inverts its code depending on it.
unsigned AllBits(const Bytes& d) { return BitsOfBytes(d, nullptr, {0, 1, 2, 3, 4, 5, 6, 7}); }

const std::vector<Names> kStmRef = {{"LP7", "LP6", "LP5", "LP4", "LP3", "LP2", "LP1", "LP0"},
                                    {"LP15", "LP14", "LP13", "LP12", "LP11", "LP10", "LP9", "LP8"},
                                    {"CP5", "CP4", "CP3", "CP2", "CP1", "CP0", "LP17", "LP16"}};
// Read as a 24-bit value low byte first, bits 0 to 11 are P1' to P2048' and bits 12 to 23 are P1
// to P2048, so byte 1 is shared between the two halves.
const std::vector<Names> kXilRef = {{"P128'", "P64'", "P32'", "P16'", "P8'", "P4'", "P2'", "P1'"},
                                    {"P8", "P4", "P2", "P1", "P2048'", "P1024'", "P512'", "P256'"},
                                    {"P2048", "P1024", "P512", "P256", "P128", "P64", "P32", "P16"}};
// Here each parity sits next to its primed partner, and the column parities share the last byte
// with the pair for the top address bit.
const std::vector<Names> kMpcRef = {{"P64", "P64'", "P32", "P32'", "P16", "P16'", "P8", "P8'"},
                                    {"P1024", "P1024'", "P512", "P512'", "P256", "P256'", "P128", "P128'"},
                                    {"P4", "P4'", "P2", "P2'", "P1", "P1'", "P2048", "P2048'"}};
// Value bytes low first: bits 7..0 = P128 .. P16', bits 15..8 = P2048 .. P256', bits 23..16.
const std::vector<Names> kImx512Ref = {{"P128", "P128'", "P64", "P64'", "P32", "P32'", "P16", "P16'"},
                                       {"P2048", "P2048'", "P1024", "P1024'", "P512", "P512'", "P256", "P256'"},
                                       {"P8", "P8'", "P4", "P4'", "P2", "P2'", "P1", "P1'"}};
// Three bytes need just two address bits, P8 and P16, so the code has ten bits and the upper six
// of byte 1 stay empty.
const std::vector<Names> kImx3Ref = {{"P4", "P4'", "P2", "P2'", "P1", "P1'", "P16", "P16'"},
                                     {"0", "0", "0", "0", "0", "0", "P8", "P8'"}};

Bytes Stm(const Bytes& d) {
  Bytes c(3);
  stm_ecc_gen(d.data(), c.data());
  return c;
}
Bytes Falkestra(const Bytes& d) {
  Bytes c(3);
  ECC_Falkestra_3BYTE(d.data(), static_cast<int>(d.size()), c.data());
  return c;
}
Bytes Xil(const Bytes& d) {
  // The chunk lies at offset 100 inside foreign 0x5A bytes, so ignoring the offset or reading
  // beyond the 512 bytes can change the code.
  Bytes page(700, 0x5A), c(3);
  std::copy(d.begin(), d.end(), page.begin() + 100);
  Compute512_Xil(page.data(), c.data(), 100);
  return c;
}
Bytes Mpc(const Bytes& d) {
  Bytes c(3);
  Compute512_MPC8313(d.data(), c.data(), 0);
  return c;
}
// Turns a value into its n low bytes, lowest first; higher bits are dropped.
Bytes Le(std::uint32_t v, int n) {
  Bytes b;
  for (int k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  return b;
}
Bytes Imx512(const Bytes& d) { return Le(static_cast<std::uint32_t>(ImxNfcHammingEcc::make_ecc_512byte(d.data())), 3); }
Bytes Imx3(const Bytes& d) { return Le(static_cast<std::uint32_t>(ImxNfcHammingEcc::make_ecc_3byte(d.data())), 2); }
// The length is narrowed to 8 bits, so chunks here must stay below 256 bytes.
Bytes Cordawind(const Bytes& d) { return Le(tools_calculate_ecc(d.data(), static_cast<std::uint8_t>(d.size())), 4); }
Bytes Icera(const Bytes& d) { return Le(mphalnand_ECCCalculate(d.data(), static_cast<std::uint32_t>(d.size())), 2); }

// Clearing bit 0 of byte 0 in an all-FF chunk toggles the primed parities alone. With interleaved
// pairs that is 0x55 in each byte, so FF becomes AA. In the Xil layout the chunk parity turns odd,
// the inversion falls away, and the twelve primed bits stand alone as FF 0F 00. For cordawind, 82
// in byte 1 has even parity, so no line bit is set, while CP2 to CP5 each see one bit: 0x003C0000.
TEST(HammingCodes, WorkedValues) {
  const struct {
    const char* what;
    Bytes (*code)(const Bytes&);
    Bytes data;
    Bytes expect;
  } cases[] = {
      {"xil ff", Xil, Bytes(512, 0xFF), Hex("FF FF FF")},
      {"xil fe", Xil, Chunk("FE", 512, 0xFF), Hex("FF 0F 00")},
      {"xil abc", Xil, Chunk("41 42 43", 512, 0xFF), Hex("E9 6F 01")},
      {"mpc ff", Mpc, Bytes(512, 0xFF), Hex("FF FF FF")},
      {"mpc fe", Mpc, Chunk("FE", 512, 0xFF), Hex("AA AA AA")},
      {"mpc abc", Mpc, Chunk("41 42 43", 512, 0xFF), Hex("A6 AA 5A")},
      {"imx ff", Imx512, Bytes(512, 0xFF), Hex("FF FF FF")},
      {"imx fe", Imx512, Chunk("FE", 512, 0xFF), Hex("AA AA AA")},
      {"imx abc", Imx512, Chunk("41 42 43", 512, 0xFF), Hex("A9 AA 96")},
      {"imx3 Bbt", Imx3, Hex("42 62 74"), Hex("AA 01")},
      {"imx3 1tb", Imx3, Hex("31 74 62"), Hex("0C 03")},
      {"falkestra ff", Falkestra, Bytes(512, 0xFF), Hex("FF FF FF")},
      {"cordawind block 65", Cordawind, Hex("00 82 00 00"), Le(0x003C0000u, 4)},
      {"cordawind abc", Cordawind, Hex("61 62 63"), Le(0x000F0003u, 4)},
      {"cordawind ff", Cordawind, Bytes(128, 0xFF), Le(0, 4)},
      {"icera zeros", Icera, Bytes(528, 0), Le(0, 2)},
      {"icera byte 5", Icera, Chunk("00 00 00 00 00 01", 528, 0), Le(0x005D, 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code(c.data), c.expect) << c.what;
}

// Random chunks against the reference built from each layout's description.
TEST(HammingCodes, RandomChunksMatchTheReference) {
  std::mt19937 rng(2701);
  for (int round = 0; round < 8; ++round) {
    Bytes d(512);
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    EXPECT_EQ(Stm(d), Reference(kStmRef, d));
    const Bytes stm = Stm(d);
    // LP17 and LP16 are bits 1 and 0 of the third code byte, and the helper returns them in that
    // same order.
    EXPECT_EQ(stm_afm_lp1617(stm.data()), Named("LP16", d) | Named("LP17", d) << 1);
    const Bytes f = Invert(Reference(kStmRef, d));
    // Same parities as the stm layout, but inverted and with the first two bytes exchanged.
    EXPECT_EQ(Falkestra(d), (Bytes{f[1], f[0], f[2]}));
    const Bytes x = Reference(kXilRef, d);
    // The code is stored as it is when the chunk has an odd number of ones and inverted when it
    // has an even number.
    EXPECT_EQ(Xil(d), AllBits(d) ? x : Invert(x));
    EXPECT_EQ(Mpc(d), Invert(Reference(kMpcRef, d)));
    EXPECT_EQ(Imx512(d), Invert(Reference(kImx512Ref, d)));
    const Bytes d3(d.begin(), d.begin() + 3);
    const Bytes i3 = Reference(kImx3Ref, d3);
    // XOR with 0x03 inverts just the two used bits of the second byte, leaving the empty ones
    // zero; a plain complement would set them.
    EXPECT_EQ(Imx3(d3), (Bytes{static_cast<std::uint8_t>(~i3[0]), static_cast<std::uint8_t>(i3[1] ^ 0x03)}));

    Bytes c128(d.begin(), d.begin() + 128), c4(d.begin(), d.begin() + 4);
    // Line parities fill the word from bit 0 and the six column parities start at bit 16. 128
    // bytes have seven address bits and so 14 line parities, 4 bytes have two and so 4.
    auto cord = [](const Bytes& v, int lps) {
      std::uint32_t e = 0;
      for (int k = 0; k < lps; ++k) e |= Named("LP" + std::to_string(k), v) << k;
      for (int k = 0; k < 6; ++k) e |= Named("CP" + std::to_string(k), v) << (16 + k);
      return Le(e, 4);
    };
    EXPECT_EQ(Cordawind(c128), cord(c128, 14));
    EXPECT_EQ(Cordawind(c4), cord(c4, 4));

    Bytes d528(d);
    d528.resize(528, static_cast<std::uint8_t>(rng()));
    std::uint32_t x0 = 0, idx = 0;
    for (std::size_t k = 0; k < d528.size(); ++k) {
      x0 ^= d528[k];
      // A one-byte chunk has address 0, so its LP0 is the parity of the whole byte. The positions
      // of the odd bytes are XORed together, which makes a single flip at byte k change idx by
      // exactly k.
      if (Named("LP0", Bytes{d528[k]})) idx ^= static_cast<std::uint32_t>(k);
    }
    auto xb = [x0](int b) { return (x0 >> b) & 1u; };
    const std::uint32_t low = (xb(0) ^ xb(1) ^ xb(5) ^ xb(6) ^ xb(7)) | (xb(1) ^ xb(3) ^ xb(4) ^ xb(7)) << 1 |
                              (xb(0) ^ xb(1) ^ xb(2) ^ xb(4) ^ xb(6)) << 2 | (xb(0) ^ xb(2) ^ xb(3) ^ xb(5)) << 3;
    // Positions up to 527 need ten bits; with the four low bits below them the code takes 14 bits
    // and fits two bytes.
    EXPECT_EQ(Icera(d528), Le(low | idx << 4, 2));
  }
}

// Every single-bit flip of a chunk changes the code by a syndrome of its own.
TEST(HammingCodes, SingleBitFlipsGiveDistinctSyndromes) {
  const struct {
    const char* what;
    Bytes (*code)(const Bytes&);
    std::size_t n;
  } cases[] = {{"stm", Stm, 512},
               {"falkestra", Falkestra, 512},
               {"xil", Xil, 512},
               {"mpc", Mpc, 512},
               {"imx", Imx512, 512},
               {"imx3", Imx3, 3},
               {"cordawind4", Cordawind, 4},
               {"cordawind128", Cordawind, 128},
               {"icera", Icera, 528}};
  std::mt19937 rng(2702);
  for (const auto& c : cases) {
    Bytes d(c.n);
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    const Bytes base = c.code(d);
    std::set<Bytes> seen;
    for (std::size_t j = 0; j < c.n; ++j)
      for (int q = 0; q < 8; ++q) {
        d[j] ^= static_cast<std::uint8_t>(1u << q);
        Bytes syn = c.code(d);
        // The flip is undone at once, so every syndrome is measured against the same base chunk.
        d[j] ^= static_cast<std::uint8_t>(1u << q);
        for (std::size_t k = 0; k < syn.size(); ++k) syn[k] ^= base[k];
        if (c.code == Icera) {
          static const unsigned kPattern[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
          // The low nibble tells the bit and the rest the byte: byte 5, bit 0 gives 0xD | 5 << 4 =
          // 0x5D. No pattern is zero, so a flip in byte 0 is visible as well.
          EXPECT_EQ(syn[0] | syn[1] << 8, kPattern[q] | j << 4) << j << " " << q;
        }
        EXPECT_NE(syn, Bytes(syn.size(), 0)) << c.what << " " << j << " " << q;
        // insert reports false for a syndrome already in the set, which would mean two flips that
        // cannot be told apart.
        EXPECT_TRUE(seen.insert(syn).second) << c.what << " " << j << " " << q;
      }
  }
}

// The first eight entries are the bits of the value, bit 0 first, and the ninth makes the count of
// ones even: 0x01 gives 1, 0xA5 with four ones gives 0.
TEST(HammingCodes, ParityCode) {
  for (unsigned v : {0x00u, 0x01u, 0x80u, 0xA5u, 0xFFu, 0x7Eu}) {
    int out[9];
    ImxNfcHammingEcc::parity_code(static_cast<unsigned char>(v), out);
    int all = 0;
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(out[k], static_cast<int>((v >> k) & 1u)) << v;
      all += out[k];
    }
    EXPECT_EQ(out[8], all % 2) << v;
  }
}

}  // namespace
