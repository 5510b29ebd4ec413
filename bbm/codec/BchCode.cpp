#include "bbm/codec/BchCode.h"

#include <algorithm>
#include <array>
#include <cstring>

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

void ShiftLeft1(std::uint64_t* w, int words) {
  for (int i = 0; i + 1 < words; ++i) w[i] = (w[i] << 1) | (w[i + 1] >> 63);
  w[words - 1] <<= 1;
}

// The byte loop, unrolled per register width so that the common codes stay in registers.
template <int W>
void Run(std::uint64_t* rem, const std::uint64_t* table, const std::uint8_t* map, const std::uint8_t* d, std::size_t n,
         bool le16) {
  std::uint64_t r[W];
  for (int i = 0; i < W; ++i) r[i] = rem[i];
  auto step = [&r, table](std::uint8_t byte) {
    const std::uint64_t* t = table + static_cast<std::size_t>((r[0] >> 56) ^ byte) * W;
    for (int i = 0; i + 1 < W; ++i) r[i] = ((r[i] << 8) | (r[i + 1] >> 56)) ^ t[i];
    r[W - 1] = (r[W - 1] << 8) ^ t[W - 1];
  };
  if (le16) {
    for (std::size_t i = 0; i < n; i += 2) {
      step(map[d[i + 1]]);
      step(map[d[i]]);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) step(map[d[i]]);
  }
  for (int i = 0; i < W; ++i) rem[i] = r[i];
}

using RunFn = void (*)(std::uint64_t*, const std::uint64_t*, const std::uint8_t*, const std::uint8_t*, std::size_t,
                       bool);
constexpr RunFn kRun[kMaxParityWords] = {Run<1>, Run<2>, Run<3>, Run<4>, Run<5>,
                                         Run<6>, Run<7>, Run<8>, Run<9>, Run<10>};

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
  m_words = (r + 63) / 64;
  for (int i = 0; i < r; ++i) {
    if (!coeffs[static_cast<std::size_t>(i)]) continue;
    const int pos = r - 1 - i;
    m_gLow[pos / 64] |= std::uint64_t{1} << (63 - pos % 64);
  }
  m_table.assign(256u * static_cast<std::size_t>(m_words), 0);
  for (unsigned b = 0; b < 256; ++b) {
    std::uint64_t e[kMaxParityWords] = {};
    for (int k = 7; k >= 0; --k) {
      const std::uint64_t feedback = 0 - (((b >> k) ^ (e[0] >> 63)) & 1u);
      ShiftLeft1(e, m_words);
      for (int i = 0; i < m_words; ++i) e[i] ^= m_gLow[i] & feedback;
    }
    std::copy(e, e + m_words, &m_table[b * static_cast<std::size_t>(m_words)]);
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
  kRun[m_words - 1](rem.w, m_table.data(), MapFor(feed), data, n, le16);
  return true;
}

void BchCode::UpdateBits(BchRemainder& rem, std::uint32_t bits, int nbits) const {
  if (!m_valid) return;
  for (int k = nbits - 1; k >= 0; --k) {
    const std::uint64_t feedback = 0 - (((bits >> k) ^ (rem.w[0] >> 63)) & 1u);
    ShiftLeft1(rem.w, m_words);
    for (int i = 0; i < m_words; ++i) rem.w[i] ^= m_gLow[i] & feedback;
  }
}

void BchCode::Final(const BchRemainder& rem, std::uint8_t* out) const {
  const int bytes = ParityBytes();
  for (int j = 0; j < bytes; ++j) out[j] = static_cast<std::uint8_t>(rem.w[j / 8] >> (56 - 8 * (j % 8)));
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
      if ((rem.w[pos / 64] >> (63 - pos % 64)) & 1u)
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
