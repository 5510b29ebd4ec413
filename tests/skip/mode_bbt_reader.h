// Reader of the Mode4 / Mode5 table page, written from the format's
// description: tag, 0x00, FF FF, count + 1 (u8 at 16 for Mode4, u16
// little-endian at 16-17 for Mode5), 00 00, the u16 little-endian list
// from 19 / 20, 0xFF to the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace modebbt {

struct ModeTable {
  std::string tag;
  uint32_t countField = 0;
  std::vector<uint32_t> bad;
  bool fixedBytesOk = false;  // 13, 14-15 and the two zero bytes
  bool restErased = false;
};

inline ModeTable ReadMode(const std::vector<uint8_t>& page, bool mode5) {
  ModeTable t;
  t.tag.assign(page.begin(), page.begin() + 13);
  const size_t zeros = mode5 ? 18 : 17;
  const size_t list = mode5 ? 20 : 19;
  t.countField = mode5 ? static_cast<uint32_t>(page[16] | page[17] << 8) : page[16];
  t.fixedBytesOk = page[13] == 0x00 && page[14] == 0xFF && page[15] == 0xFF && page[zeros] == 0 && page[zeros + 1] == 0;
  const uint32_t n = t.countField == 0 ? 0 : t.countField - 1;
  for (uint32_t j = 0; j < n; ++j)
    t.bad.push_back(static_cast<uint32_t>(page[list + 2 * j] | page[list + 2 * j + 1] << 8));
  t.restErased = true;
  for (size_t k = list + 2 * n; k < page.size(); ++k) t.restErased = t.restErased && page[k] == 0xFF;
  return t;
}

}  // namespace modebbt
