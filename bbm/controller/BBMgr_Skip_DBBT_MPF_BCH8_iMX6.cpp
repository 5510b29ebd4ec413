// Scheme 325 "Skip DBBT MPF BCH8 iMX6".
#include "bbm/controller/BBMgr_Skip_DBBT_MPF_BCH8_iMX6.h"

namespace {}  // namespace

constexpr ImxBootPolicy BBMgr_Skip_DBBT_MPF_BCH8_iMX6::kPolicy{
    &kImxBootTexts,
    &kImxBootKeys,
    "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d",
    nullptr,
    "IMX28 dtor %x",
    "BBMgr_Skip_DBBT_MPF_BCH8_iMX6::Initialize: loading %d bytes from offset %08X\n",
    "BBMgr_Skip_DBBT_MPF_BCH8_iMX6::CreateDBBTPage() took %04d ms\n",
    imxboot::DbbtForm::kImx6,
    false,  // BCH-8
    false,  // DBBT pages 0 and 4 of the DBBT blocks
    true,   // "QMP Partition N Attribute" required
    false,  // partition checks after each partition is read
    0,      // TableQuery line at any nonzero level
    0,      // "Tables here" at any nonzero level
};

BBM_REGISTER_CLASS(325, "BBMgr_Skip_DBBT_MPF_BCH8_iMX6", BBMgr_Skip_DBBT_MPF_BCH8_iMX6)
