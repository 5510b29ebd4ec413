// Scheme 252 "Generic MPF NFC IMX25 BBT".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX25_BBT.h"

#include "bbm/controller/ImxNfcRsEcc.h"
#include "platform/kernel.h"

namespace {

constexpr NfcBbtPolicy kImx25 = [] {
  NfcBbtPolicy p{};
  p.texts.adding = "skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n";
  p.texts.added = "Added BB-TABLE in image.bin %d %d %x %x\n";
  p.texts.searching = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X\n";
  p.texts.hello = "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n";
  p.texts.signature = "BB-Signature found in device: %d  block: %d  index: %d\n";
  p.texts.ownBlock = "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n";
  p.texts.pageLine = "PageDataGet Blk:%d P:%d S:%d\n";
  p.texts.mapped = nullptr;
  p.texts.tooMany = "Too many bad (%d) blocks in part %d on DUT%d";
  p.texts.mappedFour = "Mapped socket: %d  BB/PP-table %d blocks to: %d \n";
  p.builtLine = nullptr;  // no build line
  p.dtorLine = "BBMgr_GMPF_NFC_IMX25_BBT: dtor\n";
  p.settings = false;  // no settings of its own: the table is always written
  p.placement = NfcBbtPolicy::Placement::kFourFromEnd;
  p.marks = NfcBbtPolicy::Marks::kOffsetOnly;
  p.prePrograms = false;
  p.printsTables = false;
  p.imageInTableBlocks = false;  // pages 1 .. of the table blocks erased
  p.swapByHardware = false;      // x16: swapped before the code, whatever the hardware does
  p.lengthText = "Partition length exceeds part size.";
  p.overflowText = "Not enough blocks in part %d on DUT%d \n";
  p.widthText = "device data width specified niether 16 nor 8!?";
  p.endAssert = "assert failed: endPart < m_dev_blocks";
  p.sectorData = 512;
  p.sectorBytes = ImxNfcRsEcc::kSectorBytes;
  p.sectors = 0;  // the sectors the map reaches
  p.patternOffset = 512;
  p.codeOffset = ImxNfcRsEcc::kMessageBytes;
  p.codeBytes = ImxNfcRsEcc::kParityBytes;
  p.sectorCode = BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25;
  p.mainCode = kNfcBbtMainSectorCode;
  p.mirrorCode = kNfcBbtMirrorSectorCode;
  p.capacityBlocks = 4096;  // two sectors of 512 map bytes
  return p;
}();

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_NFC_IMX25_BBT::kPolicy = kImx25;

void BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(const uint8_t* page, uint8_t* code, int offset) {
  ImxNfcRsEcc::Codec().Encode(page + offset, ImxNfcRsEcc::kMessageBytes, code);
  platform::kernel::DebugPrintf("ECC : ");
  for (int k = 0; k < ImxNfcRsEcc::kParityBytes; ++k) platform::kernel::DebugPrintf("%2X ", code[k]);
  platform::kernel::DebugPrintf("\n");
}

BBM_REGISTER_CLASS(252, "BBMgr_GMPF_NFC_IMX25_BBT", BBMgr_GMPF_NFC_IMX25_BBT)
