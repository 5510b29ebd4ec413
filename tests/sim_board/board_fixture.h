// Raw register sequences as the hardware layer issues them (legacy wiring).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bus.h"
#include "sim/board/SimBoard.h"

namespace simtest {

namespace m = sim::map;
using platform::BusRead16;
using platform::BusRead32;
using platform::BusWrite16;
using platform::BusWrite32;
using Rows = std::array<uint32_t, 4>;

constexpr uint32_t kPage = sim::SimNand::kPageBytes;
// With 64 pages to a block, Row(100, 2) is 6402, or 0x1902. The address cycles send it low byte
// first as 0x02, 0x19, 0x00.
constexpr uint16_t kLegacy = 0x10;  // ADDR_CFG legacy NAND mode
constexpr uint32_t Row(uint32_t block, uint32_t page) { return block * 64 + page; }

class BoardTest : public ::testing::Test {
 public:
  // The old scope goes before its board, since Scoped is built from *board. Each call starts from
  // a fresh board, so injected faults, events and counters do not carry over.
  void Use(uint16_t version, uint8_t revision) {
    scope.reset();
    board.reset(new sim::SimBoard(sim::BoardConfig{version, revision, 3}));
    scope.reset(new sim::SimBoard::Scoped(*board));
    BusWrite16(m::kAddrCfg, kLegacy);  // as the legacy pin set-up leaves it
  }
  void SetUp() override { Use(0x0010, 0); }

  sim::SimNand& Nand(unsigned i) { return board->Nand(i); }

  // Touches the low four bits only; the strobe bits that Cmd and AddrCycle use keep their state.
  void Ce(bool low) {
    const uint32_t v = BusRead32(m::kNandCtrl);
    BusWrite32(m::kNandCtrl, low ? (v & ~0xFu) : (v | 0xFu));
  }
  // Bit 0x10 is up only around the gang port write, which marks that one byte as a command.
  // AddrCycle does the same with 0x20 for addresses.
  void Cmd(uint8_t c) {
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) | 0x10);
    BusWrite16(m::kGangPort, c);
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) & ~0x10u);
  }
  // One address cycle, byte i to DUT i.
  void AddrCycle(const std::array<uint8_t, 4>& b) {
    for (unsigned i = 0; i < 4; ++i) BusWrite16(m::DutWData(i), b[i]);
    // The selection is saved because all ones is needed only for this strobe, where each part
    // takes its own byte instead of the 0 on the gang port.
    const uint16_t sel = BusRead16(m::kDutDataSel);
    BusWrite16(m::kDutDataSel, 0xFFFF);
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) | 0x20);
    BusWrite16(m::kGangPort, 0);
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) & ~0x20u);
    BusWrite16(m::kDutDataSel, sel);
    for (unsigned i = 0; i < 4; ++i) BusWrite16(m::DutWData(i), 0);
  }
  void Addr5(const Rows& rows, uint16_t col = 0) {
    AddrCycle({uint8_t(col), uint8_t(col), uint8_t(col), uint8_t(col)});
    AddrCycle({uint8_t(col >> 8), uint8_t(col >> 8), uint8_t(col >> 8), uint8_t(col >> 8)});
    for (unsigned k = 0; k < 3; ++k)
      AddrCycle(
          {uint8_t(rows[0] >> 8 * k), uint8_t(rows[1] >> 8 * k), uint8_t(rows[2] >> 8 * k), uint8_t(rows[3] >> 8 * k)});
  }
  // Row cycles alone, without the two column cycles of Addr5.
  void Addr3(const Rows& rows) {
    for (unsigned k = 0; k < 3; ++k)
      AddrCycle(
          {uint8_t(rows[0] >> 8 * k), uint8_t(rows[1] >> 8 * k), uint8_t(rows[2] >> 8 * k), uint8_t(rows[3] >> 8 * k)});
  }
  // Set mask bits are ignored in the comparison: value 0x40 with mask ~0x40 tests bit 6 alone.
  void Compare(uint16_t value, uint16_t mask) {
    BusWrite16(m::kCompareValue, value);
    BusWrite16(m::kCompareMask, mask);
  }
  // 70h and polls until every participating socket is ready; returns the last mask.
  uint16_t WaitReady(int polls = 100) {
    Compare(0x40, static_cast<uint16_t>(~0x40));
    Cmd(0x70);
    uint16_t mask = 0;
    for (int i = 0; i < polls; ++i)
      if ((mask = BusRead16(m::kGangPort)) == 0) break;
    // Nonzero here means the polls ran out, and the set bits name the sockets still not ready.
    return mask;
  }
  // Program/erase status after ready: bit i = DUT i failed.
  uint16_t PassMask() {
    WaitReady();
    // Compares status bits 7, 6 and 0, so a part passes only with 1, 1, 0. The parts still output
    // status from the 70h in WaitReady.
    Compare(0xC0, static_cast<uint16_t>(~0xC1));
    return BusRead16(m::kGangPort);
  }
  void ResetParts() {
    Cmd(0xFF);
    EXPECT_EQ(WaitReady(), 0);
  }
  void StartRead(const Rows& rows, uint16_t col = 0) {
    Cmd(0x00);
    Addr5(rows, col);
    Cmd(0x30);
    EXPECT_EQ(WaitReady(), 0);
    // WaitReady left the parts in status output; a second 00h without address returns them to the
    // page data. The mask then compares all eight data bits.
    Cmd(0x00);
    BusWrite16(m::kCompareMask, 0xFF00);
  }
  // Gang compare of `data`: OR of the mismatch masks.
  uint16_t CompareData(const std::vector<uint8_t>& data) {
    uint16_t mask = 0;
    for (uint8_t b : data) {
      BusWrite16(m::kCompareValue, b);
      mask |= BusRead16(m::kGangPort);
    }
    return mask;
  }
  static std::vector<uint8_t> Pattern(uint32_t seed, uint32_t len = kPage) {
    std::vector<uint8_t> v(len);
    // i * 131 repeats every 256 bytes in the low byte; adding i >> 8 makes the blocks differ. With
    // seed 4, byte 0 is 0x40 and byte 256 is 0x41.
    for (uint32_t i = 0; i < len; ++i) v[i] = static_cast<uint8_t>((i * 131 + seed * 17 + (i >> 8)) ^ seed);
    return v;
  }
  std::string Events() {
    std::string s = board->EventsText();
    for (unsigned i = 0; i < 4; ++i) s += Nand(i).ViolationsText();
    return s;
  }

  // Declared before scope so that scope is destroyed first.
  std::unique_ptr<sim::SimBoard> board;
  std::unique_ptr<sim::SimBoard::Scoped> scope;
};

}  // namespace simtest
