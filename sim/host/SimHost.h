// Host firmware stand-in: the programming API object the module receives in
// signal 3, with every call recorded for tests.
//
// Contracts worth knowing:
// - Settings are looked up by display name. A setting holds a number or a
//   text; SFValueGet finds numbers only, SFStringGet texts only. Absent (or
//   the other kind): false, destination untouched. Texts stay valid until
//   the setting is changed or removed.
// - Sector maps (0 erase, 1 program), one entry per block, all selected by
//   default. SectorSelectSet only stages a change; SectorSelectedGet sees
//   the committed maps, and SectorMapCommit applies the staged changes in
//   order. A missing commit is therefore visible to tests.
// - Socket state lives in the board's DUT_CTRL register (bits 12-15, DUT
//   i = socket 4 - i): SocketStateSet/Get go through the platform bus, so a
//   bus target must be installed when they are called.
// - MisCompareReport policies: kSwitchOffFailed (default) switches the failed
//   sockets off and answers nonzero while any socket is still active;
//   kContinue always answers 1; kStop always answers 0. The mask's bits 4-7
//   (state-machine timeouts) count as failures of DUTs 0-3 too.
// - Image stream (MassStorageCtl + ImageStream):
//     QUERY: status {0,1} (injectable), *position = the image position whose
//       first 8,192 bytes sit preloaded at block-RAM offset 0, or
//       kNoPreload when nothing is preloaded (which forces a seek); *aux = 0.
//     SEEK(*position = p): false when p lies beyond the image the host holds
//       (ImageHeldSet) or a failure is injected; else bytes p..p+8191 (0xFF
//       past the image's end) are
//       copied to FPGA base + 0x18000, the stream cursor becomes p + 8192
//       and the preload is valid until the next SEEK or END.
//     END(*position = p): recorded; invalidates the preload.
//   StreamRead serves the board's load strobes from the cursor.
// - Work space (WorkBufGet): WorkSpaceSet bytes (default kWorkBufBytes),
//   allocated at the first WorkBufGet after the size was set and then kept
//   for the job; its bytes are not zeroed (0xA5, like fresh MemAlloc blocks).
//   Size 0: no work space (a null buffer, 0 bytes).
// - HWFeatureGet answers what HWFeatureSet gave for id 8 (HWFEATURE_BYTE_SWAP,
//   default 0: the programmer does not swap 16-bit data); any other id is a
//   problem and answers 0.
// - MemAlloc returns null (recorded as a call, not a problem) when the block
//   would take the live blocks past MemCapacitySet's limit (default none).
// - MemFree fills the block with 0xDD and keeps it from reuse for a while
//   (unreadable under ASan), so a second free is always recognised.
// - ErrorThrow records the error and throws sim::HostError.
// - Bad arguments (unknown register id, socket out of 1-4, null pointers,
//   foreign MemFree ...) are recorded in Problems() and answered with a
//   neutral value; they never crash.
#pragma once
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FlashProgAPI.h"
#include "sim/board/image_stream.h"

namespace sim {

// Thrown by SimHost::ErrorThrow: the host error that ends the host's call.
class HostError : public std::exception {
 public:
  HostError(uint32_t code, uint16_t line, std::string file, std::string text);
  const char* what() const noexcept override { return m_what.c_str(); }
  uint32_t code;
  uint16_t line;
  std::string file;
  std::string text;

 private:
  std::string m_what;
};

// One recorded host call: its name, numeric arguments in order, and the text
// argument (setting name, event text ...) if it has one.
struct HostCall {
  std::string name;
  std::vector<uint64_t> args;
  std::string text;
};

struct MisCompareRecord {
  uint32_t op;  // AlgorithmTypes::DEV_OP_E
  uint8_t mask;
  uint32_t address;
  uint16_t data;
  uint32_t answer;
};

struct SectorChange {
  uint32_t map;
  uint32_t block;
  uint32_t select;
};

struct ThrownError {
  uint32_t code;
  uint16_t line;
  std::string file;
  std::string text;
};

class SimHost : public FlashProgAPI, public ImageStream {
 public:
  static constexpr uint32_t kBlocks = 4096;
  static constexpr uint32_t kPageBytes = 2112;
  static constexpr uint32_t kPreloadBytes = 8192;
  static constexpr uint32_t kWorkBufBytes = 0x10000;
  static constexpr uint64_t kNoPreload = ~0ull;
  static constexpr uint64_t kNoMemLimit = ~0ull;

  enum class MisComparePolicy { kSwitchOffFailed, kContinue, kStop };

  SimHost();
  ~SimHost() override;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // ---- set-up ----
  void SettingSet(const std::string& name, uint32_t value);
  void SettingSet(const std::string& name, const std::string& text);
  void SettingErase(const std::string& name);
  void ImageSet(std::vector<uint8_t> image);
  bool ImageLoadFile(const std::string& path);  // false: unreadable
  // An image of `size` bytes read through `read(offset, dst, bytes)` (which
  // fills all `bytes`) instead of held whole: for images too large to hold.
  // It serves ImageBufGet, the stream and JobInfoStringGet(18) until the
  // next ImageSet or ImageSourceSet (a null `read` drops it).
  using ImageReader = std::function<void(uint64_t offset, uint8_t* dst, uint32_t bytes)>;
  void ImageSourceSet(uint64_t size, ImageReader read);
  // The host holds `bytes` of image (the part's whole image on the
  // programmer): the stream serves them, erased past the image's own size.
  // ImageBufGet and JobInfoStringGet(18) keep to the image's size. Kept over
  // ImageSet and ImageSourceSet; 0 (default): the image's size.
  void ImageHeldSet(uint64_t bytes);
  const std::vector<uint8_t>& Image() const { return m_image; }
  void JobInfoStringSet(uint32_t id, const std::string& text);  // 18 is derived
  void HostOpSet(uint32_t op) { m_jobInfo.host_op = op; }       // HOST_OP_E
  void JobTypeSet(uint32_t type) { m_jobType = type; }
  void MisComparePolicySet(MisComparePolicy p) { m_policy = p; }
  // ErrorThrow records the error and returns instead of throwing HostError,
  // as a host that does not end the call would.
  void ErrorThrowReturnsSet(bool on) { m_throwReturns = on; }
  void PinAvailableSet(uint32_t pin, bool available);
  // Blocks per sector map (default 4096); resets both maps to all selected.
  void SectorCountSet(uint32_t blocks);
  // Sector-map calls (SectorSelectSet, SectorSelectedGet) allowed from now;
  // the next one is a problem and ends the host's call with a host error, so
  // that a loop over blocks that no check bounded ends instead of running
  // towards 2^32 blocks. A count, not a time: the same on every machine.
  void SectorCallBoundSet(uint64_t calls);
  static constexpr uint64_t kSectorCallBound = uint64_t{1} << 20;
  static constexpr uint32_t kSectorBoundErrorCode = 0xB0;
  // The work space's size in bytes; a new size drops the old space, the
  // next WorkBufGet allocates the new one.
  void WorkSpaceSet(uint32_t bytes);
  uint32_t WorkSpaceSize() const { return m_workBytes; }
  void HWFeatureSet(uint32_t id, uint32_t value);
  // Bytes MemAlloc may have live at once (kNoMemLimit: no limit).
  void MemCapacitySet(uint64_t bytes);

  // Hooks the rig uses to power the parts and route pins.
  void VccHookSet(std::function<void(uint16_t level, uint32_t lastCall)> hook);
  void PinLevelHookSet(std::function<void(uint32_t pin, uint32_t level)> hook);

  // ---- injection ----
  // AbortCheck answers nonzero from call n + 1 on (counted from now).
  void AbortAfter(uint32_t calls);
  void AbortClear();
  // The nth MemAlloc from now (1-based) returns null.
  void MemFailNth(uint32_t n);
  // Every MemAlloc after the next n returns null.
  void MemFailAfter(uint32_t n);
  void MemFailClear();
  // The nth ImageBufGet from now (1-based) copies at most `bytes`.
  void ImageBufShortNth(uint32_t n, uint32_t bytes);
  // QUERY answers this status instead of {0,1}.
  void StreamStatusInject(uint32_t s0, uint32_t s1);
  // SEEK answers false.
  void StreamSeekFailInject(bool on);
  void StreamInjectClear();

  // ---- observation ----
  std::vector<HostCall> Calls() const;
  std::vector<HostCall> Calls(const std::string& name) const;
  size_t CallCount(const std::string& name) const;
  void CallsClear();
  // The call log can be switched off for long jobs (default on); the other
  // records (events, reports, errors, sector changes ...) are always kept.
  void CallLogEnable(bool on);
  std::vector<std::string> EventLog() const;
  std::vector<MisCompareRecord> MisCompares() const;
  std::vector<SectorChange> SectorChanges() const;  // as staged, in order
  uint32_t SectorCommitCount() const;
  uint64_t SectorCallCount() const;  // since construction
  std::vector<ThrownError> Errors() const;
  std::vector<std::string> Problems() const;
  // MemAlloc blocks not freed, and bad frees (double or foreign) so far.
  size_t MemLiveCount() const;
  uint64_t MemLiveBytes() const;
  std::vector<std::string> MemViolations() const;
  // Stream state.
  uint64_t StreamCursor() const;
  uint64_t StreamPreloadPos() const;  // kNoPreload when invalid
  std::vector<uint64_t> StreamEnds() const;
  uint64_t StreamBytesRead() const;

  // ---- ImageStream ----
  uint32_t StreamRead(uint8_t* dst, uint32_t bytes) override;

  // ---- FlashProgAPI ----
  void VccSet(uint16_t level, uint32_t lastCall) override;
  void VppSet(uint16_t level, uint32_t lastCall) override;
  void VihSet(uint16_t level, uint32_t lastCall) override;
  void PinLevelSet(uint32_t pin, uint32_t level, uint32_t arg3, uint32_t arg4) override;
  uint32_t AbortCheck() override;
  void PinConfigSet(uint32_t pin, uint32_t kind, uint32_t idleLevel) override;
  void DelayUs(uint32_t us) override;
  void DelayMs(uint32_t ms) override;
  BusAddr DevBaseAddrGet() override;
  BusAddr GangSktBaseAddrGet() override;
  BusAddr CompareValueRegGet() override;
  BusAddr CompareMaskRegGet() override;
  const char* JobInfoStringGet(uint32_t id) override;
  uint32_t HWFeatureGet(uint32_t id) override;
  BusAddr SingleSktBaseAddrGet() override;
  void PinGroupSet(uint32_t group, uint32_t pin0, uint32_t pin1, uint32_t pin2, uint32_t pin3) override;
  uint32_t MisCompareReport(DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t data) override;
  bool SectorSelectedGet(uint32_t map, uint32_t block) override;
  void SectorSelectSet(uint32_t map, uint32_t block, uint32_t select) override;
  void BusTimingSet(uint32_t timing) override;
  void* MemAlloc(uint32_t bytes) override;
  void MemFree(void* p) override;
  bool SFValueGet(const char* name, uint32_t* value) override;
  bool SFStringGet(const char* name, const char** text) override;
  void EventLogPost(const char* text) override;
  bool PinAvailableGet(uint32_t pin) override;
  void ErrorThrow(uint32_t code, uint16_t line, const char* file, const char* text) override;
  void SocketStateSet(uint32_t state, uint16_t socket) override;
  const JOB_INFO* JobInfoGet() override;
  uint32_t SocketStateGet(uint16_t socket) override;
  uint32_t WorkBufGet(void** buffer) override;
  uint32_t ImageBufGet(uint32_t offset, void** dst, uint32_t length) override;
  void ReadPhaseSet(uint32_t v) override;
  void BBScanStateSet(uint32_t v) override;
  void PowerUpDoneSet(uint32_t v) override;
  BusAddr HWRegGet(HW_REG_E reg) override;
  void SectorMapCommit() override;
  uint32_t JobTypeGet() override;
  bool MassStorageCtl(uint32_t command, uint32_t status[2], uint64_t* position, uint64_t* aux) override;

 private:
  struct Setting {
    bool isText;
    uint32_t value;
    std::string text;
  };

  void Record(const char* name, std::vector<uint64_t> args, const char* text = nullptr);
  uint64_t ImageSize() const { return m_source ? m_sourceSize : m_image.size(); }
  uint64_t HeldSize() const { return m_held > ImageSize() ? m_held : ImageSize(); }
  void ImageCopy(uint64_t offset, uint8_t* dst, uint32_t bytes) const;
  void Problem(const std::string& text);

  mutable std::recursive_mutex m_mutex;
  std::vector<HostCall> m_calls;
  bool m_callLog = true;
  std::vector<std::string> m_events;
  std::vector<MisCompareRecord> m_miscompares;
  std::vector<ThrownError> m_errors;
  std::vector<std::string> m_problems;

  std::map<std::string, Setting> m_settings;
  std::map<uint32_t, std::string> m_jobStrings;
  std::string m_imageSizeText;
  std::vector<uint8_t> m_image;
  ImageReader m_source;
  uint64_t m_sourceSize = 0;
  uint64_t m_held = 0;
  JOB_INFO m_jobInfo{};
  uint32_t m_jobType = 1;
  MisComparePolicy m_policy = MisComparePolicy::kSwitchOffFailed;
  bool m_throwReturns = false;
  std::set<uint32_t> m_pinsUnavailable;

  uint32_t m_sectorCount = kBlocks;
  std::vector<uint8_t> m_maps[2];
  std::vector<SectorChange> m_staged;
  std::vector<SectorChange> m_changes;
  uint32_t m_commits = 0;
  uint64_t m_sectorCalls = 0;
  uint64_t m_sectorCallLimit = kSectorCallBound;
  void SectorCallTick(const char* name);

  std::function<void(uint16_t, uint32_t)> m_vccHook;
  std::function<void(uint32_t, uint32_t)> m_pinHook;

  uint32_t m_abortCalls = 0;
  bool m_abortArmed = false;
  uint32_t m_abortAfter = 0;

  std::map<void*, uint32_t> m_memLive;
  std::set<void*> m_memFreed;
  // Freed blocks are held back a while, so that the next MemAlloc cannot
  // hand out the same address and turn a second free into a silent free of
  // the new block.
  std::deque<std::pair<void*, uint32_t>> m_memQuarantine;
  uint64_t m_memQuarantineBytes = 0;
  void QuarantineTrim(size_t blocks, uint64_t bytes);
  std::vector<std::string> m_memViolations;
  uint32_t m_memCalls = 0;
  uint32_t m_memFailNth = 0;  // 0: off
  bool m_memFailAfterArmed = false;
  uint32_t m_memFailAfter = 0;

  uint32_t m_imageCalls = 0;
  uint32_t m_imageShortNth = 0;  // 0: off
  uint32_t m_imageShortBytes = 0;

  uint32_t m_workBytes = kWorkBufBytes;
  std::vector<uint8_t> m_workBuf;  // empty until asked for
  std::map<uint32_t, uint32_t> m_features;
  uint64_t m_memCapacity = kNoMemLimit;
  uint64_t m_memLiveBytes = 0;

  uint64_t m_cursor = 0;
  uint64_t m_preload = kNoPreload;
  std::vector<uint64_t> m_streamEnds;
  uint64_t m_streamRead = 0;
  bool m_statusInjected = false;
  uint32_t m_status[2] = {0, 1};
  bool m_seekFail = false;
};

}  // namespace sim
