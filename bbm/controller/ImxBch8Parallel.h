// The parallel form of the i.MX GPMI BCH-8 code (GF(2^13), 0x201B, t = 8; the code of
// BCH_ECC_IMX.h, same parity) that the i.MX28 and i.MX6 boot schemes carry as a member
// block: eight message bits per step through the 104 x 104 matrix TG^8 over GF(2),
// TG being the companion matrix of the degree-104 generator.
//
// Its tables live in host memory, taken in SetUp in this order and sizes (bytes):
//   index_of 32,768, alpah_to 32,768 (log and antilog tables, 32-bit words),
//   TG, TGR_Temp, TGR 43,268 each (104 x 104 words),
//   gen_roots 32,768, gen_roots_true 32,768 (scratch of the generator's roots),
//   dataBits 32,764 (one word per message bit), dataP[0..7] 32,768 each (bit lanes).
// SetUp returns alpah_to, TG, TGR_Temp and the scratch at its end; index_of, TGR,
// dataBits and the lanes stay held until Release. A table already held is not taken
// again. Each refused allocation raises 553 "Malloc for <name> is not successful."
// ("dataP[j]" for a lane) under this unit's file; what was taken before it
// stays held for Release.
//
// BCH_8bits_m13 reads 522 bytes starting 10 bytes before `data` (the chunk's metadata)
// for chunk offset 0, else the 512 bytes at `data`, and writes 13 parity bytes: byte p
// = sum over s of state[96 - 8p + s] * 2^(7 - s), state[r] the coefficient of x^r of
// the remainder.
#ifndef BBM_CONTROLLER_IMXBCH8PARALLEL_H
#define BBM_CONTROLLER_IMXBCH8PARALLEL_H

#include <cstdint>

#include "FlashProgAPI.h"

class ImxBch8Parallel {
 public:
  static constexpr int kM = 13;
  static constexpr int kN = 8191;
  static constexpr int kT = 8;
  static constexpr int kRedundancy = 104;
  static constexpr int kWidth = 8;
  static constexpr int kParityBytes = 13;
  static constexpr int kMetadataBytes = 10;
  static constexpr int kChunkBytes = 512;

  // Bits of the mask Release returns (the "dtor %x" line of the owning schemes).
  enum ReleaseBit : std::uint32_t {
    kDataBitsReturned = 0x01,
    kAlphaToReturned = 0x02,
    kIndexOfReturned = 0x04,
    kTgReturned = 0x08,
    kTgrTempReturned = 0x10,
    kTgrReturned = 0x20,
    kReleased = 0x40,
  };

  ImxBch8Parallel() = default;
  ImxBch8Parallel(const ImxBch8Parallel&) = delete;
  ImxBch8Parallel& operator=(const ImxBch8Parallel&) = delete;

  // Steps 1-4 of the set-up (the owning scheme's Initialize); its host errors
  // name this unit's file.
  void SetUp(FlashProgAPI* api);
  void Init_BCH_8bits_m13() {}
  // 553 "Malloc for dataBits/dataP/TGR was not successful." when the set-up did not
  // leave its buffers (no parity is written then).
  void BCH_8bits_m13(const unsigned char* data, unsigned char* parity, int chunkOffset);
  // Returns every buffer still held to the host and gives the mask of those returned.
  std::uint32_t Release();

  // Generator coefficient g_i (0 or 1), i = 0 .. 104, after SetUp.
  int Generator(int i) const { return m_g[i]; }

 private:
  void generate_gf_imx28();
  bool gen_poly_imx28();  // false: a scratch array was refused
  void parallel_encode_bch();
  void* Take(std::uint32_t bytes, const char* text);
  template <typename T>
  void Give(T*& p) {
    if (p == nullptr) return;
    m_api->MemFree(p);
    p = nullptr;
  }

  FlashProgAPI* m_api = nullptr;
  int m_m = 0;
  int m_n = 0;
  int m_t = 0;
  int m_redundancy = 0;
  int m_k = 0;
  int m_length = 0;
  int m_width = 0;
  std::int32_t m_p[kM + 1] = {};             // primitive polynomial, coefficient of x^i
  std::int32_t* m_alpah_to = nullptr;        // host
  std::int32_t* m_index_of = nullptr;        // host
  std::int32_t* m_gen_roots = nullptr;       // host, during gen_poly_imx28
  std::int32_t* m_gen_roots_true = nullptr;  // host, during gen_poly_imx28
  std::int32_t m_g[kRedundancy + 1] = {};
  std::uint32_t* m_TG = nullptr;        // host, row-major 104 x 104
  std::uint32_t* m_TGR_Temp = nullptr;  // host
  std::uint32_t* m_TGR = nullptr;       // host
  std::uint32_t m_TGRpacked[kRedundancy][4] = {};
  std::uint32_t* m_dataBits = nullptr;  // host
  std::uint32_t* m_dataP[kWidth] = {};  // host
  std::uint32_t m_state[kRedundancy] = {};
  std::uint8_t m_firstUse = 0;
};

#endif  // BBM_CONTROLLER_IMXBCH8PARALLEL_H
