/*
 * Computes BCH-8 parity eight message bits at a time, with tables built once in host memory. SetUp
 * builds the field's log tables, derives the generator polynomial from them, raises its companion
 * matrix to the eighth power and packs the result into m_TGRpacked. BCH_8bits_m13 then spreads a
 * chunk into one word per bit, and the encoder folds those bits into m_state, from which the
 * parity bytes are gathered. SetUp must have finished before parity is asked for, and Release
 * hands back what is still held.
 */
#include "bbm/controller/ImxBch8Parallel.h"

#include <cstring>

#include "bbm/BadBlockMgr.h"

namespace {

constexpr const char* kFile = BBM_SRC_FILE("ImxBch8Parallel");  // host errors raised here name this file
constexpr std::uint32_t kFieldTableBytes = 32768;               // 8,192 words
constexpr std::uint32_t kMatrixBytes = 43268;                   // 104 x 104 words and one spare
constexpr std::uint32_t kDataBitsBytes = 32764;                 // 8,191 words
constexpr std::uint32_t kLaneBytes = 32768;
constexpr std::uint32_t kPrimitivePoly = 0x201B;  // x^13 + x^4 + x^3 + x + 1

constexpr const char* kLaneText[ImxBch8Parallel::kWidth] = {
    "Malloc for dataP[0] is not successful.", "Malloc for dataP[1] is not successful.",
    "Malloc for dataP[2] is not successful.", "Malloc for dataP[3] is not successful.",
    "Malloc for dataP[4] is not successful.", "Malloc for dataP[5] is not successful.",
    "Malloc for dataP[6] is not successful.", "Malloc for dataP[7] is not successful."};

// Folds the word in halves until bit 0 is the XOR of all 32 bits; binary 1011 has three ones and
// gives 1.
std::uint32_t Parity(std::uint32_t v) {
  v ^= v >> 16;
  v ^= v >> 8;
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return v & 1u;
}

// Column c of a 104-wide row in its packed form: columns 0..95 from the most
// significant bit of words 0..2, columns 96..103 in bits 7..0 of word 3.
void PackBit(std::uint32_t* w, int c) {
  if (c < 96)
    w[c / 32] |= 0x80000000u >> (c % 32);
  else
    w[3] |= 0x80u >> (c - 96);
}

}  // namespace

void* ImxBch8Parallel::Take(std::uint32_t bytes, const char* text) {
  void* p = m_api->MemAlloc(bytes);
  if (p == nullptr) m_api->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, text);
  return p;
}

void ImxBch8Parallel::SetUp(FlashProgAPI* api) {
  m_api = api;
  m_t = kT;
  m_width = kWidth;
  m_m = kM;
  m_n = kN;

  // The null tests let a repeated SetUp keep what it holds. A refusal ends the set-up at once,
  // because the later stages work on the earlier tables.
  if (m_index_of == nullptr && (m_index_of = static_cast<std::int32_t*>(
                                    Take(kFieldTableBytes, "Malloc for index_of is not successful."))) == nullptr)
    return;
  if (m_alpah_to == nullptr && (m_alpah_to = static_cast<std::int32_t*>(
                                    Take(kFieldTableBytes, "Malloc for alpah_to is not successful."))) == nullptr)
    return;
  generate_gf_imx28();

  if (m_TG == nullptr &&
      (m_TG = static_cast<std::uint32_t*>(Take(kMatrixBytes, "Malloc for TG is not successful."))) == nullptr)
    return;
  if (m_TGR_Temp == nullptr && (m_TGR_Temp = static_cast<std::uint32_t*>(
                                    Take(kMatrixBytes, "Malloc for TGR_Temp is not successful."))) == nullptr)
    return;
  if (m_TGR == nullptr &&
      (m_TGR = static_cast<std::uint32_t*>(Take(kMatrixBytes, "Malloc for TGR is not successful."))) == nullptr)
    return;
  if (!gen_poly_imx28()) return;

  Give(m_alpah_to);
  Give(m_TG);
  Give(m_TGR_Temp);
  if (m_dataBits == nullptr && (m_dataBits = static_cast<std::uint32_t*>(
                                    Take(kDataBitsBytes, "Malloc for dataBits is not successful."))) == nullptr)
    return;
  for (int j = 0; j < kWidth; ++j)
    if (m_dataP[j] == nullptr && (m_dataP[j] = static_cast<std::uint32_t*>(Take(kLaneBytes, kLaneText[j]))) == nullptr)
      return;
  m_firstUse = 1;
}

void ImxBch8Parallel::generate_gf_imx28() {
  for (int i = 0; i <= m_m; ++i) m_p[i] = static_cast<std::int32_t>((kPrimitivePoly >> i) & 1u);
  std::int32_t mask = 1;
  m_alpah_to[m_m] = 0;
  for (int i = 0; i < m_m; ++i) {
    m_alpah_to[i] = mask;
    m_index_of[m_alpah_to[i]] = i;
    // x^13 equals the polynomial's lower terms: coefficients 0, 1, 3 and 4 give 1 ^ 2 ^ 8 ^ 16 =
    // 27, so alpah_to[13] is 27.
    if (m_p[i] != 0) m_alpah_to[m_m] ^= mask;
    mask <<= 1;
  }
  m_index_of[m_alpah_to[m_m]] = m_m;
  mask >>= 1;  // x^(m-1)
  // Each power is the previous one doubled. When its x^12 bit (4096) is set, doubling would leave
  // the 13-bit range, so that bit is cleared first and 27 is XORed in.
  for (int i = m_m + 1; i < m_n; ++i) {
    if (m_alpah_to[i - 1] >= mask)
      m_alpah_to[i] = m_alpah_to[m_m] ^ ((m_alpah_to[i - 1] ^ mask) << 1);
    else
      m_alpah_to[i] = m_alpah_to[i - 1] << 1;
    m_index_of[m_alpah_to[i]] = i;
  }
  // Zero has no logarithm, so a value must be tested for zero before its log is used.
  m_index_of[0] = -1;
}

bool ImxBch8Parallel::gen_poly_imx28() {
  if ((m_gen_roots = static_cast<std::int32_t*>(Take(kFieldTableBytes, "Malloc for gen_roots is not successful."))) ==
      nullptr)
    return false;
  if ((m_gen_roots_true = static_cast<std::int32_t*>(
           Take(kFieldTableBytes, "Malloc for gen_roots_true is not successful."))) == nullptr)
    return false;

  // Roots: the cyclotomic cosets of 1 .. 2t, listed in ascending order.
  std::memset(m_gen_roots_true, 0, kFieldTableBytes);
  // Doubling modulo 8191 walks one coset: 1, 2, 4 up to 4096, then back to 1. Exponents 1 to 16
  // fall into eight cosets of 13 members, which gives the 104 parity bits.
  for (int r = 1; r <= 2 * m_t; ++r) {
    std::int32_t e = r;
    for (int j = 0; j < m_m; ++j) {
      m_gen_roots_true[e] = 1;
      e = (e * 2) % m_n;
    }
  }
  int count = 0;
  for (int i = 1; i < m_n && count < kRedundancy; ++i)
    if (m_gen_roots_true[i] != 0) m_gen_roots[count++] = i;
  m_redundancy = count;
  m_k = m_n - m_redundancy;

  // g(x) = (x + alpha^r0)(x + alpha^r1) ..., coefficients through the log tables.
  m_g[0] = m_alpah_to[m_gen_roots[0]];
  m_g[1] = 1;
  for (int i = 1; i < m_redundancy; ++i) {
    const std::int32_t r = m_gen_roots[i];
    m_g[i + 1] = 1;
    // j runs downwards so that m_g[j - 1] still holds the coefficient from before this factor was
    // multiplied in.
    for (int j = i; j > 0; --j)
      m_g[j] = m_g[j] != 0 ? m_g[j - 1] ^ m_alpah_to[(m_index_of[m_g[j]] + r) % m_n] : m_g[j - 1];
    // m_g[0] is a product of nonzero roots, so its logarithm exists and needs no zero test.
    m_g[0] = m_alpah_to[(m_index_of[m_g[0]] + r) % m_n];
  }
  if (m_width > m_redundancy) m_width = m_redundancy;

  // TG: companion matrix of g; TGR = TG^width.
  const int R = m_redundancy;
  std::memset(m_TG, 0, kMatrixBytes);
  for (int r = 1; r < R; ++r) m_TG[r * R + (r - 1)] = 1;
  // The finished product has only 0 and 1 as coefficients, so bit 0 carries each one whole.
  // Multiplying a state by TG multiplies it by x modulo g.
  for (int r = 0; r < R; ++r) m_TG[r * R + (R - 1)] = static_cast<std::uint32_t>(m_g[r] & 1);
  std::memcpy(m_TGR, m_TG, static_cast<std::size_t>(R) * R * sizeof(std::uint32_t));
  for (int step = 1; step < m_width; ++step) {
    std::memset(m_TGR_Temp, 0, static_cast<std::size_t>(R) * R * sizeof(std::uint32_t));
    for (int i = 0; i < R; ++i)
      for (int k = 0; k < R; ++k)
        if (m_TGR[i * R + k] != 0)
          for (int j = 0; j < R; ++j) m_TGR_Temp[i * R + j] ^= m_TG[k * R + j];
    std::memcpy(m_TGR, m_TGR_Temp, static_cast<std::size_t>(R) * R * sizeof(std::uint32_t));
  }
  for (int r = 0; r < R; ++r) {
    std::uint32_t* w = m_TGRpacked[r];
    w[0] = w[1] = w[2] = w[3] = 0;
    for (int c = 0; c < R; ++c)
      if (m_TGR[r * R + c] != 0) PackBit(w, c);
  }

  Give(m_gen_roots);
  Give(m_gen_roots_true);
  return true;
}

void ImxBch8Parallel::parallel_encode_bch() {
  const int steps = m_k / m_width;
  for (int j = 0; j < m_width; ++j)
    for (int i = 0; i < steps; ++i) m_dataP[j][i] = 8 * i + j < m_k ? m_dataBits[8 * i + j] : 0;
  for (std::uint32_t& s : m_state) s = 0;
  std::uint32_t v[kRedundancy];
  // Steps run from the highest coefficients down. Each one turns the state into x^8 * (state +
  // bits * x^96) mod g, so the eight message bits enter at rows 96 to 103.
  for (int i = steps - 1; i >= 0; --i) {
    for (int r = 0; r < kRedundancy; ++r) v[r] = m_state[r];
    for (int j = m_width - 1; j >= 0; --j) v[96 + j] ^= m_dataP[j][i];
    std::uint32_t packed[4] = {0, 0, 0, 0};
    for (int c = 0; c < kRedundancy; ++c)
      if (v[c] & 1u) PackBit(packed, c);
    for (int r = 0; r < kRedundancy; ++r) {
      const std::uint32_t* row = m_TGRpacked[r];
      // XORing the four masked words before taking the parity gives the same bit as XORing four
      // separate parities.
      m_state[r] = Parity((row[0] & packed[0]) ^ (row[1] & packed[1]) ^ (row[2] & packed[2]) ^ (row[3] & packed[3]));
    }
  }
}

void ImxBch8Parallel::BCH_8bits_m13(const unsigned char* data, unsigned char* parity, int chunkOffset) {
  m_firstUse = 0;
  // The encoder reads m_TGRpacked, not m_TGR; a held m_TGR together with dataBits and the lanes
  // shows that SetUp ran through and Release has not.
  bool ready = m_dataBits != nullptr && m_TGR != nullptr && m_redundancy == kRedundancy;
  for (std::uint32_t* lane : m_dataP) ready = ready && lane != nullptr;
  if (!ready) {
    m_api->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, "Malloc for dataBits/dataP/TGR was not successful.");
    return;
  }
  // For offset 0 the caller must own the ten bytes before data. The 522 bytes make 4,176 bits,
  // which fit the 8,191 words of dataBits.
  const unsigned char* msg = chunkOffset == 0 ? data - kMetadataBytes : data;
  const int L = chunkOffset == 0 ? kMetadataBytes + kChunkBytes : kChunkBytes;
  // Bit 0 of the first byte becomes the highest coefficient: for 512 bytes it lands at index 4095,
  // and bit 7 of the last byte at index 0.
  for (int b = 0; b < L; ++b)
    for (int j = 0; j < 8; ++j) m_dataBits[8 * L - 1 - 8 * b - j] = (msg[b] >> j) & 1u;
  m_k = 8 * L;
  m_length = m_k + kRedundancy;
  m_t = kT;
  m_width = kWidth;
  parallel_encode_bch();
  for (int p = 0; p < kParityBytes; ++p) {
    unsigned v = 0;
    // Byte 0 takes state[96] in bit 7 down to state[103] in bit 0; byte 12 takes state[0] to
    // state[7] the same way.
    for (int s = 0; s < 8; ++s) v |= m_state[96 - 8 * p + s] << (7 - s);
    parity[p] = static_cast<unsigned char>(v);
  }
}

std::uint32_t ImxBch8Parallel::Release() {
  std::uint32_t mask = kReleased;
  if (m_api == nullptr) return mask;
  // The flags are gathered before Give clears the pointers. After a full SetUp the mask is 0x40 +
  // 0x01 + 0x04 + 0x20 = 0x65, and a second call gives 0x40. The scratch arrays and lanes have no
  // bit.
  if (m_dataBits != nullptr) mask |= kDataBitsReturned;
  if (m_alpah_to != nullptr) mask |= kAlphaToReturned;
  if (m_index_of != nullptr) mask |= kIndexOfReturned;
  if (m_TG != nullptr) mask |= kTgReturned;
  if (m_TGR_Temp != nullptr) mask |= kTgrTempReturned;
  if (m_TGR != nullptr) mask |= kTgrReturned;
  Give(m_dataBits);
  Give(m_alpah_to);
  Give(m_index_of);
  Give(m_TG);
  Give(m_TGR_Temp);
  Give(m_TGR);
  Give(m_gen_roots);
  Give(m_gen_roots_true);
  for (std::uint32_t*& lane : m_dataP) Give(lane);
  m_firstUse = 0;
  return mask;
}
