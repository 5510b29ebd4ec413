// Scheme 326 "Generic MPF NFC IMX6 BBT".
#include "bbm/controller/BBMgr_GMPF_NFC_IMX6_BBT.h"

namespace {}  // namespace

constexpr ImxBootPolicy BBMgr_GMPF_NFC_IMX6_BBT::kPolicy{
    &kImxBootTexts,
    &kImxBootKeys,
    "BBMgr_IMX6/iMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d",
    "GMPF_NFC_IMX6_BBT: ctor\n",
    "IMX6 dtor %x",
    "BBMgr_GMPF_NFC_IMX6_BBT::Initialize: loading %d bytes from offset %08X\n",
    "BBMgr_GMPF_NFC_IMX6_BBT::CreateDBBTPage() took %04d ms\n",
    imxboot::DbbtForm::kImx28,
    false,  // BCH-8
    true,   // "iMX DBBT Starting Page #" in every boot-area block
    false,  // no attribute keys
    false,  // partition checks after each partition is read
    2,      // TableQuery line above level 2
    1,      // "Tables here" above level 1
};

BBM_REGISTER_CLASS(326, "BBMgr_GMPF_NFC_IMX6_BBT", BBMgr_GMPF_NFC_IMX6_BBT)
