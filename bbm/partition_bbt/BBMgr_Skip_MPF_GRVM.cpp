// Scheme 237 "Skip MPF GRVM": sixteen "QMP Partition N" partitions (Start,
// End, Length and an Attribute without effect), each skipping the socket's
// bad blocks inside it; only the partitions' data runs and block 0 are
// programmed. Block 0 carries per socket its bad-block list page (pages 0-2)
// and a status page (page 3), each sealed by a CRC-16 and, per 512-byte
// sector, a 13-byte BCH code in the spare area:
//   list page    BA DD B1 0C, count (BE16), the listed blocks (BE16 each),
//                CRC-16 of all that (low byte first), then 0xFF
//   status page  "STAT", count (BE16), 00 01 00 01, six 00, 0xFF to 1265,
//                four 00, 0xFF to 2019, CRC-16 of bytes 0-2019 (low first)
//   spare        FF FF FF FF, then per sector s the code at 4 + 14 s and
//                one 0xFF; 0xFF to the end
// The pages live in the host's work space, two per socket.
#include <cstring>

#include "bbm/codec/BchCodes.h"
#include "bbm/codec/Crc.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/KdPartitions.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"
#include "platform/kernel.h"

namespace {

constexpr mpf::MpfPolicy kGrvm = [] {
  mpf::MpfPolicy policy = mpf::kKdSelectPolicy;
  policy.mapMemoryText = "No enough memory m_dwBlockMap";
  return policy;
}();
constexpr uint32_t kWorkSpace = 0x4200;  // 4 sockets x 2 pages x 2,112 bytes
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSector = 512;
constexpr uint32_t kCodeAt = 4;  // spare byte of sector 0's code
constexpr uint32_t kCodeStride = 14;
constexpr uint32_t kStatusCrcAt = 2020;
constexpr uint8_t kListMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};

void PutCrc(uint8_t* at, const uint8_t* data, uint32_t n) {
  const uint16_t crc = codec::Crc16Grmv().Compute(data, n);
  at[0] = static_cast<uint8_t>(crc);
  at[1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace

class BBMgr_MPF_GRMV : public mpf::MpfScheme<BBMgr_MPF_GRMV, BBMgr_Qualcomm>, public mpf::KdMembers {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kGrvm;

  explicit BBMgr_MPF_GRMV(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_MPF_GRVM")) {
    m_main_bytes = m_mainarea_sz_bytes;
    m_spare_bytes = m_spare_sz_bytes;
    m_page_bytes = m_page_sz_bytes;
    m_block_bytes = m_page_bytes * m_pages_per_blk;
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MPF_GRMV>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    // The two pages are laid out for 2,048-byte main areas; the list must fit
    // the main area and its block numbers 16 bits.
    if (m_main_bytes != kMainBytes || m_spare_bytes < kCodeAt + kCodeStride * (kMainBytes / kSector) ||
        6 + 2 * uint64_t{m_blk_bad_max} + 2 > m_main_bytes || m_dev_blocks > 0x10000) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Page Size is not supported");
      return 1;
    }
    const mpf::PartitionView v = View();
    mpf::ReadTable(*this, kMpfPolicy, v);
    mpf::Validate(*this, kMpfPolicy, v);
    mpf::ApplyProgramMap(*this, kMpfPolicy, v);
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
    m_flashapi_p->SectorMapCommit();
    void* work = nullptr;
    m_work_size = m_flashapi_p->WorkBufGet(&work);
    if (m_work_size < kWorkSpace || work == nullptr) {
      ErrorF(TC_NO_MEMORY, __LINE__, "Work Space not large enough, check Database !!!");
      return 1;
    }
    m_work_p = static_cast<uint8_t*>(work);
    mpf::AllocMaps(*this, v, kMpfPolicy.mapMemoryText, kMpfPolicy.mapMemoryCode);
    return 0;
  }

  bool BadBlocksReadNotify() override {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    if (m_work_p == nullptr) return stop;
    std::memset(m_work_p, 0xFF, 2 * MAX_SOCKET_NUM * m_page_bytes);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      BuildList(Page(i, 0), i);
      BuildStatus(Page(i, 1), i);
    }
    return stop;
  }

  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    // Block 0 is programmed on every socket served (the framework fails a
    // socket whose block 0 is bad), inside a partition or not.
    for (uint32_t*& map : m_dwBlockMap)
      if (map != nullptr && map[0] == mpf::kNoBlock) map[0] = 0;
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    if (blk != 0 || page > 3 || m_work_p == nullptr) {
      MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
      return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = Page(i, page == 3 ? 1 : 0);
  }

  ~BBMgr_MPF_GRMV() override {
    platform::kernel::DebugPrintf("BBMgr_MPF_GRMV: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  uint32_t m_main_bytes = 0;
  uint32_t m_spare_bytes = 0;
  uint32_t m_page_bytes = 0;
  uint32_t m_block_bytes = 0;
  uint32_t m_work_size = 0;
  uint8_t* m_work_p = nullptr;

 private:
  uint8_t* Page(uint32_t dut, uint32_t which) const { return m_work_p + (2 * dut + which) * m_page_bytes; }

  uint32_t Count(uint32_t dut) const { return m_bad_blk_cnt[dut] < m_blk_bad_max ? m_bad_blk_cnt[dut] : m_blk_bad_max; }

  void BuildList(uint8_t* page, uint32_t dut) const {
    const uint32_t c = Count(dut);
    std::memcpy(page, kListMagic, 4);
    PutBE16(page + 4, static_cast<uint16_t>(c));
    uint32_t at = 6;
    for (const BadBlkTable& e : BadList(dut)) {
      if (at >= 6 + 2 * c) break;
      PutBE16(page + at, static_cast<uint16_t>(e.bad_blk));
      at += 2;
    }
    PutCrc(page + at, page, at);
    Seal(page);
  }

  void BuildStatus(uint8_t* page, uint32_t dut) const {
    std::memcpy(page, "STAT", 4);
    PutBE16(page + 4, static_cast<uint16_t>(Count(dut)));
    const uint8_t fixed[10] = {0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
    std::memcpy(page + 6, fixed, 10);
    std::memset(page + 1266, 0x00, 4);
    PutCrc(page + kStatusCrcAt, page, kStatusCrcAt);
    Seal(page);
  }

  // The BCH code of every 512-byte sector into the spare.
  void Seal(uint8_t* page) const {
    for (uint32_t s = 0; s < m_main_bytes / kSector; ++s) {
      bchcodes::bch_compute_checks(page + kSector * s, page + m_main_bytes + kCodeAt + kCodeStride * s);
    }
  }
};

BBM_REGISTER_CLASS(237, "BBMgr_Skip_MPF_GRVM", BBMgr_MPF_GRMV)
