// Scheme 220 "Generic MPF NFC BBT ECC".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "bbm/controller/ImxNfcRsEcc.h"

namespace {

constexpr NfcBbtPolicy kImx35{
    {
        "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
        "Added BB-TABLE in image.bin %d %d %x %x",
        "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X",
        "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x",
        "BB-Signature found in device: %d  block: %d  index: %d",
        "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.",
        nullptr,
        nullptr,
        nullptr,
    },
    "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d",
    "BBMgr_GMPF_NFC_IMX35_BBT: dtor\n",
    true,  // settings
    NfcBbtPolicy::Placement::kLengthFromEnd,
    NfcBbtPolicy::Marks::kTrio,
    true,  // pre-programs N - 1
    true,  // prints the partition tables
    true,  // image data in pages 1 .. of the table blocks
    true,  // x16: swapped unless the hardware does
    "Partition length exceeds partition size.",
    "Not enough blocks in partition %d on DUT%d \n",
    "device data width specified nither 16 nor 8!?",
    "assert failed: endPart<m_dev_blocks",
    512,                         // sector data
    ImxNfcRsEcc::kSectorBytes,   // sector stride
    4,                           // sectors
    512,                         // pattern
    ImxNfcRsEcc::kMessageBytes,  // code at sector byte 519
    ImxNfcRsEcc::kParityBytes,
    BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35,
    kNfcBbtMainSectorCode,
    kNfcBbtMirrorSectorCode,
    8192,  // four sectors of 512 map bytes
};

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_NFC_IMX35_BBT::kPolicy = kImx35;

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(const uint8_t* page, uint8_t* code, int offset) {
  ImxNfcRsEcc::Codec().Encode(page + offset, ImxNfcRsEcc::kMessageBytes, code);
}

BBM_REGISTER_CLASS(220, "BBMgr_GMPF_NFC_IMX35_BBT", BBMgr_GMPF_NFC_IMX35_BBT)
