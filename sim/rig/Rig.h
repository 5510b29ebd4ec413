// The simulated programmer as engine tests and the job runner use it: one
// board with four NAND parts, one host, wired together and installed as the
// current bus target for the rig's lifetime.
//
// Wiring:
// - Sockets: DUT i sits in socket 4 - i. Populated sockets (config mask)
//   start active in DUT_CTRL bits 12-15; empty ones are inactive and their
//   parts stay unpowered, so they never answer.
// - Power: the host's VccSet powers the populated parts while the level is
//   within the part's supply range (kVccMin..kVccMax, 10 mV units) and
//   powers them off otherwise; a nonzero level outside the range is noted
//   in Faults(). Parts start unpowered.
// - Pin 12 drives WP# of every part (level 0 = protected), unless
//   `routeWriteProtect` is off.
// - The board's stream loader reads the host's image stream.
// Faults (program/erase fails, flips, stuck busy, wrong ID) are injected on
// Nand(dut) after construction; the socket a single-socket read targets is
// chosen with Board().ReadDutSet(dut).
//
// Only one rig may exist at a time (it owns the bus).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"
#include "sim/nand/SimNand.h"

namespace sim {

struct RigConfig {
  BoardConfig board;                    // FPGA class and memory-controller bank
  uint8_t populated = 0xF;              // DUT mask of sockets holding a part
  std::vector<uint32_t> factoryBad[4];  // per DUT: blocks with factory marks
  bool routeWriteProtect = true;

  // FPGA classes of the programmer.
  static BoardConfig FpgaStandard() { return BoardConfig{0x0010, 0, 3}; }
  static BoardConfig FpgaAccelerated() { return BoardConfig{0xF116, 1, 3}; }  // state machine, records
  static BoardConfig FpgaStreamed() { return BoardConfig{0xF117, 1, 3}; }     // state machine + stream
};

class Rig {
 public:
  static constexpr uint16_t kVccMin = 165;  // 1.65 V
  static constexpr uint16_t kVccMax = 195;  // 1.95 V
  static constexpr uint32_t kWpPin = 12;

  explicit Rig(const RigConfig& cfg = RigConfig());
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  SimBoard& Board() { return *m_board; }
  SimHost& Host() { return *m_host; }
  SimNand& Nand(unsigned dut) { return m_board->Nand(dut); }
  const RigConfig& Config() const { return m_cfg; }
  static unsigned DutOfSocket(unsigned socket) { return 4u - socket; }
  bool Powered() const { return m_powered; }

  // Everything the stand-ins flagged, one line each (empty when clean):
  // board events, part violations, host problems, bad MemFree calls and
  // the rig's own notes. Leaked MemAlloc blocks are not included (tests
  // check MemLiveCount at the point where everything must be released).
  std::string Faults() const;

 private:
  void Vcc(uint16_t level);

  RigConfig m_cfg;
  std::unique_ptr<SimBoard> m_board;
  std::unique_ptr<SimHost> m_host;
  SimBoard* m_previous = nullptr;
  bool m_powered = false;
  std::vector<std::string> m_notes;
};

}  // namespace sim
