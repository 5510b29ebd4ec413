// Shared helpers of the frame tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/host/SimHost.h"
#include "sim/kernel/SimKernel.h"
#include "tests/support/host_check.h"

namespace frametest {

// Puts the host-service layer back into its load-time state.
inline void ResetFrameServices() { LM_Phapi::LoadStateRestore(); }

// A host whose ErrorThrow returns, so the code after a raise is observable.
class ReturningHost : public testsupport::StrictHost {
 public:
  void ErrorThrow(uint32_t code, uint16_t line, const char* file, const char* text) override {
    raised.push_back(sim::ThrownError{code, line, file ? file : "", text ? text : "(null)"});
  }
  std::vector<sim::ThrownError> raised;
};

inline std::vector<std::string> Texts(const std::vector<sim::HostCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.text);
  return out;
}

}  // namespace frametest
