#include "bbm/remap/BBMgr_VIR_No_Map.h"

#include <cstdio>
#include <cstring>

#include "bbm/core/KeptBlocks.h"
#include "bbm/core/ReservePool.h"
#include "bbm/core/ServedSockets.h"
#include "frame/LM_Phapi.h"

namespace {

struct Row {
  uint32_t pageSize, pages, boot, reserve;
};
constexpr Row kRows[] = {{512, 32, 1024, 32}, {2048, 64, 512, 32}, {4096, 64, 256, 16}};

}  // namespace

bool BBMgrVIR_No_Map::Geometry(uint32_t pageSize, uint32_t pages, uint32_t* b, uint32_t* r) {
  for (const Row& row : kRows)
    if (row.pageSize == pageSize && row.pages == pages) {
      *b = row.boot;
      *r = row.reserve;
      return true;
    }
  return false;
}

BadBlockMgr* BBMgrVIR_No_Map::Refuse(BB_SCHEME_PARAMS* p, const char* unitFile) {
  p->flashapi_p->ErrorThrow(TC_ADDR_RANGE, __LINE__, unitFile, "Device with these parameters is not found in table");
  return nullptr;
}

BadBlockMgr* BBMgrVIR_No_Map::Construct(BB_SCHEME_PARAMS* p) {
  uint32_t b = 0, r = 0;
  if (!Geometry(p->page_size, p->pages_per_blk, &b, &r)) return Refuse(p, BBM_SRC_FILE("BBMgr_VIR_No_Map"));
  return New<BBMgrVIR_No_Map>(p);
}

BBMgrVIR_No_Map::BBMgrVIR_No_Map(const BB_SCHEME_PARAMS& p, const char* unitFile, bool bootAreaOnly)
    : BadBlockMgr(p, unitFile), m_boot_area_only(bootAreaOnly) {
  Geometry(p.page_size, p.pages_per_blk, &m_BootAreaBlks, &m_BootReserveBlks);
  m_AllowedBootBad = m_BootReserveBlks;
}

BBMgrVIR_No_Map::~BBMgrVIR_No_Map() {
  for (uint32_t*& m : m_BlockMap) {
    if (m != nullptr) m_flashapi_p->MemFree(m);
    m = nullptr;
  }
}

uint32_t BBMgrVIR_No_Map::NumBlocksProgGet() {
  const uint32_t data = m_BootAreaBlks - m_BootReserveBlks;
  return m_img_blocks < data ? m_img_blocks : data;
}

int BBMgrVIR_No_Map::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  if (m_boot_area_only) m_flashapi_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &m_AllowedBootBad);
  if (m_BootAreaBlks > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Boot storage area exceeds device size.");
  // The reserve only receives replacements: image data of its own there would
  // never be written.
  bbmcore::KeptAreaImageCheck(*this, {m_BootAreaBlks - m_BootReserveBlks, m_BootAreaBlks, "boot area reserve"});
  for (uint32_t*& m : m_BlockMap) {
    if (m == nullptr) m = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_BootAreaBlks * 4));
    if (m == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the block maps");
    for (uint32_t j = 0; j < m_BootAreaBlks; ++j) m[j] = j;
  }
  for (uint32_t b = m_BootAreaBlks - m_BootReserveBlks; b < m_dev_blocks; ++b)
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

bool BBMgrVIR_No_Map::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  const uint32_t b = m_BootAreaBlks, data = m_BootAreaBlks - m_BootReserveBlks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    const uint32_t skt = SocketNumChange(i + 1);
    const char* line = nullptr;
    char text[96];
    if (!m_boot_area_only && bad.Count() > m_BootReserveBlks) {
      std::snprintf(text, sizeof(text), "Too many bad blocks in SKT%u (%u bad blks)", skt, bad.Count());
      line = text;
    } else if (m_boot_area_only && bad.CountIn(0, b) > m_AllowedBootBad) {
      std::snprintf(text, sizeof(text), "Too many bad blocks in Boot Storage Area of SKT%u (%u bad blks)", skt,
                    bad.CountIn(0, b));
      line = text;
    }
    // The framework failed this socket and kept only part of its list.
    bool served = bbmcore::ListKept(*this, i) && line == nullptr;
    for (uint32_t j = 0; j < b; ++j) m_BlockMap[i][j] = j;
    if (served) {
      // The k-th bad data block takes the k-th good block counted down from B - 1.
      bbmcore::ReservePool pool(bad, {data, b - 1});
      for (uint32_t k = 0; k < bad.Count() && bad.Entries()[k].bad_blk < data; ++k) {
        const uint32_t j = bad.Entries()[k].bad_blk;
        if (!pool.TakeTop(&m_BlockMap[i][j])) {
          std::snprintf(text, sizeof(text), "Too many bad blocks in Device");
          line = text;
          served = false;
          break;
        }
      }
    }
    if (line != nullptr) {
      m_flashapi_p->EventLogPost(line);
      if (((ActiveDUTMaskGet() >> i) & 1u) != 0 &&
          FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 1) == 0)
        stop = true;
    }
    if (!served)
      for (uint32_t j = 0; j < b; ++j) m_BlockMap[i][j] = bbmcore::kNoBlock;
  }
  return stop;
}

void BBMgrVIR_No_Map::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    phys[i] = log < m_BootAreaBlks && m_BlockMap[i] != nullptr ? m_BlockMap[i][log] : bbmcore::kNoBlock;
}

BBM_REGISTER_CLASS(127, "BBMgr_VIR_No_Map", BBMgrVIR_No_Map)
