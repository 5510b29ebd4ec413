// Scheme 304 "Generic MPF NFC BBT ECC".
#include "bbm/controller/BBMgr_GMPF_BCH24_45_ECC_BBT.h"

namespace {

const NfcBbtPolicy kLayout = NfcBbtLaterPolicy({
    "BBMgr_GMPF_BCH24_45_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d", "BBMgr_GMPF_BCH24_45_ECC_BBT: dtor\n",
    2059,  // pattern
    0,     // first chunk code
    0,     // chunks coded
    nullptr,
    true,  // x16: swapped unless the hardware does
    2048,  // main bytes
});

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_BCH24_45_ECC_BBT::kPolicy = kLayout;

BBM_REGISTER_CLASS(304, "BBMgr_GMPF_BCH24_45_ECC_BBT", BBMgr_GMPF_BCH24_45_ECC_BBT)
