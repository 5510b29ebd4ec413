/*
 * Exercises the simulated kernel through the platform calls that process code uses, and checks the
 * outcome through the sim::kernel inspection calls. Where a test sends or receives signals itself,
 * a ProcessScope first makes its thread a process, so that signals have an owner and a sender.
 * Created processes run the small entry functions, which answer by signal or through the two
 * shared atomics. Kernel state is shared by the whole program, so each test must free its signals,
 * let its processes end and clear the violations it provokes before the fixture's closing reset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/build.h"
#include "platform/cpu.h"
#include "platform/kernel.h"
#include "sim/kernel/SimKernel.h"

namespace k = platform::kernel;
using sim::kernel::ProcessScope;

namespace {

class SimKernel : public ::testing::Test {
 protected:
  // Reset returns a list of what the test left behind, and an entry here fails the test. Tests
  // that leave something on purpose call Reset themselves and check its list, so this second call
  // finds nothing.
  void TearDown() override {
    const auto left = sim::kernel::Reset();
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  }
};

// Matches a substring of any entry, so a test pins only the part of a message it cares about. An
// empty list gives false.
bool Contains(const std::vector<std::string>& v, const std::string& part) {
  for (const auto& s : v)
    if (s.find(part) != std::string::npos) return true;
  return false;
}

// Process bodies talk to the test through these.
std::atomic<k::ProcId> g_peer{0};

// Waits for signal 3 only, then for any signal, and reports both numbers
// back to the peer in one signal 9.
void SelectiveEntry() {
  // A selection starts with its count, followed by that many signal numbers: {1, 3} accepts only
  // signal 3, {2, 3, 5} accepts 3 or 5. A count of 0 accepts any signal.
  const k::SigNo only3[] = {1, 3};
  const k::SigNo any[] = {0};
  k::Signal* a = k::Receive(only3);
  k::Signal* b = k::Receive(any);
  // Twelve bytes make three words: word 0 is the signal number 9, words 1 and 2 carry the two
  // received numbers.
  k::Signal* r = k::Alloc(12, 9);
  k::WordSet(&r, 1, k::WordGet(&a, 0));
  k::WordSet(&r, 2, k::WordGet(&b, 0));
  k::Free(&a);
  k::Free(&b);
  k::Send(&r, g_peer);
}

void BlockForeverEntry() {
  const k::SigNo any[] = {0};
  k::Signal* s = k::Receive(any);
  k::Free(&s);
}

void ReturnEntry() {}

void ThrowEntry() { throw std::runtime_error("boom"); }

// Creates a child in its own block, then ends the whole block.
std::atomic<k::ProcId> g_child{0};
void BlockOwnerEntry() {
  g_child = k::Create("child", BlockForeverEntry, k::PROC_PRIORITIZED, 512, 10);
  k::Start(g_child);
  // Waiting for signal 5 comes after the child is stored and started, so once this process has
  // ended the test can rely on g_child.
  const k::SigNo go[] = {1, 5};
  k::Signal* s = k::Receive(go);
  k::Free(&s);
  k::KillBlock();
}

}  // namespace

TEST_F(SimKernel, SelectiveReceiveKeepsOthersQueuedInOrder) {
  ProcessScope host("host");
  // The host queues signals to itself; word 1 becomes 500, 300, 700, 500, which tells the two
  // signals numbered 5 from other traffic.
  for (k::SigNo no : {5u, 3u, 7u, 5u}) {
    k::Signal* s = k::Alloc(8, no);
    k::WordSet(&s, 1, no * 100);
    k::Send(&s, host.Id());
    // A successful send gives the buffer away and nulls the sender's pointer.
    EXPECT_EQ(s, nullptr);
  }
  const k::SigNo only7[] = {1, 7};
  const k::SigNo fiveOrThree[] = {2, 3, 5};
  // Signal 7 is third in the queue; taking it must leave the 5 and 3 ahead of it in place.
  k::Signal* s = k::Receive(only7);
  EXPECT_EQ(k::WordGet(&s, 0), 7u);
  EXPECT_EQ(k::Sender(&s), host.Id());
  k::Free(&s);
  std::vector<uint32_t> order;
  for (int i = 0; i < 3; ++i) {
    s = k::Receive(fiveOrThree);
    order.push_back(k::WordGet(&s, 1));
    k::Free(&s);
  }
  // Arrival order decides, not the order of the selection list, which names 3 before 5.
  EXPECT_EQ(order, (std::vector<uint32_t>{500, 300, 500}));
  EXPECT_EQ(sim::kernel::ReceiveFor(fiveOrThree, 10), nullptr);
}

TEST_F(SimKernel, BlockedReceiverGetsOnlyItsSelection) {
  ProcessScope host("host");
  // Must be set before the start, since the new process sends its reply to this id.
  g_peer = host.Id();
  const k::ProcId pid = k::Create("sel", SelectiveEntry, k::PROC_PRIORITIZED, 4000, 13);
  k::Start(pid);
  // Signal 4 arrives first but does not match the first receive. It stays queued until the second
  // one, so the reply holds 3 and then 4.
  for (k::SigNo no : {4u, 3u}) {
    k::Signal* s = k::Alloc(4, no);
    k::Send(&s, pid);
  }
  k::Signal* r = sim::kernel::ReceiveNo(9);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(k::WordGet(&r, 1), 3u);
  EXPECT_EQ(k::WordGet(&r, 2), 4u);
  EXPECT_EQ(k::Sender(&r), pid);
  k::Free(&r);
  EXPECT_TRUE(sim::kernel::WaitEnded(pid));
}

TEST_F(SimKernel, WordsAreBigEndianAndPointersTravelAsHandles) {
  ProcessScope host("host");
  // The signal number is itself word 0 of the data, stored high byte first: 0x01020304 becomes
  // bytes 1, 2, 3, 4.
  k::Signal* s = k::Alloc(8, 0x01020304u);
  k::WordSet(&s, 1, 0xA1B2C3D4u);
  const uint8_t* d = k::Data(&s);
  const uint8_t want[8] = {1, 2, 3, 4, 0xA1, 0xB2, 0xC3, 0xD4};
  EXPECT_TRUE(std::equal(want, want + 8, d));
  EXPECT_EQ(k::Size(&s), 8u);
  // Eight bytes hold words 0 and 1; word 2 would start at byte 8, so the call returns 0.
  EXPECT_EQ(k::WordGet(&s, 2), 0u);  // beyond the buffer: reported, not read
  EXPECT_TRUE(Contains(sim::kernel::Violations(), "beyond"));
  sim::kernel::ClearViolations();
  k::Free(&s);

  int a = 0, b = 0;
  // A word has 32 bits and a host pointer may have more, so a handle stands in for it. The same
  // pointer gives the same handle, and 0 stands for null both ways.
  const uint32_t wa = k::PtrToWord(&a);
  EXPECT_EQ(k::PtrToWord(&a), wa);
  EXPECT_NE(k::PtrToWord(&b), wa);
  EXPECT_EQ(k::WordToPtr(wa), &a);
  EXPECT_EQ(k::PtrToWord(nullptr), 0u);
  EXPECT_EQ(k::WordToPtr(0), nullptr);
  EXPECT_EQ(k::WordToPtr(0xDEADBEEFu), nullptr);
  EXPECT_TRUE(Contains(sim::kernel::Violations(), "no pointer handle"));
  sim::kernel::ClearViolations();
}

TEST_F(SimKernel, OwnershipViolationsAreReported) {
  ProcessScope a("a");
  k::Signal* mine = k::Alloc(4, 1);
  k::Signal* copy = mine;
  k::Free(&mine);
  k::Free(&copy);                       // second free through another pointer
  EXPECT_EQ(k::WordGet(&copy, 0), 0u);  // use after free

  k::Signal* held = k::Alloc(4, 2);
  {
    // While this inner scope lasts, calls are made as 'b'; afterwards the thread acts as 'a' again
    // and may free the held signal.
    ProcessScope b("b");
    k::Signal* stolen = held;
    k::Free(&stolen);          // not b's
    k::Send(&stolen, a.Id());  // nor may b send it
    // A refused send leaves the pointer set, because the buffer has not changed hands.
    EXPECT_NE(stolen, nullptr);
  }
  k::Signal* toGhost = k::Alloc(4, 6);
  // Sending to an unknown process still consumes the signal, as the live count of 0 below shows.
  k::Send(&toGhost, 0x7FFFFFFF);
  k::Free(&held);

  const auto v = sim::kernel::Violations();
  EXPECT_TRUE(Contains(v, "Free: signal 1 already freed")) << ::testing::PrintToString(v);
  EXPECT_TRUE(Contains(v, "WordGet: signal 1 already freed"));
  EXPECT_TRUE(Contains(v, "Free: signal 2 owned by 'a', used by 'b'"));
  EXPECT_TRUE(Contains(v, "Send: signal 2 owned by 'a', used by 'b'"));
  EXPECT_TRUE(Contains(v, "Send of signal 6 to unknown process"));
  EXPECT_EQ(sim::kernel::LiveSignalCount(), 0u);
  sim::kernel::ClearViolations();
}

TEST_F(SimKernel, ResetReportsBuffersNeverFreedOrReceived) {
  k::ProcId bId;
  {
    ProcessScope a("a");
    k::Signal* kept = k::Alloc(4, 11);
    (void)kept;
    // Locals are destroyed in reverse order, so b ends before a. Signal 12 is by then in a's
    // queue, and a ends without receiving it.
    ProcessScope b("b");
    bId = b.Id();
    k::Signal* s = k::Alloc(4, 12);
    k::Send(&s, a.Id());
  }
  (void)bId;
  const auto left = sim::kernel::Reset();
  EXPECT_TRUE(Contains(left, "signal 11 owned by 'a' never freed")) << ::testing::PrintToString(left);
  EXPECT_TRUE(Contains(left, "signal 12 from 'b' still queued when 'a' ended"));
}

TEST_F(SimKernel, AttachGivesSignal252WhenTheProcessEnds) {
  ProcessScope host("host");
  const k::ProcId pid = k::Create("short", ReturnEntry, k::PROC_PRIORITIZED, 4000, 13);
  sim::kernel::ProcInfo info;
  ASSERT_TRUE(sim::kernel::ProcInfoGet(pid, &info));
  EXPECT_EQ(info.name, "short");
  EXPECT_EQ(info.stack, 4000u);
  EXPECT_EQ(info.priority, 13u);
  // Create alone does not run the entry, so the process can be inspected and attached to before
  // Start.
  EXPECT_FALSE(info.started);
  EXPECT_EQ(sim::kernel::FindProcess("short"), pid);

  k::Attach(pid);
  k::Start(pid);
  k::Signal* s = sim::kernel::ReceiveNo(k::kSigAttachedEnded);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(k::Sender(&s), pid);
  k::Free(&s);
  EXPECT_EQ(sim::kernel::FindProcess("short"), sim::kernel::kNoProc);  // ended: not found

  // Attaching to a process already gone answers at once.
  k::Attach(pid);
  s = sim::kernel::ReceiveNo(k::kSigAttachedEnded, 1000);
  ASSERT_NE(s, nullptr);
  k::Free(&s);
}

TEST_F(SimKernel, KillWakesABlockedReceiver) {
  ProcessScope host("host");
  const k::ProcId pid = k::Create("stuck", BlockForeverEntry, k::PROC_PRIORITIZED, 4000, 13);
  k::Attach(pid);
  k::Start(pid);
  k::Kill(pid);
  k::Signal* s = sim::kernel::ReceiveNo(k::kSigAttachedEnded);
  ASSERT_NE(s, nullptr);
  k::Free(&s);
  sim::kernel::ProcInfo info;
  // The record can still be read by id after the end, although FindProcess no longer finds an
  // ended process by name.
  ASSERT_TRUE(sim::kernel::ProcInfoGet(pid, &info));
  EXPECT_TRUE(info.ended);
  EXPECT_TRUE(info.killed);
}

TEST_F(SimKernel, KillBlockEndsTheCallersBlockOnly) {
  ProcessScope host("host");
  const k::ProcId owner = k::Create("owner", BlockOwnerEntry, k::PROC_PRIORITIZED, 4000, 20);
  k::Attach(owner);
  k::Start(owner);
  k::Signal* go = k::Alloc(4, 5);
  k::Send(&go, owner);
  k::Signal* s = sim::kernel::ReceiveNo(k::kSigAttachedEnded);
  ASSERT_NE(s, nullptr);
  k::Free(&s);
  // The attach signal only tells of the owner's end, so the child's end needs its own wait before
  // its record is checked.
  ASSERT_TRUE(sim::kernel::WaitEnded(g_child));
  sim::kernel::ProcInfo child, owner_info, me;
  ASSERT_TRUE(sim::kernel::ProcInfoGet(g_child, &child));
  ASSERT_TRUE(sim::kernel::ProcInfoGet(owner, &owner_info));
  ASSERT_TRUE(sim::kernel::ProcInfoGet(host.Id(), &me));
  EXPECT_EQ(child.block, owner_info.block);
  EXPECT_TRUE(child.killed);
  EXPECT_TRUE(owner_info.killed);
  EXPECT_FALSE(me.ended);
}

TEST_F(SimKernel, ProcessEndedByAnExceptionIsReported) {
  const k::ProcId pid = k::Create("thrower", ThrowEntry, k::PROC_PRIORITIZED, 4000, 13);
  k::Start(pid);
  ASSERT_TRUE(sim::kernel::WaitEnded(pid));
  // The exception stops at the process: it becomes a violation with the process name and the
  // what() text, and the test program goes on.
  EXPECT_TRUE(Contains(sim::kernel::Violations(), "'thrower' ended by an exception: boom"));
  sim::kernel::ClearViolations();
}

TEST_F(SimKernel, ResetEndsProcessesLeftRunning) {
  const k::ProcId pid = k::Create("left", BlockForeverEntry, k::PROC_PRIORITIZED, 4000, 13);
  k::Start(pid);
  const auto left = sim::kernel::Reset();
  EXPECT_TRUE(Contains(left, "process 'left' still running at reset")) << ::testing::PrintToString(left);
  EXPECT_EQ(sim::kernel::FindProcess("left"), sim::kernel::kNoProc);
}

TEST_F(SimKernel, DebugOutputAndDelaysAreCaptured) {
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([t] {
      for (int i = 0; i < 50; ++i) k::DebugPrintf("t%d line %d\n", t, i);
    });
  for (auto& t : ts) t.join();
  const std::string out = sim::kernel::DebugOutput();
  EXPECT_NE(out.find("t3 line 49\n"), std::string::npos);
  // Four threads print 50 lines each, so 200 newlines show that no call was lost under concurrent
  // printing.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 200);
  const std::string longText(1000, 'x');
  sim::kernel::DebugClear();
  k::DebugPrintf("%s", longText.c_str());
  EXPECT_EQ(sim::kernel::DebugOutput(), longText);
  sim::kernel::DebugClear();

  ProcessScope host("host");
  k::DelayMs(10);
  k::DelayMs(0);
  const auto d = sim::kernel::Delays();
  // A delay of 0 is recorded too, with the calling process's id.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].ms, 10u);
  EXPECT_EQ(d[1].pid, host.Id());
}

TEST_F(SimKernel, BuildStampIsTheBuildsOwnUnlessATestFixesIt) {
  // The compiler's forms: "Mmm dd yyyy" with a blank-padded day, "hh:mm:ss".
  const std::string date = platform::BuildDate(), time = platform::BuildTime();
  ASSERT_EQ(date.size(), 11u);
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(date[6], ' ');
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');

  sim::kernel::BuildStampSet("Jan 26 2018", "09:09:03");
  EXPECT_STREQ(platform::BuildDate(), "Jan 26 2018");
  EXPECT_STREQ(platform::BuildTime(), "09:09:03");
  sim::kernel::BuildStampReset();
  // The std::string copies taken at the start keep the original text, so this compares contents
  // after the fixed stamp is dropped.
  EXPECT_EQ(platform::BuildDate(), date);
  EXPECT_EQ(platform::BuildTime(), time);
}

TEST_F(SimKernel, InterruptMaskNestsAndBalances) {
  {
    platform::IrqMaskGuard outer;
    EXPECT_EQ(sim::kernel::IrqDepth(), 1);
    {
      platform::IrqMaskGuard inner;
      EXPECT_EQ(sim::kernel::IrqDepth(), 2);
    }
    EXPECT_EQ(sim::kernel::IrqDepth(), 1);
  }
  EXPECT_EQ(sim::kernel::IrqDepth(), 0);
  // This counts masks taken in total, not the current depth, so it stays at 2 after both guards
  // are gone.
  EXPECT_EQ(sim::kernel::IrqMaskCount(), 2u);
  EXPECT_EQ(sim::kernel::IrqUnbalancedCount(), 0u);

  // Restoring out of order (the outer state first) is caught, as is a
  // restore with nothing masked.
  const uint32_t s1 = platform::CpuIrqDisable();
  const uint32_t s2 = platform::CpuIrqDisable();
  platform::CpuIrqRestore(s1);
  platform::CpuIrqRestore(s2);
  platform::CpuIrqRestore(s1);
  // Each of the three restores counts: s1 while the inner mask is outstanding, s2 after the outer
  // state, and s1 used again.
  EXPECT_EQ(sim::kernel::IrqUnbalancedCount(), 3u);
  const auto left = sim::kernel::Reset();
  EXPECT_TRUE(Contains(left, "unbalanced interrupt restores"));
}
