// Scheme 220 "Generic MPF NFC BBT ECC".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "bbm/controller/ImxNfcRsEcc.h"

namespace {

constexpr uint8_t kMainCode[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
constexpr uint8_t kMirrorCode[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

constexpr NfcBbtPolicy kImx35{
    "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d",
    "BBMgr_GMPF_NFC_IMX35_BBT: dtor\n",
    "GMPF_NFC_BBT_ECC",
    512,                         // sector data
    ImxNfcRsEcc::kSectorBytes,   // sector stride
    4,                           // sectors
    512,                         // pattern
    ImxNfcRsEcc::kMessageBytes,  // code at sector byte 519
    ImxNfcRsEcc::kParityBytes,
    BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35,
    kMainCode,
    kMirrorCode,
    8192,  // four sectors of 512 map bytes
};

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_NFC_IMX35_BBT::kPolicy = kImx35;

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(const uint8_t* page, uint8_t* code, int offset) {
  ImxNfcRsEcc::Codec().Encode(page + offset, ImxNfcRsEcc::kMessageBytes, code);
}

BBM_REGISTER_CLASS(220, "BBMgr_GMPF_NFC_IMX35_BBT", BBMgr_GMPF_NFC_IMX35_BBT)
