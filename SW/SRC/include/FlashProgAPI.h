// The host firmware's programming API object, handed to the module in
// signal 3. The module calls only these virtual operations.
#pragma once
#include <cstdint>

#include "AlgorithmTypes.h"

// Host operation record returned by JobInfoGet.
struct JOB_INFO {
  uint32_t host_op;  // HOST_OP_E
  uint32_t reserved[7];
};

class FlashProgAPI {
 public:
  using DEV_OP_E = AlgorithmTypes::DEV_OP_E;
  using BusAddr = uint32_t;

  virtual ~FlashProgAPI() = default;

  // Supplies in 10 mV units, 0 = off; lastCall = 1 on a sequence's last call.
  virtual void VccSet(uint16_t level, uint32_t lastCall) = 0;
  virtual void VppSet(uint16_t level, uint32_t lastCall) = 0;
  virtual void VihSet(uint16_t level, uint32_t lastCall) = 0;
  virtual void PinLevelSet(uint32_t pin, uint32_t level, uint32_t arg3, uint32_t arg4) = 0;
  virtual uint32_t AbortCheck() = 0;  // nonzero: stop
  virtual void PinConfigSet(uint32_t pin, uint32_t kind, uint32_t idleLevel) = 0;
  virtual void DelayUs(uint32_t us) = 0;
  virtual void DelayMs(uint32_t ms) = 0;
  virtual BusAddr DevBaseAddrGet() = 0;
  virtual BusAddr GangSktBaseAddrGet() = 0;
  virtual BusAddr CompareValueRegGet() = 0;
  virtual BusAddr CompareMaskRegGet() = 0;
  virtual const char* JobInfoStringGet(uint32_t id) = 0;
  virtual uint32_t HWFeatureGet(uint32_t id) = 0;
  virtual BusAddr SingleSktBaseAddrGet() = 0;
  virtual void PinGroupSet(uint32_t group, uint32_t pin0, uint32_t pin1, uint32_t pin2, uint32_t pin3) = 0;
  // Fails the masked DUTs; nonzero = continue with the others, 0 = stop.
  virtual uint32_t MisCompareReport(DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t data) = 0;
  virtual bool SectorSelectedGet(uint32_t map, uint32_t block) = 0;
  virtual void SectorSelectSet(uint32_t map, uint32_t block, uint32_t select) = 0;
  virtual void BusTimingSet(uint32_t timing) = 0;
  virtual void* MemAlloc(uint32_t bytes) = 0;
  virtual void MemFree(void* p) = 0;
  // false: absent, *value untouched.
  virtual bool SFValueGet(const char* name, uint32_t* value) = 0;
  virtual bool SFStringGet(const char* name, const char** text) = 0;
  virtual void EventLogPost(const char* text) = 0;
  virtual bool PinAvailableGet(uint32_t pin) = 0;
  // Never returns.
  virtual void ErrorThrow(uint32_t code, uint16_t line, const char* file, const char* text) = 0;
  virtual void SocketStateSet(uint32_t state, uint16_t socket) = 0;  // socket 1-4
  virtual const JOB_INFO* JobInfoGet() = 0;
  virtual uint32_t SocketStateGet(uint16_t socket) = 0;
  virtual uint32_t WorkBufGet(void** buffer) = 0;
  // Copies image bytes into *dst; returns the bytes copied (short = failure).
  virtual uint32_t ImageBufGet(uint32_t offset, void** dst, uint32_t length) = 0;
  virtual void ReadPhaseSet(uint32_t v) = 0;
  virtual void BBScanStateSet(uint32_t v) = 0;
  virtual void PowerUpDoneSet(uint32_t v) = 0;
  virtual BusAddr HWRegGet(HW_REG_E reg) = 0;
  virtual void SectorMapCommit() = 0;
  virtual uint32_t JobTypeGet() = 0;
  // Host image stream (MSCTL_E).
  virtual bool MassStorageCtl(uint32_t command, uint32_t status[2], uint64_t* position, uint64_t* aux) = 0;
};

using ProgAPI = FlashProgAPI;
