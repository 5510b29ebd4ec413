/*
 * Builds the board and host, makes the board the current one and hooks the host's supply and pin
 * calls to the parts. Supply changes pass through Vcc(), which powers the populated parts and
 * notes odd levels. Faults() gathers what board, parts and host recorded, with those notes last.
 */
#include "sim/rig/Rig.h"

#include <sstream>

namespace sim {

Rig::Rig(const RigConfig& cfg) : m_cfg(cfg), m_board(new SimBoard(cfg.board)), m_host(new SimHost) {
  m_previous = SimBoard::Current();
  SimBoard::Install(m_board.get());
  m_board->ActiveMaskSet(uint8_t(cfg.populated & 0xF));
  for (unsigned dut = 0; dut < SimBoard::kSockets; ++dut) {
    SimNand& n = m_board->Nand(dut);
    n.PowerSet(false);
    for (uint32_t b : cfg.factoryBad[dut]) n.FactoryBadSet(b);
  }
  m_board->ImageStreamSet(m_host.get());
  m_host->VccHookSet([this](uint16_t level, uint32_t) { Vcc(level); });
  if (cfg.routeWriteProtect)
    m_host->PinLevelHookSet([this](uint32_t pin, uint32_t level) {
      if (pin != kWpPin) return;
      for (unsigned dut = 0; dut < SimBoard::kSockets; ++dut) m_board->Nand(dut).WriteProtectSet(level == 0);
    });
}

Rig::~Rig() {
  // The host is declared after the board and so destroyed first; without this the board would
  // still point at it.
  m_board->ImageStreamSet(nullptr);
  SimBoard::Install(m_previous);
}

void Rig::Vcc(uint16_t level) {
  const bool on = level >= kVccMin && level <= kVccMax;
  // Levels count in 10 mV: 150 is noted as 1500 mV, while 0 is a plain power-off and leaves no
  // note.
  if (level != 0 && !on) m_notes.push_back("VCC " + std::to_string(level * 10) + " mV outside the part's supply range");
  m_powered = on;
  for (unsigned dut = 0; dut < SimBoard::kSockets; ++dut)
    m_board->Nand(dut).PowerSet(on && (m_cfg.populated >> dut & 1));
}

std::string Rig::Faults() const {
  std::ostringstream out;
  const std::string board = m_board->EventsText();
  if (!board.empty()) out << "board: " << board << (board.back() == '\n' ? "" : "\n");
  for (unsigned dut = 0; dut < SimBoard::kSockets; ++dut) {
    const std::string v = m_board->Nand(dut).ViolationsText();
    if (!v.empty()) out << "DUT " << dut << ": " << v << (v.back() == '\n' ? "" : "\n");
  }
  for (const auto& p : m_host->Problems()) out << "host: " << p << "\n";
  for (const auto& p : m_host->MemViolations()) out << "host memory: " << p << "\n";
  for (const auto& n : m_notes) out << "rig: " << n << "\n";
  return out.str();
}

}  // namespace sim
