// Hardware object on the simulated programmer: board, four parts and host,
// with the host registered in the host-service layer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/NANDAPI.h"
#include "frame/LM_Phapi.h"
#include "platform/bus.h"
#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"

namespace hwtest {

using sim::RigConfig;

inline sim::BoardConfig Fpga(uint16_t version, uint8_t revision) { return sim::BoardConfig{version, revision, 3}; }

inline RigConfig RigFor(const sim::BoardConfig& board) {
  RigConfig cfg;
  cfg.board = board;
  return cfg;
}

constexpr PIN_NAME_E kPinCE = static_cast<PIN_NAME_E>(8);

struct HwRig {
  explicit HwRig(const sim::BoardConfig& board = RigConfig::FpgaAccelerated()) : rig(RigFor(board)) {
    sim::kernel::DebugClear();
    theLM_Phapi.LMRegisterAPI(&rig.Host());
    hw = NANDHardwareAPI::CreateObj();
  }
  ~HwRig() {
    rig.Board().StuckBitsClear();
    NANDHardwareAPI::DeleteObj(hw);
  }

  sim::SimHost& Host() { return rig.Host(); }
  sim::SimBoard& Board() { return rig.Board(); }
  sim::SimNand& Nand(unsigned dut) { return rig.Nand(dut); }

  int Init(bool legacy = true) { return hw->Initialize(&rig.Host(), legacy); }
  void LegacyPins() { hw->InitPins(kPinCE, PIN_WE, PIN_OE, PIN_ALE, PIN_CLE); }

  // Supplies on, chip enables low, every part reset.
  void PowerUp() {
    Host().VccSet(180, 1);
    hw->PinSet(kPinCE, PIN_LEVEL_LOW);
    hw->CmdWrite(0xFF);
    ASSERT_TRUE(WaitReady());
  }

  void CompareMaskSet(uint16_t mask) { platform::BusWrite16(sim::map::kCompareMask, mask); }

  // Status polls until every participating part is ready.
  bool WaitReady() {
    CompareMaskSet(0xFFBF);
    hw->CompareValueSet(0x40);
    hw->CmdWrite(0x70);
    bool ready = false;
    for (int i = 0; i < 200 && !ready; ++i) ready = hw->GangRead() == 0;
    CompareMaskSet(0xFF00);
    return ready;
  }

  // Five address cycles (column 0) with DUT i addressing rows[i].
  void Address(const uint32_t rows[4]) {
    for (unsigned k = 0; k < 5; ++k) {
      uint16_t bytes[4];
      for (unsigned i = 0; i < 4; ++i) bytes[i] = k < 2 ? 0 : static_cast<uint16_t>((rows[i] >> (8 * (k - 2))) & 0xFF);
      hw->AddrWriteSet(bytes);
    }
  }

  // Page read (00h, address, 30h, busy wait, 00h): data output follows.
  void ReadPage(const uint32_t rows[4]) {
    hw->CmdWrite(0x00);
    Address(rows);
    hw->CmdWrite(0x30);
    ASSERT_TRUE(WaitReady());
    hw->CmdWrite(0x00);
  }

  // State-machine address words: word k byte i = DUT i's k-th address byte.
  static void SmAddr(const uint32_t rows[4], uint32_t addr[5]) {
    for (unsigned k = 0; k < 5; ++k) {
      addr[k] = 0;
      for (unsigned i = 0; i < 4; ++i) {
        const uint32_t b = k < 2 ? 0 : (rows[i] >> (8 * (k - 2))) & 0xFF;
        addr[k] |= b << (8 * i);
      }
    }
  }

  sim::Rig rig;
  NANDHardwareAPI* hw = nullptr;
};

inline uint32_t Row(uint32_t block, uint32_t page) { return block * sim::SimNand::kPagesPerBlock + page; }

inline std::vector<uint8_t> PageData(uint32_t seed, size_t bytes = sim::SimNand::kPageBytes) {
  std::vector<uint8_t> v(bytes);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// Runs f and expects it to end with the given host error from this unit.
template <class F>
void ExpectHostError(F&& f, uint32_t code, const std::string& text) {
  try {
    f();
    ADD_FAILURE() << "no host error, expected " << code << " \"" << text << "\"";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, code) << e.what();
    EXPECT_EQ(e.text, text);
    EXPECT_EQ(e.file, "..\\NANDAPI");
  }
}

inline bool LogHas(sim::SimHost& host, const std::string& line) {
  for (const auto& l : host.EventLog())
    if (l == line) return true;
  return false;
}

}  // namespace hwtest
