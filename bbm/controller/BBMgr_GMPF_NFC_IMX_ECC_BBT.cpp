// Scheme 173 "Generic MPF NFC_IMX_ECC & BBT".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

namespace {

const NfcBbtPolicy kLayout =
    NfcHammingBbtModel::Policy({"BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", "BBMgr_GMPF_NFC_IMX_ECC_BBT: dtor\n"},
                               NfcHammingBbtModel::Form::kImagePlaceholder);

}  // namespace

const NfcBbtPolicy& BBMgr_GMPF_NFC_IMX_ECC_BBT::kPolicy = kLayout;

BBM_REGISTER_CLASS(173, "BBMgr_GMPF_NFC_IMX_ECC_BBT", BBMgr_GMPF_NFC_IMX_ECC_BBT)
