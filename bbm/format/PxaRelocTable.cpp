#include "bbm/format/PxaRelocTable.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace bbmformat {

namespace {
void Put(uint8_t* at, uint16_t v, bool bus16) {
  if (bus16) {
    PutBE16(at, v);
  } else {
    PutLE16(at, v);
  }
}
uint16_t Get(const uint8_t* at, bool bus16) { return bus16 ? GetBE16(at) : GetLE16(at); }
}  // namespace

bool PxaRelocTableBuild(uint8_t* page, uint32_t pageBytes, uint32_t reserved, const PxaRelocEntry* entries,
                        uint32_t count, bool bus16) {
  const uint64_t bytes = 4ull + 4ull * reserved;
  if (count > reserved || bytes > pageBytes) return false;
  std::memset(page, 0xFF, static_cast<size_t>(bytes));
  Put(page, kPxaRelocSignature, bus16);
  Put(page + 2, static_cast<uint16_t>(count), bus16);
  for (uint32_t j = 0; j < count; ++j) {
    Put(page + 4 + 4 * j, entries[j].bad, bus16);
    Put(page + 6 + 4 * j, entries[j].repl, bus16);
  }
  return true;
}

bool PxaRelocTableParse(const uint8_t* page, uint32_t pageBytes, bool bus16, PxaRelocEntry* entries,
                        uint32_t maxEntries, uint32_t* count) {
  if (pageBytes < 4 || Get(page, bus16) != kPxaRelocSignature) return false;
  const uint32_t n = Get(page + 2, bus16);
  if (4ull + 4ull * n > pageBytes) return false;
  for (uint32_t j = 0; j < n && j < maxEntries; ++j) {
    entries[j].bad = Get(page + 4 + 4 * j, bus16);
    entries[j].repl = Get(page + 6 + 4 * j, bus16);
  }
  *count = n;
  return true;
}

}  // namespace bbmformat
