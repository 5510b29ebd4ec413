// Scheme 318 "MPF DavinCi with Bbt": the NFC table family's partition model (bbm/
// controller/NfcBbtPartitionModel.h) in its later form (no read-back, nothing pre-
// programmed, the level as read): with "BBT Enabled" 0 page 0 of logical N - 1 and
// N - 2 is the image's page with the socket's listed bad blocks' entries cleared (on
// x16 then swapped in byte pairs) and each 512-byte row's ten Rs10Ecc parity bytes at
// spare bytes 6 .. 15 of its 16-byte group.
#include "bbm/controller/NfcBbtPartitionModel.h"
#include "bbm/partition_bbt/Rs10Ecc.h"

namespace {

void RowCode(const uint8_t* page, uint8_t* code, int offset) { Compute512_ReedSolomon(page + offset, code); }

NfcBbtPolicy DaVinciPolicy() {
  NfcBbtPolicy p = NfcBbtLaterPolicy({
      "BBMgr_MPF_DaVinci_BBT was built on %s %s    Bbt-P?:%d dbg:%d", "BBMgr_MPF_DaVinci_BBT: dtor\n",
      512,   // the "Added" line shows page bytes 512 and 513
      2054,  // row 0's parity: spare byte 6
      4,     // rows
      RowCode,
      false,  // x16: swapped before the parity
      2048,   // main bytes
  });
  p.codeBytes = Rs10Ecc::kParityBytes;
  p.codeStride = 16;
  p.chunkLine = nullptr;
  p.rowLine = "ecc-tbl0 Check Dut: %x Row: %x  %X %X %X %X %X %X %X %X %X %X";
  p.fromImage = true;
  p.addingLevel = 1;
  p.tablesNeedLevel = true;
  p.tableJobChecked = true;
  return p;
}

const NfcBbtPolicy kPolicy = DaVinciPolicy();

}  // namespace

class BBMgr_MPF_DaVinci_BBT : public NfcBbtPartitionModel {
 public:
  explicit BBMgr_MPF_DaVinci_BBT(const BB_SCHEME_PARAMS& p)
      : NfcBbtPartitionModel(p, BBM_SRC_FILE("BBMgr_MPF_DaVinci_BBT"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MPF_DaVinci_BBT>(p); }
};

BBM_REGISTER_CLASS(318, "BBMgr_MPF_DaVinci_BBT", BBMgr_MPF_DaVinci_BBT)
