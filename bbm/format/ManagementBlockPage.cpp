#include "bbm/format/ManagementBlockPage.h"

#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

uint32_t MgmtSlotOffset(uint32_t slot) {
  if (slot < 100) return 10 + 4 * slot;
  if (slot < 200) return 128 + 4 * (slot - 100);
  return kMgmtListOffset + 4 * (slot - 200);
}

void MgmtPageReset(uint8_t* page, uint32_t pageBytes) {
  std::memset(page, 0xFF, pageBytes);
  std::memcpy(page, "Cordawind2", 10);
}

void MgmtSlotPut(uint8_t* page, uint32_t slot, uint32_t address) { PutBE32(page + MgmtSlotOffset(slot), address); }

void MgmtPageSeal(uint8_t* page, uint32_t which) {
  uint8_t* data = page + (which == 0 ? 0 : 128);
  std::memset(data + 124, 0xFF, 4);  // 0xFF bytes contribute nothing to the word
  PutBE32(data + 124, tools_calculate_ecc(data, 128));
}

uint32_t MgmtListCapacity(uint32_t mainBytes) {
  return mainBytes > kMgmtListOffset ? (mainBytes - kMgmtListOffset) / 4 : 0;
}

}  // namespace bbmformat
