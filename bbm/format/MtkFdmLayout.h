// The pages the MediaTek loader and flash driver read to find the physical
// blocks of a loader image and its file-system regions, as pure functions on
// page buffers. Every page is the image's own page with only these fields
// replaced; multi-byte fields little-endian.
//
//   boot table        eight copies (64-byte slices k) of six u16 physical blocks at 50 + 64k
//   partition list    ten 16-byte records {8 image bytes, u32 start, tag}, count at 160
//                     (u16 or u32); tags "ENFB" / "RESB"
//   block list        u32 entries from offset 0, main bytes / 4 per page
//   region header     u32 value at 64 and 320
//   super block       "MTK_FOTA_SUPER_BLOCK_HEADER_V01" at 0..30
//   FMD5 table page   page p of a mapping table of T bytes (u16 per data block, u16 per
//                     group in its last 16 bytes): the parts of entry e and group g's
//                     counter that lie in table bytes pM .. pM + M - 1
//   extended header   128 bytes from main offset `addr` of its block, split at a page end
//   space page        u32 count at 4, extents {first, last, last reserved} at 8 + 12i
//                     (i < 10) and 144 + 12(i - 10) (i < 14), a 16-byte slot at 128,
//                     zeros at 192..267, u32 sum of the 67 words at 0..267 at 268
//
// The spare code (MtkSpareEcc) of a generated page, by version:
//   v1 data     large main (2048): GetECCVal of chunk c (512 bytes) at spare 44 + 4c,
//               else of chunk 0 at 8; then the sum of the spare's u16 words but the
//               last, in the last two bytes
//   v1 header   large: GetECCVal of chunk c at 8 + 16c (c < header chunks), the value
//               at 4..7; else chunk 0 at 0..3, the value at 12..15; no sum
//   v2 data     large: chunk c at d = 16c + 8, else chunk 0 at d = 8: make_ecc_256_ECC2
//               of its halves at d and d + 3
//   v2 header   as v2 data over the header chunks, plus make_ecc_8_ECC2 of spare
//               d - 8 .. d - 1 at d + 6
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kMtkListRecords = 10;
constexpr uint32_t kMtkSpaceExtents = 14;

void MtkBootTablePut(uint8_t* main, const uint16_t entries[6]);
// XORs `value` into the u32 at 64k + 24 of each slice.
void MtkBootTableXor(uint8_t* main, uint32_t value);

enum class MtkTag : uint8_t { kImage, kEnfb, kResb };
struct MtkListRecord {
  bool keep = false;  // the whole record as the image has it
  uint32_t start = 0;
  MtkTag tag = MtkTag::kImage;
};
// countBytes 2 or 4.
void MtkListPagePut(uint8_t* main, const MtkListRecord records[kMtkListRecords], uint32_t count, uint32_t countBytes);

// Whether page `page` of a list of `count` entries is a list page.
bool MtkBlockListPage(uint32_t mainBytes, uint32_t count, uint32_t page);
// The `n` entries a list page carries, from offset 0.
void MtkBlockListPut(uint8_t* main, const uint32_t* entries, uint32_t n);

void MtkRegionHeaderPut(uint8_t* main, uint32_t value);
void MtkMapTablePut(uint8_t* main, uint32_t mainBytes, uint32_t page, uint32_t tableSize, uint32_t entry,
                    uint32_t group, const uint8_t entryValue[2], const uint8_t counterValue[2]);
constexpr uint32_t kMtkExHeaderBytes = 128;
// Whether page `page` of the block holds header bytes, and those bytes into it.
bool MtkExHeaderPage(uint32_t mainBytes, uint32_t addr, uint32_t page);
void MtkExHeaderPut(uint8_t* main, uint32_t mainBytes, uint32_t addr, uint32_t page, const uint8_t* header);
void MtkSuperHeaderPut(uint8_t* main);

struct MtkExtent {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t reserveEnd = 0;
};
void MtkSpacePagePut(uint8_t* main, uint32_t count, const MtkExtent extents[kMtkSpaceExtents], const uint8_t slot[16]);
uint32_t MtkSpaceSum(const uint8_t* main);

enum class MtkForm : uint8_t { kData, kHeader };
struct MtkSpareStyle {
  uint8_t version = 1;       // 2: the v2 codes
  uint8_t headerChunks = 2;  // chunks a large header-form page codes
  bool valueInSpare = true;  // v1 header form: the value in the spare
};
// The smallest spare the codes fit: 64 bytes on large pages, else 16.
uint32_t MtkSpareMinBytes(bool large);
void MtkSpareEcc(const uint8_t* main, bool large, uint8_t* spare, uint32_t spareBytes, MtkForm form, uint32_t value,
                 const MtkSpareStyle& style);
// The spare word sum of v1 (all words but the last).
uint16_t MtkSpareSum(const uint8_t* spare, uint32_t spareBytes);

}  // namespace bbmformat
