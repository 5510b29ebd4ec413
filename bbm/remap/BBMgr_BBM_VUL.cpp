// Scheme 300 "BBM VUL".
#include "bbm/remap/BBMgr_BBM_VUL.h"

#include <cstring>

#include "AlgorithmTypes.h"
#include "bbm/core/ReservePool.h"
#include "bbm/format/BbmTablePage.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"

namespace {

constexpr uint32_t kTable = bbmformat::kBbmTableBlocks;
constexpr uint32_t kIdMB = 0x4D42;
constexpr uint32_t kIdSO = 0x534F;
constexpr uint32_t kIdRO = 0x524F;
const char* const kPartitionIncorrect = "Error : at least One of partition is incorrect";

// Starts from the kGapsSkt preset and replaces four members, so a change to the preset's other
// members reaches this scheme as well.
constexpr mpf::MpfPolicy Vul() {
  mpf::MpfPolicy p = mpf::kGapsSkt;
  p.keyPrefix = "VUL Partition %u";
  p.lengthKey = "Size";
  p.attributeKey = "ID";
  p.endText = "Partition End Address exceeds device ID.";
  return p;
}
constexpr mpf::MpfPolicy kVul = Vul();

}  // namespace

const mpf::MpfPolicy& BBMgr_BBM_VUL::kMpfPolicy = kVul;

// Wraps the member arrays for the partition core, which fills and reads them through the view.
// Initialize and MapBlocks can therefore each take a new view of the same state.
mpf::PartitionView BBMgr_BBM_VUL::View() {
  // The core's length is the data a partition receives, its size the blocks it spans.
  mpf::PartitionView v{kParts,         m_dwPartStart,
                       m_dwPartEnd,    m_dwPartSize,
                       m_dwPartLength, {m_dwPartBadCnt[0], m_dwPartBadCnt[1], m_dwPartBadCnt[2], m_dwPartBadCnt[3]},
                       m_dwBlockMap,   0};
  v.attribute = m_dwPartID;
  return v;
}

int BBMgr_BBM_VUL::Initialize() {
  BadBlockMgr::Initialize();
  const mpf::PartitionView v = View();
  mpf::ReadTable(*this, kVul, v);

  m_nMB = m_nIPL = m_nSO = m_nRGT = -1;
  int ro = -1;
  // The first partition with each ID wins, and the walk ends early once MB, SO and RO are found.
  // The other two roles follow from position: RGT is the partition after RO, IPL the one after MB.
  for (uint32_t p = 0; p < kParts && (m_nMB < 0 || m_nSO < 0 || ro < 0); ++p) {
    const int n = static_cast<int>(p);
    if (m_dwPartID[p] == kIdMB && m_nMB < 0) m_nMB = n;
    if (m_dwPartID[p] == kIdSO && m_nSO < 0) m_nSO = n;
    if (m_dwPartID[p] == kIdRO && ro < 0) ro = n;
  }
  // An RO in the last entry has no successor, so m_nRGT stays -1 and fails the test below.
  if (ro == static_cast<int>(kParts) - 1) {
    EventLogF("Please Add RGT area\n");
  } else if (ro >= 0) {
    m_nRGT = ro + 1;
  }
  if (m_nMB >= 0 && m_nMB + 1 < static_cast<int>(kParts)) m_nIPL = m_nMB + 1;
  // Every role names a partition in use: the tables index them, and the
  // replacement area is where the remapped blocks go.
  const bool incorrect = m_nMB < 0 || m_nIPL < 0 || m_nSO < 0 || m_nRGT < 0 || !IsPartitionUsed(m_nMB) ||
                         !IsPartitionUsed(m_nSO) || !IsPartitionUsed(m_nRGT);
  // IPL only needs an entry here. It may be unused, and BadBlocksReadNotify then skips its check.
  if (incorrect) {
    EventLogF("%s\n", kPartitionIncorrect);
    ErrorF(TC_JOB_SETUP, __LINE__, "%s", kPartitionIncorrect);
  }
  // Its good blocks are handed out as replacements: none may hold image data.
  if (m_dwPartSize[m_nRGT] != 0) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: VUL Partition %d holds data in the RGT area.",
           m_nRGT + 1);
  }
  mpf::Validate(*this, kVul, v);
  mpf::ApplyProgramMap(*this, kVul, v);

  // The tables need 1,052 bytes of main area and a spare holding the length and the sum.
  if (m_mainarea_sz_bytes < bbmformat::kBbmTableUsed || m_spare_sz_bytes < 18) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The BBM page does not fit the page.");
  }
  mpf::AllocMaps(*this, v);
  SocketPagesAlloc(m_pBBMPage, m_dev_page_sz_bytes, __LINE__);

  for (uint32_t p = kParts; p-- > 0;) {
    if (!IsPartitionUsed(p)) continue;
    // Only the image blocks at a partition's start are selected, not its whole span: start 100,
    // end 149 and size 30 select 100 to 129.
    for (uint32_t b = m_dwPartStart[p]; b < m_dwPartStart[p] + m_dwPartSize[p]; ++b) {
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    }
    m_flashapi_p->SectorMapCommit();
  }
  return 0;
}

void BBMgr_BBM_VUL::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
  // Testing the index first keeps -1 away from the arrays. Outside the MB partition the core's
  // answer stands.
  if (m_nMB < 0 || blk < m_dwPartStart[m_nMB] || blk > m_dwPartEnd[m_nMB]) return;
  if (page != 0) {
    mode = DATA_MODE_SHARED;
    ptr[0] = nullptr;
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // A socket whose map is absent or has no device block for blk gets null instead of its table
    // page.
    ptr[i] = m_dwBlockMap[i] != nullptr && m_dwBlockMap[i][blk] != kNoBlock ? m_pBBMPage[i] : nullptr;
  }
}

uint8_t BBMgr_BBM_VUL::CheckIPLIsBad() const {
  uint8_t mask = 0;
  const uint32_t first = m_dwPartStart[m_nIPL];
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // Bit i stands for socket i: bad first blocks in sockets 0 and 2 give 0x05.
    if (IsListedBad(i, first) || IsListedBad(i, first + 1)) mask |= static_cast<uint8_t>(1u << i);
  }
  return mask;
}

// The steps build on each other: MapBlocks does the partition mapping, MakeBBTRGTAndMap then
// overwrites the map entries from SO up to RGT, and GenBBTPage turns the finished tables into
// pages. A framework stop leaves out MapBlocks, but the tables and pages are still made.
// MakeBBTRGTAndMap stands left of the || so that an earlier stop cannot short-circuit it.
bool BBMgr_BBM_VUL::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  const bool framework = stop;
  for (uint8_t* page : m_pBBMPage) std::memset(page, 0xFF, m_dev_page_sz_bytes);

  // An unused partition after "MB" has no first blocks to check.
  const uint8_t mask = IsPartitionUsed(m_nIPL) ? CheckIPLIsBad() : 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((mask & (1u << i)) != 0) {
      EventLogF("%d socket at least one of blk 27 or 28 is bad!!!\n", static_cast<int>(SocketNumChange(i + 1)));
    }
  }
  // Sockets already off were reported when they were switched off.
  const uint8_t report = static_cast<uint8_t>(mask & ::ActiveDUTMaskGet());
  if (report != 0 && FailSockets(AlgorithmTypes::READ, report, 0, 1) == 0) stop = true;

  if (!framework) stop = MapBlocks() || stop;
  stop = MakeBBTRGTAndMap() || stop;
  GenBBTPage();
  return stop;
}

bool BBMgr_BBM_VUL::MapBlocks() { return mpf::MapBlocks(*this, kVul, View()); }

bool BBMgr_BBM_VUL::MakeBBTRGTAndMap() {
  bool stop = false;
  const uint32_t rgtStart = m_dwPartStart[m_nRGT];
  const uint32_t rgtEnd = m_dwPartEnd[m_nRGT];  // never a replacement
  const uint32_t soStart = m_dwPartStart[m_nSO];
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* bbt = m_bbt[i];
    uint16_t* rgt = m_rgt[i];
    std::memset(bbt, bbmformat::kBbmTableGood, kTable);
    for (uint32_t b = 0; b < kTable; ++b) rgt[b] = bbmformat::kBbmTableNone;
    for (const BadBlkTable& e : BadList(i)) {
      // Ending the walk here relies on the list being in ascending block order.
      if (e.bad_blk >= kTable) break;
      bbt[e.bad_blk] = bbmformat::kBbmTableBad;
    }
    for (uint32_t b = rgtStart; b < rgtEnd && b < kTable; ++b) {
      // Inside the replacement area, 0 marks a bad block and kBbmTableNone an unused one; a block
      // handed out below gets the number of the block it replaces.
      if (bbt[b] == bbmformat::kBbmTableBad) rgt[b] = 0x0000;
    }
    // The area's good blocks below End and within the table, lowest first.
    bbmcore::ReservePool pool(bbmcore::BadSet::OfDut(*this, i),
                              {rgtStart, (rgtEnd < kTable ? rgtEnd : kTable) - 1, bbmcore::ReservePool::kStepOverBad});
    uint32_t* map = m_dwBlockMap[i];
    for (uint32_t b = soStart; b < rgtStart && b < kTable; ++b) {
      // Good blocks map to themselves here, which overrides any shift that skipping gave them in
      // MapBlocks.
      if (bbt[b] == bbmformat::kBbmTableGood) {
        if (map != nullptr) map[b] = b;
        continue;
      }
      uint32_t e = kNoBlock;
      if (pool.TakeBottom(&e)) {
        // The pair is stored both ways: if bad block 120 gets 300, rgt[120] is 300 and rgt[300] is
        // 120. The pool ends below kTable, which keeps e inside the array.
        rgt[b] = static_cast<uint16_t>(e);
        rgt[e] = static_cast<uint16_t>(b);
      } else {
        EventLogF("Fetal error, unable find replacment for block: Dut %d blk %d => \n", static_cast<int>(i),
                  static_cast<int>(b));
        // Only a socket that is still active is reported. The walk goes on either way, so its
        // tables are completed.
        if ((::ActiveDUTMaskGet() & (1u << i)) != 0 &&
            FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0xDEAD, 0x11) == 0) {
          stop = true;
        }
      }
      // After this walk, kBbmTableBad is left only on blocks outside the range from SO up to RGT.
      bbt[b] = bbmformat::kBbmTableRemapped;
      if (map != nullptr) map[b] = e;
    }
  }
  return stop;
}

void BBMgr_BBM_VUL::GenBBTPage() {
  const bool swap = m_dev_word_size == 2 && m_flashapi_p->HWFeatureGet(8) == 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* page = m_pBBMPage[i];
    // The main area is written first because the spare is derived from it. Swapping comes last and
    // covers both, so the spare writer sees unswapped bytes.
    bbmformat::BbmTablePageWrite(page, m_mainarea_sz_bytes, m_bbt[i], m_rgt[i]);
    bbmformat::BbmTableSpareWrite(page + m_mainarea_sz_bytes, m_spare_sz_bytes, page, m_mainarea_sz_bytes);
    if (swap) SwapBytePairs(page, m_dev_page_sz_bytes);
  }
}

BBMgr_BBM_VUL::~BBMgr_BBM_VUL() {
  SocketPagesFree(m_pBBMPage);
  mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
}

BBM_REGISTER_CLASS(300, "BBMgr_BBM_VUL", BBMgr_BBM_VUL)
