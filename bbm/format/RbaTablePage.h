// Replacement table page of the reserved-block-area (RBA) schemes, in the main
// area of a table page; the words in the order the scheme stores them:
//
//   offset 0   u32  signature 0x8192A5A7
//          4   u32  bad-block count
//          8   u32  next free RBA block
//         12   8 per pair: u32 bad block, u32 replacement block
//   after the pairs, to the end of the main area: zero
//
// A main area of M bytes holds Capacity(M) = (M - 12) / 8 pairs (254 on 2,048).
#pragma once
#include <cstdint>

namespace rba {

enum class Order : uint8_t { kBigEndian, kLittleEndian };

constexpr uint32_t kSignature = 0x8192A5A7u;
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kPairBytes = 8;

struct TableHeader {
  uint32_t signature;
  uint32_t badCount;
  uint32_t nextFree;
};

constexpr uint32_t Capacity(uint32_t mainBytes) {
  return mainBytes < kHeaderBytes ? 0 : (mainBytes - kHeaderBytes) / kPairBytes;
}

// Zeroes the main area and writes the header.
void TableStart(uint8_t* main, uint32_t mainBytes, const TableHeader& h, Order order);
// Writes pair `index`; false (nothing written) past the capacity.
bool TablePairPut(uint8_t* main, uint32_t mainBytes, uint32_t index, uint32_t bad, uint32_t repl, Order order);

}  // namespace rba
