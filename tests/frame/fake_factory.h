// Test-only AlgoCreate: a FlashAlg64 leaf placed in the aligned heap the way
// the engine places StdNand, with what the handshake did to it recorded.
#pragma once
#include <atomic>
#include <string>

#include "FlashAlg64.h"

namespace frametest {

struct FakeFactory {
  std::atomic<bool> fail{false};
  std::atomic<int> creates{0};
  std::atomic<int> destroys{0};
  std::atomic<int> schemesAtCreate{-1};
  std::atomic<QZAlgorithm*> last{nullptr};
  std::atomic<ProgAPI*> api{nullptr};
  std::atomic<int> apiSets{0};
  std::string createdOn;  // process name; written before the handshake reply

  void Reset() {
    fail = false;
    creates = 0;
    destroys = 0;
    schemesAtCreate = -1;
    last = nullptr;
    api = nullptr;
    apiSets = 0;
    createdOn.clear();
  }
};

extern FakeFactory g_factory;

}  // namespace frametest
