// Start-up, handshake and service loop of the load module, run through the
// kernel stand-in; the test's thread is the host process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fake_factory.h"
#include "frame/LM_Phapi.h"
#include "frame/lm_alg.h"
#include "frame_test_util.h"
#include "platform/kernel.h"
#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"
#include "sim/kernel/SimKernel.h"

namespace k = platform::kernel;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr uint32_t kShortWaitMs = 300;

class HandshakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frametest::ResetFrameServices();
    frametest::g_factory.Reset();
    board.FpgaBankSet(3);
  }

  void TearDown() override {
    StopModule();
    EXPECT_THAT(sim::kernel::Reset(), IsEmpty());
    frametest::ResetFrameServices();
  }

  // The kernel starts the module's main process; it creates lm_alg_main.
  void StartModule() {
    mainPid = k::Create("6204195Q", lm_main, k::PROC_PRIORITIZED, 0x1000, 20);
    k::Start(mainPid);
    for (int i = 0; i < 500 && algPid == sim::kernel::kNoProc; ++i) {
      algPid = sim::kernel::FindProcess("lm_alg_main");
      if (algPid == sim::kernel::kNoProc) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(algPid, sim::kernel::kNoProc);
  }

  // Ending lm_alg_main notifies the main process (252), which kills the block.
  void StopModule() {
    if (mainPid == sim::kernel::kNoProc) return;
    if (algPid != sim::kernel::kNoProc) k::Kill(algPid);
    EXPECT_TRUE(sim::kernel::WaitEnded(mainPid));
    mainPid = sim::kernel::kNoProc;
  }

  void Send(k::SigNo no, uint32_t size, uint32_t word1 = 0) {
    k::Signal* s = k::Alloc(size, no);
    if (size >= 8) k::WordSet(&s, 1, word1);
    k::Send(&s, algPid);
  }

  // Receives a reply numbered `no`, checks it came from lm_alg_main, returns its size and word 1.
  bool Reply(k::SigNo no, uint32_t* size, uint32_t* word1, uint32_t timeoutMs = 5000) {
    k::Signal* s = sim::kernel::ReceiveFor(std::vector<k::SigNo>{1, no}.data(), timeoutMs);
    if (s == nullptr) return false;
    EXPECT_EQ(k::Sender(&s), algPid);
    *size = k::Size(&s);
    *word1 = *size >= 8 ? k::WordGet(&s, 1) : 0;
    k::Free(&s);
    return true;
  }

  // Waits until the debug output holds `text` (the module runs on its own thread).
  bool DebugSeen(const std::string& text, uint32_t timeoutMs = 5000) {
    for (uint32_t t = 0; t < timeoutMs; t += 2) {
      if (sim::kernel::DebugOutput().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  sim::SimBoard board;
  sim::SimBoard::Scoped scope{board};
  testsupport::StrictHost host;
  sim::kernel::ProcessScope hostProc{"host"};
  k::ProcId mainPid = sim::kernel::kNoProc;
  k::ProcId algPid = sim::kernel::kNoProc;
};

TEST_F(HandshakeTest, StartUpHandshakeAndDestruction) {
  StartModule();
  Send(3, 8, k::PtrToWord(static_cast<FlashProgAPI*>(&host)));
  uint32_t size = 0, word1 = 0;
  ASSERT_TRUE(Reply(3, &size, &word1));
  EXPECT_EQ(size, 8u);

  // Inspected after the reply: the main process may create lm_alg_main well
  // before it starts it.
  sim::kernel::ProcInfo main, alg;
  ASSERT_TRUE(sim::kernel::ProcInfoGet(mainPid, &main));
  ASSERT_TRUE(sim::kernel::ProcInfoGet(algPid, &alg));
  EXPECT_EQ(alg.type, k::PROC_PRIORITIZED);
  EXPECT_EQ(alg.stack, 4000u);
  EXPECT_EQ(alg.priority, 13u);
  EXPECT_TRUE(alg.started);
  EXPECT_EQ(alg.block, main.block);
  EXPECT_EQ(k::WordToPtr(word1), frametest::g_factory.last.load());
  EXPECT_EQ(frametest::g_factory.api.load(), &host);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);

  // Every scheme unit registered before the object was built, on lm_alg_main.
  EXPECT_EQ(frametest::g_factory.creates, 1);
  EXPECT_GT(frametest::g_factory.schemesAtCreate, 0);
  EXPECT_EQ(frametest::g_factory.createdOn, "lm_alg_main");

  Send(4, 4);
  ASSERT_TRUE(Reply(4, &size, &word1));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(frametest::g_factory.destroys, 1);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);

  Send(4, 16);  // repeated: only acknowledged
  ASSERT_TRUE(Reply(4, &size, &word1));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(frametest::g_factory.destroys, 1);

  ASSERT_TRUE(DebugSeen("QZAlg Destruct"));
  const std::string dbg = sim::kernel::DebugOutput();
  EXPECT_THAT(dbg, HasSubstr("LmAlgInit():  Received ptr to ProgAPI\n"));
  EXPECT_LT(dbg.find("LmAlgInit():  Received ptr to ProgAPI\n"), dbg.find("LmAlgInit():  Sent ptr to QZAlgorithm.\n"));
  EXPECT_EQ(dbg.find("Received unknown signal"), std::string::npos);
}

TEST_F(HandshakeTest, AnEarlierSignalWaitsForTheHandshake) {
  StartModule();
  Send(9, 8, 0x1234);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sim::kernel::QueuedCount(algPid), 1u);  // not taken by the handshake
  EXPECT_EQ(sim::kernel::DebugOutput().find("unknown signal"), std::string::npos);

  Send(3, 8, k::PtrToWord(static_cast<FlashProgAPI*>(&host)));
  uint32_t size = 0, word1 = 0;
  ASSERT_TRUE(Reply(3, &size, &word1));
  ASSERT_TRUE(DebugSeen("LmAlgInit(): Received unknown signal\n"));
  const std::string dbg = sim::kernel::DebugOutput();
  EXPECT_LT(dbg.find("Sent ptr to QZAlgorithm."), dbg.find("Received unknown signal"));
  EXPECT_EQ(sim::kernel::QueuedCount(algPid), 0u);
  EXPECT_EQ(frametest::g_factory.apiSets, 1);
}

TEST_F(HandshakeTest, CreationFailureAnswersOnlySignal4) {
  frametest::g_factory.fail = true;
  StartModule();
  ASSERT_TRUE(DebugSeen("LmAlgInit():  Unable to create algorithm.\n"));

  Send(3, 8, k::PtrToWord(static_cast<FlashProgAPI*>(&host)));
  uint32_t size = 0, word1 = 0;
  EXPECT_FALSE(Reply(3, &size, &word1, kShortWaitMs));
  EXPECT_TRUE(DebugSeen("LmAlgInit(): Received unknown signal\n"));
  EXPECT_EQ(frametest::g_factory.apiSets, 0);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);

  Send(4, 4);
  ASSERT_TRUE(Reply(4, &size, &word1));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(frametest::g_factory.destroys, 0);
}

TEST_F(HandshakeTest, ARequestTooShortForAPointerHandsOverNoHost) {
  StartModule();
  Send(3, 4);
  uint32_t size = 0, word1 = 0;
  ASSERT_TRUE(Reply(3, &size, &word1));
  EXPECT_EQ(k::WordToPtr(word1), frametest::g_factory.last.load());
  EXPECT_EQ(frametest::g_factory.apiSets, 1);
  EXPECT_EQ(frametest::g_factory.api.load(), nullptr);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
}

TEST_F(HandshakeTest, MainProcessFreesSignalsAndKillsTheBlockWhenLmAlgMainEnds) {
  StartModule();
  k::Signal* s = k::Alloc(8, 77);
  k::Send(&s, mainPid);
  for (int i = 0; i < 500 && sim::kernel::QueuedCount(mainPid) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(sim::kernel::QueuedCount(mainPid), 0u);

  k::Kill(algPid);
  ASSERT_TRUE(sim::kernel::WaitEnded(mainPid));
  sim::kernel::ProcInfo main;
  ASSERT_TRUE(sim::kernel::ProcInfoGet(mainPid, &main));
  EXPECT_TRUE(main.ended);
  EXPECT_EQ(sim::kernel::LiveSignalCount(), 0u);
  mainPid = sim::kernel::kNoProc;
}

}  // namespace
