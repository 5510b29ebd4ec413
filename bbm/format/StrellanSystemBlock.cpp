#include "bbm/format/StrellanSystemBlock.h"

#include <cstring>

#include "bbm/partition_bbt/Rs10Ecc.h"
#include "frame/ByteOrder.h"

namespace bbmformat {
namespace {

const char kFsName[] = "OKNFS_SYS_FAT_100S";  // written with its terminator
const char kListTag[] = "OKNFS1S0";           // 8 bytes, no terminator

struct Word {
  uint32_t at, value;
};
constexpr Word kWords[] = {{0x0200, 3},     {0x0204, 13},         {0x0208, 11},         {0x0210, 0x00010001},
                           {0x0214, 16},    {0x0218, 6128},       {0x02B4, 0x00010001}, {0x02B8, 6144},
                           {0x02BC, 10240}, {0x0358, 0x00010001}, {0x035C, 16384},      {0x0360, 16384}};

uint32_t ListAt(uint32_t m) { return 0x0A00 + 0x800 * m; }

}  // namespace

void StrellanAreaInit(uint8_t* area) {
  std::memset(area, 0xFF, kStrellanAreaBytes);
  std::memcpy(area, kFsName, sizeof kFsName);
  std::memcpy(area + 0x3E00, kFsName, sizeof kFsName);
  for (const Word& w : kWords) PutLE32(area + w.at, w.value);
  for (uint32_t m = 0; m < 3; ++m) {
    std::memcpy(area + ListAt(m), kListTag, 8);
    PutLE32(area + ListAt(m) + 8, 0);
    std::memcpy(area + 0x11F8 + 0x800 * m, kListTag, 8);
  }
}

uint32_t StrellanListCount(const uint8_t* area, uint32_t m) { return GetLE32(area + ListAt(m) + 8); }

bool StrellanAddBadBlock(uint8_t* area, uint32_t m, uint32_t block) {
  if (m > 2) return false;
  const uint32_t k = StrellanListCount(area, m);
  if (k >= kStrellanListMax) return false;
  PutLE32(area + ListAt(m) + 12 + 4 * k, block << 4);
  PutLE32(area + ListAt(m) + 8, k + 1);
  return true;
}

void StrellanImageBuild(const uint8_t* area, uint8_t* image) {
  uint8_t w[kStrellanPageBytes];
  for (uint32_t p = 0; p < kStrellanPages; ++p) {
    const uint8_t* s = area + 2048 * p;
    std::memset(w, 0xFF, sizeof w);
    for (uint32_t u = 0; u < 4; ++u) std::memcpy(w + 528 * u, s + 512 * u, 512);
    if (p < 2) std::memcpy(w + 512, s + 2000, 4);
    for (uint32_t u = 0; u < 4; ++u) shm_gen_ecc520(w + 528 * u, image + kStrellanPageBytes * p + 528 * u);
  }
}

}  // namespace bbmformat
