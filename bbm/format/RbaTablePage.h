// Replacement tables of the reserved-block-area (RBA) schemes. Builders and
// readers are pure functions over caller buffers; each bounds its writes.
//
// 1. RbaTablePage: a stream of u32 words in the order the scheme stores them
//    (big- or little-endian):
//
//      offset 0   u32  signature (0x8192A5A7, or 0x8192A5A6 for the block-0 form)
//             4   u32  bad-block count
//             8   u32  next free RBA block
//            12   8 per pair: u32 bad block, u32 replacement block
//      after the pairs, to the end of the stream: zero
//
//    A stream of M bytes holds Capacity(M) = (M - 12) / 8 pairs (254 on 2,048).
//    Linear form: the stream is the page's main area. Sector form: the whole
//    page is cut into 528-byte sectors (512 data bytes, then 16 spare bytes);
//    stream byte k lies at data byte k mod 512 of sector k / 512, and every
//    sector's 16 spare bytes start 0xFF (bytes 6 .. 15 take the sector's code).
//
// 2. BadBlockInfoPage (16-bit form), main area:
//
//      offset 0   bytes 81 7E
//             2   u16 LE bad-block count
//             4   4 per entry: u16 LE bad block, u16 LE replacement
//      after the entries, to the end of the main area: 0xFF
//
// 3. Block-0 table of the reserved-area scheme with a device header, one u32
//    per field in one of three word encodings of value v (b0 its low byte):
//      kLittle  b0 b1 b2 b3    kHalves  b2 b3 b0 b1    kBig  b3 b2 b1 b0
//    Header fields at 68 (ID: maker + 256 x device), 72 (block size in words),
//    76 (device size in words), 104 (bad-block maximum), 108 (table page's
//    byte offset in the block), 132 (main bytes per page); entry i at
//    176 + 4i (header page) = (bad block << 16) + replacement. The table page
//    takes the entries at its sector's start; a reader finds bad block i in
//    the entry's upper half, decoded in the same encoding.
#pragma once
#include <cstdint>

namespace rba {

enum class Order : uint8_t { kBigEndian, kLittleEndian };

constexpr uint32_t kSignature = 0x8192A5A7u;
constexpr uint32_t kSignatureBlock0 = 0x8192A5A6u;
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kPairBytes = 8;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorBytes = 528;

struct TableHeader {
  uint32_t signature;
  uint32_t badCount;
  uint32_t nextFree;
};

constexpr uint32_t Capacity(uint32_t streamBytes) {
  return streamBytes < kHeaderBytes ? 0 : (streamBytes - kHeaderBytes) / kPairBytes;
}

// Linear form. Zeroes the main area and writes the header.
void TableStart(uint8_t* main, uint32_t mainBytes, const TableHeader& h, Order order);
// Writes pair `index`; false (nothing written) past the capacity.
bool TablePairPut(uint8_t* main, uint32_t mainBytes, uint32_t index, uint32_t bad, uint32_t repl, Order order);

// Sector form over `sectors` 528-byte sectors (the caller's page holds them).
// SectorTableStart sets every sector to 512 x 00 and 16 x FF, then the header.
void SectorTableStart(uint8_t* page, uint32_t sectors, const TableHeader& h, Order order);
bool SectorTablePairPut(uint8_t* page, uint32_t sectors, uint32_t index, uint32_t bad, uint32_t repl, Order order);
// Stream byte `at` of the sector form: its page offset.
constexpr uint32_t SectorStreamOffset(uint32_t at) { return at / kSectorData * kSectorBytes + at % kSectorData; }

// BadBlockInfoPage (16-bit form).
constexpr uint8_t kInfoSignature[2] = {0x81, 0x7E};
constexpr uint32_t kInfoHeaderBytes = 4;
constexpr uint32_t kInfoEntryBytes = 4;
constexpr uint32_t InfoCapacity(uint32_t mainBytes) {
  return mainBytes < kInfoHeaderBytes ? 0 : (mainBytes - kInfoHeaderBytes) / kInfoEntryBytes;
}
// Fills the main area with 0xFF, then the signature and the count.
void InfoPageStart(uint8_t* main, uint32_t mainBytes, uint16_t count);
bool InfoEntryPut(uint8_t* main, uint32_t mainBytes, uint32_t index, uint16_t bad, uint16_t repl);

// Block-0 table with a device header.
enum class Word : uint8_t { kLittle, kHalves, kBig };
// "Orv: Data Swap Mode": 2 little-endian, 1 halves, any other big-endian.
constexpr Word WordOfSwapMode(uint32_t mode) {
  return mode == 2 ? Word::kLittle : mode == 1 ? Word::kHalves : Word::kBig;
}
void WordPut(uint8_t* p, uint32_t v, Word w);
uint32_t WordGet(const uint8_t* p, Word w);

struct DeviceHeader {
  uint32_t id;          // maker + 256 x device
  uint32_t blockWords;  // main words per block
  uint32_t deviceWords;
  uint32_t badMax;
  uint32_t tablePageOffset;
  uint32_t mainBytes;
};
constexpr uint32_t kHeaderEntriesAt = 176;
constexpr uint32_t kTableEntryBytes = 4;
constexpr uint32_t HeaderEntryCapacity(uint32_t pageBytes) {
  return pageBytes < kHeaderEntriesAt ? 0 : (pageBytes - kHeaderEntriesAt) / kTableEntryBytes;
}
// The header fields into a header page of at least 136 bytes (other bytes untouched).
void DeviceHeaderPut(uint8_t* page, const DeviceHeader& h, Word w);
// Entry i of the header page (false past `pageBytes`).
bool HeaderEntryPut(uint8_t* page, uint32_t pageBytes, uint32_t index, uint32_t bad, uint32_t repl, Word w);
// The bad block of a table entry as stored; false for an unused entry
// (both bytes of the upper half 0xFF).
bool EntryBadBlock(const uint8_t* entry, Word w, uint32_t* bad);

}  // namespace rba
