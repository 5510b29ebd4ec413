#include "bbm/core/CompositeRouter.h"

#include <cstdio>

#include "bbm/core/KeptBlocks.h"
#include "bbm/format/Fx41HeaderStamp.h"
#include "platform/kernel.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("CompositeRouter");  // host errors raised here name this file
}  // namespace

BadBlockMgr* CompositeRouter::BuildById(BadBlockMgr::BB_SCHEME_PARAMS* rec, int id) {
  FlashProgAPI* host = rec->flashapi_p;
  BadBlockMgr::BBSchemeQuery query = nullptr;
  if (!BadBlockMgr::GetBBSchemeCallBack(id, &query)) {
    char text[48];
    std::snprintf(text, sizeof(text), "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
    host->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, text);
    return nullptr;
  }
  const char* name = nullptr;
  if (!BadBlockMgr::BBSchemeGetName(query, &name) || name == nullptr) {
    host->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, "Error, BBM not contructed");
    return nullptr;
  }
  char line[160];
  std::snprintf(line, sizeof(line), "Bad blocking scheme = %s", name);
  host->EventLogPost(line);
  BadBlockMgr* s = nullptr;
  if (!BadBlockMgr::BBSchemeContruct(query, rec, &s) || s == nullptr) {
    host->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, "Error, BBM not contructed");
    return nullptr;
  }
  return s;
}

void CompositeRouter::Begin(BadBlockMgr& owner, const char* className) {
  platform::kernel::DebugPrintf("%s::Initialize () m_dev_word_size = #%dByte\n", className,
                                static_cast<int>(owner.m_dev_word_size));
  owner.BadBlockMgr::Initialize();
  if (owner.m_mainarea_sz_bytes != 2048) {
    owner.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Only 2048 page devices supportted by this BBM now");
  }
}

BadBlockMgr::BB_SCHEME_PARAMS CompositeRouter::Record(const BadBlockMgr& o) {
  return BadBlockMgr::BB_SCHEME_PARAMS{
      o.m_dev_blocks,     o.m_img_blocks,     o.m_pages_per_blk, o.m_blk_bad_max,
      o.m_page_size,      o.m_spare_sz_words, o.m_flashapi_p,    static_cast<uint8_t>(o.m_data_width_bits),
      o.m_die_addr_start, o.m_die_data_start, o.m_die_addr_end,  o.m_die_data_end,
      o.m_dev_data_max};
}

void CompositeRouter::SetUp(BadBlockMgr& owner, BadBlockMgr::BB_SCHEME_PARAMS front, BadBlockMgr::BB_SCHEME_PARAMS fx,
                            uint32_t fxStart, uint32_t fxEnd) {
  m_fxStart = fxStart;
  m_fxEnd = fxEnd;
  m_fxHost.Bind(owner.m_flashapi_p, fxStart);
  fx.flashapi_p = &m_fxHost;
  // Built in this order, so the FlashFX scheme is the newest heap block.
  if (m_front == nullptr) m_front = BuildById(&front, m_policy.frontId);
  if (m_fx == nullptr) m_fx = BuildById(&fx, kFxId);
  if (m_front == nullptr) owner.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "%s", m_policy.frontMissing);
  m_front->Initialize();
  m_front->NewImageDataNotify();
  if (m_fx == nullptr) owner.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "FX41 not contructed");
  m_fx->Initialize();
  m_fx->NewImageDataNotify();
  // The FlashFX reserve lies past the header pair: the composite programs
  // nothing there.
  KeptAreaImageCheck(owner, {HeaderFirst() + 2, m_fxStart + fx.img_blocks, "reserved block area"});
  owner.m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, HeaderFirst(), 1);
  owner.m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, HeaderFirst() + 1, 1);
  owner.m_flashapi_p->SectorMapCommit();
}

void CompositeRouter::FxTranslate(uint32_t areaBlk, uint32_t* phys) const {
  // Past the blocks it programs the FlashFX map would run beyond its area.
  if (areaBlk >= FxBlocks()) {
    for (uint32_t i = 0; i < kSockets; ++i) phys[i] = BadBlockMgr::kNoBlock;
    return;
  }
  m_fx->BlockNumTranslate(areaBlk, phys);
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (phys[i] != BadBlockMgr::kNoBlock) phys[i] += m_fxStart;
  }
}

void CompositeRouter::HeaderPage(BadBlockMgr& owner, uint32_t blk, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                                 ImagePageInfo& ipi) {
  m_fx->PageDataGet(blk - m_fxStart, 0, mode, ptr, ipi);
  // The header pages are the FlashFX scheme's own buffers, one per socket; a
  // shared answer would point into the host's image, which is never written.
  if (mode != BadBlockMgr::DATA_MODE_PER_SOCKET) {
    owner.ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: FX41 header page per socket");
    return;
  }
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (ptr[i] != nullptr) bbmformat::Fx41HeaderStampPut(ptr[i], owner.m_mainarea_sz_bytes);
  }
}

void CompositeRouter::LeaveOutNoBlock(BadBlockMgr& owner, uint32_t log, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr) {
  uint32_t phys[kSockets] = {};
  owner.BlockNumTranslate(log, phys);
  bool any = false;
  for (uint32_t p : phys) any = any || p == BadBlockMgr::kNoBlock;
  if (!any) return;
  if (mode == BadBlockMgr::DATA_MODE_SHARED) {
    for (uint32_t i = 1; i < kSockets; ++i) ptr[i] = ptr[0];
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  }
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (phys[i] == BadBlockMgr::kNoBlock) ptr[i] = nullptr;
  }
}

int CompositeRouter::Report(BadBlockMgr& owner, uint16_t mask, uint32_t blk) {
  const int own = owner.BadBlockMgr::ReportBadBlock(mask, blk);
  if (own != 0 || m_fx == nullptr) return own;
  const bool inArea = blk >= m_fxStart && blk < m_fxEnd;
  int r = 0;
  if (m_policy.frontSeesAll ? blk < owner.m_dev_blocks : blk < m_fxStart) r = m_front->ReportBadBlock(mask, blk);
  if (inArea) r = m_fx->ReportBadBlock(mask, blk - m_fxStart);
  return r;
}

void CompositeRouter::NewDevices(BadBlockMgr& owner) {
  owner.BadBlockMgr::NewDevicesNotify();
  if (m_fx == nullptr) return;
  m_front->NewDevicesNotify();
  m_fx->NewDevicesNotify();
}

bool CompositeRouter::ReadNotify(BadBlockMgr& owner) {
  if (owner.BadBlockMgr::BadBlocksReadNotify()) return true;
  if (m_fx == nullptr) return true;  // a set-up that never built them cannot go on
  if (m_front->BadBlocksReadNotify()) return true;
  return m_fx->BadBlocksReadNotify();
}

void CompositeRouter::Release() {
  if (m_fx != nullptr) m_fx->DeleteObj();
  m_fx = nullptr;
  if (m_front != nullptr) m_front->DeleteObj();
  m_front = nullptr;
}

}  // namespace bbmcore
