#include "bbm/format/ImxBootStructures.h"

#include <cstring>

#include "bbm/codec/Checksum.h"
#include "frame/ByteOrder.h"

namespace imxboot {

namespace {

constexpr uint8_t kDbbt[4] = {'D', 'B', 'B', 'T'};
constexpr uint32_t kFcbAt = 12;
constexpr uint32_t kFcbBytes = 512;
constexpr uint32_t kFcbParityAt = 524;

GpmiLayout Layout(uint32_t pageBytes, uint32_t parity, uint32_t tail) {
  return GpmiLayout{pageBytes, parity, pageBytes / kChunkData, tail};
}

}  // namespace

GpmiLayout Bch8Layout(uint32_t pageBytes) { return Layout(pageBytes, 13, 0); }
GpmiLayout Bch16Layout(uint32_t pageBytes) { return Layout(pageBytes, 26, 6); }

void CodeChunks(uint8_t* page, const GpmiLayout& l, const ChunkEncoder& encode) {
  if (!l.Fits()) return;
  for (uint32_t j = 0; j < l.chunks; ++j) {
    if (j == 0)
      encode(page, kMetadataBytes + kChunkData, page + l.ParityAt(0));
    else
      encode(page + l.ChunkAt(j), kChunkData, page + l.ParityAt(j));
  }
  std::memset(page + l.ChunkAt(l.chunks), 0, l.tailZeros);
}

FcbCheck CheckFcb(const uint8_t* page, uint32_t pageBytes) {
  FcbCheck r{FcbResult::kChecksumMismatch, 0, 0, 0};
  if (pageBytes < kFcbParityAt + kFcbBytes) return r;
  uint8_t sum[4];
  codec::ComputeCheckSum_IMX28(page, sum, kFcbAt + 4, kFcbBytes - 4);
  if (std::memcmp(sum, page + kFcbAt, 4) != 0) return r;
  for (uint32_t i = 0; i < kFcbBytes; ++i) {
    const uint8_t p = codec::Hamming13_8Parity(page[kFcbAt + i]);
    if (p != page[kFcbParityAt + i]) return FcbCheck{FcbResult::kParityMismatch, i, page[kFcbParityAt + i], p};
  }
  r.result = FcbResult::kMatched;
  return r;
}

bool HasDbbtFingerprint(const uint8_t* page) { return std::memcmp(page + 14, kDbbt, 4) == 0; }

uint32_t DbbtPageCount(DbbtForm form, uint32_t n, uint32_t mainBytes) {
  if (form == DbbtForm::kImx28) return 4 * n / 2048 + 1;
  return mainBytes == 0 ? 0 : (4 * n + mainBytes - 1) / mainBytes;
}

bool BuildDbbtHeader(uint8_t* out, const uint8_t* image, const GpmiLayout& l, DbbtForm form, uint32_t n,
                     uint32_t mainBytes, const ChunkEncoder& encode) {
  if (!HasDbbtFingerprint(image)) return false;
  std::memcpy(out, image, l.pageBytes);
  PutLE32(out + 26, DbbtPageCount(form, n, mainBytes));
  if (form == DbbtForm::kImx28) {
    PutLE32(out + 22, n);
    codec::ComputeCheckSum_IMX28(out, out + 10, 14, 508);
  } else {
    PutLE32(out + 10, 0);
    const uint8_t one[4] = {0x00, 0x00, 0x00, 0x01};
    std::memcpy(out + 18, one, 4);
  }
  CodeChunks(out, l, encode);
  return true;
}

void BuildDbbtTable(uint8_t* out, const GpmiLayout& l, DbbtForm form, const uint32_t* bad, uint32_t n,
                    uint32_t mainWords, const ChunkEncoder& encode) {
  if (n > kDbbtMaxEntries) n = kDbbtMaxEntries;
  const bool imx28 = form == DbbtForm::kImx28;
  std::memset(out, imx28 ? 0x00 : 0xFF, l.pageBytes);
  if (imx28) std::memset(out + 1, 0xFF, 9);
  if (imx28 || n > 0) {
    out[0] = 0x00;
    PutLE32(out + 10, 0);
    PutLE32(out + 14, n);
    for (uint32_t i = 0; i < n; ++i) PutLE32(out + 18 + 4 * i, bad[i]);
  }
  if (mainWords < l.pageBytes) out[mainWords] = 0xFF;
  if (imx28 || n > 0) CodeChunks(out, l, encode);
}

bool BuildChipIdPage(uint8_t* out, const uint8_t* image, const uint8_t* signature, const GpmiLayout& l,
                     const ChunkEncoder& encode) {
  std::memcpy(out, image, l.pageBytes);
  uint8_t id[kIdentityBytes];
  const bool given = !(signature[0] == 0xFF && signature[1] == 0xFF);
  std::memcpy(id, given ? signature : image, kIdentityBytes);
  bool any = false;
  for (uint8_t v : id) any = any || v != 0xFF;
  if (!any) return false;
  std::memcpy(out + kMetadataBytes, id, kIdentityBytes);
  std::memset(out, 0xFF, kMetadataBytes);
  CodeChunks(out, l, encode);
  return true;
}

uint32_t DbbtHeaderCount(const uint8_t* page) { return GetLE32(page + 22); }
uint32_t DbbtHeaderPages(const uint8_t* page) { return GetLE32(page + 26); }
uint32_t DbbtTableCount(const uint8_t* page) { return GetLE32(page + 14); }

bool DbbtEntry(const uint8_t* page, uint32_t pageBytes, uint32_t k, uint32_t* block) {
  if (k >= (pageBytes < 22 ? 0 : (pageBytes - 18) / 4)) return false;
  *block = GetLE32(page + 18 + 4 * size_t{k});
  return true;
}

bool Imx6TableCount(const uint8_t* table, uint32_t headerPages, uint32_t mainBytes, uint32_t* n) {
  if (headerPages == 0) {
    *n = 0;
    return true;
  }
  if (table[0] != 0x00 || GetLE32(table + 10) != 0) return false;
  const uint32_t count = DbbtTableCount(table);
  if (count > (0xFFFFFFFFu - mainBytes) / 4 || DbbtPageCount(DbbtForm::kImx6, count, mainBytes) != headerPages)
    return false;
  *n = count;
  return true;
}

}  // namespace imxboot
