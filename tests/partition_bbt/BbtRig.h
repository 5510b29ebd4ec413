// Test-side readers of the KD table family's pages, written from the
// formats' descriptions: the BCH-18 code word test (roots alpha^1 ..
// alpha^36 in GF(2^14)), the erased half's code, little-endian words, the
// partition keys and the n-th good block from the top.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"
#include "tests/support/gf2m.h"

namespace bbtrig {

using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;

inline const Bytes kErasedHalfCode = {0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2,
                                      0x8E, 0x2A, 0x3E, 0xE1, 0xBA, 0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65,
                                      0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x00};

inline uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// GF(2^14), x^14 + x^5 + x^3 + x + 1.
inline constexpr gf2m::Field kGf14{14, 0x402B};

// A half and its code form a code word: message bits bit 0 first, then
// parity bit j (x^(251-j)) at byte j / 8, bit j mod 8.
inline bool CodeWord(const uint8_t* half, const uint8_t* code) {
  std::vector<int> c;
  for (uint32_t i = 0; i < 1024 * 8; ++i) c.push_back((half[i / 8] >> (i % 8)) & 1);
  for (uint32_t j = 0; j < 252; ++j) c.push_back((code[j / 8] >> (j % 8)) & 1);
  if ((code[31] & 0xF0) != 0) return false;
  uint32_t x = 1;
  for (uint32_t root = 1; root <= 36; ++root) {
    x = kGf14.Mul(x, 2);
    if (kGf14.Eval(c, x) != 0) return false;
  }
  return true;
}

struct Part {
  uint32_t start, end, length;
};

inline void Configure(SchemeDriver& d, const std::vector<Part>& parts, uint32_t count = 16, uint32_t work = 0x8400) {
  for (uint32_t n = 0; n < count; ++n) {
    const Part p = n < parts.size() ? parts[n] : Part{0xFFFFFFFF, 0xFFFFFFFF, 0};
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    d.host.SettingSet(k + " Start", p.start);
    d.host.SettingSet(k + " End", p.end);
    d.host.SettingSet(k + " Length", p.length);
    d.host.SettingSet(k + " Attribute", 0xFFFFFFFF);
  }
  d.host.WorkSpaceSet(work);
}

// The n-th good block (0: the highest) of a part of `blocks` blocks.
inline uint32_t TopGood(const std::vector<uint32_t>& bad, uint32_t k, uint32_t blocks) {
  uint32_t b = blocks;
  for (uint32_t left = k + 1; left > 0;)
    if (std::find(bad.begin(), bad.end(), --b) == bad.end()) --left;
  return b;
}

// Marks each DUT's factory bad blocks, runs `prepare` (settings, image),
// starts scheme `id` and programs one device set.
template <class F>
void ProgramJob(SchemeDriver& d, uint32_t id, const std::vector<std::vector<uint32_t>>& bad, F prepare) {
  for (uint32_t dut = 0; dut < bad.size(); ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  prepare();
  ASSERT_NE(d.Start(id), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
}

// After a read-back set where DUT 3's part is blank beside three programmed
// ones: DUT 3 alone fails with READ 0x4242 after the mixed-parts line, and
// DUTs 0-2 have the bad blocks their first job's lists `bad` held.
inline void ExpectTablesTaken(SchemeDriver& d, const std::vector<std::vector<uint32_t>>& bad, uint32_t blocks) {
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 3);
  EXPECT_EQ(reports[0].address, 0x4242u);
  const auto events = d.host.EventLog();
  EXPECT_NE(
      std::find_if(events.begin(), events.end(),
                   [](const std::string& e) { return e.rfind("Fresh and Reprogram devices are mixed ", 0) == 0; }),
      events.end());
  for (uint32_t b = 0; b < blocks; ++b) {
    uint8_t want = 0;
    for (uint32_t dut = 0; dut < 3; ++dut)
      if (std::find(bad[dut].begin(), bad[dut].end(), b) != bad[dut].end()) want |= 1u << dut;
    ASSERT_EQ(d.BadMask(b) & 0x7, want) << b;
  }
}

// Map byte j of a page stored raw: the first half's 1,024 bytes, its code,
// then the second half.
inline uint8_t RawMapByte(const Bytes& raw, uint32_t j) { return raw[j < 1024 ? j : j + 32]; }

}  // namespace bbtrig
