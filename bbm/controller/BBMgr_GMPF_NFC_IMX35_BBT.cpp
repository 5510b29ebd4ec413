// Scheme 220 "Generic MPF NFC BBT ECC".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "bbm/controller/ImxNfcRsEcc.h"

namespace {

constexpr NfcBbtPolicy kImx35 = [] {
  NfcBbtPolicy p{};
  p.texts.adding = "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x";
  p.texts.added = "Added BB-TABLE in image.bin %d %d %x %x";
  p.texts.searching = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
  p.texts.hello = "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
  p.texts.signature = "BB-Signature found in device: %d  block: %d  index: %d";
  p.texts.ownBlock = "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.";
  p.texts.pageLine = nullptr;
  p.texts.mapped = nullptr;
  p.texts.tooMany = nullptr;
  p.builtLine = "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d";
  p.dtorLine = "BBMgr_GMPF_NFC_IMX35_BBT: dtor\n";
  p.settings = true;
  p.placement = NfcBbtPolicy::Placement::kLengthFromEnd;
  p.marks = NfcBbtPolicy::Marks::kTrio;
  p.prePrograms = true;  // N - 1
  p.printsTables = true;
  p.imageInTableBlocks = true;  // pages 1 .. of the table blocks
  p.swapByHardware = true;      // x16: swapped unless the hardware does
  p.lengthText = "Partition length exceeds partition size.";
  p.overflowText = "Not enough blocks in partition %d on DUT%d \n";
  p.widthText = "device data width specified nither 16 nor 8!?";
  p.endAssert = "assert failed: endPart<m_dev_blocks";
  p.sectorData = 512;
  p.sectorBytes = ImxNfcRsEcc::kSectorBytes;
  p.sectors = 4;
  p.patternOffset = 512;
  p.codeOffset = ImxNfcRsEcc::kMessageBytes;  // sector byte 519
  p.codeBytes = ImxNfcRsEcc::kParityBytes;
  p.sectorCode = BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35;
  p.mainCode = kNfcBbtMainSectorCode;
  p.mirrorCode = kNfcBbtMirrorSectorCode;
  p.capacityBlocks = 8192;  // four sectors of 512 map bytes
  return p;
}();

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_NFC_IMX35_BBT::kPolicy = kImx35;

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(const uint8_t* page, uint8_t* code, int offset) {
  ImxNfcRsEcc::Codec().Encode(page + offset, ImxNfcRsEcc::kMessageBytes, code);
}

BBM_REGISTER_CLASS(220, "BBMgr_GMPF_NFC_IMX35_BBT", BBMgr_GMPF_NFC_IMX35_BBT)
