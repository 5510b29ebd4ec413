// A test-only scheme: plain skip that records the engine's calls and can be
// told to take part in the scan (page-check or table style, special marks),
// to erase through its translation or to translate out of the device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"

namespace enginetest {

constexpr uint32_t kProbeSchemeId = 0x7F01;

struct ProbeConfig {
  // What the engine did, in order ("ResetVariantBeforeBBScan", "ReportBadBlock 0x3 17" ...).
  std::vector<std::string> calls;
  BadBlockMgr::BBMARK_STYLE_E style = BadBlockMgr::BBMARK_DEFAULT;
  std::vector<int16_t> specialMarks;  // empty: none
  int needBBMStyleErase = 0;
  // Page-check style: spare byte 0 of page 0 decides each block.
  // Table style: page 0 of block `tableBlock`; byte b not 0xFF = block b bad.
  uint32_t tableBlock = 10;
  bool styleFillsTable = true;  // BB_GetBadBlockInfo answer
  // Page-check answer's high byte (DUTs whose decision ends the page checks)
  // once block `stopBlock` has been analysed.
  uint32_t stopBlock = 0xFFFFFFFF;
  uint16_t stopDuts = 0;
  std::vector<uint8_t> styleBad;  // per block, filled by the style hooks
  // BlockNumTranslate puts this DUT's blocks beyond the device (0xFF: none).
  uint32_t outOfDeviceDut = 0xFF;
  int getBlocksToMarkBad = 2;
  std::vector<uint32_t> markBad[4];
};

ProbeConfig& Probe();
void ProbeReset();

}  // namespace enginetest
