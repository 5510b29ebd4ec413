// Catching the host error a call raises.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "sim/host/SimHost.h"

namespace testsupport {

// The host error `fn` raises; fails the test when it raises none.
inline sim::HostError HostErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const sim::HostError& e) {
    return e;
  }
  ADD_FAILURE() << "no host error raised";
  return sim::HostError(0, 0, "", "");
}

}  // namespace testsupport
