// Pages 0 and 1 of every header block of the Icera boot layout (schemes 152
// and 240), byte order of an 8-bit bus, multi-byte fields little-endian.
//
//   page 0, header: the image's page with
//     0   4   checksum CalculateChecksumI4 of bytes 4..59
//     16  4   device blocks
//     20  4   copy index (the header block)
//     24  16  first physical block of boot-code copies 0..3 on this socket
//   page 1, bitmap: bit (b mod 8) of main byte b / 8 set for every bad block
//     b, other main bytes 0, spare 0xFF
//   both pages: chunk k starts at 528 k; its code field sits at main bytes +
//   8 + 16 k, for every k with 528 (k + 1) <= page bytes. Codes are computed
//   in chunk order over the full page (main and spare as one run):
//     kHamming2  2 bytes, low byte first: mphalnand_ECCCalculate of the
//                528-byte chunk, its own field 0 meanwhile
//     kBch4      8 bytes: CalculateParity (BCH-4, GF(2^13) 0x25AF) of the
//                page's bytes as little-endian words, P bits 0-31 then 32-51
//                little-endian; each chunk 528 bytes but the last, which ends
//                just before its own field
//   so the last chunk covers the finished fields of the earlier ones.
#pragma once
#include <cstdint>

namespace bbmformat {

enum class IceraCode : uint8_t { kHamming2, kBch4 };

// Fields of chunk code `code` on a page of `pageBytes` (main `mainBytes`).
uint32_t IceraChunks(uint32_t pageBytes);
uint32_t IceraFieldBytes(IceraCode code);
uint32_t IceraFieldAt(uint32_t mainBytes, uint32_t chunk);
// Whether every chunk's field lies inside the page.
bool IceraFits(IceraCode code, uint32_t mainBytes, uint32_t pageBytes);

// page: the image's page 0 (pageBytes), completed in place.
void IceraHeaderFill(uint8_t* page, uint32_t devBlocks, uint32_t copy, const uint32_t bootStart[4]);
// page: pageBytes; blocks: `count` bad blocks below mainBytes * 8.
void IceraBitmapFill(uint8_t* page, uint32_t mainBytes, uint32_t pageBytes, const uint32_t* blocks, uint32_t count);
void IceraBitmapSet(uint8_t* page, uint32_t block);
// Writes every chunk's code field.
void IceraSeal(IceraCode code, uint8_t* page, uint32_t mainBytes, uint32_t pageBytes);

struct IceraMismatch {
  int chunk;          // -1: every field matches
  uint32_t computed;  // the first mismatching field, low 32 bits
  uint32_t stored;
};
// Compares every stored code field with the one recomputed over the page
// (scratch: pageBytes bytes of the caller's).
IceraMismatch IceraCheck(IceraCode code, const uint8_t* page, uint8_t* scratch, uint32_t mainBytes, uint32_t pageBytes);

}  // namespace bbmformat
