// Processor facilities the module touches directly.
#pragma once
#include <cstdint>

namespace platform {

// Internal memory map register (special register 638); the memory controller's
// bank registers sit at (IMMR & 0xFFFF0000) + 0x100 + 8x (BRx) and +0x104 + 8x (ORx),
// reached through the bus functions.
uint32_t CpuImmrGet();

// Free-running 16-bit timer of the board.
constexpr uint32_t kBoardTimerAddr = 0xFA20099Cu;

// Masks external interrupts (machine state register EE bit) for its lifetime.
// Nested guards restore the state they found.
uint32_t CpuIrqDisable();  // returns the previous state
void CpuIrqRestore(uint32_t state);

class IrqMaskGuard {
 public:
  IrqMaskGuard() : m_saved(CpuIrqDisable()) {}
  ~IrqMaskGuard() { CpuIrqRestore(m_saved); }
  IrqMaskGuard(const IrqMaskGuard&) = delete;
  IrqMaskGuard& operator=(const IrqMaskGuard&) = delete;

 private:
  uint32_t m_saved;
};

}  // namespace platform
