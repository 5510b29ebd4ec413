// Scheme 281 "Generic MPF NFC IMX28 BBT".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX28_BBT.h"

namespace {}  // namespace

constexpr ImxBootPolicy BBMgr_GMPF_NFC_IMX28_BBT::kPolicy{
    &kImxBootTexts,
    &kImxBootKeys,
    "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d",
    nullptr,
    "IMX28 dtor %x",
    "BBMgr_GMPF_NFC_IMX28_BBT::Initialize: loading %d bytes from offset %08X\n",
    "BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() took %04d ms\n",
    imxboot::DbbtForm::kImx28,
    false,  // BCH-8
    false,  // DBBT pages 0 and 4 of the DBBT blocks
    false,  // no attribute keys
    false,  // partition checks after each partition is read
    2,      // TableQuery line above level 2
    1,      // "Tables here" above level 1
};

BBM_REGISTER_CLASS(281, "BBMgr_GMPF_NFC_IMX28_BBT", BBMgr_GMPF_NFC_IMX28_BBT)
