// Scheme 93 "Vesk MultiPartition": three fixed partitions (boot code from
// block 0, tokens, OS image to the device's end), each skip-programmed from
// its first block; the last blocks of the boot-code and tokens partitions,
// as many as each may hold bad blocks, carry no data (a job whose image
// holds data there is refused). Translated on demand from the bad-block
// lists; no map is kept.
#include <algorithm>

#include "bbm/core/KeptBlocks.h"
#include "bbm/core/SkipRule.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

class BBMgr_VeskMP : public BadBlockMgr {
 public:
  explicit BBMgr_VeskMP(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Vesk_MultiPartition")) {
    platform::kernel::DebugPrintf("BBMgr_VeskMP: contruct\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_VeskMP>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    Required("VMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB,
             "Missed Special Feature 'VMP: BootCode Parition MaxBB'");
    Required("VMP: Tokens Parition MaxBB", &m_dwTokensMaxBB, "Missed Special Feature 'VMP: Tokens Parition MaxBB'");
    Required("VMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
             "Missed VMP: Tokens Parition Physical Block starts'");
    Required("VMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
             "Missed VMP: OS Image Parition Physical Block starts'");
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock) {
      ErrorF(TC_JOB_SETUP, __LINE__, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    }
    // An OS start at or below the tokens start is the same fault, not a wrapped difference.
    if (m_dwOSImagePhyStartBlock <= m_dwTokensPhyStartBlock ||
        m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock) {
      ErrorF(TC_JOB_SETUP, __LINE__, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    }
    // The reserves carry no image data: a job whose image holds data there
    // would lose it.
    bbmcore::KeptAreaImageCheck(
        *this, {m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB, m_dwTokensPhyStartBlock, "boot code reserve"});
    bbmcore::KeptAreaImageCheck(
        *this, {m_dwOSImagePhyStartBlock - m_dwTokensMaxBB, m_dwOSImagePhyStartBlock, "tokens reserve"});
    for (uint32_t b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b) Deselect(b);
    for (uint32_t b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b) Deselect(b);
    m_flashapi_p->SectorMapCommit();
    platform::kernel::DebugPrintf("BBMgr_VeskMP::Initialize ()\n");
    platform::kernel::DebugPrintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
                                  static_cast<int>(m_dwTokensMaxBB), static_cast<int>(m_dwTokensPhyStartBlock),
                                  static_cast<int>(m_dwOSImagePhyStartBlock));
    return 0;
  }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    if (IsReserve(log)) {
      // A block without data: the highest block good on every socket.
      uint32_t b = m_dev_blocks;
      while (b > 0) {
        --b;
        bool good = true;
        for (uint32_t i = 0; i < MAX_SOCKET_NUM && good; ++i) good = !IsListedBad(i, b);
        if (good) break;
      }
      if (NumBlocksProgGet() > b) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Too many BadBlocks ERROR: Please use another chip to load!");
        return;
      }
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = b;
      return;
    }
    // A socket failed for its OS data keeps its value past the device; the
    // engine leaves it out.
    bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, log, phys, PartitionBase(log));
  }
  uint32_t NumBlocksProgGet() override {
    const uint64_t n = uint64_t{m_dev_blocks} - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    return static_cast<uint32_t>(std::min<uint64_t>(m_img_blocks, n));
  }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // The highest OS-partition block selected for programming.
    uint32_t last = NumBlocksProgGet();
    while (last > m_dwOSImagePhyStartBlock && !m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, last - 1)) --last;
    bool stop = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const int socket = static_cast<int>(SocketNumChange(i + 1));
      const uint32_t boot = BadIn(i, 0, m_dwTokensPhyStartBlock);
      const uint32_t tokens = BadIn(i, m_dwTokensPhyStartBlock, m_dwOSImagePhyStartBlock);
      uint32_t answer = 1;
      if (boot > m_dwBootCodeMaxBB) {
        answer = FailSocket(i, 0, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                            static_cast<int>(boot), socket);
      } else if (tokens > m_dwTokensMaxBB) {
        answer = FailSocket(i, 0, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                            static_cast<int>(tokens), socket);
      } else if (last > m_dwOSImagePhyStartBlock && (::ActiveDUTMaskGet() & (1u << i)) != 0 &&
                 bbmcore::SkipWalk(m_bad_blk_list_p[i], m_bad_blk_cnt[i], last - 1, m_dwOSImagePhyStartBlock) >=
                     m_dev_blocks) {
        answer = FailSocket(i, 0, "There are too many bad blocks#%d in OS image partition on DUT%d \n",
                            static_cast<int>(BadIn(i, m_dwOSImagePhyStartBlock, m_dev_blocks)), socket);
      }
      if (answer == 0) stop = true;
    }
    return stop;
  }

  ~BBMgr_VeskMP() override { platform::kernel::DebugPrintf("BBMgr_VeskMP: dtor\n"); }

  uint32_t m_dwBootCodeMaxBB = 0;
  uint32_t m_dwTokensMaxBB = 0;
  uint32_t m_dwTokensPhyStartBlock = 0;
  uint32_t m_dwOSImagePhyStartBlock = 0;

 private:
  void Required(const char* key, uint32_t* value, const char* missing) {
    if (!m_flashapi_p->SFValueGet(key, value)) ErrorF(TC_JOB_SETUP, __LINE__, "%s", missing);
  }
  void Deselect(uint32_t b) {
    if (b < m_dev_blocks) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  }
  bool IsReserve(uint32_t log) const {
    const bool r1 = log >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB && log < m_dwTokensPhyStartBlock;
    const bool r2 = log >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB && log < m_dwOSImagePhyStartBlock;
    return r1 || r2;
  }
  uint32_t PartitionBase(uint32_t log) const {
    if (log < m_dwTokensPhyStartBlock) return 0;
    return log < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock : m_dwOSImagePhyStartBlock;
  }
  // DUT i's listed bad blocks in first ... end - 1.
  uint32_t BadIn(uint32_t i, uint32_t first, uint32_t end) const {
    uint32_t n = 0;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= first && e.bad_blk < end) ++n;
    }
    return n;
  }
};

BBM_REGISTER_CLASS(93, "BBMgr_Vesk_MultiPartition", BBMgr_VeskMP)
