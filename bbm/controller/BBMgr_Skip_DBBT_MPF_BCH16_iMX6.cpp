// Scheme 333 "Skip DBBT MPF BCH16 iMX6".
#include "bbm/controller/BBMgr_Skip_DBBT_MPF_BCH16_iMX6.h"

namespace {

// This unit spells its keys and texts with TABs.
constexpr ImxBootTexts kTabTexts{
    "BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x",
    "Malloc\tis not successful.",
    "Image:\tDBBT signature incorrect",
    nullptr,  // an End beyond the device posts no line
    "Partition End Address exceeds device size.",
    "Partition Table Error:\tPartition Start\taddress\texceeds\tend\taddress\t%x\t%d %d %d",
    "Partition Start\taddress\texceeds\tend\taddress.",
    "Partition\tTable Error: Partition length exceeds partition\tsize %x\t %d\t%d %d",
    "Partition length exceeds partition size.",
    "Partition\toverlap.",
    "iMX28\t- Enabled CHIP_ID Block: %d",
    "device\tdata width specified nither\t16 nor 8!?",
    "FCB\tBlk:%d P:%d\tS:%x ChkSum32: %X%X%X%X\trecalculated & matched image.",
    "FCB\t Blk:%d\tP:%d S:%x ECC: %X <-> %X does not match\timage!",
    "FCB\tBlk:%d P:%d\tS:%x ECC-SED: recalculated & Verified with image.",
    "PageDataGet-Device bad block igored DUT %x block:\t%x",
    "CHIP-ID - blk:\t%d %d %x %x\t%x",
    "CHIP-ID\t- Blk:%d P:%d -\tRelocated to offset\t%d\t%2X\t%2X\t%2X\t%2X",
    "CID B:%d P:%d\td: %2X%2X%2X%2X\t%2X%2X%2X%2X  %2X%2X%2X%2X\tcrc: %2X%2X%2X%2X %2X%2X%2X%2X\t%2X%2X%2X%2X %2X ",
    "CheckSum32 :\t%4x\t%2x\t%2x\t%2x\t%2x\t",
    "Partity :\t%4x\t%2x\t%2x\t%2x\t%2x\t %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x",
    "Not\tenough good\tblocks in partition\t%d on DUT%d\t\n",
    "Not\tenough blocks in partition %d on DUT%d \n",
    "BB\tfound &\tignored\tfor\tSkt: %d\tP: %d i:%d LogB:%5d\tMap2:%5d EndP:%5d",
    "Skt P\tStartB EndB\tSize BB",
    "SKT:%d, Blocks\tmapped %d --> %d",
    "SKT:%d, Blocks mapped %d\t-->\tNot\tused",
    "DBBT\tPage:%d\tAdded CRC: %2X %2X %2X %2X,\t ECC: %2X%2X%2X%2X\t%2X%2X%2X%2X  %2X%2X%2X%2X %2X ",
    "DBBT->ECC\tSignature error!",
    "DBBT->ECC\tGeneration error!",
    "TableQuery\t pI, bchkI,\tpchkI  %d %d %d",
    "Searching\tDBBT pageindex:#%d MaxBlk#:%d Psize:%X",
    "Searching\tDBBT pageindex:#%d MaxBlk#:%x Psize:%X",
    "Dut:%d Indx:%d, p_size:%x\tActive_dut:%x dut:%x, Adr:%x data: %x %x %x\t%x",
    "DBBT-Table found in\tDut: %d\t indx: %d  BB Count: %x",
    "\tTables here: DUT:  %x %x BB-cnt\t%d\t BB-Blk#: %d %d",
    "Fresh and Reprogram\tdevices\tare\tmixed  skt:%x badDUT:%x\t%x",
    "Wrong Block # Passed\tIn",
    "Flexmemcpy\tError\n",
};

constexpr ImxBootKeys kTabKeys{"Debug Messages\tin Eventlog", "iMX FW\tStarting Block #", "Bad Block\tMarker Offset",
                               "Bad Block\tMark Masks"};

}  // namespace

constexpr ImxBootPolicy BBMgr_Skip_DBBT_MPF_BCH16_iMX6::kPolicy{
    &kTabTexts,
    &kTabKeys,
    "BBMgr_IMX28_BBT built\ton %s %s - FW Blk:%d FCB:%x\tDBBT:%x\t%x %d %d dbg:%d",
    nullptr,
    "IMX6 dtor %x",
    "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Initialize: loading %d bytes from\toffset %08X\n",
    "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::CreateDBBTPage() took\t%04d ms\n",
    imxboot::DbbtForm::kImx6,
    true,   // BCH-16
    false,  // DBBT pages 0 and 4 of the DBBT blocks
    false,  // no attribute keys
    true,   // an End beyond the device refused as it is read, no line
    0,      // TableQuery line at any nonzero level
    0,      // "Tables here" at any nonzero level
};

BBM_REGISTER_CLASS(333, "BBMgr_Skip_DBBT_MPF_BCH16_iMX6", BBMgr_Skip_DBBT_MPF_BCH16_iMX6)
