// Root of the algorithm object the host drives. The host calls through the
// virtual table, so the virtual operations keep their declared order.
#pragma once
#include <cstdint>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "FlashProgAPI.h"

class QZAlgorithm {
 public:
  // Bit 31 of the type word: the object was placed in LM_Phapi's aligned heap.
  static constexpr uint32_t ALGO_IN_ALIGNED_HEAP = 0x80000000u;

  QZAlgorithm(DEVPARMS* parms, DEVPINS* pins);
  QZAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E apiType);
  QZAlgorithm(const QZAlgorithm&) = delete;
  QZAlgorithm& operator=(const QZAlgorithm&) = delete;

  virtual void ProgApiPtrSet(ProgAPI* api);
  virtual void Initialize();
  virtual DEVPARMS* GetDevParms();
  virtual DEVPINS* GetDevPins();
  virtual uint32_t AlgoTypeGet();
  virtual PROG_API_TYPE_E APITypeGet();
  virtual void PowerUp();
  virtual void PowerDown();

  // Destroys the object the host held, by its type (signal 4).
  static void AlgorithmDestruct(QZAlgorithm* algo);

 protected:
  // The table has no destructor slot: objects are destroyed through
  // AlgorithmDestruct, which finds the complete object.
  ~QZAlgorithm() = default;

  ProgAPI* m_pProgAPI;  // null until ProgApiPtrSet
  DEVPARMS* m_pDevParms;
  DEVPINS* m_pDevPins;
  uint32_t m_AlgoType;  // ALGO_TYPE_E in bits 0-15, ALGO_IN_ALIGNED_HEAP
  uint32_t m_APIType;   // PROG_API_TYPE_E
  // Host addresses filled by Initialize, not read by this program.
  uint32_t m_DevBaseAddr0;
  uint32_t m_GangSktAddr0;
  uint32_t m_DevBaseAddr1;
  uint32_t m_GangSktAddr1;
  uint32_t m_DevBaseAddr2;
  uint32_t m_GangSktAddr2;
  uint32_t m_CmpValueReg;
  uint32_t m_CmpMaskReg;
};
