#include "bbm/format/RbaTablePage.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace rba {
namespace {

void Put32(uint8_t* p, uint32_t v, Order order) {
  if (order == Order::kBigEndian)
    PutBE32(p, v);
  else
    PutLE32(p, v);
}

// Sector form: one word at stream offset `at`, byte by byte (a word may
// straddle two sectors' data parts).
void SectorPut32(uint8_t* page, uint32_t at, uint32_t v, Order order) {
  uint8_t b[4];
  Put32(b, v, order);
  for (uint32_t k = 0; k < 4; ++k) page[SectorStreamOffset(at + k)] = b[k];
}

}  // namespace

void TableStart(uint8_t* main, uint32_t mainBytes, const TableHeader& h, Order order) {
  std::memset(main, 0, mainBytes);
  if (mainBytes < kHeaderBytes) return;
  Put32(main, h.signature, order);
  Put32(main + 4, h.badCount, order);
  Put32(main + 8, h.nextFree, order);
}

bool TablePairPut(uint8_t* main, uint32_t mainBytes, uint32_t index, uint32_t bad, uint32_t repl, Order order) {
  if (index >= Capacity(mainBytes)) return false;
  uint8_t* p = main + kHeaderBytes + kPairBytes * index;
  Put32(p, bad, order);
  Put32(p + 4, repl, order);
  return true;
}

void SectorTableStart(uint8_t* page, uint32_t sectors, const TableHeader& h, Order order) {
  for (uint32_t s = 0; s < sectors; ++s) {
    std::memset(page + kSectorBytes * s, 0x00, kSectorData);
    std::memset(page + kSectorBytes * s + kSectorData, 0xFF, kSectorBytes - kSectorData);
  }
  if (kSectorData * sectors < kHeaderBytes) return;
  SectorPut32(page, 0, h.signature, order);
  SectorPut32(page, 4, h.badCount, order);
  SectorPut32(page, 8, h.nextFree, order);
}

bool SectorTablePairPut(uint8_t* page, uint32_t sectors, uint32_t index, uint32_t bad, uint32_t repl, Order order) {
  if (index >= Capacity(kSectorData * sectors)) return false;
  const uint32_t at = kHeaderBytes + kPairBytes * index;
  SectorPut32(page, at, bad, order);
  SectorPut32(page, at + 4, repl, order);
  return true;
}

void InfoPageStart(uint8_t* main, uint32_t mainBytes, uint16_t count) {
  std::memset(main, 0xFF, mainBytes);
  if (mainBytes < kInfoHeaderBytes) return;
  main[0] = kInfoSignature[0];
  main[1] = kInfoSignature[1];
  PutLE16(main + 2, count);
}

bool InfoEntryPut(uint8_t* main, uint32_t mainBytes, uint32_t index, uint16_t bad, uint16_t repl) {
  if (index >= InfoCapacity(mainBytes)) return false;
  uint8_t* p = main + kInfoHeaderBytes + kInfoEntryBytes * index;
  PutLE16(p, bad);
  PutLE16(p + 2, repl);
  return true;
}

void WordPut(uint8_t* p, uint32_t v, Word w) {
  switch (w) {
    case Word::kLittle: PutLE32(p, v); break;
    case Word::kHalves:
      PutLE16(p, static_cast<uint16_t>(v >> 16));
      PutLE16(p + 2, static_cast<uint16_t>(v));
      break;
    case Word::kBig: PutBE32(p, v); break;
  }
}

uint32_t WordGet(const uint8_t* p, Word w) {
  switch (w) {
    case Word::kLittle: return GetLE32(p);
    case Word::kHalves: return uint32_t{GetLE16(p)} << 16 | GetLE16(p + 2);
    case Word::kBig: break;
  }
  return GetBE32(p);
}

void DeviceHeaderPut(uint8_t* page, const DeviceHeader& h, Word w) {
  WordPut(page + 68, h.id, w);
  WordPut(page + 72, h.blockWords, w);
  WordPut(page + 76, h.deviceWords, w);
  WordPut(page + 104, h.badMax, w);
  WordPut(page + 108, h.tablePageOffset, w);
  WordPut(page + 132, h.mainBytes, w);
}

bool HeaderEntryPut(uint8_t* page, uint32_t pageBytes, uint32_t index, uint32_t bad, uint32_t repl, Word w) {
  if (index >= HeaderEntryCapacity(pageBytes)) return false;
  WordPut(page + kHeaderEntriesAt + kTableEntryBytes * index, (bad << 16) + repl, w);
  return true;
}

bool EntryBadBlock(const uint8_t* entry, Word w, uint32_t* bad) {
  const uint32_t v = WordGet(entry, w);
  if ((v >> 16) == 0xFFFFu) return false;
  *bad = v >> 16;
  return true;
}

}  // namespace rba
