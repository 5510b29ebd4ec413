#include "bbm/remap/XsrPool.h"

#include <cstdio>

#include "bbm/core/KeptBlocks.h"
#include "bbm/core/ReservePool.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace xsr {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("XsrPool");  // host errors raised here name this file
}  // namespace

uint32_t BadMaxFromRbaSize(const BadBlockMgr& s, uint32_t rbaSize, Version v) {
  if (rbaSize < PoolControlBlocks(v))
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "RBA area: Number of blocks is below %u", PoolControlBlocks(v));
  return rbaSize - PoolControlBlocks(v);
}

void SpareSizeError(const BadBlockMgr& s, uint16_t line, const char* file) {
  platform::kernel::DebugPrintf("m_page_size = %d\n", static_cast<int>(s.m_page_size));
  s.ErrorF(file != nullptr ? file : s.UnitFile(), TC_DEVICE_SETUP, line, "Not defined spare area.");
}

void BuildSpare(const BadBlockMgr& s, const XsrPool& p, uint8_t* image, uint32_t pageBytes, uint8_t special,
                uint32_t dataWidth, const SpareRules& r) {
  uint8_t* spare = image + s.m_mainarea_sz_bytes;
  if (s.m_page_size == 512) {
    if (dataWidth == 8) {
      if (s.m_spare_sz_bytes < 16) SpareSizeError(s, __LINE__, kFile);
      SetSpareAreaValues(image, spare, special, {p.rbaStart, s.m_dev_blocks, s.m_pages_per_blk});
    } else if (dataWidth == 16 && r.wideMarks) {
      if (s.m_spare_sz_bytes < 22) SpareSizeError(s, __LINE__, kFile);
      spare[5] = 0xFE;
      spare[21] = 0xFE;
    }
  } else if (s.m_page_size == 1024 || s.m_page_size == 2048) {
    if (special > r.maxSpecial) {
      platform::kernel::DebugPrintf("special_block = %d\n", special);
      s.ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "Not a special block.");
    }
    if (s.m_spare_sz_bytes < 64) SpareSizeError(s, __LINE__, kFile);
    SetSpareAreaValuesLargeDW(spare);
    if (r.largeCode != nullptr) r.largeCode(image, spare + 8);
  } else if (s.m_page_size == 256) {
    s.ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "Under development.");
  } else {
    SpareSizeError(s, __LINE__, kFile);
  }
  if (s.m_dev_word_size == 2 && s.m_flashapi_p->HWFeatureGet(8) == 0) Swap16(image, pageBytes);
}

void ReadAreaSettings(BadBlockMgr& s, XsrPool& p) {
  s.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_start, &p.rbaStart, __LINE__, kFile);
  s.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_size, &p.rbaSize, __LINE__, kFile);
  s.EventLogF("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", p.rbaStart, p.rbaSize);
  s.SFValueGetPrivate(BadBlockMgr::m_spec_func_UBA_start, &p.ubaStart, __LINE__, kFile);
  s.EventLogF("m_usUBAStartNo=%d", p.ubaStart);
  // The pool uses this read; the lists were sized by the first, so it may only lower
  // the maximum.
  const uint32_t max = BadMaxFromRbaSize(s, p.rbaSize, p.version);
  if (max < s.m_blk_bad_max) s.m_blk_bad_max = max;
}

void SelectBlocks(BadBlockMgr& s, uint32_t first, uint32_t end) {
  for (uint32_t b = first; b < end; ++b) {
    s.m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    s.m_flashapi_p->SectorSelectSet(SECTOR_MAP_ERASE, b, 1);
  }
  s.m_flashapi_p->SectorMapCommit();
}

void CheckAreas(const BadBlockMgr& s, XsrPool& p) {
  const uint64_t devBlocks = s.m_dev_blocks;
  const uint64_t rbaEnd = uint64_t{p.rbaStart} + p.rbaSize;
  if (s.m_img_blocks > s.m_dev_blocks) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  if (p.ubaStart >= devBlocks) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "UBA area exceeds device size.");
  if (rbaEnd > devBlocks) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "RBA area exceeds device size.");
  if (rbaEnd != devBlocks) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "RBA area is not at the end of the device");
  if (p.rbaStart <= p.ubaStart && p.ubaStart <= rbaEnd)
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "UBA start block is in RBA area.");
  if (p.unlockedStart < p.ubaStart)
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Start of second partition is below UBA start");
  if (p.unlockedStart >= p.rbaStart)
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Start of second partition overlaps with RBA area");
  if (uint64_t{p.rbaSize} + p.ubaStart > s.m_img_blocks)
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image blks do not reach past UBA start and RBA area");
  p.dataBlocks = s.m_img_blocks - p.rbaSize - p.ubaStart;
}

void ReserveImageCheck(BadBlockMgr& s, const XsrPool& p, uint32_t taken) {
  const uint32_t end = p.dataBlocks + p.rbaSize;
  if (taken < p.dataBlocks || taken >= end) taken = end;
  bbmcore::KeptAreaImageCheck(s, {p.dataBlocks, taken, "reserved block area"});
  if (taken + 1 < end) bbmcore::KeptAreaImageCheck(s, {taken + 1, end, "reserved block area"});
}

bool FailDut(const BadBlockMgr& s, uint32_t dut, const char* line) {
  if (((ActiveDUTMaskGet() >> dut) & 1u) == 0) {
    s.EventLogF("%s", line);
    return false;
  }
  return s.FailSocket(dut, 0, "%s", line) == 0;
}

void Unserve(BadBlockMgr& s, XsrPool& p, uint32_t dut) {
  p.served[dut] = false;
  for (uint32_t& b : p.sys[dut]) b = bbmcore::kNoBlock;
  for (uint32_t j = 0; j < s.m_bad_blk_cnt[dut]; ++j) s.m_bad_blk_list_p[dut][j].repl_blk = bbmcore::kNoBlock;
}

bool CalculateReplacements(BadBlockMgr& s, XsrPool& p) {
  bool stop = false;
  const Areas areas{s.m_dev_blocks, p.unlockedStart, p.rbaStart, p.lockedFrom};
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    if (p.rebuilding && !p.served[i]) continue;
    p.served[i] = true;
    if (p.failedAtScan[i]) {
      Unserve(s, p, i);
      continue;
    }
    if (s.m_bad_blk_cnt[i] > s.m_blk_bad_max) {
      char line[96];
      std::snprintf(line, sizeof(line), "Reserved block array too small, need:%u blocks on DUT%u \n",
                    s.m_bad_blk_cnt[i], i + 1);
      stop |= FailDut(s, i, line);
      Unserve(s, p, i);
      continue;
    }
    // The framework failed this socket and kept only part of its list.
    if (s.m_bad_blk_found[i] > s.m_blk_bad_max) {
      Unserve(s, p, i);
      continue;
    }
    if (!AssignPool(s.m_bad_blk_list_p[i], s.m_bad_blk_cnt[i], areas, p.version, p.sys[i]))
      s.ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "RBA table overflow");
  }
  return stop;
}

namespace {

bool CaughtRead(BadBlockMgr& s, const char* key, uint32_t* value) {
  try {
    s.SFValueGetPrivate(key, value, __LINE__, kFile);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

uint32_t ScanPartitions(BadBlockMgr& s, uint32_t* id, uint32_t* attribute, uint32_t* start, uint32_t* length) {
  static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
  uint32_t* const arrays[4] = {id, attribute, start, length};
  uint32_t n = 0;
  for (; n < kMaxPartitions; ++n) {
    bool ok = true;
    for (int f = 0; f < 4 && ok; ++f) {
      char key[48];
      std::snprintf(key, sizeof(key), "Partition %u %s", n + 1, kFields[f]);
      ok = CaughtRead(s, key, &arrays[f][n]);
    }
    if (!ok) break;
  }
  if (n < kMaxPartitions) {
    s.EventLogF("Partition info number is %d \n", static_cast<int>(n));
    if (n > 0)
      s.EventLogF("Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                  static_cast<int>(n), id[n - 1], attribute[n - 1], start[n - 1], length[n - 1]);
  }
  return n;
}

void TranslateData(const BadBlockMgr& s, const XsrPool& p, uint32_t log, uint32_t* phys) {
  const uint64_t b = uint64_t{log} + p.ubaStart;
  if (b >= s.m_dev_blocks) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "effective block number exceeds device size");
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    phys[i] = static_cast<uint32_t>(b);
    if (!p.served[i]) {
      phys[i] = bbmcore::kNoBlock;
      continue;
    }
    const BadBlockMgr::BadBlkTable* e = bbmcore::BadSet::OfDut(s, i).Find(static_cast<uint32_t>(b));
    if (e != nullptr) phys[i] = e->repl_blk;
  }
}

void Translate(const BadBlockMgr& s, const XsrPool& p, uint32_t progBlocks, uint32_t log, uint32_t* phys) {
  if (log > progBlocks) s.ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
  if (log >= p.dataBlocks) {
    const uint32_t k = log - p.dataBlocks;
    if (k >= PoolControlBlocks(p.version)) s.ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
    TranslateSystem(p, k, phys);
    return;
  }
  TranslateData(s, p, log, phys);
}

bool MapTooSmall(BadBlockMgr& s, XsrPool& p, uint32_t dut, uint32_t limit, bool* stop) {
  if (!p.served[dut]) return true;
  const uint32_t listed = s.m_bad_blk_cnt[dut];
  if (listed <= limit) return false;
  char line[96];
  std::snprintf(line, sizeof(line), "Map table is too small for %u blocks on DUT%u \n", listed, dut + 1);
  if (FailDut(s, dut, line)) *stop = true;
  Unserve(s, p, dut);
  return true;
}

void DebugFirstBlocks(const XsrPool& p) {
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i)
    platform::kernel::DebugPrintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", static_cast<int>(i),
                                  static_cast<int>(p.sys[i][2]), static_cast<int>(i), static_cast<int>(p.sys[i][4]));
}

void TranslateSystem(const XsrPool& p, uint32_t k, uint32_t* phys) {
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) phys[i] = p.served[i] ? p.sys[i][k] : bbmcore::kNoBlock;
}

}  // namespace xsr
