// Kernel stand-in: processes on threads, per-process mailboxes, checked
// signal buffers, a debug sink and the interrupt-mask counter.
#include "sim/kernel/SimKernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/cpu.h"
#include "platform/kernel.h"

namespace platform {
namespace kernel {

struct Signal {
  enum State { kOwned, kQueued, kFreed };
  State state = kOwned;
  ProcId owner = 0;
  ProcId sender = 0;
  std::vector<uint8_t> data;
};

}  // namespace kernel
}  // namespace platform

namespace sim {
namespace kernel {
namespace {

using platform::kernel::ProcEntry;

// Thrown inside a killed process to unwind its thread. Not a std::exception,
// so module code catching those does not swallow it.
struct KillUnwind {};

constexpr uint32_t kHandleBase = 0x1000;

// External processes run on a test's own thread and leave `entry` and `thread` empty; only Create
// and Start fill them in. The record is shared: the table holds one reference and RunProcess
// another, so a thread still running after Reset has emptied the table keeps a valid record.
struct Proc {
  ProcId id = 0;
  ProcInfo info;
  ProcEntry entry = nullptr;
  bool killRequested = false;
  std::deque<Signal*> queue;
  std::vector<ProcId> attachers;
  std::thread thread;
};

// `mu` guards everything here except `debug` and `debugEcho`, which belong to `debugMu`. No
// function holds both locks at once, so there is no lock order to keep.
struct State {
  std::mutex mu;
  std::condition_variable cv;  // any mailbox change, process end or kill
  std::map<ProcId, std::shared_ptr<Proc>> procs;
  // Reset does not wind this back, so an id kept from before a Reset finds no process instead of a
  // newer one that happens to share its number.
  ProcId nextId = 1;
  uint32_t nextBlock = 1;
  std::set<Signal*> signals;  // every buffer since the last Reset, freed ones too
  std::vector<std::string> violations;
  std::vector<std::string> leftovers;  // found while running, reported by Reset
  std::vector<Delay> delays;
  std::vector<void*> handles;
  std::map<void*, uint32_t> handleOf;
  std::mutex debugMu;
  std::string debug;
  bool debugEcho = std::getenv("NANDALG_DEBUG_ECHO") != nullptr;
};

// Never destroyed: threads left running at exit must not meet a dead state.
State& S() {
  static State* s = new State;
  return *s;
}

// These counters are atomics outside `mu`, so masking and restoring interrupts never waits for the
// kernel lock.
std::atomic<int> g_irqDepth{0};
std::atomic<uint32_t> g_irqMasks{0};
std::atomic<uint32_t> g_irqUnbalanced{0};

// This can name a process that no longer exists, because Reset clears it only for the thread that
// calls it. Use CurrentLocked, which checks the table, wherever a valid process is needed.
thread_local ProcId t_current = kNoProc;

// The number is the first four bytes, high byte first: 00 00 01 02 reads as 258. It is taken from
// the buffer each time, so a write to word 0 changes what a receiver's selection matches.
uint32_t SigNoOf(const Signal* s) {
  if (s->data.size() < 4) return 0;
  return (uint32_t(s->data[0]) << 24) | (uint32_t(s->data[1]) << 16) | (uint32_t(s->data[2]) << 8) | s->data[3];
}

// Functions ending in Locked expect the caller to hold `S().mu`. The mutex is not recursive, so
// they must not call the public functions, which lock it themselves.
std::string NameLocked(ProcId pid) {
  auto it = S().procs.find(pid);
  if (it == S().procs.end()) return "pid " + std::to_string(pid);
  return "'" + it->second->info.name + "'";
}

void ViolationLocked(const std::string& text) { S().violations.push_back(text); }

ProcId NewProcLocked(const std::string& name, bool external, uint32_t block) {
  auto p = std::make_shared<Proc>();
  p->id = S().nextId++;
  p->info.name = name;
  p->info.block = block;
  p->info.external = external;
  // An external process counts as started from the beginning, since its thread already runs. A
  // kill request therefore sets its flag instead of ending it on the spot.
  p->info.started = external;
  S().procs[p->id] = p;
  return p->id;
}

// The caller's process; a thread that is none is adopted.
ProcId CurrentLocked() {
  // Both tests are needed: after a Reset the thread may still carry the id of a removed process.
  // It is then adopted again under a new id and in a block of its own.
  if (t_current != kNoProc && S().procs.count(t_current)) return t_current;
  t_current = NewProcLocked("anon", true, S().nextBlock++);
  return t_current;
}

Proc* ProcLocked(ProcId pid) {
  auto it = S().procs.find(pid);
  return it == S().procs.end() ? nullptr : it->second.get();
}

// `size` must be at least 4, because the number is written without a check; Alloc raises smaller
// sizes first. The owner is also entered as sender, so Sender on a fresh buffer gives the
// allocating process.
Signal* NewSignalLocked(uint32_t size, SigNo no, ProcId owner) {
  auto* s = new Signal;
  s->owner = owner;
  s->sender = owner;
  s->data.assign(size, 0);
  s->data[0] = uint8_t(no >> 24);
  s->data[1] = uint8_t(no >> 16);
  s->data[2] = uint8_t(no >> 8);
  s->data[3] = uint8_t(no);
  S().signals.insert(s);
  return s;
}

// Delivers a kernel-made signal (252) into a live mailbox.
void DeliverLocked(Signal* s, ProcId from, Proc* to) {
  // In transit a buffer has no owner; ReceiveImpl sets the new one. Nothing is woken here, so
  // whoever delivers must notify `cv` afterwards, as Send, Attach and EndLocked do.
  s->state = Signal::kQueued;
  s->sender = from;
  s->owner = kNoProc;
  to->queue.push_back(s);
}

void EndLocked(Proc* p, bool killed) {
  // The first end wins: a later call changes neither the `killed` flag nor the reports.
  if (p->info.ended) return;
  p->info.ended = true;
  p->info.killed = killed;
  for (Signal* s : p->queue) {
    S().leftovers.push_back("signal " + std::to_string(SigNoOf(s)) + " from " + NameLocked(s->sender) +
                            " still queued when '" + p->info.name + "' ended");
    s->state = Signal::kFreed;
  }
  p->queue.clear();
  // The list is not checked for duplicates, so a process that attached twice gets two notices. The
  // ended process is entered as sender, which tells the receiver who has gone. Attachers that have
  // ended themselves are skipped.
  for (ProcId a : p->attachers) {
    Proc* to = ProcLocked(a);
    if (!to || to->info.ended) continue;
    DeliverLocked(NewSignalLocked(4, platform::kernel::kSigAttachedEnded, kNoProc), p->id, to);
  }
  p->attachers.clear();
  S().cv.notify_all();
}

// A kill request takes effect at the victim's next kernel call.
void CheckKilledLocked(std::unique_lock<std::mutex>& lk, Proc* me) {
  // The exception leaves with the lock released. RunProcess catches it and takes the lock again to
  // end the process, so locals in the process's own code are destroyed without the kernel lock
  // held.
  if (me && me->killRequested) {
    lk.unlock();
    throw KillUnwind{};
  }
}

// Checks a buffer the caller is about to use; false (with a violation) when
// it may not.
bool UsableLocked(Signal* const* sig, const char* what, bool needOwner) {
  if (!sig || !*sig) {
    ViolationLocked(std::string(what) + ": null signal pointer");
    return false;
  }
  Signal* s = *sig;
  // Membership is tested by address before anything is read through the pointer, so a stray
  // pointer yields a violation and not a wild read.
  if (!S().signals.count(s)) {
    ViolationLocked(std::string(what) + ": not a signal buffer");
    return false;
  }
  // This can be detected because freed buffers stay allocated and in the set until Reset.
  if (s->state == Signal::kFreed) {
    ViolationLocked(std::string(what) + ": signal " + std::to_string(SigNoOf(s)) + " already freed");
    return false;
  }
  if (s->state == Signal::kQueued) {
    ViolationLocked(std::string(what) + ": signal " + std::to_string(SigNoOf(s)) + " is in transit");
    return false;
  }
  if (needOwner) {
    ProcId me = CurrentLocked();
    if (s->owner != me) {
      ViolationLocked(std::string(what) + ": signal " + std::to_string(SigNoOf(s)) + " owned by " +
                      NameLocked(s->owner) + ", used by " + NameLocked(me));
      return false;
    }
  }
  return true;
}

// `sel[0]` is the count and the numbers follow it: {2, 10, 20} accepts 10 or 20. A null selection
// or a count of 0 accepts any signal.
bool Selected(const Signal* s, const SigNo* sel) {
  if (!sel || sel[0] == 0) return true;
  const uint32_t no = SigNoOf(s);
  for (uint32_t i = 1; i <= sel[0]; ++i)
    if (sel[i] == no) return true;
  return false;
}

// Blocking selective receive; timeoutMs < 0 waits for ever.
Signal* ReceiveImpl(const SigNo* sel, long timeoutMs) {
  std::unique_lock<std::mutex> lk(S().mu);
  const ProcId me = CurrentLocked();
  // The deadline is fixed once, so wake-ups meant for other processes do not lengthen the wait. It
  // goes unused when the timeout is negative.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // Looked up afresh on each round, because waiting releases the lock and Reset may remove the
    // record meanwhile; a pointer kept across the wait could dangle.
    Proc* p = ProcLocked(me);
    if (!p) return nullptr;  // wiped by Reset meanwhile
    // Tested before the mailbox, so a killed process receives nothing more even if a matching
    // signal is queued. EndLocked reports what is left.
    CheckKilledLocked(lk, p);
    // Takes the oldest match and leaves the others in order: with 5, 7, 5 queued and {1, 7}
    // selected, 7 is taken and 5, 5 remain.
    auto it = std::find_if(p->queue.begin(), p->queue.end(), [sel](const Signal* s) { return Selected(s, sel); });
    if (it != p->queue.end()) {
      Signal* s = *it;
      p->queue.erase(it);
      s->state = Signal::kOwned;
      s->owner = me;
      return s;
    }
    if (timeoutMs < 0) {
      // All processes share one condition variable, so a wake-up may concern another mailbox; the
      // loop simply looks again. This is also why senders use notify_all: notify_one could wake
      // the wrong thread.
      S().cv.wait(lk);
    } else if (S().cv.wait_until(lk, deadline) == std::cv_status::timeout) {
      // One last look: the signal may have arrived with the timeout.
      p = ProcLocked(me);
      if (!p) return nullptr;
      // A match found here is not taken here. The loop goes round with the lock still held,
      // repeats the kill check and removes the signal at the usual place.
      it = std::find_if(p->queue.begin(), p->queue.end(), [sel](const Signal* s) { return Selected(s, sel); });
      if (it == p->queue.end()) return nullptr;
    }
  }
}

// Body of each process thread. The entry runs without the kernel lock, and there are three ways
// out: a normal return, a kill, or a stray exception, which is recorded as a violation instead of
// terminating the program.
void RunProcess(std::shared_ptr<Proc> p) {
  t_current = p->id;
  bool killed = false;
  try {
    if (p->entry) p->entry();
  } catch (const KillUnwind&) {
    killed = true;
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> lk(S().mu);
    // Recorded before EndLocked marks the end, so a test that waits for the end already finds the
    // violation.
    ViolationLocked("process '" + p->info.name + "' ended by an exception: " + e.what());
  } catch (...) {
    std::lock_guard<std::mutex> lk(S().mu);
    ViolationLocked("process '" + p->info.name + "' ended by an unknown exception");
  }
  std::lock_guard<std::mutex> lk(S().mu);
  EndLocked(p.get(), killed);
  t_current = kNoProc;
}

void RequestKillLocked(Proc* p) {
  if (p->info.ended) return;
  // A process that was never started has no thread that could unwind, so it is ended here
  // directly. A running one gets the flag and a wake-up in case it is blocked in Receive.
  if (!p->info.started) {
    EndLocked(p, true);
    return;
  }
  p->killRequested = true;
  S().cv.notify_all();
}

}  // namespace

// ---- ProcessScope ----

ProcessScope::ProcessScope(const char* name) {
  std::lock_guard<std::mutex> lk(S().mu);
  // Remembering the previous process lets scopes nest: when an inner scope closes, the thread is
  // the outer process again.
  m_previous = t_current;
  m_id = NewProcLocked(name ? name : "", true, S().nextBlock++);
  t_current = m_id;
}

ProcessScope::~ProcessScope() {
  std::lock_guard<std::mutex> lk(S().mu);
  // The record may be gone if Reset ran inside the scope; then there is nothing to end.
  if (Proc* p = ProcLocked(m_id)) EndLocked(p, false);
  t_current = m_previous;
}

// ---- test helpers ----

Signal* ReceiveFor(const SigNo* selection, uint32_t timeoutMs) { return ReceiveImpl(selection, long(timeoutMs)); }

Signal* ReceiveNo(SigNo no, uint32_t timeoutMs) {
  const SigNo sel[2] = {1, no};
  return ReceiveImpl(sel, long(timeoutMs));
}

ProcId FindProcess(const char* name) {
  std::lock_guard<std::mutex> lk(S().mu);
  ProcId found = kNoProc;
  // Ids only rise and the map is walked in id order, so the last match is the newest process.
  for (auto& kv : S().procs)
    if (name && !kv.second->info.ended && kv.second->info.name == name) found = kv.first;
  return found;
}

bool ProcInfoGet(ProcId pid, ProcInfo* out) {
  std::lock_guard<std::mutex> lk(S().mu);
  Proc* p = ProcLocked(pid);
  if (!p || !out) return false;
  *out = p->info;
  return true;
}

bool WaitEnded(ProcId pid, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lk(S().mu);
  return S().cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [pid] {
    Proc* p = ProcLocked(pid);
    // An unknown id counts as ended, including one whose record Reset has removed.
    return !p || p->info.ended;
  });
}

size_t QueuedCount(ProcId pid) {
  std::lock_guard<std::mutex> lk(S().mu);
  Proc* p = ProcLocked(pid);
  return p ? p->queue.size() : 0;
}

size_t LiveSignalCount() {
  std::lock_guard<std::mutex> lk(S().mu);
  return size_t(std::count_if(S().signals.begin(), S().signals.end(),
                              [](const Signal* s) { return s->state != Signal::kFreed; }));
}

std::vector<std::string> Violations() {
  std::lock_guard<std::mutex> lk(S().mu);
  return S().violations;
}

void ClearViolations() {
  std::lock_guard<std::mutex> lk(S().mu);
  S().violations.clear();
}

std::vector<Delay> Delays() {
  std::lock_guard<std::mutex> lk(S().mu);
  return S().delays;
}

std::string DebugOutput() {
  std::lock_guard<std::mutex> lk(S().debugMu);
  return S().debug;
}

void DebugClear() {
  std::lock_guard<std::mutex> lk(S().debugMu);
  S().debug.clear();
}

void DebugEchoSet(bool on) {
  std::lock_guard<std::mutex> lk(S().debugMu);
  S().debugEcho = on;
}

uint32_t IrqMaskCount() { return g_irqMasks.load(); }
int IrqDepth() { return g_irqDepth.load(); }
uint32_t IrqUnbalancedCount() { return g_irqUnbalanced.load(); }

// Works in phases that each take the lock anew: ask every running process to end, wait for them,
// build the report and empty the state, then join the threads and delete the buffers.
std::vector<std::string> Reset(uint32_t timeoutMs) {
  std::vector<std::string> report;
  std::vector<std::shared_ptr<Proc>> running;
  {
    std::lock_guard<std::mutex> lk(S().mu);
    if (t_current != kNoProc) {
      Proc* me = ProcLocked(t_current);
      // A kernel process would have to wait for its own thread to end, so the call is refused and
      // nothing is cleared.
      if (me && !me->info.external) {
        ViolationLocked("Reset called from kernel process '" + me->info.name + "'");
        return {"Reset called from a kernel process"};
      }
    }
    for (auto& kv : S().procs) {
      Proc* p = kv.second.get();
      // Processes never started and external ones have no thread to end here; they just disappear
      // with the table.
      if (p->info.started && !p->info.ended && !p->info.external) {
        report.push_back("process '" + p->info.name + "' still running at reset");
        running.push_back(kv.second);
        // Every process is asked before any is waited for, so they unwind side by side.
        RequestKillLocked(p);
      }
    }
  }
  bool stuck = false;
  {
    std::unique_lock<std::mutex> lk(S().mu);
    for (auto& p : running) {
      // The timeout applies to each process in turn: with 5000 ms, three that never end take about
      // 15 s.
      if (!S().cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&p] { return p->info.ended; })) {
        report.push_back("process '" + p->info.name + "' did not end (no kernel call); thread detached");
        stuck = true;
      }
    }
  }
  std::map<ProcId, std::shared_ptr<Proc>> procs;
  std::set<Signal*> signals;
  {
    std::lock_guard<std::mutex> lk(S().mu);
    State& s = S();
    for (const auto& l : s.leftovers) report.push_back(l);
    // This must come before the tables are swapped out, because NameLocked still looks up the
    // owners and senders in them.
    for (Signal* sig : s.signals) {
      if (sig->state == Signal::kOwned)
        report.push_back("signal " + std::to_string(SigNoOf(sig)) + " owned by " + NameLocked(sig->owner) +
                         " never freed");
      else if (sig->state == Signal::kQueued)
        report.push_back("signal " + std::to_string(SigNoOf(sig)) + " from " + NameLocked(sig->sender) +
                         " never received");
    }
    for (const auto& v : s.violations) report.push_back("violation: " + v);
    if (g_irqDepth.load() != 0) report.push_back("interrupts still masked at reset");
    if (g_irqUnbalanced.load() != 0) report.push_back("unbalanced interrupt restores");
    // Moving the tables into locals lets the joins and deletes below run without the kernel lock.
    // A thread that arrives from now on finds no record of itself.
    procs.swap(s.procs);
    signals.swap(s.signals);
    s.leftovers.clear();
    s.violations.clear();
    s.delays.clear();
    s.handles.clear();
    s.handleOf.clear();
    t_current = kNoProc;
  }
  for (auto& kv : procs) {
    // Destroying a joinable std::thread terminates the program, so each one is joined or detached
    // before `procs` goes out of scope.
    if (!kv.second->thread.joinable()) continue;
    if (kv.second->info.ended)
      kv.second->thread.join();
    else
      kv.second->thread.detach();
  }
  // A detached thread may still hold buffers; leak them rather than free
  // memory it could touch.
  if (!stuck)
    for (Signal* sig : signals) delete sig;
  {
    std::lock_guard<std::mutex> lk(S().debugMu);
    S().debug.clear();
  }
  g_irqDepth = 0;
  g_irqMasks = 0;
  g_irqUnbalanced = 0;
  return report;
}

}  // namespace kernel
}  // namespace sim

// ---- platform::kernel ----

namespace platform {
namespace kernel {

using sim::kernel::S;

Signal* Alloc(uint32_t size, SigNo no) {
  std::lock_guard<std::mutex> lk(S().mu);
  if (size < 4) {
    sim::kernel::ViolationLocked("Alloc of " + std::to_string(size) + " bytes for signal " + std::to_string(no) +
                                 " (below 4)");
    // The caller still gets a working buffer, just large enough for the signal number.
    size = 4;
  }
  return sim::kernel::NewSignalLocked(size, no, sim::kernel::CurrentLocked());
}

// Once the ownership check has passed, the caller's pointer is cleared in every case. If the
// receiver is unknown or has ended, the buffer counts as freed. If the check fails, pointer and
// buffer stay as they were.
void Send(Signal** sig, ProcId to) {
  std::lock_guard<std::mutex> lk(S().mu);
  if (!sim::kernel::UsableLocked(sig, "Send", true)) return;
  Signal* s = *sig;
  const ProcId me = sim::kernel::CurrentLocked();
  sim::kernel::Proc* dest = sim::kernel::ProcLocked(to);
  *sig = nullptr;
  if (!dest || dest->info.ended) {
    sim::kernel::ViolationLocked("Send of signal " + std::to_string(sim::kernel::SigNoOf(s)) + " to " +
                                 (dest ? "ended process " : "unknown process ") + sim::kernel::NameLocked(to));
    s->state = Signal::kFreed;
    return;
  }
  sim::kernel::DeliverLocked(s, me, dest);
  S().cv.notify_all();
}

Signal* Receive(const SigNo* selection) { return sim::kernel::ReceiveImpl(selection, -1); }

ProcId Sender(Signal** sig) {
  std::lock_guard<std::mutex> lk(S().mu);
  if (!sim::kernel::UsableLocked(sig, "Sender", true)) return sim::kernel::kNoProc;
  return (*sig)->sender;
}

// Only marks the buffer; Reset releases the memory. A second pointer to the same buffer is thus
// caught by UsableLocked instead of reaching released memory.
void Free(Signal** sig) {
  std::lock_guard<std::mutex> lk(S().mu);
  if (!sim::kernel::UsableLocked(sig, "Free", true)) return;
  (*sig)->state = Signal::kFreed;
  *sig = nullptr;
}

uint32_t Size(Signal* const* sig) {
  std::lock_guard<std::mutex> lk(S().mu);
  if (!sim::kernel::UsableLocked(sig, "Size", true)) return 0;
  return uint32_t((*sig)->data.size());
}

uint8_t* Data(Signal** sig) {
  std::lock_guard<std::mutex> lk(S().mu);
  // The returned pointer is used after the lock is dropped. It stays valid because `data` is sized
  // once, in NewSignalLocked, and not resized later.
  if (!sim::kernel::UsableLocked(sig, "Data", true)) {
    // Freed buffers keep their bytes until Reset, so handing them out stays
    // memory-safe; the violation is on record.
    if (sig && *sig && S().signals.count(*sig)) return (*sig)->data.data();
    return nullptr;
  }
  return (*sig)->data.data();
}

uint32_t WordGet(Signal* const* sig, uint32_t index) {
  std::lock_guard<std::mutex> lk(S().mu);
  if (!sim::kernel::UsableLocked(sig, "WordGet", true)) return 0;
  const auto& d = (*sig)->data;
  // Computed in 64 bits, since index 0x3FFFFFFF would wrap to 0 in 32 bits and pass. In a 10-byte
  // buffer word 1 ends at 8 and is accepted, while word 2 would end at 12 and is refused.
  if (uint64_t(index) * 4 + 4 > d.size()) {
    sim::kernel::ViolationLocked("WordGet: word " + std::to_string(index) + " beyond a " + std::to_string(d.size()) +
                                 "-byte signal");
    return 0;
  }
  const uint8_t* b = &d[size_t(index) * 4];
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

void WordSet(Signal** sig, uint32_t index, uint32_t value) {
  std::lock_guard<std::mutex> lk(S().mu);
  if (!sim::kernel::UsableLocked(sig, "WordSet", true)) return;
  auto& d = (*sig)->data;
  if (uint64_t(index) * 4 + 4 > d.size()) {
    sim::kernel::ViolationLocked("WordSet: word " + std::to_string(index) + " beyond a " + std::to_string(d.size()) +
                                 "-byte signal");
    return;
  }
  // Same byte order as SigNoOf, so setting word 0 renumbers the signal.
  uint8_t* b = &d[size_t(index) * 4];
  b[0] = uint8_t(value >> 24);
  b[1] = uint8_t(value >> 16);
  b[2] = uint8_t(value >> 8);
  b[3] = uint8_t(value);
}

uint32_t PtrToWord(void* p) {
  if (!p) return 0;
  std::lock_guard<std::mutex> lk(S().mu);
  auto it = S().handleOf.find(p);
  // A pointer keeps its word until Reset, so converting it repeatedly does not grow the table. The
  // first pointer gets 0x1000, the next new one 0x1001.
  if (it != S().handleOf.end()) return it->second;
  const uint32_t w = sim::kernel::kHandleBase + uint32_t(S().handles.size());
  S().handles.push_back(p);
  S().handleOf[p] = w;
  return w;
}

void* WordToPtr(uint32_t w) {
  if (w == 0) return nullptr;
  std::lock_guard<std::mutex> lk(S().mu);
  // The lower bound is tested first so that the subtraction cannot wrap. With two handles 0x1001
  // is valid and 0x1002 is not.
  if (w < sim::kernel::kHandleBase || w - sim::kernel::kHandleBase >= S().handles.size()) {
    sim::kernel::ViolationLocked("WordToPtr: 0x" + [w] {
      char b[16];
      std::snprintf(b, sizeof b, "%X", w);
      return std::string(b);
    }() + " is no pointer handle");
    return nullptr;
  }
  return S().handles[w - sim::kernel::kHandleBase];
}

ProcId Create(const char* name, ProcEntry entry, ProcType type, uint32_t stack, uint32_t priority) {
  std::lock_guard<std::mutex> lk(S().mu);
  // A process made by a running kernel process shares its block.
  uint32_t block = 0;
  // Reads `t_current` directly and not through CurrentLocked, so that creating a process does not
  // adopt the calling thread.
  if (sim::kernel::Proc* me = sim::kernel::ProcLocked(sim::kernel::t_current))
    if (!me->info.external) block = me->info.block;
  if (block == 0) block = S().nextBlock++;
  // The process is made all the same; once started, RunProcess finds no entry and ends it at once.
  if (!entry) sim::kernel::ViolationLocked(std::string("Create of '") + (name ? name : "") + "' without an entry");
  const ProcId id = sim::kernel::NewProcLocked(name ? name : "", false, block);
  sim::kernel::Proc* p = sim::kernel::ProcLocked(id);
  p->entry = entry;
  p->info.type = type;
  p->info.stack = stack;
  p->info.priority = priority;
  return id;
}

void Start(ProcId pid) {
  std::lock_guard<std::mutex> lk(S().mu);
  auto it = S().procs.find(pid);
  if (it == S().procs.end() || it->second->info.external) {
    sim::kernel::ViolationLocked("Start of unknown process " + sim::kernel::NameLocked(pid));
    return;
  }
  auto p = it->second;
  // The `ended` test also covers a process killed before its start, so it cannot be revived.
  if (p->info.started || p->info.ended) {
    sim::kernel::ViolationLocked("Start of process '" + p->info.name + "' twice");
    return;
  }
  // Set under the lock before the thread exists, so a Kill that follows takes the flag path. The
  // new thread waits at its first kernel call until Start has let go of the lock.
  p->info.started = true;
  p->thread = std::thread(sim::kernel::RunProcess, p);
}

void Attach(ProcId pid) {
  std::lock_guard<std::mutex> lk(S().mu);
  const ProcId me = sim::kernel::CurrentLocked();
  sim::kernel::Proc* p = sim::kernel::ProcLocked(pid);
  if (!p) {
    sim::kernel::ViolationLocked("Attach to unknown process " + sim::kernel::NameLocked(pid));
    return;
  }
  if (p->info.ended) {
    // Attaching to a process that is already gone gives the notice at once.
    sim::kernel::DeliverLocked(sim::kernel::NewSignalLocked(4, kSigAttachedEnded, sim::kernel::kNoProc), pid,
                               sim::kernel::ProcLocked(me));
    S().cv.notify_all();
    return;
  }
  // Good for one notice only: EndLocked empties the list after sending.
  p->attachers.push_back(me);
}

void Kill(ProcId pid) {
  std::unique_lock<std::mutex> lk(S().mu);
  const ProcId me = sim::kernel::CurrentLocked();
  sim::kernel::Proc* p = sim::kernel::ProcLocked(pid);
  if (!p) {
    sim::kernel::ViolationLocked("Kill of unknown process " + sim::kernel::NameLocked(pid));
    return;
  }
  // Killing another process returns at once, possibly before the victim has ended; WaitEnded waits
  // for that. Killing an ended process does nothing.
  sim::kernel::RequestKillLocked(p);
  if (pid == me) sim::kernel::CheckKilledLocked(lk, p);
}

void KillBlock() {
  std::unique_lock<std::mutex> lk(S().mu);
  const ProcId me = sim::kernel::CurrentLocked();
  sim::kernel::Proc* self = sim::kernel::ProcLocked(me);
  // The caller is left out here and handled last, because its own kill throws and would cut the
  // loop short. Ending an unstarted process inside the loop does not add or remove table entries.
  for (auto& kv : S().procs)
    if (kv.first != me && kv.second->info.block == self->info.block) sim::kernel::RequestKillLocked(kv.second.get());
  sim::kernel::RequestKillLocked(self);
  sim::kernel::CheckKilledLocked(lk, self);
}

ProcId Current() {
  std::lock_guard<std::mutex> lk(S().mu);
  return sim::kernel::CurrentLocked();
}

// Does not sleep: the delay is recorded for Delays and the thread only yields, so tests run fast.
// Like other kernel calls it is a point where a kill takes effect, after the delay has been
// recorded.
void DelayMs(uint32_t ms) {
  {
    std::unique_lock<std::mutex> lk(S().mu);
    const ProcId me = sim::kernel::CurrentLocked();
    S().delays.push_back({me, ms});
    sim::kernel::CheckKilledLocked(lk, sim::kernel::ProcLocked(me));
  }
  std::this_thread::yield();
}

void DebugVPrintf(const char* fmt, va_list ap) {
  if (!fmt) return;
  char small[256];
  va_list copy;
  // vsnprintf uses up its argument list, so the first try works on a copy and `ap` stays fresh for
  // a second pass.
  va_copy(copy, ap);
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  std::string text;
  // `n` leaves out the terminator: 255 characters fit the 256-byte buffer, 256 do not. The second
  // pass makes room for the terminator and then trims it off.
  if (size_t(n) < sizeof small) {
    text.assign(small, size_t(n));
  } else {
    text.resize(size_t(n) + 1);
    std::vsnprintf(&text[0], text.size(), fmt, ap);
    text.resize(size_t(n));
  }
  std::lock_guard<std::mutex> lk(S().debugMu);
  S().debug += text;
  if (S().debugEcho) std::fputs(text.c_str(), stderr);
}

void DebugPrintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  DebugVPrintf(fmt, ap);
  va_end(ap);
}

}  // namespace kernel

// ---- interrupt mask ----

uint32_t CpuIrqDisable() {
  sim::kernel::g_irqMasks.fetch_add(1);
  // Only the outermost masking returns 1. Two nested calls return 1 and then 0, and those values
  // go back to CpuIrqRestore in reverse order.
  const int before = sim::kernel::g_irqDepth.fetch_add(1);
  return before == 0 ? 1u : 0u;  // 1: external interrupts were enabled
}

void CpuIrqRestore(uint32_t state) {
  int depth = sim::kernel::g_irqDepth.load();
  if (depth <= 0) {
    sim::kernel::g_irqUnbalanced.fetch_add(1);
    return;
  }
  // After two nested maskings, restoring 0 leaves depth 1 and then restoring 1 leaves depth 0;
  // both match. Restoring 1 first leaves depth 1 and counts as unbalanced, though the depth still
  // drops.
  depth = sim::kernel::g_irqDepth.fetch_sub(1) - 1;
  // Restoring "enabled" must end the outermost mask, "masked" an inner one.
  if ((state != 0) != (depth == 0)) sim::kernel::g_irqUnbalanced.fetch_add(1);
}

}  // namespace platform
