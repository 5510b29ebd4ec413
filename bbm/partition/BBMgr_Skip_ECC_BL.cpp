// Scheme 261 "Skip ECC BL": scheme 26's partitions without a mark table for
// parts whose block 0 holds a boot loader that finds the following blocks
// through a list. Per socket, page 0 of block 0 is the image's page with
// bytes 8-39 that socket's physical blocks of logical blocks 1-32 (one byte
// each) and the SmartMedia code of each 256-byte chunk of the main area in
// the spare (code bytes 1, 0, 2, then 0xFF, four bytes a chunk).
#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kListBytes = 34;  // logical blocks 1 .. 34
constexpr uint32_t kListAt = 8;      // page bytes 8 .. 39: logical blocks 1 .. 32
constexpr uint32_t kListed = 32;
constexpr uint32_t kChunk = 256;
constexpr uint32_t kCodeBytes = 4;  // per chunk in the spare
}  // namespace

class BBMgr_Skip_ECC_BL : public mpf::MpfScheme<BBMgr_Skip_ECC_BL, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Skip_ECC_BL(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_ECC_BL")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_ECC_BL>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    // The list and the codes are byte-wise: an x16 page has no defined
    // place for them, and every chunk needs its four spare bytes.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes < kListAt + kListed || m_mainarea_sz_bytes % kChunk != 0 ||
        m_mainarea_sz_bytes / kChunk * kCodeBytes > m_spare_sz_bytes) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Page Size is not supported");
      return 0;
    }
    if (m_pBlkList[0] == nullptr) {
      SocketPagesAlloc(m_pBlkList, kListBytes, __LINE__, 0xFF, TC_NO_MEMORY, "No enough memory m_pBlkList");
    }
    if (m_pBlock0Page[0] == nullptr) {
      SocketPagesAlloc(m_pBlock0Page, m_page_sz_bytes + 100, __LINE__, 0xFF, TC_NO_MEMORY,
                       "No enough memory m_pBlock0Page");
    }
    return 0;
  }

  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      if (m_pBlkList[d] == nullptr || m_dwBlockMap[d] == nullptr) continue;
      bool failed = false;
      for (uint32_t n = 0; n < kListBytes && n + 1 < m_dev_blocks; ++n) {
        const uint32_t phys = m_dwBlockMap[d][n + 1];
        m_pBlkList[d][n] = static_cast<uint8_t>(phys & 0xFF);
        // The boot loader would read another block than the one programmed.
        if (n < kListed && phys != mpf::kNoBlock && phys > 0xFF && !failed && (::ActiveDUTMaskGet() & (1u << d)) != 0) {
          failed = true;
          FailSocket(d, 0, "Boot block list cannot hold block %d of logical block %d on SKT %d \n",
                     static_cast<int>(phys), static_cast<int>(n + 1), static_cast<int>(SocketNumChange(d + 1)));
        }
      }
    }
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    if (blk != 0 || page != 0) {
      MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
      return;
    }
    uint8_t* image[MAX_SOCKET_NUM];
    BadBlockMgr::PageDataGet(blk, page, mode, image, ipi);
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      uint8_t* out = m_pBlock0Page[d];
      if (image[0] == nullptr || out == nullptr || m_pBlkList[d] == nullptr ||
          (m_dwBlockMap[d] != nullptr && m_dwBlockMap[d][0] == mpf::kNoBlock)) {
        ptr[d] = nullptr;
        continue;
      }
      std::memset(out, 0xFF, m_page_sz_bytes);
      std::memcpy(out, image[0], m_mainarea_sz_bytes);
      std::memcpy(out + kListAt, m_pBlkList[d], kListed);
      for (uint32_t j = 0; j < m_mainarea_sz_bytes / kChunk; ++j) {
        uint8_t code[3];
        SmartMediaEcc21(out + j * kChunk, code);
        uint8_t* at = out + m_mainarea_sz_bytes + j * kCodeBytes;
        at[0] = code[1];
        at[1] = code[0];
        at[2] = code[2];
        at[3] = 0xFF;
      }
      ptr[d] = out;
    }
  }

  ~BBMgr_Skip_ECC_BL() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_ECC_BL: dtor\n");
    mpf::Release16(*this, *this);
    SocketPagesFree(m_pBlkList);
    SocketPagesFree(m_pBlock0Page);
  }

  uint8_t* m_pBlkList[MAX_SOCKET_NUM]{};
  uint8_t* m_pBlock0Page[MAX_SOCKET_NUM]{};
};

BBM_REGISTER_CLASS(261, "BBMgr_Skip_ECC_BL", BBMgr_Skip_ECC_BL)
