// Scheme 234 "MPF MECC": the NFC table family's partition model (bbm/controller/
// NfcBbtPartitionModel.h) with the i.MX NFC table page: with "BBT Enabled" 0 the last
// used partition holds page 0 of logical N - 1 ("Bbt0") and N - 2 ("1tbB"), four
// 528-byte sectors with the map at t + 16 (t / 512) and the controller's Reed-Solomon
// code at sector bytes 519 .. 527; its logical blocks take the partition's good blocks
// from End down. Tables are read back from the four top blocks and merged; a table
// that lists its own block changes no map.
#include "bbm/controller/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "bbm/controller/NfcBbtPartitionModel.h"

namespace {

constexpr FmtInts<9> kCheckLines[4] = {"ecc-tbl0Check %X %X %X %X %X %X %X %X %X",
                                       "ecc-tbl1Check %X %X %X %X %X %X %X %X %X", nullptr, nullptr};
const uint32_t kCheckLevels[4] = {2, 1, 0, 0};

// Scheme 220's page, code and placement, with this scheme's texts and levels.
NfcBbtPolicy MeccPolicy() {
  NfcBbtPolicy p = BBMgr_GMPF_NFC_IMX35_BBT::kPolicy;
  p.texts.searching = "BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
  p.texts.hello = "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
  p.texts.ownBlock = "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.";
  p.texts.pageLine = "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X";
  p.texts.mapped = "Mapped socket: %d  BB/PP-table blocks to: %d ";
  p.texts.tooMany = "Too many bad (%d) blocks in partition %d on DUT%d";
  p.builtLine = "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d";
  p.dtorLine = "BBMgr_MPF_MECC: dtor\n";
  p.swapByHardware = false;  // x16: swapped before the code
  p.levelAsRead = true;      // missing: 1; 0 as read silences the lines
  p.mappedLineAlways = true;
  p.ownBlockSelects = false;
  p.ownBlockLevel = 1;
  p.checkLines = kCheckLines;
  p.checkLevels = kCheckLevels;
  p.sanityLine = "ecc-SanityChk %X %X %X %X %X %X %X %X %X";
  p.tableJobChecked = true;
  return p;
}

const NfcBbtPolicy kPolicy = MeccPolicy();

}  // namespace

class BBMgr_MPF_MECC : public NfcBbtPartitionModel {
 public:
  explicit BBMgr_MPF_MECC(const BB_SCHEME_PARAMS& p)
      : NfcBbtPartitionModel(p, BBM_SRC_FILE("BBMgr_MPF_MECC"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MPF_MECC>(p); }
};

BBM_REGISTER_CLASS(234, "BBMgr_MPF_MECC", BBMgr_MPF_MECC)
