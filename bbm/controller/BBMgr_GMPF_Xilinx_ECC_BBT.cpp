// Scheme 289 "Generic MPF NFC BBT ECC".
#include "bbm/controller/BBMgr_GMPF_Xilinx_ECC_BBT.h"

#include "bbm/codec/HammingCodes.h"

namespace {

const NfcBbtPolicy kLayout = NfcBbtLaterPolicy({
    "BBMgr_GMPF_Xilinx_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d", "BBMgr_GMPF_Xilinx_ECC_BBT: dtor\n",
    2056,  // pattern
    2100,  // first chunk code
    4,     // chunks coded
    ::Compute512_Xil,
    false,  // x16: swapped before the code
    2048,   // main bytes
});

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_Xilinx_ECC_BBT::kPolicy = kLayout;

BBM_REGISTER_CLASS(289, "BBMgr_GMPF_Xilinx_ECC_BBT", BBMgr_GMPF_Xilinx_ECC_BBT)
