// A test-only scheme for the streamed path: plain skip that can shorten its
// pages, end its programmed blocks early, and serve chosen pages per socket
// (each socket gets the image page with its own last spare byte), filling
// the window it is asked through as a scheme that reads the image would, or
// leaving it untouched.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace streamtest {

constexpr uint32_t kStreamSchemeId = 0x7F11;

enum class PseudoUse {
  kFill,       // copies the image page into the window page it is given
  kLeave,      // builds its pages elsewhere: the window page stays untouched
  kLeaveHead,  // fills all of the window page but its first `leaveBytes`
};

struct StreamSchemeConfig {
  uint32_t words = 0;                                 // words per page; 0: the whole page
  uint32_t progBlocks = 0;                            // NumBlocksProgGet; 0: as Skip
  std::set<std::pair<uint32_t, uint32_t>> perSocket;  // (logical block, page)
  PseudoUse pseudo = PseudoUse::kFill;
  uint32_t leaveBytes = 7;
  bool sharedCopy = false;  // shared pages from a copy of its own, not the window
  // Translations replaced per (logical block, DUT); a DUT given "no block"
  // gets no per-socket page of that block unless `handToNoBlock`.
  std::map<std::pair<uint32_t, unsigned>, uint32_t> physOf;
  bool handToNoBlock = false;
};

StreamSchemeConfig& StreamScheme();
void StreamSchemeReset();

// The byte socket (DUT) i gets in the last spare byte of a per-socket page.
inline uint8_t SocketMark(unsigned dut) { return static_cast<uint8_t>(0x10 + dut); }

}  // namespace streamtest
