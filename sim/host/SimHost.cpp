// Host firmware stand-in (see SimHost.h for the contracts).
#include "sim/host/SimHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/bus.h"
#include "sim/board/SimBoard.h"
#include "sim/board/board_map.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define SIMHOST_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SIMHOST_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// The arguments are still evaluated as void expressions, so both builds accept the same calls and
// warn about no unused variables.
#define SIMHOST_POISON(p, n) ((void)(p), (void)(n))
#define SIMHOST_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace sim {

namespace {

// Building a std::string from a null pointer is undefined, so messages about null arguments go
// through here.
std::string Str(const char* s) { return s ? std::string(s) : std::string("(null)"); }

// A 32-bit value needs at most 8 digits and the terminator, which fits the 12 bytes.
std::string Hex(uint32_t v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

// The switch has no default, so a compiler can warn when an enumerator is added. A value outside
// the enumeration, which a cast can produce, falls through to the last return.
bool KnownOp(AlgorithmTypes::DEV_OP_E op) {
  switch (op) {
    case AlgorithmTypes::ID_CHECK:
    case AlgorithmTypes::BLANK_CHECK:
    case AlgorithmTypes::ERASE:
    case AlgorithmTypes::PROGRAM:
    case AlgorithmTypes::VERIFY:
    case AlgorithmTypes::READ:
    case AlgorithmTypes::BAD_BLOCK_CHECK: return true;
    case AlgorithmTypes::NO_OP: return false;  // names no operation that could fail
  }
  return false;
}

// The block-RAM window the stream preloads into.
constexpr uint32_t kStreamRam = map::kFpgaBase + 0x18000u;

// How much freed host memory is held back from reuse.
constexpr size_t kQuarantineBlocks = 256;
// 16 MiB. QuarantineTrim applies this limit and the block limit together, and whichever is
// exceeded first evicts.
constexpr uint64_t kQuarantineBytes = 16u << 20;
// What fresh host memory (MemAlloc blocks, the work space) holds.
constexpr uint8_t kFreshByte = 0xA5;

}  // namespace

// The message is built from the members, because the parameters f and t have already been moved
// from when the body runs.
HostError::HostError(uint32_t c, uint16_t l, std::string f, std::string t)
    : code(c), line(l), file(std::move(f)), text(std::move(t)) {
  m_what = "host error " + std::to_string(code) + " at " + file + " line " + std::to_string(line);
  if (!text.empty()) m_what += ": " + text;
}

// Both sector maps start with every block selected, and the size text matches the empty image.
SimHost::SimHost() {
  m_maps[0].assign(m_sectorCount, 1);
  m_maps[1].assign(m_sectorCount, 1);
  m_imageSizeText = "0";
}

// Blocks still live were never poisoned and go straight to free. Limits of 0 and 0 make
// QuarantineTrim empty the whole queue.
SimHost::~SimHost() {
  for (auto& kv : m_memLive) std::free(kv.first);
  QuarantineTrim(0, 0);
}

// Evicts from the front, the oldest block first, until both limits hold. With a limit of 256
// blocks, the 257th pushes out one; a single block larger than the byte limit evicts everything,
// itself included. Callers hold m_mutex, except the destructor.
void SimHost::QuarantineTrim(size_t blocks, uint64_t bytes) {
  while (!m_memQuarantine.empty() && (m_memQuarantine.size() > blocks || m_memQuarantineBytes > bytes)) {
    const auto& q = m_memQuarantine.front();
    // The region must be unpoisoned before the allocator gets it back. A zero-byte block was
    // allocated and poisoned as one byte, hence the 1.
    SIMHOST_UNPOISON(q.first, q.second ? q.second : 1);
    std::free(q.first);
    // q refers into the queue, so its size is read before pop_front destroys the entry.
    m_memQuarantineBytes -= q.second;
    m_memQuarantine.pop_front();
  }
}

// Many callers already hold m_mutex when they log, which works because the mutex is recursive. A
// null text is stored as an empty string, so the log alone does not tell the two apart.
void SimHost::Record(const char* name, std::vector<uint64_t> args, const char* text) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  if (!m_callLog) return;
  m_calls.push_back(HostCall{name, std::move(args), text ? std::string(text) : std::string()});
}

void SimHost::Problem(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_problems.push_back(text);
}

// ---- set-up ----

void SimHost::SettingSet(const std::string& name, uint32_t value) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_settings[name] = Setting{false, value, std::string()};
}

void SimHost::SettingSet(const std::string& name, const std::string& text) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_settings[name] = Setting{true, 0, text};
}

void SimHost::SettingErase(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_settings.erase(name);
}

// Dropping the reader makes ImageCopy take its bytes from m_image. The cursor and preload position
// are reset because they referred to the previous image. Pointers that JobInfoStringGet gave out
// for the size text may dangle afterwards.
void SimHost::ImageSet(std::vector<uint8_t> image) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_source = nullptr;
  m_sourceSize = 0;
  m_image = std::move(image);
  m_imageSizeText = std::to_string(m_image.size());
  m_preload = kNoPreload;
  m_cursor = 0;
}

void SimHost::ImageSourceSet(uint64_t size, ImageReader read) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_image.clear();
  m_source = std::move(read);
  // An empty reader counts as an image of size 0, whatever size was passed.
  m_sourceSize = m_source ? size : 0;
  m_imageSizeText = std::to_string(m_sourceSize);
  m_preload = kNoPreload;
  m_cursor = 0;
}

// Always fills all of dst: what lies past the image end becomes 0xFF, like erased flash. With a
// 1000-byte image, offset 900 and 200 bytes, 100 bytes are copied and 100 are filled. It takes no
// lock itself, so callers hold m_mutex.
void SimHost::ImageCopy(uint64_t offset, uint8_t* dst, uint32_t bytes) const {
  const uint64_t size = ImageSize();
  // The minimum is taken in 64 bits before narrowing, and the compare comes first so that size -
  // offset cannot wrap.
  const uint32_t have = offset < size ? uint32_t(std::min<uint64_t>(bytes, size - offset)) : 0;
  if (have < bytes) std::memset(dst + have, 0xFF, bytes - have);
  // The reader is therefore never called for zero bytes or for an offset at or past the end.
  if (have == 0) return;
  if (m_source)
    m_source(offset, dst, have);
  else
    std::memcpy(dst, m_image.data() + offset, have);
}

void SimHost::ImageHeldSet(uint64_t bytes) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_held = bytes;
}

// ImageSet is reached only after the whole file was read, so a failure leaves the present image
// and stream position as they were.
bool SimHost::ImageLoadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return false;
  ImageSet(std::move(bytes));
  return true;
}

void SimHost::JobInfoStringSet(uint32_t id, const std::string& text) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_jobStrings[id] = text;
}

void SimHost::PinAvailableSet(uint32_t pin, bool available) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  if (available)
    m_pinsUnavailable.erase(pin);
  else
    m_pinsUnavailable.insert(pin);
}

void SimHost::SectorCountSet(uint32_t blocks) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_sectorCount = blocks;
  m_maps[0].assign(blocks, 1);
  m_maps[1].assign(blocks, 1);
  // Staged changes may name blocks beyond the new count, and SectorMapCommit indexes the maps
  // without a check, so they are dropped here.
  m_staged.clear();
}

void SimHost::SectorCallBoundSet(uint64_t calls) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  // The bound is relative to the calls made so far. After 50 calls, a bound of 100 sets the limit
  // to 150, and call 151 throws.
  m_sectorCallLimit = m_sectorCalls + calls;
}

void SimHost::VccHookSet(std::function<void(uint16_t, uint32_t)> hook) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_vccHook = std::move(hook);
}

void SimHost::PinLevelHookSet(std::function<void(uint32_t, uint32_t)> hook) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_pinHook = std::move(hook);
}

// ---- injection ----

void SimHost::AbortAfter(uint32_t calls) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_abortArmed = true;
  m_abortAfter = calls;
  // Restarting the count makes the threshold relative to this moment: AbortAfter(3) lets three
  // AbortCheck calls return 0, and the fourth and later ones return 1.
  m_abortCalls = 0;
}

void SimHost::AbortClear() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_abortArmed = false;
}

// Counts from this call on, and only the nth allocation fails; n = 0 matches none. The counter is
// shared with MemFailAfter, so arming either one restarts the count for both.
void SimHost::MemFailNth(uint32_t n) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_memCalls = 0;
  m_memFailNth = n;
}

void SimHost::MemFailAfter(uint32_t n) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_memCalls = 0;
  // A separate flag is needed because a threshold of 0 is meaningful: it makes every allocation
  // fail.
  m_memFailAfterArmed = true;
  m_memFailAfter = n;
}

void SimHost::MemFailClear() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_memFailNth = 0;
  m_memFailAfterArmed = false;
}

// Only the nth ImageBufGet after this call is cut to at most the given bytes; n = 0 turns the
// injection off.
void SimHost::ImageBufShortNth(uint32_t n, uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_imageCalls = 0;
  m_imageShortNth = n;
  m_imageShortBytes = bytes;
}

void SimHost::StreamStatusInject(uint32_t s0, uint32_t s1) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_statusInjected = true;
  m_status[0] = s0;
  m_status[1] = s1;
}

void SimHost::StreamSeekFailInject(bool on) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_seekFail = on;
}

void SimHost::StreamInjectClear() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_statusInjected = false;
  m_status[0] = 0;
  // The pair 0, 1 is what QUERY reports when nothing is injected.
  m_status[1] = 1;
  m_seekFail = false;
}

// ---- observation ----

std::vector<HostCall> SimHost::Calls() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_calls;
}

std::vector<HostCall> SimHost::Calls(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  std::vector<HostCall> out;
  for (const auto& c : m_calls)
    if (c.name == name) out.push_back(c);
  return out;
}

size_t SimHost::CallCount(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return size_t(std::count_if(m_calls.begin(), m_calls.end(), [&](const HostCall& c) { return c.name == name; }));
}

void SimHost::CallLogEnable(bool on) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_callLog = on;
}

void SimHost::CallsClear() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_calls.clear();
}

std::vector<std::string> SimHost::EventLog() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_events;
}

std::vector<MisCompareRecord> SimHost::MisCompares() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_miscompares;
}

std::vector<SectorChange> SimHost::SectorChanges() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_changes;
}

uint64_t SimHost::SectorCallCount() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_sectorCalls;
}

uint32_t SimHost::SectorCommitCount() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_commits;
}

std::vector<ThrownError> SimHost::Errors() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_errors;
}

std::vector<std::string> SimHost::Problems() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_problems;
}

size_t SimHost::MemLiveCount() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_memLive.size();
}

uint64_t SimHost::MemLiveBytes() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_memLiveBytes;
}

std::vector<std::string> SimHost::MemViolations() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_memViolations;
}

uint64_t SimHost::StreamCursor() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_cursor;
}

uint64_t SimHost::StreamPreloadPos() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_preload;
}

std::vector<uint64_t> SimHost::StreamEnds() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_streamEnds;
}

uint64_t SimHost::StreamBytesRead() const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  return m_streamRead;
}

// ---- ImageStream ----

uint32_t SimHost::StreamRead(uint8_t* dst, uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  uint32_t n = 0;
  // After a SEEK near the end the cursor can lie beyond the held bytes, so the compare must come
  // before the unsigned subtraction.
  if (m_cursor < HeldSize()) n = uint32_t(std::min<uint64_t>(bytes, HeldSize() - m_cursor));
  if (n && dst) ImageCopy(m_cursor, dst, n);
  // A null destination delivers nothing and leaves the cursor in place, so no image bytes are
  // skipped.
  if (!dst) n = 0;
  m_cursor += n;
  m_streamRead += n;
  return n;
}

// ---- FlashProgAPI: supplies, pins, delays ----

void SimHost::VccSet(uint16_t level, uint32_t lastCall) {
  Record("VccSet", {level, lastCall});
  // The hook is copied under the lock and called after its release. It can then take other locks
  // without an ordering problem, and replacing it through VccHookSet while it runs does not
  // destroy the callable being executed.
  std::function<void(uint16_t, uint32_t)> hook;
  {
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    hook = m_vccHook;
  }
  if (hook) hook(level, lastCall);
}

void SimHost::VppSet(uint16_t level, uint32_t lastCall) { Record("VppSet", {level, lastCall}); }
void SimHost::VihSet(uint16_t level, uint32_t lastCall) { Record("VihSet", {level, lastCall}); }

void SimHost::PinLevelSet(uint32_t pin, uint32_t level, uint32_t arg3, uint32_t arg4) {
  Record("PinLevelSet", {pin, level, arg3, arg4});
  std::function<void(uint32_t, uint32_t)> hook;
  {
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    hook = m_pinHook;
  }
  // The hook sees only pin and level; the last two arguments appear in the call log alone. As in
  // VccSet, it runs on a copy outside the lock.
  if (hook) hook(pin, level);
}

uint32_t SimHost::AbortCheck() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("AbortCheck", {});
  // Calls are counted even when no abort is armed; AbortAfter sets the count back to 0, so earlier
  // ones do not matter.
  ++m_abortCalls;
  return (m_abortArmed && m_abortCalls > m_abortAfter) ? 1u : 0u;
}

void SimHost::PinConfigSet(uint32_t pin, uint32_t kind, uint32_t idleLevel) {
  Record("PinConfigSet", {pin, kind, idleLevel});
}

void SimHost::DelayUs(uint32_t us) { Record("DelayUs", {us}); }
void SimHost::DelayMs(uint32_t ms) { Record("DelayMs", {ms}); }

void SimHost::PinGroupSet(uint32_t group, uint32_t pin0, uint32_t pin1, uint32_t pin2, uint32_t pin3) {
  Record("PinGroupSet", {group, pin0, pin1, pin2, pin3});
}

bool SimHost::PinAvailableGet(uint32_t pin) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("PinAvailableGet", {pin});
  // The set holds exceptions only, so a pin nobody mentioned is available.
  return m_pinsUnavailable.count(pin) == 0;
}

void SimHost::BusTimingSet(uint32_t timing) { Record("BusTimingSet", {timing}); }
void SimHost::ReadPhaseSet(uint32_t v) { Record("ReadPhaseSet", {v}); }
void SimHost::BBScanStateSet(uint32_t v) { Record("BBScanStateSet", {v}); }
void SimHost::PowerUpDoneSet(uint32_t v) { Record("PowerUpDoneSet", {v}); }

// ---- addresses ----

FlashProgAPI::BusAddr SimHost::DevBaseAddrGet() {
  Record("DevBaseAddrGet", {});
  return map::kDevBase;
}

FlashProgAPI::BusAddr SimHost::GangSktBaseAddrGet() {
  Record("GangSktBaseAddrGet", {});
  return map::kGangPort;
}

FlashProgAPI::BusAddr SimHost::CompareValueRegGet() {
  Record("CompareValueRegGet", {});
  return map::kCompareValue;
}

FlashProgAPI::BusAddr SimHost::CompareMaskRegGet() {
  Record("CompareMaskRegGet", {});
  return map::kCompareMask;
}

FlashProgAPI::BusAddr SimHost::SingleSktBaseAddrGet() {
  Record("SingleSktBaseAddrGet", {});
  return map::kSingleSktPort;
}

// Translates a register id to its address on the simulated board. An id without a case leaves the
// switch, is noted as a problem and yields 0.
FlashProgAPI::BusAddr SimHost::HWRegGet(HW_REG_E reg) {
  Record("HWRegGet", {reg});
  switch (reg) {
    case HWREG_DUT0_WDATA:
    case HWREG_DUT1_WDATA:
    case HWREG_DUT2_WDATA:
    // The index is the distance from the first id, so the four ids must stay consecutive and in
    // DUT order. DUT 2 gives index 2 and address 0xFA400060 + 4 = 0xFA400064.
    case HWREG_DUT3_WDATA: return map::DutWData(unsigned(reg) - HWREG_DUT0_WDATA);
    case HWREG_NAND_CTRL: return map::kNandCtrl;
    case HWREG_MODE: return map::kMode;
    case HWREG_DUT_CTRL: return map::kDutCtrl;
    case HWREG_DUT_DATA_SEL: return map::kDutDataSel;
    case HWREG_OSC_CTRL: return map::kOscCtrl;
    case HWREG_LEGACY_CFG: return map::kLegacyCfg;
    case HWREG_FPGA_VER: return map::kFpgaVer;
    case HWREG_DUT0_RDATA:
    case HWREG_DUT1_RDATA:
    case HWREG_DUT2_RDATA:
    case HWREG_DUT3_RDATA: return map::DutRData(unsigned(reg) - HWREG_DUT0_RDATA);
    case HWREG_OSC_FREQ: return map::kOscFreq;
    case HWREG_ADDR_CFG: return map::kAddrCfg;
  }
  Problem("HWRegGet: unknown register id " + std::to_string(uint32_t(reg)));
  return 0;
}

uint32_t SimHost::HWFeatureGet(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("HWFeatureGet", {id});
  if (id != HWFEATURE_BYTE_SWAP) {
    Problem("HWFeatureGet: unknown feature id " + std::to_string(id));
    return 0;
  }
  // A known feature that was never set reads as 0 and is not a problem, unlike an unknown id.
  auto it = m_features.find(id);
  return it != m_features.end() ? it->second : 0;
}

// ---- job ----

const char* SimHost::JobInfoStringGet(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("JobInfoStringGet", {id});
  // This id is answered before the string table is searched, so a text stored under it by
  // JobInfoStringSet has no effect.
  if (id == JOBINFO_IMAGE_SIZE) return m_imageSizeText.c_str();
  auto it = m_jobStrings.find(id);
  if (it != m_jobStrings.end()) return it->second.c_str();
  // JOBINFO_TEXT19 may be absent without a note; any other id without text is recorded, and both
  // get an empty string.
  if (id != JOBINFO_TEXT19) Problem("JobInfoStringGet: no text for id " + std::to_string(id));
  return "";
}

const JOB_INFO* SimHost::JobInfoGet() {
  Record("JobInfoGet", {});
  return &m_jobInfo;
}

uint32_t SimHost::JobTypeGet() {
  Record("JobTypeGet", {});
  return m_jobType;
}

bool SimHost::SFValueGet(const char* name, uint32_t* value) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("SFValueGet", {}, name);
  // The check must precede the lookup, since a null name cannot be turned into the map's
  // std::string key.
  if (!name || !value) {
    Problem("SFValueGet: null argument for " + Str(name));
    return false;
  }
  auto it = m_settings.find(name);
  // A setting stored as text counts as absent here, just as SFStringGet ignores numeric ones. In
  // both cases the output is left untouched, so a default the caller put there survives.
  if (it == m_settings.end() || it->second.isText) return false;
  *value = it->second.value;
  return true;
}

bool SimHost::SFStringGet(const char* name, const char** text) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("SFStringGet", {}, name);
  if (!name || !text) {
    Problem("SFStringGet: null argument for " + Str(name));
    return false;
  }
  // The pointer handed out below refers to the stored setting, so SettingSet or SettingErase for
  // the same name can invalidate it.
  auto it = m_settings.find(name);
  if (it == m_settings.end() || !it->second.isText) return false;
  *text = it->second.text.c_str();
  return true;
}

void SimHost::EventLogPost(const char* text) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("EventLogPost", {}, text);
  if (!text) Problem("EventLogPost: null text");
  // A null text is still posted, as an empty entry, so the number of events matches the number of
  // calls.
  m_events.push_back(text ? text : "");
}

// The error is logged before anything is thrown, so Errors() has it even if the exception is
// swallowed. With m_throwReturns set, control goes back to the caller.
void SimHost::ErrorThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
  {
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    Record("ErrorThrow", {code, line}, text);
    m_errors.push_back(ThrownError{code, line, file ? file : "", text ? text : ""});
    if (m_throwReturns) return;
  }
  throw HostError(code, line, file ? file : "", text ? text : "");
}

// ---- failures and sockets ----

uint32_t SimHost::MisCompareReport(DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t data) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("MisCompareReport", {op, dutMask, address, data});
  // Bits 4-7 flag state-machine timeouts of DUTs 0-3.
  const uint8_t named = uint8_t((dutMask | (dutMask >> 4)) & 0xF);
  // The low and high halves are folded into one DUT set: a mask of 0x21, a failure of DUT 0 and a
  // timeout of DUT 1, gives 0x3.
  if (!KnownOp(op))
    Problem("MisCompareReport: unknown operation " + std::to_string(uint32_t(op)) + " at address " +
            std::to_string(address));
  if (named == 0) {
    Problem("MisCompareReport: empty DUT mask (operation " + std::to_string(uint32_t(op)) + ", address " +
            std::to_string(address) + ")");
  } else if (SimBoard::Current() != nullptr) {
    // Bits 12-15 of DUT_CTRL are the active DUTs, so inverting them gives those already off:
    // 0xB000 gives 0x4, DUT 2. The check is skipped when no board is installed, because the read
    // would return 0 and every DUT would look off.
    const uint8_t off = uint8_t(~(platform::BusRead16(map::kDutCtrl) >> 12) & 0xF);
    if (named & off)
      Problem("MisCompareReport: DUT mask 0x" + Hex(dutMask) + " names socket(s) already off (operation " +
              std::to_string(uint32_t(op)) + ", address " + std::to_string(address) + ")");
  }
  uint32_t answer = 1;
  switch (m_policy) {
    case MisComparePolicy::kContinue: answer = 1; break;
    case MisComparePolicy::kStop: answer = 0; break;
    case MisComparePolicy::kSwitchOffFailed: {
      uint16_t ctrl = platform::BusRead16(map::kDutCtrl);
      // Uses the folded mask, so a timed-out DUT is switched off as well. With DUT_CTRL 0xF000 and
      // mask 0x20, named is 0x2, bit 13 is cleared and 0xD000 is written. Bits outside 12-15 are
      // kept.
      ctrl = uint16_t(ctrl & ~(uint16_t(named) << 12));
      platform::BusWrite16(map::kDutCtrl, ctrl);
      // The job goes on while at least one DUT remains active. With no board the register reads 0,
      // so the answer is 0.
      answer = (ctrl >> 12) & 0xF ? 1u : 0u;
      break;
    }
  }
  // Recorded after the policy ran, because the entry includes the answer; dutMask is stored
  // unfolded, so timeouts stay distinguishable.
  m_miscompares.push_back(MisCompareRecord{uint32_t(op), dutMask, address, data, answer});
  return answer;
}

void SimHost::SocketStateSet(uint32_t state, uint16_t socket) {
  Record("SocketStateSet", {state, socket});
  if (socket < 1 || socket > 4) {
    Problem("SocketStateSet: socket " + std::to_string(socket) + " outside 1-4");
    return;
  }
  if (state != SOCKET_OFF && state != SOCKET_ACTIVE) {
    Problem("SocketStateSet: unknown state " + std::to_string(state));
    return;
  }
  // Sockets are numbered opposite to the DUT bits: socket 1 is bit 15 (0x8000, DUT 3) and socket 4
  // is bit 12 (0x1000, DUT 0). SocketStateGet must use the same mapping.
  const uint16_t bit = uint16_t(1u << (12 + (4 - socket)));
  uint16_t ctrl = platform::BusRead16(map::kDutCtrl);
  // Read-modify-write, so the other sockets and the read-DUT selection in the same register keep
  // their values.
  ctrl = state == SOCKET_ACTIVE ? uint16_t(ctrl | bit) : uint16_t(ctrl & ~bit);
  platform::BusWrite16(map::kDutCtrl, ctrl);
}

uint32_t SimHost::SocketStateGet(uint16_t socket) {
  Record("SocketStateGet", {socket});
  // A socket number out of range is reported as off, and the register is not read.
  if (socket < 1 || socket > 4) {
    Problem("SocketStateGet: socket " + std::to_string(socket) + " outside 1-4");
    return SOCKET_OFF;
  }
  const uint16_t bit = uint16_t(1u << (12 + (4 - socket)));
  return (platform::BusRead16(map::kDutCtrl) & bit) ? SOCKET_ACTIVE : SOCKET_OFF;
}

// ---- sector maps ----

void SimHost::SectorCallTick(const char* name) {
  // The limit itself is still allowed: with a limit of 150, call 150 returns and call 151 goes on
  // to throw.
  if (++m_sectorCalls <= m_sectorCallLimit) return;
  const std::string text = std::string(name) + ": sector-map call " + std::to_string(m_sectorCalls) +
                           " passes the bound (a loop over blocks that nothing bounded?)";
  // Once: later calls during the unwinding are not counted again.
  m_sectorCallLimit = ~0ull;
  // Raising the limit first matters because a destructor that touches the sector map during
  // unwinding would otherwise throw a second exception and end the process. The limit stays raised
  // until SectorCallBoundSet sets a new one.
  Problem(text);
  // Thrown directly and not through ErrorThrow, so m_throwReturns cannot suppress it and let the
  // loop continue. It shows up in Problems(), not in Errors().
  throw HostError(kSectorBoundErrorCode, 0, "SimHost", text);
}

bool SimHost::SectorSelectedGet(uint32_t map, uint32_t block) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("SectorSelectedGet", {map, block});
  SectorCallTick("SectorSelectedGet");
  if (map > 1 || block >= m_sectorCount) {
    Problem("SectorSelectedGet: map " + std::to_string(map) + " block " + std::to_string(block) + " out of range");
    return false;
  }
  // Reads the committed map: a change made by SectorSelectSet is not visible here until
  // SectorMapCommit.
  return m_maps[map][block] != 0;
}

void SimHost::SectorSelectSet(uint32_t map, uint32_t block, uint32_t select) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("SectorSelectSet", {map, block, select});
  SectorCallTick("SectorSelectSet");
  if (map > 1 || block >= m_sectorCount) {
    Problem("SectorSelectSet: map " + std::to_string(map) + " block " + std::to_string(block) + " out of range");
    return;
  }
  // Two lists with different lifetimes: the staged one is consumed by the next commit, while the
  // other keeps the history for SectorChanges(), with the select value as passed.
  m_staged.push_back(SectorChange{map, block, select});
  m_changes.push_back(SectorChange{map, block, select});
}

void SimHost::SectorMapCommit() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("SectorMapCommit", {});
  // Changes apply in call order, so the last one for a block wins: select 1 then 0 leaves it
  // deselected. The indexes need no check because SectorSelectSet refused bad ones and
  // SectorCountSet drops staged entries when the maps are resized.
  for (const auto& c : m_staged) m_maps[c.map][c.block] = c.select ? 1 : 0;
  m_staged.clear();
  ++m_commits;
}

// ---- memory ----

void* SimHost::MemAlloc(uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("MemAlloc", {bytes});
  ++m_memCalls;
  // MemFailNth(3) fails the third call alone; MemFailAfter(3) fails the fourth and all later ones.
  if ((m_memFailNth && m_memCalls == m_memFailNth) || (m_memFailAfterArmed && m_memCalls > m_memFailAfter))
    return nullptr;
  // Only live blocks count towards the capacity; MemFree subtracts a block even though the
  // quarantine still holds it. With a capacity of 1000 and 900 live, a request for 100 succeeds
  // and one for 101 fails.
  if (m_memCapacity != kNoMemLimit && m_memLiveBytes + bytes > m_memCapacity) return nullptr;
  // malloc(0) may return null, which the caller would take for a failure, so at least one byte is
  // requested.
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) return nullptr;
  // Fresh host memory is not zeroed; a pattern shows reads before writes.
  std::memset(p, kFreshByte, bytes);
  m_memLive[p] = bytes;
  m_memLiveBytes += bytes;
  // malloc may hand out an address that left the quarantine earlier; it is live again and no
  // longer counts as freed.
  m_memFreed.erase(p);
  return p;
}

// Bad frees are recorded and never passed to the allocator, so a test can continue and inspect
// MemViolations(). Good ones go to the quarantine, which delays reuse of the address so that stale
// pointers and double frees stay recognisable.
void SimHost::MemFree(void* p) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("MemFree", {});
  if (!p) {
    m_memViolations.push_back("MemFree of null");
    return;
  }
  auto it = m_memLive.find(p);
  if (it == m_memLive.end()) {
    // A freed address stays in m_memFreed until MemAlloc returns it again, which is what separates
    // a double free from a foreign pointer.
    m_memViolations.push_back(m_memFreed.count(p) ? "MemFree of a block freed before"
                                                  : "MemFree of memory MemAlloc did not give");
    return;
  }
  const uint32_t bytes = it->second;
  m_memLive.erase(it);
  m_memLiveBytes -= bytes;
  m_memFreed.insert(p);
  // The fill must come before the poisoning, since writing to a poisoned region would itself be
  // reported. Without the sanitizer, the pattern is what a stale read sees.
  std::memset(p, 0xDD, bytes);
  SIMHOST_POISON(p, bytes ? bytes : 1);
  m_memQuarantine.emplace_back(p, bytes);
  m_memQuarantineBytes += bytes;
  // Runs after the block was queued, so a block too large for the limit is released at once.
  QuarantineTrim(kQuarantineBlocks, kQuarantineBytes);
}

uint32_t SimHost::WorkBufGet(void** buffer) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("WorkBufGet", {});
  if (!buffer) {
    Problem("WorkBufGet: null argument");
    return 0;
  }
  // The buffer is created on first use and refilled only when its size differs, so contents
  // persist from one call to the next.
  if (m_workBuf.size() != m_workBytes) m_workBuf.assign(m_workBytes, kFreshByte);
  *buffer = m_workBytes != 0 ? m_workBuf.data() : nullptr;
  return m_workBytes;
}

void SimHost::WorkSpaceSet(uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_workBytes = bytes;
  // Swapping with an empty vector releases the storage, which clear() would not do. The size is
  // then 0, so the next WorkBufGet fills a fresh buffer even if the size is unchanged; pointers
  // from earlier calls are invalid.
  std::vector<uint8_t>().swap(m_workBuf);
}

void SimHost::HWFeatureSet(uint32_t id, uint32_t value) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_features[id] = value;
}

void SimHost::MemCapacitySet(uint64_t bytes) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_memCapacity = bytes;
}

// ---- image ----

uint32_t SimHost::ImageBufGet(uint32_t offset, void** dst, uint32_t length) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  Record("ImageBufGet", {offset, length});
  // Incremented before the argument check, so a call with a null destination also counts towards
  // the injected short read.
  ++m_imageCalls;
  if (!dst || !*dst) {
    Problem("ImageBufGet: null destination");
    return 0;
  }
  uint32_t n = 0;
  // Limited by the full image size, whereas StreamRead and SEEK go by HeldSize().
  if (offset < ImageSize()) n = uint32_t(std::min<uint64_t>(length, ImageSize() - offset));
  if (m_imageShortNth && m_imageCalls == m_imageShortNth) n = std::min(n, m_imageShortBytes);
  ImageCopy(offset, static_cast<uint8_t*>(*dst), n);
  return n;
}

// ---- image stream ----

bool SimHost::MassStorageCtl(uint32_t command, uint32_t status[2], uint64_t* position, uint64_t* aux) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  // Logs the position as passed in, before QUERY overwrites it; a null pointer is logged as 0.
  Record("MassStorageCtl", {command, position ? *position : 0});
  switch (command) {
    case MSCTL_QUERY:
      if (!status || !position) {
        Problem("MassStorageCtl QUERY: null argument");
        return false;
      }
      status[0] = m_status[0];
      status[1] = m_status[1];
      *position = m_preload;
      if (aux) *aux = 0;
      return true;
    // Loads the first bytes from the position into the board's block RAM and sets the cursor
    // behind them, so that StreamRead continues where the preload ends.
    case MSCTL_SEEK: {
      if (!position) {
        Problem("MassStorageCtl SEEK: null position");
        return false;
      }
      const uint64_t p = *position;
      // Refused before anything changes, so the old preload, the cursor and the block RAM stay
      // valid. A position exactly at the end is accepted and preloads nothing but 0xFF.
      if (m_seekFail || p > HeldSize()) return false;
      uint8_t pre[kPreloadBytes];
      std::memset(pre, 0xFF, sizeof pre);
      const uint64_t avail = std::min<uint64_t>(kPreloadBytes, HeldSize() - p);
      ImageCopy(p, pre, uint32_t(avail));
      // The full block is always copied, so bytes of an earlier preload cannot remain behind a
      // short tail.
      platform::BusCopyToBoard(kStreamRam, pre, sizeof pre);
      m_preload = p;
      m_cursor = p + kPreloadBytes;
      return true;
    }
    case MSCTL_END:
      // Ends without a position are logged as kNoPreload, so the list has one entry per END
      // command. The cursor is not moved; only the preload position is forgotten, and the next
      // QUERY reports that.
      m_streamEnds.push_back(position ? *position : kNoPreload);
      m_preload = kNoPreload;
      return true;
    default: Problem("MassStorageCtl: unknown command " + std::to_string(command)); return false;
  }
}

}  // namespace sim
