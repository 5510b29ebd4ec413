#include "bbm/codec/RsCode.h"

namespace codec {

RsCode::RsCode(const GaloisField& gf, std::uint32_t fcr, int nroots)
    : m_gf(&gf), m_fcr(fcr), m_nroots(nroots), m_valid(false), m_n(0) {
  if (!gf.Valid() || nroots < 1 || nroots > kRsMaxRoots || static_cast<std::uint32_t>(nroots) >= gf.Order()) return;
  m_n = gf.Order();
  m_exp.resize(2 * static_cast<std::size_t>(m_n));
  for (std::uint32_t i = 0; i < 2 * m_n; ++i) m_exp[i] = static_cast<std::uint16_t>(gf.Exp(i));
  // g(x) grown one root at a time: g <- g * (x + alpha^(fcr + k)).
  std::vector<std::uint32_t> g(1, 1);
  for (int k = 0; k < nroots; ++k) {
    const std::uint32_t root = gf.Exp((fcr + static_cast<std::uint32_t>(k)) % m_n);
    std::vector<std::uint32_t> next(g.size() + 1, 0);
    for (std::size_t i = 0; i < g.size(); ++i) {
      next[i + 1] ^= g[i];
      next[i] ^= gf.Mul(g[i], root);
    }
    g.swap(next);
  }
  m_g.assign(g.begin(), g.end());
  m_glog.resize(m_g.size());
  for (std::size_t i = 0; i < m_g.size(); ++i) {
    if (m_g[i] == 0) return;  // a root product is never 0; kept invalid if it were
    m_glog[i] = static_cast<std::uint16_t>(gf.Log(m_g[i]));
  }
  m_valid = true;
}

std::uint32_t RsCode::GeneratorCoeff(int i) const {
  return (m_valid && i >= 0 && i <= m_nroots) ? m_g[static_cast<std::size_t>(i)] : 0;
}

void RsCode::Reset(std::uint16_t* reg) const {
  for (int j = 0; j < m_nroots; ++j) reg[j] = 0;
}

void RsCode::Update(std::uint16_t* reg, const std::uint16_t* symbols, std::size_t n) const {
  if (!m_valid) return;
  const int top = m_nroots - 1;
  const std::uint16_t* exp = m_exp.data();
  const std::uint16_t* glog = m_glog.data();
  for (std::size_t s = 0; s < n; ++s) {
    const std::uint32_t f = symbols[s] ^ reg[top];
    if (f) {
      const std::uint32_t lf = m_gf->Log(f);
      for (int j = top; j > 0; --j) reg[j] = static_cast<std::uint16_t>(reg[j - 1] ^ exp[lf + glog[j]]);
      reg[0] = exp[lf + glog[0]];
    } else {
      for (int j = top; j > 0; --j) reg[j] = reg[j - 1];
      reg[0] = 0;
    }
  }
}

void RsCode::Encode(const std::uint16_t* symbols, std::size_t n, std::uint16_t* parity) const {
  Reset(parity);
  Update(parity, symbols, n);
}

void RsCode::Syndromes(const std::uint16_t* c, std::size_t n, std::uint32_t* s) const {
  for (int i = 0; i < m_nroots; ++i) {
    const std::uint32_t x = m_gf->Exp((m_fcr + static_cast<std::uint32_t>(i)) % m_gf->Order());
    std::uint32_t acc = 0;
    for (std::size_t k = 0; k < n; ++k) acc = m_gf->Mul(acc, x) ^ c[k];
    s[i] = acc;
  }
}

RsCodec::RsCodec(const RsProfile& p) : m_p(p), m_field(p.m, p.poly), m_code(m_field, p.fcr, p.nroots) {}

int RsCodec::ParityBytes() const {
  const int bits = m_p.pack.leadBits + m_p.nroots * m_p.m;
  return m_p.pack.fill == RsPack::kLe16MsbFirst ? 2 * ((bits + 15) / 16) : (bits + 7) / 8;
}

std::size_t RsCodec::Symbols(const std::uint8_t* data, std::size_t n, std::uint16_t* sym) const {
  const std::size_t x = m_p.cut.order == RsCut::kPairsSwapped ? 1 : m_p.cut.order == RsCut::kGroups4Reversed ? 3 : 0;
  if (n % (x + 1)) return 0;
  const unsigned flip = m_p.cut.complement ? 0xFFu : 0u;
  const int m = m_p.m;
  if (m_p.cut.symbol != RsCut::kLsbStream) {
    if (n > kRsMaxMessageSymbols) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned b = data[i ^ x] ^ flip;
      if (m_p.cut.symbol == RsCut::kByte) {
        sym[i] = static_cast<std::uint16_t>(b);
      } else {
        unsigned r = 0;
        for (int k = 0; k < 8; ++k)
          if (b & (1u << k)) r |= 1u << (m - 1 - k);
        sym[i] = static_cast<std::uint16_t>(r);
      }
    }
    return n;
  }
  const std::size_t count = (8 * n + static_cast<std::size_t>(m) - 1) / static_cast<std::size_t>(m);
  if (count > kRsMaxMessageSymbols) return 0;
  std::uint32_t acc = 0;  // stream bits not yet cut, the oldest in bit 0
  int have = 0;
  std::size_t out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    acc |= static_cast<std::uint32_t>(data[i ^ x] ^ flip) << have;
    have += 8;
    while (have >= m) {
      sym[out++] = static_cast<std::uint16_t>(acc & ((1u << m) - 1));
      acc >>= m;
      have -= m;
    }
  }
  if (have) sym[out++] = static_cast<std::uint16_t>(acc);
  return out;
}

void RsCodec::Pack(const std::uint16_t* parity, std::uint8_t* out) const {
  const int bytes = ParityBytes();
  for (int j = 0; j < bytes; ++j) out[j] = 0;
  const RsPack& pk = m_p.pack;
  const int m = m_p.m;
  int pos = pk.leadBits;
  for (int k = 0; k < m_p.nroots; ++k) {
    const std::uint32_t v = parity[pk.highestFirst ? m_p.nroots - 1 - k : k];
    for (int b = 0; b < m; ++b, ++pos) {
      if (!((v >> (pk.symbolMsbFirst ? m - 1 - b : b)) & 1u)) continue;
      switch (pk.fill) {
        case RsPack::kLsbFirst: out[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8)); break;
        case RsPack::kMsbFirst: out[pos / 8] |= static_cast<std::uint8_t>(0x80u >> (pos % 8)); break;
        case RsPack::kLe16MsbFirst: {
          // Stream bit p is bit 15 - p%16 of word p/16; the word's low byte comes first.
          const int bit = 15 - pos % 16;
          out[2 * (pos / 16) + (bit >= 8 ? 1 : 0)] |= static_cast<std::uint8_t>(1u << (bit % 8));
          break;
        }
      }
    }
  }
  if (pk.complement)
    for (int j = 0; j < bytes; ++j) out[j] = static_cast<std::uint8_t>(~out[j]);
}

bool RsCodec::Encode(const std::uint8_t* data, std::size_t n, std::uint8_t* out) const {
  if (!Valid()) return false;
  std::uint16_t sym[kRsMaxMessageSymbols];
  const std::size_t count = Symbols(data, n, sym);
  if ((count == 0 && n != 0) || count + static_cast<std::size_t>(m_code.NRoots()) > m_field.Order()) return false;
  std::uint16_t parity[kRsMaxRoots];
  m_code.Encode(sym, count, parity);
  Pack(parity, out);
  return true;
}

}  // namespace codec
