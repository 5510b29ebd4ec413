/*
 * Carries out one prepared job on a simulated rig and gathers the outcome in m_result. Run builds
 * the rig and the sector maps, then drives a module session through start, initialize, power-up,
 * the job's operations, power-down and destroy, each wrapped by Step, which turns a thrown host
 * error into socket failures. The module calls a forwarding host object that passes calls on and
 * feeds events, failure reports and abort polls back into the run. Sockets count from 1 and DUTs
 * from 0 in the opposite direction, dut = kSockets - socket, and a socket keeps the first failure
 * recorded for it.
 */
#include "tools/nandjob/Runner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "engine/stdnand.h"
#include "sim/kernel/SimKernel.h"
#include "tools/driver/Session.h"

namespace nandjob {

namespace {

// Blocks the host hands over per Program/Verify/Read call (its image buffer).
constexpr uint32_t kWindowBlocks = 32;

}  // namespace

// A code outside the list falls out of the switch to UNKNOWN, so a report with an unexpected
// operation still gets a printable name.
const char* DevOpName(uint32_t op) {
  switch (op) {
    case AlgorithmTypes::ID_CHECK: return "ID_CHECK";
    case AlgorithmTypes::BLANK_CHECK: return "BLANK_CHECK";
    case AlgorithmTypes::ERASE: return "ERASE";
    case AlgorithmTypes::PROGRAM: return "PROGRAM";
    case AlgorithmTypes::VERIFY: return "VERIFY";
    case AlgorithmTypes::READ: return "READ";
    case AlgorithmTypes::BAD_BLOCK_CHECK: return "BAD_BLOCK_CHECK";
    case AlgorithmTypes::NO_OP: return "NO_OP";
  }
  return "UNKNOWN";
}

// Callers print the number beside this text, so a result that is unknown here can still be told
// apart.
const char* ResultName(int result) {
  switch (result) {
    case OP_OK: return "success";
    case OP_ABORTED: return "aborted";
    case OP_NOT_SUPPORTED: return "not supported";
    case OP_BLANK_FAIL: return "blank-check failure";
    case OP_PROGRAM_FAIL: return "program failure";
    case OP_ERASE_FAIL: return "erase failure";
    case OP_VERIFY_FAIL: return "verify failure";
    case OP_READ_FAIL: return "read failure";
  }
  return "unknown result";
}

std::string HostErrorText(const HostErrorInfo& e) {
  std::string t = "host error " + std::to_string(e.code) + " (" + (e.file.empty() ? "no file" : e.file) + ", line " +
                  std::to_string(e.line) + ")";
  if (!e.text.empty()) {
    std::string text = e.text;
    // Line breaks turn into blanks first; the trimming after it looks for blanks alone and would
    // stop at a trailing newline.
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    t += ": " + text;
  }
  return t;
}

// Needs at least one populated socket, so a job with none does not count as passed. Warnings and
// unprogrammed blocks leave the verdict alone, while a single note is enough to make it false.
bool JobResult::AllPassed() const {
  // What the stand-ins flagged would go wrong on the real board too.
  if (!toolError.empty() || !notes.empty()) return false;
  bool any = false;
  for (const SocketResult& s : sockets) {
    if (!s.populated) continue;
    any = true;
    if (!s.passed) return false;
  }
  return any;
}

// Null stands both for a block out of range and for one that Store found erased, so callers read
// null as 0xFF throughout. The pointer goes into m_blocks and holds until that block is stored
// again or Reset is called.
const uint8_t* ReadData::Block(uint32_t block) const {
  return block < m_blocks.size() && !m_blocks[block].empty() ? m_blocks[block].data() : nullptr;
}

// Returns a copy, which outlives later Store and Reset calls. The page number is not checked here
// and must lie within the block, since it is turned straight into a byte offset.
std::vector<uint8_t> ReadData::Page(uint32_t block, uint32_t page) const {
  const uint8_t* b = Block(block);
  if (b == nullptr) return std::vector<uint8_t>(kPageBytes, 0xFF);
  const uint8_t* p = b + uint64_t{page} * kPageBytes;
  return std::vector<uint8_t>(p, p + kPageBytes);
}

void ReadData::Reset(uint32_t blocks) {
  // Clearing before the resize drops the earlier contents; resize alone would keep the old blocks.
  // Afterwards each block reads as erased until it is stored.
  m_blocks.clear();
  m_blocks.resize(blocks);
}

// The caller must supply kBlockBytes readable bytes. Blocks past the size given to Reset are
// dropped silently, and an erased block is held as an empty vector, so memory follows the amount
// of data rather than the size of the part.
void ReadData::Store(uint32_t block, const uint8_t* bytes) {
  if (block >= m_blocks.size()) return;
  // A read of the whole part is mostly erased blocks: compare them wholesale.
  static const std::vector<uint8_t> erased(static_cast<size_t>(kBlockBytes), 0xFF);
  if (std::memcmp(bytes, erased.data(), erased.size()) == 0) {
    // Clearing also removes data stored for this block earlier, so the last Store decides what is
    // read back.
    m_blocks[block].clear();
    return;
  }
  m_blocks[block].assign(bytes, bytes + kBlockBytes);
}

// Loads the image and checks the array files before a rig exists, so an unusable job ends in an
// exception here rather than halfway through a run.
PreparedJob Prepare(JobSpec desc) {
  PreparedJob job;
  job.image = LoadImage(desc);
  for (unsigned n = 1; n <= kSockets; ++n) {
    const SocketSpec& s = desc.sockets[n - 1];
    // An array named for an unpopulated socket is passed over here, and SetUpRig does not load it
    // either.
    if (s.populated && !s.arrayPath.empty()) CheckArray(s, n);
  }
  // The host holds the part's whole image, erased past the job's data, so a
  // program map may select any block of the part (a scheme's table block
  // past a short file); only a job without an image has nothing to select.
  if (desc.programMapGiven && job.image.Blocks() == 0 && !desc.programMap.empty())
    throw JobError("maps.program[0]", "the job gives no image to program");
  // The move comes last because the checks above still read desc.
  job.desc = std::move(desc);
  return job;
}

PreparedJob Prepare(const std::string& jobFile) { return Prepare(LoadJob(jobFile)); }

// The host API object the module receives: the rig's host, with the calls
// the runner watches (event log, failure reports, abort polls) seen first.
class JobRun::Host : public FlashProgAPI {
 public:
  // Keeps references only, so the rig's host and the run must both outlive this object.
  Host(sim::SimHost& h, JobRun& run) : m_h(h), m_run(run) {}

  void VccSet(uint16_t level, uint32_t lastCall) override { m_h.VccSet(level, lastCall); }
  void VppSet(uint16_t level, uint32_t lastCall) override { m_h.VppSet(level, lastCall); }
  void VihSet(uint16_t level, uint32_t lastCall) override { m_h.VihSet(level, lastCall); }
  void PinLevelSet(uint32_t pin, uint32_t level, uint32_t a3, uint32_t a4) override {
    m_h.PinLevelSet(pin, level, a3, a4);
  }
  // The run counts the poll first, and the rig's host is polled even when the job's own abort is
  // due, so it sees the same calls either way. Either side can bring the abort.
  uint32_t AbortCheck() override {
    m_run.OnAbortCheck();
    const uint32_t host = m_h.AbortCheck();
    return m_run.AbortNow() ? 1u : host;
  }
  void PinConfigSet(uint32_t pin, uint32_t kind, uint32_t idle) override { m_h.PinConfigSet(pin, kind, idle); }
  void DelayUs(uint32_t us) override { m_h.DelayUs(us); }
  void DelayMs(uint32_t ms) override { m_h.DelayMs(ms); }
  BusAddr DevBaseAddrGet() override { return m_h.DevBaseAddrGet(); }
  BusAddr GangSktBaseAddrGet() override { return m_h.GangSktBaseAddrGet(); }
  BusAddr CompareValueRegGet() override { return m_h.CompareValueRegGet(); }
  BusAddr CompareMaskRegGet() override { return m_h.CompareMaskRegGet(); }
  const char* JobInfoStringGet(uint32_t id) override { return m_h.JobInfoStringGet(id); }
  uint32_t HWFeatureGet(uint32_t id) override { return m_h.HWFeatureGet(id); }
  BusAddr SingleSktBaseAddrGet() override { return m_h.SingleSktBaseAddrGet(); }
  void PinGroupSet(uint32_t g, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) override {
    m_h.PinGroupSet(g, p0, p1, p2, p3);
  }
  // The rig's host goes first because its answer is part of the record. The run notes the report
  // together with the current step, and the module gets the answer unchanged.
  uint32_t MisCompareReport(DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t data) override {
    const uint32_t answer = m_h.MisCompareReport(op, mask, address, data);
    m_run.OnReport(FailureReport{m_run.m_step, op, mask, address, data, answer});
    return answer;
  }
  bool SectorSelectedGet(uint32_t map, uint32_t block) override { return m_h.SectorSelectedGet(map, block); }
  void SectorSelectSet(uint32_t map, uint32_t block, uint32_t select) override {
    m_h.SectorSelectSet(map, block, select);
  }
  void BusTimingSet(uint32_t timing) override { m_h.BusTimingSet(timing); }
  void* MemAlloc(uint32_t bytes) override { return m_h.MemAlloc(bytes); }
  void MemFree(void* p) override { m_h.MemFree(p); }
  bool SFValueGet(const char* name, uint32_t* value) override { return m_h.SFValueGet(name, value); }
  bool SFStringGet(const char* name, const char** text) override { return m_h.SFStringGet(name, text); }
  void EventLogPost(const char* text) override {
    m_h.EventLogPost(text);
    m_run.OnEvent(text);
  }
  bool PinAvailableGet(uint32_t pin) override { return m_h.PinAvailableGet(pin); }
  void ErrorThrow(uint32_t code, uint16_t line, const char* file, const char* text) override {
    m_h.ErrorThrow(code, line, file, text);
  }
  void SocketStateSet(uint32_t state, uint16_t socket) override { m_h.SocketStateSet(state, socket); }
  const JOB_INFO* JobInfoGet() override { return m_h.JobInfoGet(); }
  uint32_t SocketStateGet(uint16_t socket) override { return m_h.SocketStateGet(socket); }
  uint32_t WorkBufGet(void** buffer) override { return m_h.WorkBufGet(buffer); }
  uint32_t ImageBufGet(uint32_t offset, void** dst, uint32_t length) override {
    return m_h.ImageBufGet(offset, dst, length);
  }
  void ReadPhaseSet(uint32_t v) override { m_h.ReadPhaseSet(v); }
  void BBScanStateSet(uint32_t v) override { m_h.BBScanStateSet(v); }
  void PowerUpDoneSet(uint32_t v) override { m_h.PowerUpDoneSet(v); }
  BusAddr HWRegGet(HW_REG_E reg) override { return m_h.HWRegGet(reg); }
  void SectorMapCommit() override { m_h.SectorMapCommit(); }
  uint32_t JobTypeGet() override { return m_h.JobTypeGet(); }
  bool MassStorageCtl(uint32_t command, uint32_t status[2], uint64_t* position, uint64_t* aux) override {
    return m_h.MassStorageCtl(command, status, position, aux);
  }

 private:
  sim::SimHost& m_h;
  JobRun& m_run;
};

// The engine's program passes, seen page by page.
class JobRun::ProgramLog final : public StdNand::ProgramObserver {
 public:
  explicit ProgramLog(JobRun& run) : m_run(run) {}
  // The page number is dropped because the run's records go by block; own pages are merely
  // counted, one per call and DUT.
  void PageProgrammed(uint32_t logBlock, const uint32_t* phys, uint32_t page, uint8_t duts, bool own) override {
    (void)page;
    m_run.OnPageProgrammed(logBlock, phys, duts, own);
  }

 private:
  JobRun& m_run;
};

JobRun::JobRun(PreparedJob job, Observer* observer)
    : m_job(std::move(job)), m_observer(observer), m_programLog(new ProgramLog(*this)), m_programmed(kBlocks) {
  // Read from m_job because the parameter has been moved from by now.
  m_imageBlocks = m_job.image.Blocks();
  for (unsigned n = 1; n <= kSockets; ++n) {
    SocketResult& s = m_result.sockets[n - 1];
    s.socket = n;
    // With four sockets, socket 1 is DUT 3 and socket 4 is DUT 0. The same subtraction leads back
    // from DUT to socket, and the index into m_result.sockets is one less than the socket number.
    s.dut = kSockets - n;
    s.populated = m_job.desc.sockets[n - 1].populated;
  }
}

// Defined here, where Host and ProgramLog are complete types, so the smart pointers holding them
// can delete them.
JobRun::~JobRun() = default;

// Null before the session begins, after Run has let go of it and while there is no engine. Callers
// must handle that case, and they ask again each time instead of keeping the pointer.
BadBlockMgr* JobRun::Scheme() const {
  StdNand* e = m_session != nullptr ? m_session->Engine() : nullptr;
  return e != nullptr ? e->m_bb_mgr_p : nullptr;
}

// Zero tells callers that the job has no image. Otherwise the larger of image and part counts: a
// 10-block image with m_ImgBlocks at 1000, and kBlocks no smaller, gives 1000.
uint32_t JobRun::HostBlocks() const {
  if (m_imageBlocks == 0) return 0;
  const StdNand* e = m_session != nullptr ? m_session->Engine() : nullptr;
  const uint32_t part = e != nullptr ? std::min(e->m_ImgBlocks, kBlocks) : kBlocks;
  return std::max(m_imageBlocks, part);
}

// Bit n of duts stands for DUT n. With four sockets, a mask of 0x5 on an own page counts for DUTs
// 0 and 2, which are sockets 4 and 2.
void JobRun::OnPageProgrammed(uint32_t logBlock, const uint32_t* phys, uint8_t duts, bool own) {
  if (duts == 0) return;
  if (logBlock < m_programmed.size()) m_programmed[logBlock] = true;
  // The block is marked before this return, so ordinary and own pages alike make it count as
  // programmed for FindUnprogrammed.
  if (!own) return;
  for (unsigned dut = 0; dut < kSockets; ++dut) {
    if (!(duts >> dut & 1u)) continue;
    SocketResult& s = m_result.sockets[kSockets - 1 - dut];
    ++s.ownPages;
    const uint32_t b = phys != nullptr ? phys[dut] : logBlock;
    // Keeps ownBlocks sorted and free of duplicates. Own pages landing in blocks 7, 3 and 7 leave
    // the list 3, 7 while ownPages rises by three.
    auto at = std::lower_bound(s.ownBlocks.begin(), s.ownBlocks.end(), b);
    if (at == s.ownBlocks.end() || *at != b) s.ownBlocks.insert(at, b);
  }
}

// Image blocks with data that no program pass touched on any socket: the
// job's own choice (a partition left unused, a gap), but one the operator
// must hear of, since the parts do not hold that data.
void JobRun::FindUnprogrammed() {
  // m_programmed has kBlocks entries and is indexed without a check, so the image must not have
  // more blocks than that.
  for (uint32_t b = 0; b < m_imageBlocks; ++b) {
    if (m_programmed[b] || !m_job.image.HoldsData(b)) continue;
    // Neighbouring blocks grow the last range, which works because b rises. Blocks 4, 5, 6 and 9
    // become the ranges 4 to 6 and 9 to 9, listed as "4-6, 9".
    if (!m_result.unprogrammed.empty() && m_result.unprogrammed.back().last + 1 == b)
      m_result.unprogrammed.back().last = b;
    else
      m_result.unprogrammed.push_back(BlockRange{b, b});
  }
  if (m_result.unprogrammed.empty()) return;
  std::string list;
  for (const BlockRange& r : m_result.unprogrammed) {
    if (!list.empty()) list += ", ";
    list += std::to_string(r.first);
    if (r.last != r.first) list += "-" + std::to_string(r.last);
  }
  m_result.warnings.push_back("image blocks " + list +
                              " hold data but were programmed on no socket (neither the program map nor the scheme "
                              "selected them)");
}

// Without a map the image's blocks are selected, or the whole part when there is no image, which
// lets a blank check run without one. A map that is given but empty selects nothing.
bool JobRun::ProgramSelected(uint32_t block) const {
  const JobSpec& desc = m_job.desc;
  if (!desc.programMapGiven) return m_imageBlocks == 0 || block < m_imageBlocks;
  for (const BlockRange& r : desc.programMap)
    if (block >= r.first && block <= r.last) return true;
  return false;
}

// Differs from ProgramSelected in the default: without an erase map the whole part is selected,
// however short the image is. An empty map that was given selects nothing.
bool JobRun::EraseSelected(uint32_t block) const {
  const JobSpec& desc = m_job.desc;
  if (!desc.eraseMapGiven) return true;
  for (const BlockRange& r : desc.eraseMap)
    if (block >= r.first && block <= r.last) return true;
  return false;
}

// Picks one code for the stages around the operations, by rank and not by the order in the job: a
// job that reads and then verifies yields HOST_OP_VERIFY.
uint32_t JobRun::MainHostOp() const {
  const JobSpec& desc = m_job.desc;
  if (desc.Has(Op::kProgram)) return HOST_OP_PROGRAM;
  if (desc.Has(Op::kVerify)) return HOST_OP_VERIFY;
  if (desc.Has(Op::kRead)) return HOST_OP_READ;
  return HOST_OP_NONE;
}

// Must run before SetUpMaps and before the session begins, since both work on the rig made here.
// Contents go into the parts first, then the faults the job asks for, then write protection.
void JobRun::SetUpRig() {
  const JobSpec& desc = m_job.desc;
  sim::RigConfig cfg;
  cfg.board = desc.board;
  cfg.populated = desc.PopulatedDutMask();
  for (unsigned n = 1; n <= kSockets; ++n) {
    const SocketSpec& s = desc.sockets[n - 1];
    if (s.populated) cfg.factoryBad[kSockets - n] = s.factoryBad;
  }
  m_rig.reset(new sim::Rig(cfg));
  sim::SimHost& host = m_rig->Host();
  host.CallLogEnable(false);  // a full-part job makes millions of calls
  for (const Setting& s : desc.settings) {
    if (s.isText)
      host.SettingSet(s.name, s.text);
    else
      host.SettingSet(s.name, s.value);
  }
  host.JobTypeSet(desc.Has(Op::kProgram) ? uint32_t{JOB_TYPE_PROGRAM} : 0u);
  if (desc.host.workSpaceGiven) host.WorkSpaceSet(desc.host.workSpace);
  if (desc.host.memoryGiven) host.MemCapacitySet(desc.host.memory);
  switch (desc.policy) {
    case Policy::kSwitchOff: host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kSwitchOffFailed); break;
    case Policy::kContinue: host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue); break;
    case Policy::kStop: host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop); break;
  }
  if (m_imageBlocks != 0) {
    // The source function keeps this pointer, so m_job.image has to stay in place for as long as
    // the rig's host may pull data from it.
    const ImageData* image = &m_job.image;
    host.ImageSourceSet(image->Bytes(),
                        [image](uint64_t offset, uint8_t* dst, uint32_t bytes) { image->Read(offset, dst, bytes); });
    // Windows past the job's data come as a stream too.
    host.ImageHeldSet(std::max(image->Bytes(), uint64_t{kBlocks} * kBlockBytes));
  }

  for (unsigned n = 1; n <= kSockets; ++n) {
    const SocketSpec& s = desc.sockets[n - 1];
    if (!s.populated) continue;
    sim::SimNand& nand = m_rig->Nand(kSockets - n);
    if (!s.arrayPath.empty())
      ReadArrayPages(s, n,
                     [&](uint32_t block, uint32_t page, const uint8_t* bytes) { nand.RawWrite(block, page, bytes); });
    // Comes after the array load; the other way round, the array's pages would be written over
    // these bytes. Both ranges include their last value, so blocks 3 to 3 means one block.
    for (const RawBytes& r : s.raw)
      for (uint32_t b = r.blocks.first; b <= r.blocks.last; ++b)
        for (uint32_t p = r.pages.first; p <= r.pages.last; ++p)
          nand.RawWrite(b, p, r.bytes.data(), r.offset, static_cast<uint32_t>(r.bytes.size()));
    for (const ProgramFault& f : s.programFail) nand.ProgramFailInject(f.block, f.page);
    for (uint32_t b : s.eraseFail) nand.EraseFailInject(b);
    for (const FlipFault& f : s.readFlips) nand.ReadFlipInject(f.block, f.page, f.bits);
    if (s.stuckBusy) nand.StuckBusySet(true);
    if (!s.extraId.empty()) nand.ExtraIdSet(s.extraId);
    if (s.idGiven) nand.IdOverride(s.id);
    for (uint32_t b : s.onChipEcc) nand.OnChipEccSet(b, 1);
  }
  // WP# follows the module's pin 12 on every part except those the job holds
  // protected, which stay protected whatever the module drives.
  uint8_t held = 0;
  // Builds a mask by DUT, not by socket: with four sockets, a protected socket 1 sets bit 3,
  // giving 0x08.
  for (unsigned n = 1; n <= kSockets; ++n)
    if (desc.sockets[n - 1].populated && desc.sockets[n - 1].writeProtect)
      held = static_cast<uint8_t>(held | 1u << (kSockets - n));
  if (held != 0) {
    sim::Rig* rig = m_rig.get();
    host.PinLevelHookSet([rig, held](uint32_t pin, uint32_t level) {
      if (pin != sim::Rig::kWpPin) return;
      // Level 0 protects all parts. Any other level releases those outside the mask and leaves the
      // held ones protected.
      for (unsigned dut = 0; dut < kSockets; ++dut) rig->Nand(dut).WriteProtectSet(level == 0 || (held >> dut & 1));
    });
    // The hook acts only when the module drives the pin, so the held parts are protected once here
    // to cover the time before that.
    for (unsigned dut = 0; dut < kSockets; ++dut)
      if (held >> dut & 1) rig->Nand(dut).WriteProtectSet(true);
  }
}

// Writes only deselections and so relies on the maps starting out fully selected. With a 3-block
// image and no maps in the job, blocks from 3 up leave the program map and the erase map stays
// untouched.
void JobRun::SetUpMaps() {
  sim::SimHost& host = m_rig->Host();
  for (uint32_t b = 0; b < kBlocks; ++b) {
    if (!ProgramSelected(b)) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    if (!EraseSelected(b)) host.SectorSelectSet(SECTOR_MAP_ERASE, b, 0);
  }
  // The commit follows once both maps are complete, because the scheme's translation works from
  // the committed maps.
  host.SectorMapCommit();
}

// Ends the operation loop in Run once no populated socket is still good. It is also false when no
// socket is populated, so no operation runs then.
bool JobRun::AnyLeft() const {
  for (const SocketResult& s : m_result.sockets)
    if (s.populated && !s.failed) return true;
  return false;
}

// Takes the socket number from 1 up. Empty sockets are ignored, and a second failure does not
// replace the first, so the order in which callers report decides which cause is shown.
void JobRun::FailSocket(unsigned socket, const Failure& f) {
  SocketResult& s = m_result.sockets[socket - 1];
  if (!s.populated || s.failed) return;
  s.failed = true;
  s.first = f;
}

// Can be called for the whole rig at any time, because FailSocket skips the empty sockets and
// those that already have a failure.
void JobRun::FailRemaining(const std::string& step, const std::string& reason) {
  Failure f;
  f.step = step;
  f.reason = reason;
  for (unsigned n = 1; n <= kSockets; ++n) FailSocket(n, f);
}

// Where the scheme put a logical block on each socket, asked again as the
// engine just asked it (translation is the scheme's pure function of the
// committed maps and the scan). Blocks beyond the scheme's range are used as
// they are, as the engine does.
bool JobRun::Physical(uint32_t logical, uint32_t* phys) {
  BadBlockMgr* scheme = Scheme();
  if (scheme == nullptr) return false;
  // Filled in advance so that a block past the scheme's range comes back under its own number on
  // each DUT.
  for (unsigned i = 0; i < kSockets; ++i) phys[i] = logical;
  // A block has to lie past both limits to skip translation. With limits of 1000 for programming
  // and 1020 for reading, block 1010 is translated and block 1020 is not.
  if (logical >= scheme->NumBlocksProgGet() && logical >= scheme->NumBlocksReadGet()) return true;
  try {
    scheme->BlockNumTranslate(logical, phys);
  } catch (const sim::HostError&) {
    // This is a lookup for the record, so a host error in it must not end the module's step. On
    // false the caller must not use what phys holds.
    return false;
  }
  return true;
}

void JobRun::OnReport(FailureReport r) {
  // The block number sits above the low 12 bits, so 0x2005 asks for block 2. Erase is left out
  // because its address already names a physical block, and identification addresses name no
  // block.
  if (r.op == AlgorithmTypes::PROGRAM || r.op == AlgorithmTypes::VERIFY || r.op == AlgorithmTypes::BLANK_CHECK)
    r.hasPhysical = Physical(r.address >> 12, r.physical);
  // Stored before the sockets are looked at, so the report is kept even if it names an empty
  // socket or one that failed earlier.
  m_result.reports.push_back(r);
  // Bits 4-7 flag state-machine timeouts of DUTs 0-3.
  const uint8_t duts = static_cast<uint8_t>((r.mask | r.mask >> 4) & 0xF);
  // The upper half of the mask has been folded onto the lower: 0x21 gives 0x3, that is DUT 0 from
  // bit 0 and DUT 1 from its timeout bit 5. With four sockets these are sockets 4 and 3.
  for (unsigned dut = 0; dut < kSockets; ++dut) {
    if (!(duts & (1u << dut))) continue;
    const unsigned socket = kSockets - dut;
    if (!m_result.sockets[socket - 1].populated) {
      // An empty socket cannot fail, so the report becomes a note, which still keeps AllPassed
      // from returning true.
      m_result.notes.push_back(std::string("module reported ") + DevOpName(r.op) + " on empty socket " +
                               std::to_string(socket));
      continue;
    }
    Failure f;
    f.step = r.step;
    f.report = DevOpName(r.op);
    f.reportOp = r.op;
    f.hasAddress = true;
    f.address = r.address;
    f.hasPhysical = r.hasPhysical;
    f.physical = r.physical[dut];
    f.reason = std::string(DevOpName(r.op)) + " failure reported by the module";
    FailSocket(socket, f);
  }
}

// The text is logged and shown to the observer whole, while the loop in between picks out warning
// lines. A null text is treated as an empty one.
void JobRun::OnEvent(const char* text) {
  const std::string t = text != nullptr ? text : "";
  m_result.eventLog.push_back(t);
  size_t start = 0;
  while (start < t.size()) {
    size_t nl = t.find('\n', start);
    if (nl == std::string::npos) nl = t.size();
    std::string line = t.substr(start, nl - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Matches "warn" in any case, but only at the start of a line: "Warning: x\r" is kept as
    // "Warning: x". The length test protects the four index accesses, and the casts are needed
    // because toupper is undefined for negative char values.
    if (line.size() >= 4 && std::toupper(static_cast<unsigned char>(line[0])) == 'W' &&
        std::toupper(static_cast<unsigned char>(line[1])) == 'A' &&
        std::toupper(static_cast<unsigned char>(line[2])) == 'R' &&
        std::toupper(static_cast<unsigned char>(line[3])) == 'N')
      m_result.warnings.push_back(line);
    start = nl + 1;
  }
  if (m_observer != nullptr) m_observer->Event(t);
}

void JobRun::OnAbortCheck() {
  // A total of zero means the current step shows no progress, or that no step is running.
  if (m_progressTotal == 0) return;
  // One poll counts as one unit of work. The module may poll more often than ProgressTotal
  // expects, so the count stops at the total.
  if (m_progressDone < m_progressTotal) ++m_progressDone;
  if (m_observer != nullptr) m_observer->Progress(m_step, m_progressDone, m_progressTotal);
}

// The abort comes once the operation has addressed its block on some
// socket, so the module finishes what it does there and stops at its next
// poll, before the following block.
void JobRun::ArmAbort(Op op) {
  const AbortSpec& a = m_job.desc.abort;
  // An abort is used up the first time its operation comes along, so a job listing that operation
  // twice has only the first one aborted.
  if (!a.given || a.op != op || m_abortUsed) return;
  m_abortUsed = true;
  m_abortArmed = true;
  m_abortFired = false;
  uint32_t phys[kSockets];
  // The job's number is already physical for an erase. For other operations it is logical and is
  // translated per DUT, falling back to the same number when the scheme gives no answer.
  if (op == Op::kErase || !Physical(a.block, phys))
    for (uint32_t& p : phys) p = a.block;
  for (unsigned dut = 0; dut < kSockets; ++dut) {
    m_abortBlock[dut] = phys[dut];
    // The part still shows the row of the previous operation. Without this starting value, an
    // operation following one that ended on the target block would be aborted at its first poll.
    m_abortFromRow[dut] = m_rig->Nand(dut).OpRow();
  }
}

bool JobRun::AbortNow() {
  // Once fired, the answer stays true for further polls until Run clears both flags after the
  // operation.
  if (!m_abortArmed || m_abortFired) return m_abortFired;
  for (unsigned dut = 0; dut < kSockets && !m_abortFired; ++dut) {
    // Skips DUTs that cannot bring the abort: empty sockets, and those where the scheme has no
    // physical block for the target.
    if (!m_result.sockets[kSockets - 1 - dut].populated || m_abortBlock[dut] == BadBlockMgr::kNoBlock) continue;
    const uint32_t row = m_rig->Nand(dut).OpRow();
    // Erase walks the physical blocks upwards, so a block it leaves out
    // (bad on every socket, say) brings the abort at the next one.
    const uint32_t block = row / kPagesPerBlock;
    // An erase told to stop at block 10 also stops at 11 if 10 was left out. Other operations need
    // an exact match, because translated blocks need not come in rising order. One DUT reaching
    // its block is enough.
    m_abortFired = row != m_abortFromRow[dut] &&
                   (m_job.desc.abort.op == Op::kErase ? block >= m_abortBlock[dut] : block == m_abortBlock[dut]);
  }
  return m_abortFired;
}

// Runs one step of the host's sequence; false when it ended with a host error.
template <class F>
bool JobRun::Step(const std::string& name, uint32_t total, F&& body) {
  // A nonzero result from the body is recorded but still returns true, so callers must check the
  // result themselves. Exceptions other than sim::HostError pass through.
  StepResult r;
  r.step = name;
  r.ran = true;
  // Set before the body runs, because reports and abort polls arriving during it read the step
  // name and the progress counters.
  m_step = name;
  m_progressDone = 0;
  m_progressTotal = total;
  if (m_observer != nullptr) m_observer->StepBegin(name);
  const auto t0 = std::chrono::steady_clock::now();
  try {
    r.result = body();
  } catch (const sim::HostError& e) {
    r.hostError = true;
    m_result.errors.push_back(HostErrorInfo{name, e.code, e.line, e.file, e.text});
    r.hostErrorText = HostErrorText(m_result.errors.back());
    // The error text becomes the failure of the sockets still good; those that failed earlier keep
    // their own cause.
    FailRemaining(name, r.hostErrorText);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Back to zero, so that polls arriving outside a step are not counted as progress.
  m_progressTotal = 0;
  // The kernel's debug sink keeps everything; the engine's per-call lines
  // would add up over a full-part job.
  sim::kernel::DebugClear();
  m_result.steps.push_back(r);
  if (m_observer != nullptr) m_observer->StepEnd(r);
  return !r.hostError;
}

// Estimates how many polls the operation will make, one per block it works on. Zero, also returned
// when there is no scheme, turns progress off in OnAbortCheck.
uint32_t JobRun::ProgressTotal(Op op) {
  BadBlockMgr* scheme = Scheme();
  if (scheme == nullptr) return 0;
  uint32_t n = 0;
  switch (op) {
    case Op::kErase: {
      const uint32_t end = scheme->NumBlocksProgGet();
      const bool bbm = scheme->NeedBBMStyleErase() != 0;
      // Below end the job's erase map decides; from end up, blocks count unless the scheme wants
      // its own style of erase. With kBlocks at 1024, end at 1000 and no map, that is 1024 blocks,
      // or 1000 with that style.
      for (uint32_t b = 0; b < kBlocks; ++b)
        if (b < end ? EraseSelected(b) : !bbm) ++n;
      return n;
    }
    case Op::kProgram:
    case Op::kVerify: {
      // The scheme's own selections count as well as the job's.
      sim::SimHost& host = m_rig->Host();
      // The same limit as in Windows, so the total matches the blocks the windows cover.
      const uint32_t end = std::min(HostBlocks(), scheme->NumBlocksProgGet());
      for (uint32_t b = 0; b < end; ++b)
        if (host.SectorSelectedGet(SECTOR_MAP_PROG, b)) ++n;
      return n;
    }
    case Op::kBlankCheck: {
      // Bounded by the part and not by HostBlocks, which is zero without an image although a blank
      // check can still run.
      const uint32_t end = std::min(kBlocks, scheme->NumBlocksProgGet());
      for (uint32_t b = 0; b < end; ++b)
        if (ProgramSelected(b)) ++n;
      return n;
    }
    case Op::kRead:  // ReadSockets knows how many sockets it reads
    case Op::kIdCheck: return 0;
  }
  return 0;
}

// Program and verify go through the host's image buffer a window at a time,
// as the host pages a large image. The host holds the part's whole image, so
// the windows go on past the job's data up to the scheme's last block: a
// block the scheme selects there for its own pages gets programmed and
// verified like any other, with erased image data.
int JobRun::Windows(Op op) {
  BadBlockMgr* scheme = Scheme();
  // Without a scheme the windows end with the image. If end is zero the loop does not run and the
  // result is OP_OK.
  const uint32_t end = scheme != nullptr ? std::min(HostBlocks(), scheme->NumBlocksProgGet()) : m_imageBlocks;
  StdNand* engine = m_session->Engine();
  if (engine != nullptr && op == Op::kProgram) engine->m_pProgramObserver = m_programLog.get();
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(end, kWindowBlocks) * kBlockBytes));
  int r = OP_OK;
  for (uint32_t first = 0, n = 0; first < end && r == OP_OK; first += n) {
    // The loop moves on by the count WindowBlocks returns, which must therefore be at least 1.
    // With end at 70 and full windows, the blocks go over as 0 to 31, 32 to 63 and 64 to 69.
    n = m_job.image.WindowBlocks(first, std::min(kWindowBlocks, end - first));
    const uint64_t off = uint64_t{first} * kBlockBytes;
    const uint64_t bytes = m_job.image.WindowBytes(first, n);
    m_job.image.Read(off, buf.data(), bytes);
    ImagePageInfo w = nanddrv::MakeWindow(buf.data(), bytes, off, first, n);
    // m_stream is settled in the initialize step, so windows must not be built before it.
    if (m_stream) w.xfer_mode = ImagePageInfo::XFER_MODE_STREAM;
    r = op == Op::kProgram ? m_session->Program(w) : m_session->Verify(w);
  }
  // The observer is attached for programming alone and taken off here, so that later work by the
  // engine is not logged as part of this pass.
  if (engine != nullptr) engine->m_pProgramObserver = nullptr;
  // Set only after a complete pass. After an abort or a failure, FindUnprogrammed would list
  // blocks that the pass had simply not reached.
  if (op == Op::kProgram && r == OP_OK) m_programRan = true;
  return r;
}

// A read brings one socket's contents into the host's buffer through the
// single-socket port, so each socket is read in turn.
int JobRun::ReadSockets() {
  BadBlockMgr* scheme = Scheme();
  // Without an image the whole part is read; the scheme's read limit may shorten either choice.
  uint32_t blocks = HostBlocks() != 0 ? HostBlocks() : kBlocks;
  if (scheme != nullptr) blocks = std::min(blocks, scheme->NumBlocksReadGet());
  // Decided for all sockets up front, because the progress total needs their number: 100 blocks on
  // two sockets make 200. Index 0 stays unused, since sockets count from 1.
  bool toRead[kSockets + 1] = {};
  uint32_t sockets = 0;
  for (unsigned n = 1; n <= kSockets; ++n) {
    toRead[n] = m_result.sockets[n - 1].populated && !m_result.sockets[n - 1].failed &&
                m_rig->Host().SocketStateGet(static_cast<uint16_t>(n)) == SOCKET_ACTIVE;
    if (toRead[n]) ++sockets;
  }
  m_progressDone = 0;
  m_progressTotal = blocks * sockets;
  for (unsigned n = 1; n <= kSockets; ++n) {
    if (!toRead[n]) continue;
    m_rig->Board().ReadDutSet(kSockets - n);
    ReadData& out = m_readBack[n - 1];
    // Sized before the first read, so blocks not reached after a failure read as erased rather
    // than as data from an earlier read.
    out.Reset(blocks);
    // Starts out erased, so bytes the module leaves unwritten are taken for erased ones.
    std::vector<uint8_t> buf(static_cast<size_t>(std::min(blocks, kWindowBlocks) * kBlockBytes), 0xFF);
    // A read of the whole part is mostly erased blocks: only the slots that
    // came back holding data need erasing again for the next window.
    std::vector<bool> dirty(kWindowBlocks);
    for (uint32_t first = 0; first < blocks; first += kWindowBlocks) {
      const uint32_t count = std::min(kWindowBlocks, blocks - first);
      const uint64_t off = uint64_t{first} * kBlockBytes;
      for (uint32_t b = 0; b < kWindowBlocks; ++b) {
        if (!dirty[b]) continue;
        std::memset(buf.data() + uint64_t{b} * kBlockBytes, 0xFF, static_cast<size_t>(kBlockBytes));
        dirty[b] = false;
      }
      ImagePageInfo w = nanddrv::MakeWindow(buf.data(), uint64_t{count} * kBlockBytes, off, first, count);
      const int r = m_session->Read(w);
      // The window is stored before the result is looked at, so data that arrived in a failing
      // window is kept too.
      for (uint32_t b = 0; b < count; ++b) {
        out.Store(first + b, buf.data() + uint64_t{b} * kBlockBytes);
        // Store keeps nothing for a block of 0xFF, so a null here means the slot is still erased
        // and need not be filled again.
        dirty[b] = out.Block(first + b) != nullptr;
      }
      if (r != OP_OK) {
        Failure f;
        f.step = "read";
        f.reason =
            std::string("read of this socket ended with result ") + std::to_string(r) + " (" + ResultName(r) + ")";
        FailSocket(n, f);
        // An abort ends the operation for all sockets, while another failure ends only this
        // socket's read and the next one follows.
        if (r == OP_ABORTED) return r;
        break;
      }
    }
  }
  // A socket whose read failed is already on record. Returning its result would make Run fail the
  // remaining sockets as well.
  return OP_OK;
}

// A socket the module switched off without reporting a failure on it got no
// more of the job than one it failed.
void JobRun::FailSwitchedOff(const std::string& step) {
  // Must run after the step's reports have been recorded; a socket with a reported failure is
  // skipped and keeps that more precise cause.
  for (unsigned n = 1; n <= kSockets; ++n) {
    const SocketResult& s = m_result.sockets[n - 1];
    if (!s.populated || s.failed || m_rig->Host().SocketStateGet(static_cast<uint16_t>(n)) == SOCKET_ACTIVE) continue;
    Failure f;
    f.step = step;
    f.reason = "switched off by the module without a failure report";
    FailSocket(n, f);
  }
}

void JobRun::CollectBadBlocks() {
  StdNand* e = m_session->Engine();
  const uint8_t* table = e != nullptr ? e->m_PrimaryBadBlockInfo_p : nullptr;
  // Without a table, scanned stays false, which tells a part that was not scanned from one scanned
  // without bad blocks.
  if (table == nullptr) return;
  for (SocketResult& s : m_result.sockets) {
    if (!s.populated) continue;
    s.scanned = true;
    s.badBlocks.clear();
    // The table has one byte per block and one bit per DUT. With four sockets, 0x05 at block 12
    // adds block 12 to the lists of DUTs 0 and 2, which are sockets 4 and 2.
    for (uint32_t b = 0; b < e->m_DevBlocks; ++b)
      if (table[b] & (1u << s.dut)) s.badBlocks.push_back(b);
  }
}

// Does its work once; later calls return the same result without touching the rig.
const JobResult& JobRun::Run() {
  if (m_ran) return m_result;
  m_ran = true;
  SetUpRig();
  SetUpMaps();
  sim::SimHost& simHost = m_rig->Host();
  m_host.reset(new Host(simHost, *this));
  const JobSpec& desc = m_job.desc;
  {
    // The session lives only inside this block while m_session points at it, so the pointer has to
    // be cleared before the block ends.
    nanddrv::Session session(*m_host);
    m_session = &session;
    simHost.HostOpSet(MainHostOp());
    std::string why;
    bool started = false;
    // A start that fails without a host error still makes Step return true, so the outcome is
    // carried out of the lambda in `started`.
    Step("start", 0, [&] {
      started = session.Start(&why);
      return started ? 0 : 1;
    });
    if (!started) {
      m_result.toolError = "the module did not come up: " + why;
      // After a host error Step has already failed the sockets, and this call changes nothing for
      // them.
      FailRemaining("start", m_result.toolError);
    }
    bool go = started && Step("initialize", 0, [&] {
                session.Initialize();
                // Like the host, stream the image wherever the algorithm takes a stream.
                AlgImagePaging* paging = session.Paging();
                m_stream = paging != nullptr && paging->IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr);
                return OP_OK;
              });
    if (go && (desc.Has(Op::kProgram) || desc.Has(Op::kVerify))) {
      // The engine stops quietly at the scheme's last logical block; an
      // image that reaches past it would otherwise pass half-programmed.
      BadBlockMgr* scheme = Scheme();
      const uint32_t limit = scheme != nullptr ? scheme->NumBlocksProgGet() : 0;
      uint32_t lastSelected = 0;
      bool any = false;
      for (uint32_t b = 0; b < m_imageBlocks; ++b)
        if (ProgramSelected(b)) lastSelected = b, any = true;
      // Blocks count from 0, so with a limit of 1000 the last usable one is 999 and a selected
      // block 1000 stops the job. `any` keeps an image with no selected block from being judged by
      // the initial 0.
      if (any && lastSelected >= limit) {
        const std::string text = "the image reaches logical block " + std::to_string(lastSelected) +
                                 ", but the scheme programs only blocks 0 to " +
                                 (limit == 0 ? std::string("(none)") : std::to_string(limit - 1));
        m_result.notes.push_back(text);
        FailRemaining("initialize", text);
        go = false;
      }
    }
    bool powered = false;
    if (go) {
      // Set before the step, so power-down also follows a power-up that ended with a host error.
      powered = true;
      go = Step("power_up", 0, [&] {
        session.PowerUp();
        return OP_OK;
      });
      // Read as soon as power-up is over and before the operations, so the lists are there even if
      // the job stops early.
      CollectBadBlocks();
      FailSwitchedOff("power_up");
    }
    for (size_t i = 0; go && i < desc.ops.size() && AnyLeft(); ++i) {
      const Op op = desc.ops[i];
      const std::string name = OpName(op);
      switch (op) {
        case Op::kProgram: simHost.HostOpSet(HOST_OP_PROGRAM); break;
        case Op::kVerify: simHost.HostOpSet(HOST_OP_VERIFY); break;
        case Op::kRead: simHost.HostOpSet(HOST_OP_READ); break;
        // The host runs erase, blank check and identification under codes
        // of their own, none of the three the module compares.
        default: simHost.HostOpSet(HOST_OP_NONE); break;
      }
      // Kept outside the lambda because Step returns only whether a host error occurred, and the
      // checks below need the operation's own result.
      int result = OP_OK;
      // Comes right before the step, so the rows it notes are those the previous operation left
      // behind.
      ArmAbort(op);
      go = Step(name, ProgressTotal(op), [&] {
        switch (op) {
          case Op::kErase: result = session.Erase(); break;
          case Op::kBlankCheck: result = session.BlankCheck(); break;
          case Op::kProgram:
          case Op::kVerify: result = Windows(op); break;
          case Op::kRead: result = ReadSockets(); break;
          case Op::kIdCheck: result = session.IDCheck() ? OP_OK : 1; break;
        }
        return result;
      });
      // Checked only when the operation ended well; after a failure it may have stopped before
      // reaching the block. The tool error then keeps all sockets from passing.
      if (m_abortArmed && !m_abortFired && go && result == OP_OK)
        m_result.toolError = "the abort at block " + std::to_string(desc.abort.block) + " of " + name +
                             " never came: the operation worked on no such block";
      m_abortArmed = m_abortFired = false;
      // Comes before the remaining sockets are failed, so one the module switched off gets that
      // reason and not the operation's result.
      FailSwitchedOff(name);
      if (go && result != OP_OK) {
        FailRemaining(name, op == Op::kIdCheck ? std::string("identification failed")
                                               : "ended with result " + std::to_string(result) + " (" +
                                                     ResultName(result) + ") before this socket was done");
        go = false;
      }
    }
    // Runs however the operations ended, under the same host code that was set before the start.
    if (powered) {
      simHost.HostOpSet(MainHostOp());
      Step("power_down", 0, [&] {
        session.PowerDown();
        return OP_OK;
      });
    }
    // A module that came up is sent through destroy even after failures or a host error in an
    // earlier step.
    if (started) {
      bool acknowledged = false;
      Step("destroy", 0, [&] {
        acknowledged = session.Destroy();
        return acknowledged ? 0 : 1;
      });
      if (!acknowledged) m_result.toolError = "the module did not acknowledge signal 4";
    }
    m_session = nullptr;
  }

  // Worked out after destroy, because a missing acknowledgement still sets toolError, and that
  // denies the pass to sockets without a failure of their own.
  for (SocketResult& s : m_result.sockets) s.passed = s.populated && !s.failed && m_result.toolError.empty();
  if (m_programRan) FindUnprogrammed();

  // What the stand-ins saw of the module's conduct.
  const std::string faults = m_rig->Faults();
  // Turns the text into one note per line and drops blank lines. A last line without a newline is
  // taken as well.
  size_t start = 0;
  while (start < faults.size()) {
    const size_t nl = faults.find('\n', start);
    const std::string line = faults.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty()) m_result.notes.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Counted once the session is gone, so what is still allocated was left behind and not merely in
  // use.
  if (simHost.MemLiveCount() != 0)
    m_result.notes.push_back("module left " + std::to_string(simHost.MemLiveCount()) + " host memory block(s) (" +
                             std::to_string(simHost.MemLiveBytes()) + " bytes) allocated");
  // Notes added from here on do not alter the sockets' passed flags, so sockets can show as passed
  // while AllPassed returns false.
  for (const std::string& l : sim::kernel::Reset()) m_result.notes.push_back("kernel: " + l);
  return m_result;
}

}  // namespace nandjob
