// Scheme 270 "Generic MPF IMX27 BBT".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX27_BBT.h"

namespace {

const NfcBbtPolicy kLayout =
    NfcHammingBbtModel::Policy({"BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s", "BBMgr_GMPF_NFC_IMX27_BBT: dtor\n"},
                               NfcHammingBbtModel::Form::kReservedPair);

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_NFC_IMX27_BBT::kPolicy = kLayout;

BBM_REGISTER_CLASS(270, "BBMgr_GMPF_NFC_IMX27_BBT", BBMgr_GMPF_NFC_IMX27_BBT)
