#include "bbm/codec/BchCode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace codec {

namespace {

constexpr std::uint8_t Reverse8(unsigned b) {
  unsigned r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= 0x80u >> i;
  return static_cast<std::uint8_t>(r);
}

// Byte maps of the four feeds: plain, reversed, inverted, reversed and inverted.
struct FeedMaps {
  std::array<std::array<std::uint8_t, 256>, 4> map{};
  constexpr FeedMaps() {
    for (unsigned b = 0; b < 256; ++b) {
      map[0][b] = static_cast<std::uint8_t>(b);
      map[1][b] = Reverse8(b);
      map[2][b] = static_cast<std::uint8_t>(~b);
      map[3][b] = static_cast<std::uint8_t>(~Reverse8(b));
    }
  }
};
constexpr FeedMaps kMaps;

const std::uint8_t* MapFor(BchFeed feed) {
  const int reversed = feed.order == BchFeed::kLsbFirst ? 1 : 0;
  return kMaps.map[static_cast<std::size_t>(reversed + (feed.invert ? 2 : 0))].data();
}

using Limb = BchLimb;
constexpr int kBits = kBchLimbBits;

void ShiftLeft1(Limb* w, int words) {
  for (int i = 0; i + 1 < words; ++i) w[i] = (w[i] << 1) | (w[i + 1] >> (kBits - 1));
  w[words - 1] <<= 1;
}

// One byte into a W-limb register: shift up 8 bits, reduce with table 0.
template <int W>
inline void ByteStep(Limb* r, const Limb* t0, unsigned v) {
  const Limb* t = t0 + ((r[0] >> (kBits - 8)) ^ v) * W;
  for (int i = 0; i + 1 < W; ++i) r[i] = ((r[i] << 8) | (r[i + 1] >> (kBits - 8))) ^ t[i];
  r[W - 1] = (r[W - 1] << 8) ^ t[W - 1];
}

// The message loop, unrolled per register width so that the common codes stay
// in registers. A step of 32 bits: X = the remainder's top 32 bits plus the
// next four stream bytes; the remainder moves up 32 bits and takes
// x^r * X mod g, the sum of the four byte tables' entries for X's bytes.
// `Plain`: the stream bytes are the data bytes (bit 7 first), complemented by
// `inv`; otherwise each byte goes through `map`.
template <int W, bool Plain>
void Run(Limb* rem, const Limb* table, const std::uint8_t* map, std::uint32_t inv, const std::uint8_t* d, std::size_t n,
         bool le16) {
  const Limb* t0 = table;
  const Limb* t1 = table + 256 * W;
  const Limb* t2 = table + 512 * W;
  const Limb* t3 = table + 768 * W;
  Limb r[W];
  for (int i = 0; i < W; ++i) r[i] = rem[i];
  auto word = [&r, t0, t1, t2, t3](std::uint32_t x) {
    x ^= static_cast<std::uint32_t>(r[0] >> (kBits - 32));
    const Limb* a = t3 + (x >> 24) * W;
    const Limb* b = t2 + ((x >> 16) & 0xFFu) * W;
    const Limb* c = t1 + ((x >> 8) & 0xFFu) * W;
    const Limb* e = t0 + (x & 0xFFu) * W;
    for (int i = 0; i + 1 < W; ++i) {
      Limb up;
      if constexpr (kBits == 32) {
        up = r[i + 1];
      } else {
        up = (r[i] << 32) | (r[i + 1] >> (kBits - 32));
      }
      r[i] = ((a[i] ^ b[i]) ^ (c[i] ^ e[i])) ^ up;
    }
    Limb last = 0;
    if constexpr (kBits > 32) last = r[W - 1] << 32;
    r[W - 1] = ((a[W - 1] ^ b[W - 1]) ^ (c[W - 1] ^ e[W - 1])) ^ last;
  };
  auto in = [map, inv](std::uint8_t v) -> std::uint32_t { return Plain ? (v ^ inv) & 0xFFu : map[v]; };
  const std::size_t whole = n & ~std::size_t{3};
  std::size_t i = 0;
  if (le16) {
    for (; i < whole; i += 4) word(in(d[i + 1]) << 24 | in(d[i]) << 16 | in(d[i + 3]) << 8 | in(d[i + 2]));
    for (; i < n; i += 2) {
      ByteStep<W>(r, t0, in(d[i + 1]));
      ByteStep<W>(r, t0, in(d[i]));
    }
  } else {
    for (; i < whole; i += 4) {
      if (Plain) {
        word((std::uint32_t{d[i]} << 24 | std::uint32_t{d[i + 1]} << 16 | std::uint32_t{d[i + 2]} << 8 | d[i + 3]) ^
             inv);
      } else {
        word(in(d[i]) << 24 | in(d[i + 1]) << 16 | in(d[i + 2]) << 8 | in(d[i + 3]));
      }
    }
    for (; i < n; ++i) ByteStep<W>(r, t0, in(d[i]));
  }
  for (int k = 0; k < W; ++k) rem[k] = r[k];
}

using RunFn = void (*)(Limb*, const Limb*, const std::uint8_t*, std::uint32_t, const std::uint8_t*, std::size_t, bool);
template <bool Plain, std::size_t... I>
constexpr std::array<RunFn, sizeof...(I)> Runs(std::index_sequence<I...>) {
  return {&Run<static_cast<int>(I) + 1, Plain>...};
}
constexpr std::array<RunFn, kMaxParityWords> kRunPlain = Runs<true>(std::make_index_sequence<kMaxParityWords>());
constexpr std::array<RunFn, kMaxParityWords> kRunMapped = Runs<false>(std::make_index_sequence<kMaxParityWords>());

}  // namespace

std::uint8_t BchReverseBits(std::uint8_t b) { return kMaps.map[1][b]; }

GaloisField::GaloisField(int m, std::uint32_t poly) : m_m(m), m_n(0), m_valid(false) {
  if (m < 3 || m > 16 || (poly >> m) != 1u || (poly & 1u) == 0) return;
  m_n = (1u << m) - 1;
  m_exp.assign(m_n, 0);
  m_log.assign(m_n + 1, 0);
  std::uint32_t x = 1;
  for (std::uint32_t i = 0; i < m_n; ++i) {
    if (x == 1 && i != 0) return;  // order below 2^m - 1: not primitive
    m_exp[i] = static_cast<std::uint16_t>(x);
    m_log[x] = static_cast<std::uint16_t>(i);
    x <<= 1;
    if (x >> m) x ^= poly;
  }
  m_valid = (x == 1);
}

std::uint32_t GaloisField::Mul(std::uint32_t a, std::uint32_t b) const {
  if (a == 0 || b == 0) return 0;
  return m_exp[(static_cast<std::uint32_t>(m_log[a]) + m_log[b]) % m_n];
}

BchCode::BchCode(const GaloisField& gf, int t) : m_gf(&gf), m_t(t), m_r(0), m_words(0), m_valid(false), m_gLow{} {
  if (!gf.Valid() || t < 1 || static_cast<std::uint32_t>(2 * t) >= gf.Order()) return;
  const std::uint32_t n = gf.Order();
  std::vector<bool> covered(n, false);
  std::vector<std::uint8_t> g(1, 1);
  for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(2 * t); ++i) {
    if (covered[i]) continue;
    // Minimal polynomial of alpha^i: product of (x + alpha^c) over its cyclotomic coset.
    std::vector<std::uint32_t> p(1, 1);
    std::uint32_t c = i;
    do {
      covered[c] = true;
      const std::uint32_t root = gf.Exp(c);
      std::vector<std::uint32_t> q(p.size() + 1, 0);
      for (std::size_t k = 0; k < p.size(); ++k) {
        q[k + 1] ^= p[k];
        q[k] ^= gf.Mul(p[k], root);
      }
      p.swap(q);
      c = static_cast<std::uint32_t>((2ull * c) % n);
    } while (c != i);
    std::vector<std::uint8_t> prod(g.size() + p.size() - 1, 0);
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (p[k] > 1) return;  // cannot happen for a valid field; keeps the code invalid if it does
      if (p[k])
        for (std::size_t j = 0; j < g.size(); ++j) prod[j + k] ^= g[j];
    }
    g.swap(prod);
    if (static_cast<int>(g.size()) - 1 > kMaxParityBits) return;
  }
  Build(g);
}

BchCode::BchCode(const GaloisField& gf, int t, const std::vector<std::uint8_t>& coeffs)
    : m_gf(&gf), m_t(t), m_r(0), m_words(0), m_valid(false), m_gLow{} {
  if (t >= 1) Build(coeffs);
}

void BchCode::Build(const std::vector<std::uint8_t>& coeffs) {
  const int r = static_cast<int>(coeffs.size()) - 1;
  if (r < 8 || r > kMaxParityBits || coeffs[0] != 1 || coeffs[static_cast<std::size_t>(r)] != 1) return;
  m_g = coeffs;
  m_r = r;
  m_words = (r + kBits - 1) / kBits;
  for (int i = 0; i < r; ++i) {
    if (!coeffs[static_cast<std::size_t>(i)]) continue;
    const int pos = r - 1 - i;
    m_gLow[pos / kBits] |= Limb{1} << (kBits - 1 - pos % kBits);
  }
  const std::size_t w = static_cast<std::size_t>(m_words);
  m_table.assign(4 * 256 * w, 0);
  // Table 0 bit by bit; table k entry b is table k-1's entry moved up one
  // byte (x^8) and reduced with table 0.
  for (unsigned b = 0; b < 256; ++b) {
    Limb* e = &m_table[b * w];
    for (int k = 7; k >= 0; --k) {
      const Limb feedback = 0 - static_cast<Limb>(((b >> k) ^ (e[0] >> (kBits - 1))) & 1u);
      ShiftLeft1(e, m_words);
      for (std::size_t i = 0; i < w; ++i) e[i] ^= m_gLow[i] & feedback;
    }
  }
  for (std::size_t k = 1; k < 4; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const Limb* prev = &m_table[((k - 1) * 256 + b) * w];
      Limb* e = &m_table[(k * 256 + b) * w];
      const Limb* t = &m_table[static_cast<std::size_t>(prev[0] >> (kBits - 8)) * w];
      for (std::size_t i = 0; i + 1 < w; ++i) e[i] = ((prev[i] << 8) | (prev[i + 1] >> (kBits - 8))) ^ t[i];
      e[w - 1] = (prev[w - 1] << 8) ^ t[w - 1];
    }
  }
  m_valid = true;
}

std::vector<std::uint8_t> BchCode::CoeffsFromText(const char* text, int degree) {
  if (!text || degree < 1) return {};
  const std::size_t len = std::strlen(text);
  const std::size_t need = static_cast<std::size_t>(degree);
  if (len != need && len != need + 1) return {};
  std::vector<std::uint8_t> c(need + 1, 0);
  for (std::size_t i = 0; i < need; ++i) {
    if (text[i] != '0' && text[i] != '1') return {};
    c[i] = text[i] == '1';
  }
  c[need] = 1;
  return c;
}

std::vector<std::uint8_t> BchCode::CoeffsFromHex(const char* hex) {
  if (!hex) return {};
  if (hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex += 2;
  const std::size_t len = std::strlen(hex);
  std::vector<std::uint8_t> c(len * 4, 0);
  for (std::size_t q = 0; q < len; ++q) {
    const char ch = hex[len - 1 - q];
    unsigned v;
    if (ch >= '0' && ch <= '9')
      v = static_cast<unsigned>(ch - '0');
    else if (ch >= 'a' && ch <= 'f')
      v = static_cast<unsigned>(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F')
      v = static_cast<unsigned>(ch - 'A' + 10);
    else
      return {};
    for (unsigned k = 0; k < 4; ++k) c[4 * q + k] = (v >> k) & 1u;
  }
  while (!c.empty() && c.back() == 0) c.pop_back();
  return c;
}

int BchCode::GeneratorCoeff(int i) const {
  return (i >= 0 && i <= m_r && m_valid) ? m_g[static_cast<std::size_t>(i)] : 0;
}

void BchCode::Reset(BchRemainder& rem) const {
  for (auto& w : rem.w) w = 0;
}

bool BchCode::Update(BchRemainder& rem, const std::uint8_t* data, std::size_t n, BchFeed feed) const {
  const bool le16 = feed.order == BchFeed::kLe16MsbFirst;
  if (!m_valid || (le16 && (n & 1u))) return false;
  // Bit-7-first feeds need no byte map: the complement is a mask.
  const bool plain = feed.order != BchFeed::kLsbFirst;
  const std::uint32_t inv = feed.invert ? 0xFFFFFFFFu : 0u;
  const RunFn run = (plain ? kRunPlain : kRunMapped)[static_cast<std::size_t>(m_words - 1)];
  run(rem.w, m_table.data(), MapFor(feed), inv, data, n, le16);
  return true;
}

void BchCode::UpdateBits(BchRemainder& rem, std::uint32_t bits, int nbits) const {
  if (!m_valid) return;
  for (int k = nbits - 1; k >= 0; --k) {
    const Limb feedback = 0 - static_cast<Limb>(((bits >> k) ^ (rem.w[0] >> (kBits - 1))) & 1u);
    ShiftLeft1(rem.w, m_words);
    for (int i = 0; i < m_words; ++i) rem.w[i] ^= m_gLow[i] & feedback;
  }
}

void BchCode::Final(const BchRemainder& rem, std::uint8_t* out) const {
  const int bytes = ParityBytes();
  constexpr int kPerLimb = kBits / 8;
  for (int j = 0; j < bytes; ++j) {
    out[j] = static_cast<std::uint8_t>(rem.w[j / kPerLimb] >> (kBits - 8 - 8 * (j % kPerLimb)));
  }
}

bool BchCode::IsZero(const BchRemainder& rem) const {
  for (int i = 0; i < m_words; ++i)
    if (rem.w[i]) return false;
  return true;
}

bool BchCode::Encode(const std::uint8_t* data, std::size_t n, BchFeed feed, std::uint8_t* out) const {
  BchRemainder rem;
  Reset(rem);
  if (!Update(rem, data, n, feed)) return false;
  Final(rem, out);
  return true;
}

void BchCode::Syndromes(const BchRemainder& rem, std::uint32_t* s) const {
  // The remainder holds x^r c(x) mod g(x); g vanishes at alpha^j, so
  // c(alpha^j) = rem(alpha^j) * alpha^(-r j).
  const GaloisField& gf = *m_gf;
  const std::uint32_t n = gf.Order();
  if (!m_valid || !gf.Valid()) {
    for (int j = 0; j < 2 * m_t; ++j) s[j] = 0;
    return;
  }
  for (int j = 1; j <= 2 * m_t; ++j) {
    std::uint32_t acc = 0;
    for (int i = 0; i < m_r; ++i) {
      const int pos = m_r - 1 - i;
      if ((rem.w[pos / kBits] >> (kBits - 1 - pos % kBits)) & 1u)
        acc ^= gf.Exp(static_cast<std::uint32_t>((static_cast<std::uint64_t>(i) * j) % n));
    }
    if (acc) {
      const std::uint64_t shift = (static_cast<std::uint64_t>(m_r) * j) % n;
      acc = gf.Exp(static_cast<std::uint32_t>((gf.Log(acc) + n - shift) % n));
    }
    s[j - 1] = acc;
  }
}

}  // namespace codec
