// Scheme 291 "Generic MPF NFC BBT ECC".
#include "bbm/controller/BBMgr_GMPF_MPC8313_ECC_BBT.h"

#include "bbm/codec/HammingCodes.h"

namespace {

const NfcBbtPolicy kLayout = NfcBbtLaterPolicy({
    "BBMgr_GMPF_MPC8313_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d", "BBMgr_GMPF_MPC8313_ECC_BBT: dtor\n",
    523,  // pattern
    518,  // first chunk code
    1,    // chunks coded
    ::Compute512_MPC8313,
    false,  // x16: swapped before the code
    512,    // main bytes
});

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_MPC8313_ECC_BBT::kPolicy = kLayout;

BBM_REGISTER_CLASS(291, "BBMgr_GMPF_MPC8313_ECC_BBT", BBMgr_GMPF_MPC8313_ECC_BBT)
