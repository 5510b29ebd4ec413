#include "bbm/format/RbaTablePage.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace rba {
namespace {

void Put32(uint8_t* p, uint32_t v, Order order) {
  if (order == Order::kBigEndian)
    PutBE32(p, v);
  else
    PutLE32(p, v);
}

}  // namespace

void TableStart(uint8_t* main, uint32_t mainBytes, const TableHeader& h, Order order) {
  std::memset(main, 0, mainBytes);
  if (mainBytes < kHeaderBytes) return;
  Put32(main, h.signature, order);
  Put32(main + 4, h.badCount, order);
  Put32(main + 8, h.nextFree, order);
}

bool TablePairPut(uint8_t* main, uint32_t mainBytes, uint32_t index, uint32_t bad, uint32_t repl, Order order) {
  if (index >= Capacity(mainBytes)) return false;
  uint8_t* p = main + kHeaderBytes + kPairBytes * index;
  Put32(p, bad, order);
  Put32(p + 4, repl, order);
  return true;
}

}  // namespace rba
