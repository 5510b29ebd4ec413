// The NAND structures the i.MX28 and i.MX6 boot ROMs read before the firmware, as raw
// GPMI pages (main and spare together): 10 metadata bytes, then chunk j's 512 data
// bytes at 10 + (512 + E) j followed by its E parity bytes (E 13 for BCH-8, 26 for
// BCH-16, whose layout adds 6 zero bytes after the last parity). Chunk 0's parity covers
// the metadata and its data (522 bytes), every other chunk's its 512 data bytes. All
// fields little-endian. Pure functions on byte buffers; the parity comes from the
// caller's encoder.
//
// FCB page (checked, never written): checksum at raw 12 = NOT of the byte sum of raw
// 16 .. 523; raw 524 + i holds the (13,8) Hamming parity of raw 12 + i, i < 512.
//
// DBBT header page: the image's DBBT page ("DBBT" at raw 14 .. 17) with, for n listed
// bad blocks,
//   i.MX28 form: raw 22 n, raw 26 4n / 2,048 + 1 pages, raw 10 the checksum of raw
//                14 .. 521 (computed last);
//   i.MX6 form:  raw 10 0, raw 18 the bytes 00 00 00 01, raw 26 ceil(4n / main bytes)
//                pages (raw 22 stays the image's);
// then coded.
// DBBT table page: i.MX28 form 0x00 at raw 0, 0xFF at raw 1 .. 9, 0x00 elsewhere;
// i.MX6 form 0xFF. Then (i.MX6: only for n > 0) raw 0 = 0x00, raw 10 = 0, raw 14 = n,
// raw 18 + 4i = bad block i ascending, coded; byte [main words] is 0xFF in both forms.
// Entries stay in chunk 0: at most kDbbtMaxEntries.
//
// Chip-ID page: the image page with a 32-byte identity (the signature unless its first
// two bytes are both 0xFF, else the page's own first 32 bytes) moved to raw 10 .. 41,
// raw 0 .. 9 0xFF, coded; an identity of 32 x 0xFF leaves the image page as it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace imxboot {

constexpr uint32_t kMetadataBytes = 10;
constexpr uint32_t kChunkData = 512;
constexpr uint32_t kDbbtMaxEntries = 126;  // 18 + 4 * 126 = 522: the end of chunk 0's data
constexpr uint32_t kIdentityBytes = 32;

struct GpmiLayout {
  uint32_t pageBytes;
  uint32_t parityBytes;  // per chunk
  uint32_t chunks;       // pageBytes / 512
  uint32_t tailZeros;    // zero bytes after the last parity

  uint32_t ChunkAt(uint32_t j) const { return kMetadataBytes + (kChunkData + parityBytes) * j; }
  uint32_t ParityAt(uint32_t j) const { return ChunkAt(j) + kChunkData; }
  // Bytes the layout covers; more than pageBytes: the page cannot hold it.
  uint32_t Needed() const { return ChunkAt(chunks) + tailZeros; }
  bool Fits() const { return Needed() <= pageBytes; }
};
GpmiLayout Bch8Layout(uint32_t pageBytes);
GpmiLayout Bch16Layout(uint32_t pageBytes);

// parity (layout.parityBytes bytes) of `bytes` message bytes.
using ChunkEncoder = std::function<void(const uint8_t* message, size_t bytes, uint8_t* parity)>;
// Codes every chunk of a page that fits the layout and writes the tail zeros.
void CodeChunks(uint8_t* page, const GpmiLayout& layout, const ChunkEncoder& encode);

enum class FcbResult : uint8_t {
  kChecksumMismatch,  // or a page too short for an FCB
  kParityMismatch,    // the checksum matches; parity byte `index` differs
  kMatched,
};
struct FcbCheck {
  FcbResult result;
  uint32_t index;    // first differing data byte (kParityMismatch)
  uint8_t image;     // its stored parity
  uint8_t computed;  // its parity from the data
};
FcbCheck CheckFcb(const uint8_t* page, uint32_t pageBytes);

enum class DbbtForm : uint8_t { kImx28, kImx6 };

bool HasDbbtFingerprint(const uint8_t* page);
uint32_t DbbtPageCount(DbbtForm form, uint32_t n, uint32_t mainBytes);
// The header page from the image's DBBT page; false (out untouched) without "DBBT".
bool BuildDbbtHeader(uint8_t* out, const uint8_t* image, const GpmiLayout& layout, DbbtForm form, uint32_t n,
                     uint32_t mainBytes, const ChunkEncoder& encode);
// The table page of n (at most kDbbtMaxEntries) ascending bad blocks.
void BuildDbbtTable(uint8_t* out, const GpmiLayout& layout, DbbtForm form, const uint32_t* bad, uint32_t n,
                    uint32_t mainWords, const ChunkEncoder& encode);

// The chip-ID page into out; false when the identity is 32 x 0xFF (out is then the
// image page).
bool BuildChipIdPage(uint8_t* out, const uint8_t* image, const uint8_t* signature, const GpmiLayout& layout,
                     const ChunkEncoder& encode);

// ---- read-back (bounded by the page) ----
uint32_t DbbtHeaderCount(const uint8_t* page);  // raw 22
uint32_t DbbtHeaderPages(const uint8_t* page);  // raw 26
uint32_t DbbtTableCount(const uint8_t* page);   // raw 14
// Entry k of a table page, for k while 18 + 4k + 4 <= pageBytes: false beyond.
bool DbbtEntry(const uint8_t* page, uint32_t pageBytes, uint32_t k, uint32_t* block);
// The i.MX6 form's count, from a table page (raw 0 = 0x00, raw 10 .. 13 = 0) whose n
// matches the header's page count; a header of 0 pages means n = 0. False: no
// table of that form here.
bool Imx6TableCount(const uint8_t* table, uint32_t headerPages, uint32_t mainBytes, uint32_t* n);

}  // namespace imxboot
