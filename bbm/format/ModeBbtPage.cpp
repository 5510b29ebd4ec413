#include "bbm/format/ModeBbtPage.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace bbmformat {

bool ModeBbtPageBuild(uint8_t* page, uint32_t pageBytes, ModeBbtKind kind, const uint32_t* blocks, uint32_t count) {
  const uint32_t at = ModeBbtListAt(kind);
  if (uint64_t{at} + 2ull * count > pageBytes) return false;
  std::memset(page, 0xFF, pageBytes);
  const char* tag = kind == ModeBbtKind::kMode4 ? "NAND128MMODE4" : "NAND002GMODE5";
  std::memcpy(page, tag, 13);
  page[13] = 0x00;
  const uint32_t entries = count + 1;
  if (kind == ModeBbtKind::kMode4) {
    page[16] = static_cast<uint8_t>(entries);
    page[17] = page[18] = 0x00;
  } else {
    PutLE16(page + 16, static_cast<uint16_t>(entries));
    page[18] = page[19] = 0x00;
  }
  for (uint32_t j = 0; j < count; ++j) PutLE16(page + at + 2 * j, static_cast<uint16_t>(blocks[j]));
  return true;
}

}  // namespace bbmformat
