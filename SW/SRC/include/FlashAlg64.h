// Direct base of the NAND engine: flash operations, image windows and the
// 64-bit records. Its inline defaults raise 33 naming this header.
#pragma once
#include <cstdint>

#include "Alg64.h"
#include "AlgImagePaging.h"
#include "FlashAlg.h"

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
 public:
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type,
             PROG_API_TYPE_E apiType)
      : FlashAlg(parms, pins, sectors, type, apiType), Alg64() {}
  // 64-bit form: no sector table.
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
             AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E apiType)
      : FlashAlg(parms, pins, nullptr, type, apiType), Alg64(groups, parms64) {}

  // AlgImagePaging side (declared first so ReadSecProt follows IsSupported).
  int Program(ImagePageInfo&) override {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  int Verify(ImagePageInfo&) override {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  int VerifySecProt() override {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  int Read(ImagePageInfo&) override {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  virtual int ReadSecProt() {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }

  // The no-argument Program, Verify and Read keep FlashAlg's defaults.
  using FlashAlg::Program;
  using FlashAlg::Read;
  using FlashAlg::Verify;

  void PowerUp() override { NotImplemented64(__LINE__); }
  void PowerDown() override { NotImplemented64(__LINE__); }
  bool IDCheck() override {
    NotImplemented64(__LINE__);
    return false;
  }
  int BlankCheck() override {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  int Erase() override {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  int Protect() override {
    NotImplemented64(__LINE__);
    return OP_NOT_SUPPORTED;
  }
  int Function1(void*, int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int Function2(void*, int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int Function3(void*, int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int Op1(void*, int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int Op2(void*, int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int Op3(void*, int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int EraseBlock(int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int ProgramBlock(int) override {
    NotImplemented64(__LINE__);
    return 0;
  }
  int ProtectBlock(int) override {
    NotImplemented64(__LINE__);
    return 0;
  }

 protected:
  void NotImplemented64(uint16_t line) const { NotImplementedIn(line, "SW\\SRC\\include\\FlashAlg64"); }
};
