// Load-module entry and host handshake.
#include "frame/lm_alg.h"

#include "frame/AlgoCreate.h"
#include "platform/kernel.h"

namespace k = platform::kernel;

namespace {

constexpr k::SigNo kSigProgApi = 3;  // host API in, algorithm object out
constexpr k::SigNo kSigDestroy = 4;
constexpr uint32_t kProgApiReplySize = 8;
constexpr uint32_t kDestroyReplySize = 4;

constexpr uint32_t kAlgMainStack = 4000;
constexpr uint32_t kAlgMainPriority = 13;

const k::SigNo kSelProgApi[] = {1, kSigProgApi};
const k::SigNo kSelAny[] = {0};

}  // namespace

void lm_main() {
  const k::ProcId pid = k::Create("lm_alg_main", lm_alg_main, k::PROC_PRIORITIZED, kAlgMainStack, kAlgMainPriority);
  k::Attach(pid);
  // The host-service layer and every scheme registration are static
  // initialisers and have run by now, so the registry is complete before
  // lm_alg_main can build anything.
  k::Start(pid);
  for (;;) {
    k::Signal* sig = k::Receive(kSelAny);
    if (sig == nullptr) return;  // kernel shutting down
    const bool ended = k::WordGet(&sig, 0) == k::kSigAttachedEnded;
    k::Free(&sig);
    if (ended) {
      k::KillBlock();
      return;
    }
  }
}

void lm_alg_main() {
  LmAlgInit();
  k::Kill(k::Current());
}

void LmAlgInit() {
  QZAlgorithm* algo = AlgoCreate();
  if (algo == nullptr) {
    // No handshake: a signal 3 is then served like any unknown signal.
    k::DebugPrintf("LmAlgInit():  Unable to create algorithm.\n");
  } else {
    k::Signal* req = k::Receive(kSelProgApi);
    if (req == nullptr) return;
    k::DebugPrintf("LmAlgInit():  Received ptr to ProgAPI\n");
    // A request too short to carry the pointer hands over no host object.
    const uint32_t apiWord = k::Size(&req) >= 8 ? k::WordGet(&req, 1) : 0;
    algo->ProgApiPtrSet(static_cast<ProgAPI*>(k::WordToPtr(apiWord)));

    k::Signal* reply = k::Alloc(kProgApiReplySize, kSigProgApi);
    k::WordSet(&reply, 1, k::PtrToWord(algo));
    k::Send(&reply, k::Sender(&req));
    k::DebugPrintf("LmAlgInit():  Sent ptr to QZAlgorithm.\n");
    k::Free(&req);
  }

  for (;;) {
    k::Signal* sig = k::Receive(kSelAny);
    if (sig == nullptr) return;  // kernel shutting down
    if (k::WordGet(&sig, 0) == kSigDestroy) {
      if (algo != nullptr) {
        QZAlgorithm::AlgorithmDestruct(algo);
        algo = nullptr;
      }
      k::Signal* reply = k::Alloc(kDestroyReplySize, kSigDestroy);
      k::Send(&reply, k::Sender(&sig));
    } else {
      k::DebugPrintf("LmAlgInit(): Received unknown signal\n");
    }
    k::Free(&sig);
  }
}
