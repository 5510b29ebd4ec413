// The in-band bad-block table of ST NAND controllers' boot loaders: per table
// block a map page (page 0) and an information page (the block's last page),
// both in the StBch18Ecc raw layout (per 1,024-byte sector: data, then its
// 32 ECC bytes at 1,024 + 1,056 s), main and spare contiguous.
//
// Map page: the two-bit map (BlockMap2.h) of every block in a page of 0xFF,
// then encoded; map byte j lies at j (j < 1,024) or 1,056 + (j - 1,024).
//   StBbtMapPageBuild(page, pageBytes, map, mapBytes)  false when the map
//                                 needs more than the page's two sectors
//   StBbtMapByte(page, j)         map byte j of a page as stored
//
// Information page, by a recipe (the users differ in the bytes after the
// signature and in how the ECC is had):
//   0-3 signature, main "Bbt0", mirror "1tbB"; 4-7 the recipe's version
//   bytes; when the recipe has them, 8-15 0x10 and 16-19 0x20 each; at the
//   recipe's text offset its text (by default "STMicroelectronics U-Boot
//   (stm24_0120)") and 0x00 up to the recipe's zero extent; the rest of the
//   two sectors 0xFF; the ECC of each sector either the recipe's stored
//   bytes or computed.
//   StBbtInfoPageBuild(page, pageBytes, mirror, recipe)
//   StBbtInfoPageIsMain(page, recipe)   the signature "Bbt0" and the
//                                 recipe's first two version bytes (the
//                                 six bytes a boot loader checks)
// A 16-bit part stores both pages with their bytes swapped in pairs
// (StBbtSwapPairs), after encoding.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr const char* kStBbtText = "STMicroelectronics U-Boot (stm24_0120)";

struct StBbtInfoRecipe {
  uint8_t version[4];
  bool fields8to19;  // 0x10 x 8 and 0x20 x 4 after the version
  uint32_t textAt;
  // Stored ECC of the two sectors, main and mirror copy (null: computed).
  const uint8_t* ecc[2][2];  // [mirror][sector], 32 bytes each
  const char* text = kStBbtText;
  uint32_t zeroTo = 0;  // bytes after the text's end up to here are 0x00
};

// The table of the stand-alone ST skip scheme: version 01 FF FF FF, the
// 0x10/0x20 fields, text at 20, the ECC as its boot loader stores it.
extern const StBbtInfoRecipe kStBbtSkipRecipe;

bool StBbtMapPageBuild(uint8_t* page, uint32_t pageBytes, const uint8_t* map, uint32_t mapBytes);
uint8_t StBbtMapByte(const uint8_t* page, uint32_t j);
bool StBbtInfoPageBuild(uint8_t* page, uint32_t pageBytes, bool mirror, const StBbtInfoRecipe& recipe);
bool StBbtInfoPageIsMain(const uint8_t* page, const StBbtInfoRecipe& recipe);
void StBbtSwapPairs(uint8_t* page, uint32_t bytes);

}  // namespace bbmformat
