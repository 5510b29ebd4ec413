#include "bbm/core/MarkTable.h"

namespace bbmcore {

BadBlockMgr::SpecialBBmark* MarkTableTryNew(FlashProgAPI* api, uint32_t entries, uint32_t endFrom, uint32_t bytes) {
  const uint64_t need = uint64_t{entries} * sizeof(BadBlockMgr::SpecialBBmark);
  if (bytes < need) bytes = static_cast<uint32_t>(need);
  auto* t = static_cast<BadBlockMgr::SpecialBBmark*>(api->MemAlloc(bytes));
  if (t == nullptr) return nullptr;
  for (uint32_t k = 0; k < entries; ++k) {
    t[k] = k < endFrom ? BadBlockMgr::BBMARK_CODE_SKIP : BadBlockMgr::BBMARK_CODE_END;
  }
  return t;
}

BadBlockMgr::SpecialBBmark* MarkTableNew(FlashProgAPI* api, const char* file, uint32_t entries, uint32_t endFrom,
                                         uint32_t bytes) {
  BadBlockMgr::SpecialBBmark* t = MarkTableTryNew(api, entries, endFrom, bytes);
  if (t == nullptr) api->ErrorThrow(TC_JOB_SETUP, __LINE__, file, "Not enough memory for the bad block mark table");
  return t;
}

void MarkTablePut(FlashProgAPI* api, const char* file, BadBlockMgr::SpecialBBmark* t, uint32_t endFrom, uint32_t item,
                  int16_t code, const char* text) {
  if (t == nullptr) return;
  if (item >= endFrom) {
    api->ErrorThrow(TC_JOB_SETUP, __LINE__, file, text);
    return;
  }
  t[item] = code;
}

void MarkTableFree(FlashProgAPI* api, BadBlockMgr::SpecialBBmark*& t) {
  if (t == nullptr) return;
  api->MemFree(t);
  t = nullptr;
}

}  // namespace bbmcore
