// Scheme 252 "Generic MPF NFC IMX25 BBT".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX25_BBT.h"

#include "bbm/controller/ImxNfcRsEcc.h"
#include "platform/kernel.h"

namespace {

constexpr NfcBbtPolicy kImx25{
    {
        "skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n",
        "Added BB-TABLE in image.bin %d %d %x %x\n",
        "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X\n",
        "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n",
        "BB-Signature found in device: %d  block: %d  index: %d\n",
        "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n",
        "PageDataGet Blk:%d P:%d S:%d\n",
        nullptr,
        "Too many bad (%d) blocks in part %d on DUT%d",
        "Mapped socket: %d  BB/PP-table %d blocks to: %d \n",
    },
    nullptr,  // no build line
    "BBMgr_GMPF_NFC_IMX25_BBT: dtor\n",
    false,  // no settings of its own: the table is always written
    NfcBbtPolicy::Placement::kFourFromEnd,
    NfcBbtPolicy::Marks::kOffsetOnly,
    false,  // no pre-programming
    false,  // no partition table lines
    false,  // pages 1 .. of the table blocks erased
    false,  // x16: swapped before the code, whatever the hardware does
    "Partition length exceeds part size.",
    "Not enough blocks in part %d on DUT%d \n",
    "device data width specified niether 16 nor 8!?",
    "assert failed: endPart < m_dev_blocks",
    512,
    ImxNfcRsEcc::kSectorBytes,
    0,  // the sectors the map reaches
    512,
    ImxNfcRsEcc::kMessageBytes,
    ImxNfcRsEcc::kParityBytes,
    BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25,
    kNfcBbtMainSectorCode,
    kNfcBbtMirrorSectorCode,
    4096,  // two sectors of 512 map bytes
};

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_NFC_IMX25_BBT::kPolicy = kImx25;

void BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(const uint8_t* page, uint8_t* code, int offset) {
  ImxNfcRsEcc::Codec().Encode(page + offset, ImxNfcRsEcc::kMessageBytes, code);
  platform::kernel::DebugPrintf("ECC : ");
  for (int k = 0; k < ImxNfcRsEcc::kParityBytes; ++k) platform::kernel::DebugPrintf("%2X ", code[k]);
  platform::kernel::DebugPrintf("\n");
}

BBM_REGISTER_CLASS(252, "BBMgr_GMPF_NFC_IMX25_BBT", BBMgr_GMPF_NFC_IMX25_BBT)
