// Test-facing control of the kernel stand-in (platform/kernel.h, and the
// interrupt mask of platform/cpu.h).
//
// Model:
// - Processes run on std::threads with one mailbox each. Processes made by
//   Create run their entry on a thread once Start is called. A test's own
//   thread becomes a process through ProcessScope, so it can send, receive
//   and be named as a sender (the host side of the handshake). A thread that
//   calls a kernel service without being a process is adopted as an
//   anonymous process named "anon".
// - Blocks: a process created by a started kernel process joins its
//   creator's block; one created from any other thread starts a new block.
//   KillBlock ends every process of the caller's block, the caller last.
// - Kill is cooperative: the victim unwinds at its next kernel call (a
//   blocked Receive is woken at once). A process that never calls the kernel
//   cannot be killed; Reset reports it.
// - Signal buffers are checked, never trusted: a double free, a free or
//   send by a non-owner, an access to a freed buffer and a send to an
//   unknown or ended process are recorded as violations and the call does
//   nothing further. Buffers still owned or queued at Reset are reported.
// - PtrToWord/WordToPtr use a handle table on every build, so a pointer
//   travels in a 32-bit word on 64-bit hosts and on the 32-bit target alike.
//   Word 0 is null.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel.h"

namespace sim {
namespace kernel {

using platform::kernel::ProcId;
using platform::kernel::Signal;
using platform::kernel::SigNo;

constexpr ProcId kNoProc = 0;

// Binds the calling thread to a new named process for the scope's lifetime
// (its own block). Signals still queued for it when the scope ends are
// freed and reported as leftovers.
class ProcessScope {
 public:
  explicit ProcessScope(const char* name);
  ~ProcessScope();
  ProcessScope(const ProcessScope&) = delete;
  ProcessScope& operator=(const ProcessScope&) = delete;
  ProcId Id() const { return m_id; }

 private:
  ProcId m_id;
  ProcId m_previous;
};

// Receive with a timeout for test helpers: null when nothing matching
// arrives in time.
Signal* ReceiveFor(const SigNo* selection, uint32_t timeoutMs);
// Convenience: receive one signal numbered `no` (timeout as above).
Signal* ReceiveNo(SigNo no, uint32_t timeoutMs = 5000);

struct ProcInfo {
  std::string name;
  uint32_t type = 0;
  uint32_t stack = 0;
  uint32_t priority = 0;
  uint32_t block = 0;
  bool started = false;
  bool ended = false;
  bool killed = false;    // ended by Kill/KillBlock
  bool external = false;  // a test thread (ProcessScope or adopted)
};

// Finds a live process by name (the newest of that name); kNoProc when none
// is running, so a caller never picks up an earlier run's ended process.
ProcId FindProcess(const char* name);
bool ProcInfoGet(ProcId pid, ProcInfo* out);
// Waits until the process has ended; false on timeout.
bool WaitEnded(ProcId pid, uint32_t timeoutMs = 5000);
// Signals queued in a process's mailbox (not yet received).
size_t QueuedCount(ProcId pid);
// Buffers allocated and not yet freed (owned or in transit).
size_t LiveSignalCount();

// Ownership and misuse reports, oldest first.
std::vector<std::string> Violations();
void ClearViolations();

// DelayMs calls in order.
struct Delay {
  ProcId pid;
  uint32_t ms;
};
std::vector<Delay> Delays();

// Debug output sink (DebugPrintf/DebugVPrintf), thread-safe.
std::string DebugOutput();
void DebugClear();
// Echo each debug write to stderr as well (also on when the environment
// variable NANDALG_DEBUG_ECHO is set).
void DebugEchoSet(bool on);

// Build stamp (platform/build.h): fixed texts for tests that compare lines
// carrying it, until BuildStampReset brings back this build's own. A text
// the module holds stays valid until the next BuildStampSet.
void BuildStampSet(const std::string& date, const std::string& time);
void BuildStampReset();

// Interrupt mask (CpuIrqDisable/CpuIrqRestore): maskings counted since the
// last Reset, current nesting depth, and restores that did not match a
// masking (a restore at depth 0).
uint32_t IrqMaskCount();
int IrqDepth();
uint32_t IrqUnbalancedCount();

// Ends every kernel process (cooperatively, waiting up to timeoutMs for
// each), joins their threads, and clears processes, buffers, handles,
// delays, violations, the debug sink and the interrupt counters. Returns
// the leftovers found: processes that had not ended by themselves, buffers
// never freed or never received, an unbalanced interrupt mask, and any
// violations not cleared. Not to be called from a kernel process.
std::vector<std::string> Reset(uint32_t timeoutMs = 5000);

}  // namespace kernel
}  // namespace sim
