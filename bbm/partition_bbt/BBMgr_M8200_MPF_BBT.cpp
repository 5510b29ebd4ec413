// Scheme 117 "M8200 Multiple Partition style": sixteen "SMP Partition N"
// partitions (blocks) skipped as id 26 does, gaps left out; logical N-1 goes
// to each socket's highest good block among the last four and carries the
// signature page (page 0, the same for every socket) and the socket's table
// page (page 1): two bytes per block, FF 3F for a listed bad block, FF FF
// for a good one, block b at 2 b + 7 s in sector s = b / 256. Both pages are
// four 512-byte sectors at 519 s plus a 29-byte tail at 2,076, each followed
// by its 7-byte BCH code (CalculateECC). Four listed blocks in a row fail a
// socket. The table page holds 1,024 blocks: a larger part is refused.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "bbm/codec/BchCodes.h"
#include "bbm/core/ImageReach.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"
#include "platform/kernel.h"

namespace {

constexpr mpf::MpfPolicy kM8200 = [] {
  mpf::MpfPolicy policy = mpf::kGapsSkt;
  policy.keyPrefix = "SMP Partition %u";
  policy.tableAreaBlocks = 4;  // the table block lies in the last four
  return policy;
}();
constexpr uint32_t kTableBlocks = 1024;  // entries the table page has
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kSectors = 4;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorStride = 519;  // data and code
constexpr uint32_t kCodeBytes = 7;
constexpr uint32_t kTailAt = 2076;
constexpr uint32_t kTailBytes = 29;
constexpr uint32_t kBlocksPerSector = 256;
constexpr uint8_t kMarker[4] = {0xBB, 0xBB, 0xAC, 0xAC};

}  // namespace

class BBMgr_M8200_MPF_BBT : public mpf::MpfScheme<BBMgr_M8200_MPF_BBT, BBMgr_Qualcomm>, public mpf::MpfArrays<16> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kM8200;

  explicit BBMgr_M8200_MPF_BBT(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_M8200_MPF_BBT")) {
    platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: ctor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_M8200_MPF_BBT>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: Initialize\n");
    if (m_dev_blocks > kTableBlocks) {
      ErrorF(TC_JOB_SETUP, __LINE__, "The bad block table holds %u blocks, the part has %u.", kTableBlocks,
             m_dev_blocks);
      return 1;
    }
    if (m_page_sz_bytes != kPageBytes || m_dev_blocks < kM8200.tableAreaBlocks) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Page Size is not supported");
      return 1;
    }
    for (uint8_t** page : {&m_sig_page_p, &m_bbt_page_p[0], &m_bbt_page_p[1], &m_bbt_page_p[2], &m_bbt_page_p[3]}) {
      if (*page == nullptr) *page = new (std::nothrow) uint8_t[m_page_sz_bytes];
      if (*page == nullptr) {
        ErrorF(TC_NO_MEMORY, __LINE__, "Not enough memory for the table pages");
        return 1;
      }
    }
    platform::kernel::DebugPrintf("Write the signature in the 1st page of the last block.\n");
    std::memset(m_sig_page_p, 0xFF, m_page_sz_bytes);
    m_sig_page_p[3] = 0x00;
    std::memcpy(m_sig_page_p + 28, kMarker, 4);
    MakeSpare(m_sig_page_p);
    if (m_dev_word_size == 2) SwapEndianBuff(m_sig_page_p, m_page_sz_bytes);
    platform::kernel::DebugPrintf("Write the signature in the 2nd page of the last block.\n");
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) TablePage(i);
    const mpf::PartitionView v = View();
    mpf::ReadTable(*this, kMpfPolicy, v);
    mpf::Validate(*this, kMpfPolicy, v);
    mpf::ApplyProgramMap(*this, kMpfPolicy, v, m_dwPartGap);
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_dev_blocks - 1, 1);
    m_flashapi_p->SectorMapCommit();
    bbmcore::ImageReachCheck(*this, m_dev_blocks - 1, m_dev_blocks - 1);
    mpf::AllocMaps(*this, v);
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, false);
    return 0;
  }

  bool BadBlocksReadNotify() override {
    platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const BadListView list = BadList(i);
      for (uint32_t k = 0; k + 3 < list.size(); ++k) {
        if (list.first[k + 3].bad_blk != list.first[k].bad_blk + 3) continue;
        if (FailSocket(i, 0, "There are 4 bad blocks straight on SKT %d \n",
                       static_cast<int>(SocketNumChange(i + 1))) == 0) {
          stop = true;
        }
        break;
      }
    }
    if (!stop) MapBlocks();
    return stop;
  }

  void MapBlocks() {
    platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: MapBlocks\n");
    mpf::MapBlocks(*this, kMpfPolicy, View());
    const uint32_t n = m_dev_blocks;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      TablePage(i);
      if (m_dwBlockMap[i] == nullptr) continue;
      uint32_t top = NthGoodFromTop(i, 0, 0);
      if (top == mpf::kNoBlock || top < n - mpf::TableAreaBlocks(*this, kMpfPolicy)) {
        // One report for the socket, however far the run of bad blocks reaches.
        FailSocket(i, 0, "There is no block for the bad block table on SKT %d. \n",
                   static_cast<int>(SocketNumChange(i + 1)));
      }
      m_dwBlockMap[i][n - 1] = top;
      mpf::TableBlocksTaken(*this, View(), i, &top, 1);
    }
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    mode = DATA_MODE_SHARED;
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
    if (blk + 1 != m_dev_blocks || page > 1 || m_sig_page_p == nullptr) return;
    if (page == 0) {
      platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: PageDataGet : 1st page\n");
      mode = DATA_MODE_SHARED;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_sig_page_p;
      return;
    }
    platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: PageDataGet : 2nd page\n");
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_bbt_page_p[i];
  }

  ~BBMgr_M8200_MPF_BBT() override {
    platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
    delete[] m_sig_page_p;
    m_sig_page_p = nullptr;
    for (uint8_t*& page : m_bbt_page_p) {
      delete[] page;
      page = nullptr;
    }
  }

  // The codes of the four sectors and the tail.
  static void MakeSpare(uint8_t* page) {
    platform::kernel::DebugPrintf("BBMgr_M8200_MPF_BBT: PageDataGet : MakeSpare\n");
    for (uint32_t s = 0; s < kSectors; ++s) {
      uint8_t* sector = page + kSectorStride * s;
      bchcodes::CalculateECC(sector + kSectorData, sector, static_cast<int>(kSectorData));
    }
    bchcodes::CalculateECC(page + kTailAt + kTailBytes, page + kTailAt, static_cast<int>(kTailBytes));
  }
  static void SwapEndianBuff(uint8_t* buffer, uint32_t length) { SwapBytePairs(buffer, length); }

  uint8_t* m_sig_page_p = nullptr;
  uint8_t* m_bbt_page_p[MAX_SOCKET_NUM] = {};

 private:
  // DUT i's table page from its list.
  void TablePage(uint32_t i) {
    uint8_t* page = m_bbt_page_p[i];
    if (page == nullptr) return;
    std::memset(page, 0xFF, m_page_sz_bytes);
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= kTableBlocks) continue;  // refused at Initialize: the part has no such block
      page[2 * e.bad_blk + 1 + kCodeBytes * (e.bad_blk / kBlocksPerSector)] = 0x3F;
    }
    std::memcpy(page + kTailAt + 8, kMarker, 4);
    MakeSpare(page);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
  }
};

BBM_REGISTER_CLASS(117, "BBMgr_M8200_MPF_BBT", BBMgr_M8200_MPF_BBT)
