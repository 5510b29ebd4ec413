// Flash operations of the algorithm object. The inline bodies are the
// defaults of operations a concrete algorithm does not implement: host
// error 33, naming this header, then a failing result.
#pragma once
#include <cstdint>

#include "QZAlgorithm.h"

class FlashAlg : public QZAlgorithm {
 public:
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);

  void ProgApiPtrSet(ProgAPI* api) override;
  // Base initialisation, then the "SFSPCFY: " overrides of DEVPARMS.
  void Initialize() override;
  void PowerUp() override { NotImplemented(__LINE__); }
  void PowerDown() override { NotImplemented(__LINE__); }

  virtual bool IDCheck() {
    NotImplemented(__LINE__);
    return false;
  }
  virtual int BlankCheck() {
    NotImplemented(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  virtual int Erase() {
    NotImplemented(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  virtual int Program() {
    NotImplemented(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  virtual int Protect() {
    NotImplemented(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  virtual int Verify() {
    NotImplemented(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  virtual DEVSECTORS* GetDevSectors() { return m_pDevSectors; }
  virtual uint32_t GetNumSectors() { return m_pDevParms ? m_pDevParms->num_sectors : 0; }
  virtual int Read() {
    NotImplemented(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  virtual int Function1(void*, int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int Function2(void*, int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int Function3(void*, int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int Op1(void*, int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int Op2(void*, int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int Op3(void*, int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int EraseBlock(int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int ProgramBlock(int) {
    NotImplemented(__LINE__);
    return 0;
  }
  virtual int ProtectBlock(int) {
    NotImplemented(__LINE__);
    return 0;
  }

  // The "SFSPCFY: " keys, in the order they are read.
  static constexpr int kNumDevParmOverrides = 19;

 protected:
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type,
           PROG_API_TYPE_E apiType);
  ~FlashAlg() = default;

  // Raises 33 through this class's host pointer; without a host nothing can
  // be reported and the caller's failing result stands.
  void NotImplementedIn(uint16_t line, const char* file) const {
    if (m_pFlashApi != nullptr) m_pFlashApi->ErrorThrow(TC_NOT_IMPLEMENTED, line, file, nullptr);
  }
  void NotImplemented(uint16_t line) const { NotImplementedIn(line, "SW\\SRC\\include\\FlashAlg"); }

  ProgAPI* m_pFlashApi;  // own copy, used by the defaults
  DEVSECTORS* m_pDevSectors;
};
