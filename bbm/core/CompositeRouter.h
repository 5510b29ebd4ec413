// Composite schemes: a front scheme (front blocks, addressed in the whole
// part's numbering) and a FlashFX Pro 4.1 scheme (id 210) over an area that
// starts at block `fxStart`, both built through the registry by id and driven
// only through BadBlockMgr's operations. The composite class keeps its own
// geometry, settings and texts; the router owns the sub-schemes and the
// steps both composites share:
//
//   Begin          the start of Initialize (debug line, base set-up, 2,048-
//                  byte main areas only)
//   BuildById      a registered scheme by id from a record: 553 "Unsupported
//                  ID=0x.." (two blanks) when none, 553 "Error, BBM not
//                  contructed" when it cannot be named or built; posts
//                  "Bad blocking scheme = <name>" before building it
//   SetUp          builds what is still missing (front first, then FlashFX
//                  over the shifted host view), initialises each and tells
//                  it of new image data, refuses image data in the area's
//                  blocks past the header pair (never programmed: 553,
//                  bbm/core/KeptBlocks.h), then selects the two header
//                  blocks at their composite numbers
//   FxTranslate    an area block through the FlashFX scheme, moved to the
//                  composite's numbering (a socket without a block keeps
//                  kNoBlock; area blocks past the n it programs have none)
//   HeaderPage     page 0 of a header block: the FlashFX scheme's per-socket
//                  pages with the Fx41HeaderStamp in each non-null one
//   Report / NewDevices / ReadNotify   the composite's own lists first, then
//                  the front scheme's, then FlashFX's (a block of the area
//                  goes to FlashFX under its area number; with `frontSeesAll`
//                  the front scheme lists every block of the part)
//   Release        FlashFX first: the aligned heap frees its newest block,
//                  whatever is named
//
// The FlashFX scheme selects its header blocks by its own numbers; it is
// handed a host view (ShiftedHost) that moves sector-map block numbers up by
// the area's start, so those selections land on the area's blocks and never
// on two blocks of the front area.
#pragma once
#include <cstdint>

#include "FlashProgAPI.h"
#include "bbm/BadBlockMgr.h"

namespace bbmcore {

// The host as seen by a scheme over blocks shift .. of the part: every call
// but image reads goes to the host, block numbers of the sector maps raised
// by `shift`.
class ShiftedHost final : public FlashProgAPI {
 public:
  void Bind(FlashProgAPI* host, uint32_t shift) {
    m_host = host;
    m_shift = shift;
  }

  void VccSet(uint16_t level, uint32_t lastCall) override { m_host->VccSet(level, lastCall); }
  void VppSet(uint16_t level, uint32_t lastCall) override { m_host->VppSet(level, lastCall); }
  void VihSet(uint16_t level, uint32_t lastCall) override { m_host->VihSet(level, lastCall); }
  void PinLevelSet(uint32_t pin, uint32_t level, uint32_t a3, uint32_t a4) override {
    m_host->PinLevelSet(pin, level, a3, a4);
  }
  uint32_t AbortCheck() override { return m_host->AbortCheck(); }
  void PinConfigSet(uint32_t pin, uint32_t kind, uint32_t idle) override { m_host->PinConfigSet(pin, kind, idle); }
  void DelayUs(uint32_t us) override { m_host->DelayUs(us); }
  void DelayMs(uint32_t ms) override { m_host->DelayMs(ms); }
  BusAddr DevBaseAddrGet() override { return m_host->DevBaseAddrGet(); }
  BusAddr GangSktBaseAddrGet() override { return m_host->GangSktBaseAddrGet(); }
  BusAddr CompareValueRegGet() override { return m_host->CompareValueRegGet(); }
  BusAddr CompareMaskRegGet() override { return m_host->CompareMaskRegGet(); }
  const char* JobInfoStringGet(uint32_t id) override { return m_host->JobInfoStringGet(id); }
  uint32_t HWFeatureGet(uint32_t id) override { return m_host->HWFeatureGet(id); }
  BusAddr SingleSktBaseAddrGet() override { return m_host->SingleSktBaseAddrGet(); }
  void PinGroupSet(uint32_t g, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) override {
    m_host->PinGroupSet(g, p0, p1, p2, p3);
  }
  uint32_t MisCompareReport(DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t data) override {
    return m_host->MisCompareReport(op, mask, address, data);
  }
  bool SectorSelectedGet(uint32_t map, uint32_t block) override {
    return m_host->SectorSelectedGet(map, block + m_shift);
  }
  void SectorSelectSet(uint32_t map, uint32_t block, uint32_t select) override {
    m_host->SectorSelectSet(map, block + m_shift, select);
  }
  void BusTimingSet(uint32_t timing) override { m_host->BusTimingSet(timing); }
  void* MemAlloc(uint32_t bytes) override { return m_host->MemAlloc(bytes); }
  void MemFree(void* p) override { m_host->MemFree(p); }
  bool SFValueGet(const char* name, uint32_t* value) override { return m_host->SFValueGet(name, value); }
  bool SFStringGet(const char* name, const char** text) override { return m_host->SFStringGet(name, text); }
  void EventLogPost(const char* text) override { m_host->EventLogPost(text); }
  bool PinAvailableGet(uint32_t pin) override { return m_host->PinAvailableGet(pin); }
  void ErrorThrow(uint32_t code, uint16_t line, const char* file, const char* text) override {
    m_host->ErrorThrow(code, line, file, text);
  }
  void SocketStateSet(uint32_t state, uint16_t socket) override { m_host->SocketStateSet(state, socket); }
  const JOB_INFO* JobInfoGet() override { return m_host->JobInfoGet(); }
  uint32_t SocketStateGet(uint16_t socket) override { return m_host->SocketStateGet(socket); }
  uint32_t WorkBufGet(void** buffer) override { return m_host->WorkBufGet(buffer); }
  // The composite serves every image page of the area itself: the scheme over
  // it reads no image (its block numbers are not the image's).
  uint32_t ImageBufGet(uint32_t, void**, uint32_t) override { return 0; }
  void ReadPhaseSet(uint32_t v) override { m_host->ReadPhaseSet(v); }
  void BBScanStateSet(uint32_t v) override { m_host->BBScanStateSet(v); }
  void PowerUpDoneSet(uint32_t v) override { m_host->PowerUpDoneSet(v); }
  BusAddr HWRegGet(HW_REG_E reg) override { return m_host->HWRegGet(reg); }
  void SectorMapCommit() override { m_host->SectorMapCommit(); }
  uint32_t JobTypeGet() override { return m_host->JobTypeGet(); }
  bool MassStorageCtl(uint32_t command, uint32_t status[2], uint64_t* position, uint64_t* aux) override {
    return m_host->MassStorageCtl(command, status, position, aux);
  }

 private:
  FlashProgAPI* m_host = nullptr;
  uint32_t m_shift = 0;
};

struct CompositePolicy {
  int frontId;               // the front scheme's registry id
  const char* frontMissing;  // 553 text when it is not there to initialise
  bool frontSeesAll;         // every reported block goes to the front scheme too
};

class CompositeRouter {
 public:
  static constexpr int kFxId = 210;
  static constexpr uint32_t kSockets = BadBlockMgr::MAX_SOCKET_NUM;

  explicit CompositeRouter(const CompositePolicy& policy) : m_policy(policy) {}
  CompositeRouter(const CompositeRouter&) = delete;
  CompositeRouter& operator=(const CompositeRouter&) = delete;

  // The registered scheme `id` built from `rec` (host errors through the
  // record's host).
  static BadBlockMgr* BuildById(BadBlockMgr::BB_SCHEME_PARAMS* rec, int id);

  // The start of both composites' Initialize: the debug line naming
  // `className`, the base's set-up, and 553 for main areas other than 2,048
  // bytes (before any sub-scheme exists).
  static void Begin(BadBlockMgr& owner, const char* className);
  // The owner's own geometry as a construction record.
  static BadBlockMgr::BB_SCHEME_PARAMS Record(const BadBlockMgr& owner);

  // `front`: the front scheme's record; `fx`: the FlashFX scheme's (its host
  // is replaced by the shifted view); the area is fxStart .. fxEnd - 1.
  void SetUp(BadBlockMgr& owner, BadBlockMgr::BB_SCHEME_PARAMS front, BadBlockMgr::BB_SCHEME_PARAMS fx,
             uint32_t fxStart, uint32_t fxEnd);

  BadBlockMgr* Front() const { return m_front; }
  BadBlockMgr* Fx() const { return m_fx; }
  uint32_t FxStart() const { return m_fxStart; }
  // The FlashFX scheme's programmed blocks n (0 before SetUp).
  uint32_t FxBlocks() const { return m_fx != nullptr ? m_fx->NumBlocksProgGet() : 0; }
  // The composite number of the first header block, fxStart + n - 2.
  uint32_t HeaderFirst() const { return m_fxStart + FxBlocks() - 2; }

  void FxTranslate(uint32_t areaBlk, uint32_t* phys) const;
  void HeaderPage(BadBlockMgr& owner, uint32_t blk, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi);
  // Pages of sockets whose block `log` translates to no block are left out.
  static void LeaveOutNoBlock(BadBlockMgr& owner, uint32_t log, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr);

  int Report(BadBlockMgr& owner, uint16_t mask, uint32_t blk);
  void NewDevices(BadBlockMgr& owner);
  bool ReadNotify(BadBlockMgr& owner);

  void Release();

 private:
  const CompositePolicy& m_policy;
  BadBlockMgr* m_front = nullptr;
  BadBlockMgr* m_fx = nullptr;
  uint32_t m_fxStart = 0;
  uint32_t m_fxEnd = 0;
  ShiftedHost m_fxHost;
};

}  // namespace bbmcore
