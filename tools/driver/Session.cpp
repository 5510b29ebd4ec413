/*
 * Runs the module's processes from the calling thread and talks to them by signals. Start creates
 * the main process, waits for lm_alg_main to appear, sends it the host's address and keeps the
 * object address from the reply; the operations are then plain calls on that object. Destroy asks
 * lm_alg_main to delete the object, so it has to come before Stop, which kills that process. The
 * signal exchanges share Reply and one timeout.
 */
#include "tools/driver/Session.h"

#include <chrono>
#include <thread>

#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "frame/lm_alg.h"
#include "sim/kernel/SimKernel.h"

namespace k = platform::kernel;

namespace nanddrv {

namespace {

constexpr k::SigNo kSigProgApi = 3;
constexpr k::SigNo kSigDestroy = 4;
// The load module's main process as its configuration block declares it.
constexpr const char* kMainName = "6204195Q";
constexpr uint32_t kMainStack = 0x1000;
constexpr uint32_t kMainPriority = 20;

void ResetLoadState() { LM_Phapi::LoadStateRestore(); }

}  // namespace

Session::Session(FlashProgAPI& host, const SessionOptions& options) : m_host(host), m_options(options) {}

// The object goes first, while lm_alg_main still runs to answer signal 4. After a Start that
// failed midway there is no object, and Stop alone ends what was created.
Session::~Session() {
  if (m_algo != nullptr) Destroy();
  Stop();
}

// Polls every 2 ms and counts the sleeps instead of reading a clock, so the default 10000 ms means
// up to 5000 looks and can last somewhat longer.
bool Session::WaitForProcess(const char* name, k::ProcId* pid) {
  for (uint32_t t = 0; t < m_options.replyTimeoutMs; t += 2) {
    *pid = sim::kernel::FindProcess(name);
    if (*pid != sim::kernel::kNoProc) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool Session::Reply(k::SigNo no, uint32_t* size, uint32_t* word1) {
  // A selection list starts with its length: one number follows.
  const k::SigNo sel[] = {1, no};
  k::Signal* s = sim::kernel::ReceiveFor(sel, m_options.replyTimeoutMs);
  if (s == nullptr) return false;
  *size = k::Size(&s);
  *word1 = *size >= 8 ? k::WordGet(&s, 1) : 0;
  // Word 1 takes up bytes 4 to 7, so it is read only from a signal of 8 bytes or more and is 0
  // otherwise. Both values are copied out before the signal is freed.
  k::Free(&s);
  return true;
}

// A failure past the first check leaves m_mainPid set and the processes in place, so another Start
// is refused until Stop has run.
bool Session::Start(std::string* why) {
  auto fail = [why](const char* text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (m_mainPid != 0) return fail("session already started");
  if (m_options.freshLoad) ResetLoadState();
  m_hostProc.reset(new sim::kernel::ProcessScope(m_options.hostProcessName));

  m_mainPid = k::Create(kMainName, lm_main, k::PROC_PRIORITIZED, kMainStack, kMainPriority);
  k::Start(m_mainPid);
  if (!WaitForProcess("lm_alg_main", &m_algPid)) return fail("lm_alg_main did not start");

  k::Signal* req = k::Alloc(8, kSigProgApi);
  k::WordSet(&req, 1, k::PtrToWord(&m_host));
  k::Send(&req, m_algPid);
  uint32_t size = 0, word1 = 0;
  if (!Reply(kSigProgApi, &size, &word1)) return fail("no reply to signal 3 (algorithm not created?)");
  if (size != 8 || word1 == 0) return fail("malformed reply to signal 3");
  m_algo = static_cast<QZAlgorithm*>(k::WordToPtr(word1));
  return true;
}

// The casts give null for an object of another class or when none is held. The operations below
// use the result directly, so they need a started session and an object of the matching class.
FlashAlg* Session::Flash() const { return dynamic_cast<FlashAlg*>(m_algo); }
AlgImagePaging* Session::Paging() const { return dynamic_cast<AlgImagePaging*>(m_algo); }
StdNand* Session::Engine() const { return dynamic_cast<StdNand*>(m_algo); }

void Session::Initialize() { m_algo->Initialize(); }
void Session::PowerUp() { m_algo->PowerUp(); }
bool Session::IDCheck() { return Flash()->IDCheck(); }
int Session::BlankCheck() { return Flash()->BlankCheck(); }
int Session::Erase() { return Flash()->Erase(); }
int Session::Program(ImagePageInfo& window) { return Paging()->Program(window); }
int Session::Verify(ImagePageInfo& window) { return Paging()->Verify(window); }
int Session::Read(ImagePageInfo& window) { return Paging()->Read(window); }
int Session::Protect() { return Flash()->Protect(); }
void Session::PowerDown() { m_algo->PowerDown(); }

bool Session::Destroy() {
  if (m_algPid == 0) return false;
  // Cleared before the request goes out, so Started() is false and the destructor sends no second
  // signal 4 even when no acknowledgement comes.
  m_algo = nullptr;
  k::Signal* req = k::Alloc(4, kSigDestroy);
  k::Send(&req, m_algPid);
  uint32_t size = 0, word1 = 0;
  return Reply(kSigDestroy, &size, &word1) && size == 4;
}

void Session::Stop() {
  if (m_mainPid == 0) return;
  if (m_algPid != 0) k::Kill(m_algPid);
  sim::kernel::WaitEnded(m_mainPid, m_options.replyTimeoutMs);
  m_mainPid = m_algPid = 0;
  // The calling thread keeps its host process until the wait is over. A second Stop returns at
  // once because m_mainPid is 0 by then.
  m_hostProc.reset();
}

ImagePageInfo MakeWindow(uint8_t* data, uint64_t bytes, uint64_t imageOffset, uint32_t firstBlock, uint32_t blocks) {
  ImagePageInfo w{};
  w.beg_data_p = data;
  // The end pointer is inclusive: 4096 bytes end at data + 4095. An empty window ends at data
  // itself, so the pointers alone look like those of a one-byte window.
  w.end_data_p = bytes != 0 ? data + (bytes - 1) : data;
  w.beg_addr = static_cast<uint32_t>(imageOffset);
  w.beg_addr_hi = static_cast<uint32_t>(imageOffset >> 32);
  w.beg_sector = firstBlock;
  w.num_sectors = blocks;
  w.host_flag1 = 1;
  w.host_flag2 = 1;
  w.host_flag3 = 1;
  w.xfer_mode = ImagePageInfo::XFER_MODE_BUFFER;
  w.stream_pos = ImagePageInfo::STREAM_POS_NONE;
  return w;
}

}  // namespace nanddrv
