// Root of the algorithm object.
#include "QZAlgorithm.h"

#include "Alg64.h"
#include "AlgImagePaging.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

QZAlgorithm::QZAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : QZAlgorithm(parms, pins, AlgorithmTypes::ALGO_ROOT, PROG_API_BASIC) {}

QZAlgorithm::QZAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E apiType)
    : m_pProgAPI(nullptr),
      m_pDevParms(parms),
      m_pDevPins(pins),
      m_AlgoType(type),
      m_APIType(apiType),
      m_DevBaseAddr0(0),
      m_GangSktAddr0(0),
      m_DevBaseAddr1(0),
      m_GangSktAddr1(0),
      m_DevBaseAddr2(0),
      m_GangSktAddr2(0),
      m_CmpValueReg(0),
      m_CmpMaskReg(0) {
  platform::kernel::DebugPrintf("QZAlgorithm Constructed\n");
}

void QZAlgorithm::ProgApiPtrSet(ProgAPI* api) {
  m_pProgAPI = api;
  if (APITypeGet() == PROG_API_FLASH) theLM_Phapi.LMRegisterAPI(api);
}

void QZAlgorithm::Initialize() {
  if (m_pProgAPI == nullptr) return;
  const uint32_t devBase = m_pProgAPI->DevBaseAddrGet();
  const uint32_t gang = m_pProgAPI->GangSktBaseAddrGet();
  m_DevBaseAddr0 = m_DevBaseAddr1 = m_DevBaseAddr2 = devBase;
  m_GangSktAddr0 = m_GangSktAddr1 = m_GangSktAddr2 = gang;
  m_CmpValueReg = m_pProgAPI->CompareValueRegGet();
  m_CmpMaskReg = m_pProgAPI->CompareMaskRegGet();
  platform::kernel::DebugPrintf("QZAlgorithm Initialized\n");
}

DEVPARMS* QZAlgorithm::GetDevParms() { return m_pDevParms; }
DEVPINS* QZAlgorithm::GetDevPins() { return m_pDevPins; }
uint32_t QZAlgorithm::AlgoTypeGet() { return m_AlgoType; }
PROG_API_TYPE_E QZAlgorithm::APITypeGet() { return static_cast<PROG_API_TYPE_E>(m_APIType); }

void QZAlgorithm::PowerUp() {
  if (m_pProgAPI == nullptr || m_pDevParms == nullptr) return;
  m_pProgAPI->VccSet(m_pDevParms->voltage_vcc, 1);
  m_pProgAPI->VppSet(m_pDevParms->voltage_vpp, 1);
  m_pProgAPI->VihSet(m_pDevParms->voltage_vih, 1);
}

void QZAlgorithm::PowerDown() {
  if (m_pProgAPI == nullptr) return;
  m_pProgAPI->VccSet(0, 1);
  m_pProgAPI->VppSet(0, 1);
  m_pProgAPI->VihSet(0, 1);
}

namespace {

// The root has no destructor slot; the complete object is reached through a
// base that has one. Null when the object has neither.
AlgImagePaging* PagingPart(QZAlgorithm* algo) { return dynamic_cast<AlgImagePaging*>(algo); }
Alg64* Alg64Part(QZAlgorithm* algo) { return dynamic_cast<Alg64*>(algo); }

void DeleteComplete(QZAlgorithm* algo) {
  if (AlgImagePaging* p = PagingPart(algo))
    delete p;
  else if (Alg64* a = Alg64Part(algo))
    delete a;
}

}  // namespace

void QZAlgorithm::AlgorithmDestruct(QZAlgorithm* algo) {
  if (algo == nullptr) return;
  switch (algo->AlgoTypeGet() & 0xFFFFu) {
    case AlgorithmTypes::ALGO_TYPE3:
    case AlgorithmTypes::ALGO_TYPE4:
    case AlgorithmTypes::ALGO_TYPE6: DeleteComplete(algo); break;
    case AlgorithmTypes::ALGO_NAND:
    case AlgorithmTypes::ALGO_TYPE8:
    case AlgorithmTypes::ALGO_TYPE9:
    case AlgorithmTypes::ALGO_TYPE10:
      if (algo->m_AlgoType & ALGO_IN_ALIGNED_HEAP) {
        platform::kernel::DebugPrintf("QZAlg Destruct: manual delete from LM_Phapi buffer\n");
        // The block starts at the complete object, not necessarily at this part.
        void* const block = dynamic_cast<void*>(algo);
        if (AlgImagePaging* p = PagingPart(algo))
          p->~AlgImagePaging();
        else if (Alg64* a = Alg64Part(algo))
          a->~Alg64();
        else
          return;  // cannot be destroyed: keep its block rather than free a live object
        theLM_Phapi.AlignedBufFree(block);
      } else {
        DeleteComplete(algo);
      }
      break;
    default: break;  // root, flash and unknown types are not owned here
  }
}
