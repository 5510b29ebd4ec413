#include "bbm/core/MarkTable.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MarkTable");  // host errors raised here name this file
}  // namespace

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

BadBlockMgr::SpecialBBmark* MarkTableNew(FlashProgAPI* api, uint32_t entries, uint32_t endFrom, uint32_t bytes) {
  BadBlockMgr::SpecialBBmark* t = MarkTableTryNew(api, entries, endFrom, bytes);
  if (t == nullptr) api->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, "Not enough memory for the bad block mark table");
  return t;
}

void MarkTablePut(FlashProgAPI* api, BadBlockMgr::SpecialBBmark* t, uint32_t endFrom, uint32_t item, int16_t code,
                  const char* text) {
  if (t == nullptr) return;
  if (item >= endFrom) {
    api->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, text);
    return;
  }
  t[item] = code;
}

void MarkTableFree(FlashProgAPI* api, BadBlockMgr::SpecialBBmark*& t) {
  if (t == nullptr) return;
  api->MemFree(t);
  t = nullptr;
}

bool MarkTrioPut(FlashProgAPI* api, BadBlockMgr::SpecialBBmark* t, uint32_t endFrom, uint32_t wordSize,
                 uint32_t pageWords, uint32_t valid, uint32_t offset, uint32_t masks) {
  auto put = [&](uint32_t item, int16_t code) { MarkTablePut(api, t, endFrom, item, code); };
  if (wordSize == 1) {
    put(pageWords == 512 ? 5 : 0, BadBlockMgr::BBMARK_CODE_LOW_GOOD);
    if (valid != 0) put(offset, BadBlockMgr::BBMARK_CODE_LOW_GOOD);
    return true;
  }
  if (wordSize != 2) return false;
  int16_t code = BadBlockMgr::BBMARK_CODE_WORD_GOOD;
  if (valid != 0 && masks == 1) code = BadBlockMgr::BBMARK_CODE_LOW_GOOD;
  if (valid != 0 && masks == 2) code = BadBlockMgr::BBMARK_CODE_HIGH_GOOD;
  put(0, code);
  if (pageWords == 256) put(5, code);
  if (valid != 0) put(offset, code);
  return true;
}

}  // namespace bbmcore
