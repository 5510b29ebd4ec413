#include "fake_factory.h"

#include <new>

#include "bbm/BadBlockMgr.h"
#include "frame/AlgoCreate.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"
#include "sim/kernel/SimKernel.h"

namespace frametest {

FakeFactory g_factory;

namespace {

class FakeAlg : public FlashAlg64 {
 public:
  explicit FakeAlg(DEVPARMS* parms) : FlashAlg64(parms, nullptr, nullptr, AlgorithmTypes::ALGO_NAND, PROG_API_FLASH) {
    m_AlgoType |= ALGO_IN_ALIGNED_HEAP;
  }
  ~FakeAlg() override { ++g_factory.destroys; }
  void ProgApiPtrSet(ProgAPI* api) override {
    FlashAlg64::ProgApiPtrSet(api);
    g_factory.api = api;
    ++g_factory.apiSets;
  }
  uint32_t AlgoTypeGet() override { return m_AlgoType & 0xFFFFu; }
};

DEVPARMS g_parms{};

}  // namespace
}  // namespace frametest

QZAlgorithm* AlgoCreate() {
  using namespace frametest;
  ++g_factory.creates;
  g_factory.schemesAtCreate = BadBlockMgr::iNumBBQEntries;
  sim::kernel::ProcInfo info;
  if (sim::kernel::ProcInfoGet(platform::kernel::Current(), &info)) g_factory.createdOn = info.name;
  if (g_factory.fail) return nullptr;
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(FakeAlg));
  if (mem == nullptr) return nullptr;
  FlashAlg* alg = new (mem) FakeAlg(&g_parms);
  g_factory.last = alg;
  return alg;
}
